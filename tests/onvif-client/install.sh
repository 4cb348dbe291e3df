#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Puts the ONVIF client check into DIR with the client installed exactly as
# the lock file says. Runs outside the private network: it needs the registry.
#
#   install.sh SOURCE_DIR DIR
set -eu
src=$1
dir=$2
mkdir -p "$dir"
cp "$src/package.json" "$src/package-lock.json" "$src/client_check.js" "$src/node_onvif_check.js" "$dir/"
if [ -d "$dir/node_modules/onvif" ] && cmp -s "$src/package-lock.json" "$dir/node_modules/.package-lock.json.installed"; then
    exit 0
fi
cd "$dir"
npm ci --no-audit --no-fund --loglevel=error
cp package-lock.json node_modules/.package-lock.json.installed
