// SPDX-License-Identifier: GPL-3.0-or-later
// The fuzz seeds are the makers' message shapes the tests read too.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

inline std::string CorpusFile(const std::string& harness, const std::string& name)
{
    std::ifstream in(std::string(VISTREL_FUZZ_CORPUS) + "/" + harness + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
