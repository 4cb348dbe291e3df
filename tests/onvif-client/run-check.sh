#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Inside the private network: a mixed simulated site, then the ONVIF client
# checks against it, once with tokens on a camera clock hours ahead and once
# with HTTP Digest only.
#
#   run-check.sh CAMSIM CLIENT_DIR
set -eu
camsim=$1
client=$2
for variant in "--onvif-clock-ahead 5" "--onvif-digest-only"; do
    out=$(mktemp)
    # shellcheck disable=SC2086
    "$camsim" --count 2 --onvif 3 --onvif-password s3cret $variant --seconds 60 >"$out" 2>&1 &
    pid=$!
    tries=0
    until grep -q "ONVIF cameras on port" "$out"; do
        tries=$((tries + 1))
        if [ $tries -gt 100 ] || ! kill -0 $pid 2>/dev/null; then
            cat "$out" >&2
            exit 1
        fi
        sleep 0.1
    done
    echo "site: $variant"
    status=0
    node "$client/client_check.js" 3 admin s3cret || status=$?
    # node-onvif speaks WS-Security only.
    if [ $status -eq 0 ] && [ "$variant" != "--onvif-digest-only" ]; then
        node "$client/node_onvif_check.js" 3 admin s3cret || status=$?
    fi
    kill $pid
    wait $pid || true
    rm -f "$out"
    [ $status -eq 0 ] || exit $status
done
