# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the completion tests: complete_words WORD... fills COMPREPLY as
# bash does when the cursor stands at the end of the last word.
complete_words()
{
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _vistrel_cli
}
