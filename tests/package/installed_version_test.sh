#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The programs as installed from the packages run and report the project's
# version: each package is unpacked (dpkg-deb -x) and every program in it is
# asked for --version, the window on the offscreen platform.
#
#   installed_version_test.sh CPACK BUILD_DIR VERSION
set -u
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=build_packages.sh
source "$here/build_packages.sh"
version=$3
build_packages "$1" "$2" "$version" || exit 1

root=$packages_dir/root
for deb in "$main" "$tools"; do
    dpkg-deb -x "$deb" "$root" || { echo "FAIL: dpkg-deb -x $(basename "$deb")"; exit 1; }
done

failures=0
for program in vistrel vistrel-cli vistrel-camsim vistrel-netns-run; do
    if [[ ! -x $root/usr/bin/$program ]]; then
        echo "FAIL: the packages install no /usr/bin/$program"
        failures=$((failures + 1))
        continue
    fi
    got=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/$program" --version 2>&1)
    status=$?
    if [[ $status != 0 || $got != "$program $version" ]]; then
        echo "FAIL: $program --version said \"$got\" (exit $status), not \"$program $version\""
        failures=$((failures + 1))
    fi
done
((failures == 0)) || exit 1
echo "every installed program reports $version"
