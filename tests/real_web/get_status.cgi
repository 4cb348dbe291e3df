#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The camera's status. The file status_mode picks how it answers: normal,
# pieces (lines with pauses between them), no-version (no sys_ver), status-500
# (an error page holding name=value text), fail (the script fails, no output).
. '@DOCROOT@/common.sh'

mode=$(state_text status_mode)
[ -n "$mode" ] || mode=normal
if [ "$mode" = fail ]; then
    exit 1
fi
if [ "$mode" = status-500 ]; then
    printf 'Status: 500 Internal Server Error\r\nContent-Type: text/html\r\n\r\n'
    printf '<html><head><meta http-equiv="refresh" content="5">\r\n'
    printf "<title>500</title></head><body>var sys_ver='6.6.6.6';</body></html>\r\n"
    exit 0
fi
if ! account_ok; then
    auth_failed
    exit 0
fi
version=$(state_text version)
reply_head
case "$mode" in
no-version)
    printf "var alias='Camera';\r\nvar deviceid='REAL000001';\r\n"
    ;;
pieces)
    printf "var alias='Camera';\r\n"
    sleep 0.1
    printf "var sys_ver='%s';\r\n" "$version"
    sleep 0.1
    printf "var app_version='%s';\r\n" "$version"
    sleep 0.1
    printf "var deviceid='REAL000001';\r\n"
    ;;
*)
    printf "var sys_ver='%s';\r\nvar app_version='%s';\r\nvar alias='Camera';\r\n" "$version" "$version"
    ;;
esac
