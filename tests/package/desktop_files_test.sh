#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu entry and the software-centre entry pass their validators without a
# warning, and the metainfo names the menu entry it belongs to: its id is the
# entry's file name, which is also how it is launched.
#
#   desktop_files_test.sh DESKTOP_FILE METAINFO_FILE
set -u
desktop=$1
metainfo=$2
failures=0

fail()
{
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Hints are advice; errors and warnings are not.
report=$(desktop-file-validate "$desktop" 2>&1)
status=$?
if ((status != 0)) || grep -Eq "(error|warning):" <<<"$report"; then
    fail "desktop-file-validate $desktop:"
    echo "$report"
fi

# --no-net: the result must not depend on what the network answers.
if ! report=$(appstreamcli validate --no-net "$metainfo" 2>&1); then
    fail "appstreamcli validate $metainfo:"
    echo "$report"
fi

entry=$(basename "$desktop")
id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
[[ $id.desktop == "$entry" ]] || fail "the metainfo's id '$id' is not the menu entry's name $entry"
[[ $launchable == "$entry" ]] || fail "the metainfo launches '$launchable', not $entry"
[[ $(basename "$metainfo") == "$id.metainfo.xml" ]] || fail "the metainfo file is not named $id.metainfo.xml"

((failures == 0)) || exit 1
echo "the menu entry and the metainfo are valid and belong together"
