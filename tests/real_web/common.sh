# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the camera's CGI scripts served by real web servers in the tests.
# The test fixture writes the state folder's path in place of @STATE@ when it
# copies the scripts; the camera's account, version and behaviour live there.
state='@STATE@'

# Every request in order, so a test can tell what the server passed on.
printf '%s %s %s host=%s length=%s\n' "${REQUEST_METHOD:-}" "${SCRIPT_NAME:-}" "${SERVER_PROTOCOL:-}" \
    "${HTTP_HOST:-}" "${CONTENT_LENGTH:-}" >> "$state/requests.log"

# A value of the query; test accounts hold no characters that need decoding.
# Shell built-ins only: every program started makes each request slower.
query_value() {
    rest="&${QUERY_STRING:-}&"
    case "$rest" in
    *"&$1="*) rest=${rest#*"&$1="}; printf '%s' "${rest%%&*}" ;;
    esac
}

# The first line of a state file; empty when there is none.
state_text() {
    line=
    if [ -f "$state/$1" ]; then
        IFS= read -r line < "$state/$1" || true
    fi
    printf '%s' "$line"
}

# The camera checks both spellings of the account.
account_ok() {
    [ "$(query_value user)" = "$(state_text user)" ] && [ "$(query_value pwd)" = "$(state_text password)" ] &&
        [ "$(query_value loginuse)" = "$(state_text user)" ] && [ "$(query_value loginpas)" = "$(state_text password)" ]
}

reply_head() {
    printf 'Content-Type: text/plain\r\n\r\n'
}

auth_failed() {
    reply_head
    printf 'var result="Auth Failed";\r\n'
}

# After an accepted upgrade the camera restarts: it comes back with the
# version in next_version, or with its own when there is none, and its status
# answers as next_status_mode says, when there is one.
restart() {
    next=$(state_text next_version)
    if [ -n "$next" ]; then
        printf '%s' "$next" > "$state/version"
    fi
    after=$(state_text next_status_mode)
    if [ -n "$after" ]; then
        printf '%s' "$after" > "$state/status_mode"
    fi
    echo restart >> "$state/restarts"
}
