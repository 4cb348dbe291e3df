# SPDX-License-Identifier: GPL-3.0-or-later
# An upload CGI: keeps the request body as it arrived (the multipart form with
# the file) in STATE/NAME.body, then answers as the camera does.
. '@DOCROOT@/common.sh'

name=${0##*/}
name=${name%.cgi}
head -c "${CONTENT_LENGTH:-0}" > "$state/$name.body"
if ! account_ok; then
    auth_failed
    exit 0
fi
reply_head
printf 'var result="ok";\r\n'
if [ "$name" = upgrade_firmware ]; then
    restart
fi
