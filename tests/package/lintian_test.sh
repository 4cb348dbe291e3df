#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Both Debian packages pass lintian at every level down to pedantic, hardening
# tags included: any tag that is not overridden (dist/lintian/PACKAGE, each
# override with its reason) fails, and so does an override no longer needed.
# Only release builds are packaged with Debian's hardening; other builds
# (sanitizers, Debug) skip the test.
#
#   lintian_test.sh CPACK BUILD_DIR VERSION RELEASE_BUILD(0|1)
set -u
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=build_packages.sh
source "$here/build_packages.sh"

if [[ $4 != 1 ]]; then
    echo "skipped: not a release build, so not hardened as the packages are shipped"
    exit 77
fi
if ! command -v lintian >/dev/null; then
    echo "FAIL: lintian is missing (Debian package lintian, in scripts/packages.txt)"
    exit 1
fi
build_packages "$1" "$2" "$3" || exit 1

# -I: info tags too; --pedantic: pedantic ones. Each tag is a line "X: package...".
report=$(lintian -I --pedantic --no-cfg "$main" "$tools" 2>&1)
status=$?
tags=$(grep -E '^[EWIPX]: ' <<<"$report")
if [[ -n $tags || $status != 0 ]]; then
    echo "FAIL: lintian (exit $status):"
    echo "$report"
    exit 1
fi
echo "lintian -I --pedantic: no tag on $(basename "$main") and $(basename "$tools")"
