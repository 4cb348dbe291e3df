#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The camera told to fetch its firmware from a server: the query is kept, and
# the camera restarts as after an upload.
. '@DOCROOT@/common.sh'

if ! account_ok; then
    auth_failed
    exit 0
fi
printf '%s\n' "${QUERY_STRING:-}" >> "$state/downloads"
reply_head
printf 'var result="ok";\r\n'
restart
