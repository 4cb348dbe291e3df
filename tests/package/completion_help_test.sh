#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The completion cannot fall behind the command line: every command that
# `vistrel-cli help` shows is offered, and so is every option the help shows
# for a command, when that command's options are completed.
#
#   completion_help_test.sh COMPLETION_FILE VISTREL_CLI
set -u
here=$(dirname "$(readlink -f "$0")")
# shellcheck source=/dev/null
source "$1"

# shellcheck source=complete_words.sh
source "$here/complete_words.sh"

offers()
{
    complete_words "$@"
    printf ' %s ' "${COMPREPLY[@]}"
}

shown=$("$here/help_options.sh" "$2") || { echo "FAIL: vistrel-cli help did not run"; exit 1; }
failures=0
commands=0
commands_offered=$(offers vistrel-cli "")
while read -r command option; do
    if [[ -z $option ]]; then
        commands=$((commands + 1))
        if [[ $commands_offered != *" $command "* ]]; then
            echo "FAIL: help shows the command $command; the completion does not offer it"
            failures=$((failures + 1))
        fi
        options_offered=$(offers vistrel-cli "$command" "")
    elif [[ $options_offered != *" $option "* ]]; then
        echo "FAIL: help shows $option for $command; the completion does not offer it"
        failures=$((failures + 1))
    fi
done <<<"$shown"

# A help text this parser no longer understands must not pass unseen.
if ((commands < 4)); then
    echo "FAIL: found $commands commands in the help output:"
    "$2" help
    exit 1
fi
if ((failures)); then
    echo "$failures command(s) or option(s) of the help output not completed"
    exit 1
fi
echo "the completion offers the $commands commands of the help output and all their options"
