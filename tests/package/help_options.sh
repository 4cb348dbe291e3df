#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Prints what `vistrel-cli help` shows: one line per command ("discover"),
# then one line per option it shows in that command's usage or explanation
# ("discover --bind").
#
#   help_options.sh VISTREL_CLI
set -eu
"$1" help | awk '
    # A command starts its block two spaces in; its explanation is indented
    # deeper; anything at the margin ends the list of commands.
    /^  [a-z][a-z-]*( |$)/ {
        command = $1
        if (command == "help")
            command = ""        # help | --help | -h: spellings, not options
        else
            print command
    }
    /^[^ ]/ { command = "" }
    command != "" {
        line = $0
        if (line ~ /^  [a-z]/)
            sub(/^  [a-z][a-z-]*/, "", line)
        while (match(line, /--[a-z0-9][a-z0-9-]*/)) {
            print command, substr(line, RSTART, RLENGTH)
            line = substr(line, RSTART + RLENGTH)
        }
    }'
