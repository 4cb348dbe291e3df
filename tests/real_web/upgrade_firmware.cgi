#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The system firmware upload.
. '@DOCROOT@/upload.sh'
