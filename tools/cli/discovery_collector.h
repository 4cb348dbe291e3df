// SPDX-License-Identifier: GPL-3.0-or-later
// The collector moved to the core, where the window's address assignment
// shares it; the commands keep including it by this name.
#pragma once

#include "discovery/discovery_collector.h"
