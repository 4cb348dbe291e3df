// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli set and one-key-set, with the adapters One Key Set reads handed
// in so that tests can give the bound address an adapter of their own.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "camera_change.h"
#include "cli_input.h"
#include "netcard/adapter_reader.h"

int RunSetWith(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err,
               IAdapterReader* adapters);
int RunOneKeySetWith(const std::vector<std::string>& args, const CliInput& input, std::ostream& out,
                     std::ostream& err, IAdapterReader* adapters, ChangeTimes times = {});
