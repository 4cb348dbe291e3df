#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside the private network: the ONVIF client of Debian's onvif-tools must find
# the simulated ONVIF cameras, log in to one whose clock runs hours ahead, and
# be refused with a wrong password.
#
#   run-onvif-util.sh CAMSIM ONVIF_UTIL
set -eu
camsim=$1
util=$2
out=$(mktemp)
"$camsim" --count 1 --onvif 2 --onvif-clock-ahead 3 --onvif-password pw --seconds 60 >"$out" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null || true; rm -f "$out"' EXIT
tries=0
until grep -q "ONVIF cameras on port" "$out"; do
    tries=$((tries + 1))
    [ $tries -le 100 ] && kill -0 $pid 2>/dev/null || { cat "$out" >&2; exit 1; }
    sleep 0.1
done
fail() { echo "onvif-util check: $1" >&2; printf '%s\n' "$2" >&2; exit 1; }
found=$(timeout 20 "$util" -a 2>&1) || true
case $found in *"Found 2 cameras"*) ;; *) fail "discovery" "$found" ;; esac
login=$(printf 'quit\n' | timeout 20 "$util" -u admin -p pw 127.0.0.50 2>&1) || true
case $login in *"serial: SIM00000001"*) ;; *) fail "login" "$login" ;; esac
wrong=$(printf 'quit\n' | timeout 20 "$util" -u admin -p nope 127.0.0.51 2>&1) || true
case $wrong in *NotAuthorized*) ;; *) fail "wrong password accepted" "$wrong" ;; esac
echo "onvif-util agrees"
