#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The manual pages render without a warning, and the page of vistrel-cli
# names every command and option that `vistrel-cli help` shows.
#
#   manual_pages_test.sh VISTREL_CLI VISTREL_CLI_PAGE [OTHER_PAGE...]
set -u
here=$(dirname "$(readlink -f "$0")")
cli=$1
cli_page=$2
failures=0

for page in "${@:2}"; do
    # -ww: every warning; -z: no output, only the checks.
    warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
    if [[ -n $warnings ]]; then
        echo "FAIL: $page does not render cleanly:"
        echo "$warnings"
        failures=$((failures + 1))
    fi
done

# Options in the page's source are written \-\-name; commands in bold.
source_text=$(sed 's/\\-/-/g' "$cli_page")
shown=$("$here/help_options.sh" "$cli") || { echo "FAIL: vistrel-cli help did not run"; exit 1; }
commands=0
while read -r command option; do
    if [[ -z $option ]]; then
        commands=$((commands + 1))
        if ! grep -Eq "^\.B $command( |$)" <<<"$source_text"; then
            echo "FAIL: help shows the command $command; $cli_page does not describe it"
            failures=$((failures + 1))
        fi
    elif ! grep -Eq -- "(^|[^a-z0-9-])$option([^a-z0-9-]|$)" <<<"$source_text"; then
        echo "FAIL: help shows $option for $command; $cli_page does not name it"
        failures=$((failures + 1))
    fi
done <<<"$shown"

if ((commands < 4)); then
    echo "FAIL: found $commands commands in the help output"
    exit 1
fi
if ((failures)); then
    exit 1
fi
echo "the manual pages render cleanly and name every command and option of the help output"
