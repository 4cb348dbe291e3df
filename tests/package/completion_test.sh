#!/bin/bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The bash completion of vistrel-cli, called as bash calls it: the commands,
# each command's options, the values it offers after an option, and that it
# stops offering what is already on the line.
#
#   completion_test.sh COMPLETION_FILE
set -u
# shellcheck source=/dev/null
source "$1"
# shellcheck source=complete_words.sh
source "$(dirname "$(readlink -f "$0")")/complete_words.sh"
failures=0

# Completes the last of the words; prints the offers sorted, one per line.
offers()
{
    complete_words "$@"
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}

# The words of $1 sorted, each followed by a space, as offers | tr gives them.
sorted()
{
    local word
    # shellcheck disable=SC2086
    for word in $1; do echo "$word"; done | sort | tr '\n' ' '
}

# expect "WORDS..." "OFFERS...": the offers must be exactly these.
expect()
{
    local words=$1 wanted=$2 got
    # shellcheck disable=SC2086
    got=$(offers vistrel-cli $words "" | tr '\n' ' ')
    wanted=$(sorted "$wanted")
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: vistrel-cli $words <TAB>"
        echo "  offered: $got"
        echo "  wanted:  $wanted"
        failures=$((failures + 1))
    fi
}

# The same for a partly typed last word.
expect_typed()
{
    local typed=$1 wanted=$2 got
    read -ra words <<<"$typed"
    got=$(offers vistrel-cli "${words[@]}" | tr '\n' ' ')
    wanted=$(sorted "$wanted")
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: vistrel-cli $typed<TAB>"
        echo "  offered: $got"
        echo "  wanted:  $wanted"
        failures=$((failures + 1))
    fi
}

account="--user --password-stdin --password"

# Commands, and each command's options as the command line takes them.
expect "" "discover adapters status onvif-info set one-key-set assign upgrade help --help -h --version"
expect "discover" "--bind --seconds --json --export --watch --onvif"
expect "adapters" "--json"
expect "status" "--ip --port $account"
expect "onvif-info" "--xaddr $account --json"
expect "set" "--mac --endpoint --ip --mask --gateway --dns1 --dns2 --port --dhcp --name $account --bind --at --json --force --wait"
expect "one-key-set" "--mac $account --bind --at --json --force --wait"
expect "assign" "--from --mac --first --mask --gateway --dns1 --dns2 --order --dry-run $account --bind --parallel --wait --json"
expect "upgrade" "--ip --from --port $account --parallel --bind --json --smart --version --firmware-server --force --system --webui"
expect "help" ""
expect "unknown" ""

# Partly typed words.
expect_typed "o" "onvif-info one-key-set"
expect_typed "s" "status set"
expect_typed "set --d" "--dns1 --dns2 --dhcp"
expect_typed "upgrade --pa" "--parallel --password-stdin --password"
expect_typed "status x" ""

# What is on the line is not offered again, nor the others of its group;
# --ip names one camera of many for upgrade.
expect "discover --json --seconds 3" "--bind --export --watch --onvif"
# An ONVIF camera is named by its endpoint instead of a MAC.
expect "set --endpoint urn:uuid:1 --user u" "--ip --mask --gateway --dns1 --dns2 --port --dhcp --name --password-stdin --password --bind --at --json --force --wait"
expect "status --password-stdin" "--ip --port --user"
expect "status --password x" "--ip --port --user"
expect "onvif-info --json --password-stdin" "--xaddr --user"
expect "upgrade --ip 10.0.0.5" "--ip --port $account --parallel --bind --json --smart --version --firmware-server --force --system --webui"
expect "upgrade --from list.json --webui fw.bin" "--port $account --parallel --bind --json --version --firmware-server --force"
expect "upgrade --ip 10.0.0.5 : 8080 --smart" "--ip --port $account --parallel --bind --json --version --firmware-server --force"
# assign names many cameras with --mac, or a list with --from.
expect "assign --mac 02:56:53:00:00:01 --first 10.0.0.5" "--mac --mask --gateway --dns1 --dns2 --order --dry-run $account --bind --parallel --wait --json"
expect "assign --from list.json" "--first --mask --gateway --dns1 --dns2 --order --dry-run $account --bind --parallel --wait --json"
expect "assign --order" "list mac ip"
expect "assign --first" ""
expect "upgrade --from list.json --bind 127.0.0.1" "--port $account --parallel --json --smart --version --firmware-server --force --system --webui"

# Values: nothing where nobody can guess, on|off, addresses of this computer.
for option in --ip --port --user --password --seconds --wait --parallel --version --firmware-server \
    --mac --endpoint --at --mask --gateway --dns1 --dns2 --name; do
    expect "set $option" ""
done
expect "upgrade --ip 10.0.0.5 :" ""
expect "set --dhcp" "on off"
expect_typed "set --dhcp o" "on off"
expect_typed "set --dhcp of" "off"
if command -v ip >/dev/null 2>&1; then
    for command in discover upgrade; do
        got=$(offers vistrel-cli "$command" --bind "")
        [[ $'\n'$got$'\n' == *$'\n127.0.0.1\n'* ]] || {
            echo "FAIL: $command --bind <TAB> offers $got, not this computer's 127.0.0.1"
            failures=$((failures + 1))
        }
    done
fi

# File names: firmware files and discovery lists by their ending (any case),
# folders to look into, and any file for the list discover writes.
folder=$(mktemp -d) || exit 1
trap 'rm -rf "$folder"' EXIT
cd "$folder" || exit 1
mkdir firmware
touch cameras.json OLD.JSON system.bin webui.BIN notes.txt
expect "upgrade --from" "cameras.json OLD.JSON firmware"
expect "upgrade --ip 10.0.0.5 --system" "system.bin webui.BIN firmware"
expect "upgrade --ip 10.0.0.5 --webui" "system.bin webui.BIN firmware"
expect "discover --export" "cameras.json OLD.JSON system.bin webui.BIN notes.txt firmware"
expect_typed "upgrade --from c" "cameras.json"
expect_typed "upgrade --from fi" "firmware"
# A name with a space or a glob character stays one offer, as it is.
touch "site list [2].json"
got=$(offers vistrel-cli upgrade --from si)
[[ $got == "site list [2].json" ]] || {
    echo "FAIL: upgrade --from si<TAB> offers '$got', not 'site list [2].json'"
    failures=$((failures + 1))
}

if ((failures)); then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "every completion case passed"
