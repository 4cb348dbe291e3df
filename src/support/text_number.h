// SPDX-License-Identifier: GPL-3.0-or-later
// Trimming and number reading with the C library's lenient rules, as the
// program applies them to texts from cameras, lists and users.
#pragma once

#include <string_view>

namespace vistrel {

bool IsBlank(char c);

// The text without white space at either end.
std::string_view Trimmed(std::string_view text);

// Like atoi: leading white space, an optional sign, then digits; 0 when there
// are none; clamped to the int range instead of overflowing.
int LeadingInt(std::string_view text);

// The value of a hexadecimal digit, -1 for any other character.
int HexDigitValue(char c);

}  // namespace vistrel
