#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The web interface upload.
. '@DOCROOT@/upload.sh'
