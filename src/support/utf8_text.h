// SPDX-License-Identifier: GPL-3.0-or-later
// Safe handling of text that comes from cameras: it may hold any bytes.
#pragma once

#include <string>
#include <string_view>

namespace vistrel {

// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view text);

// The text as a JSON string literal (quotes included): valid UTF-8, with
// quotes, backslashes and control characters escaped.
std::string JsonQuoted(std::string_view text);

// The text for a terminal line or a line of a file: valid UTF-8 with every
// control character (C0, DEL, C1) and the line and paragraph separators shown
// as '?', so it can neither break the line nor drive a terminal.
std::string PrintableText(std::string_view text);

}  // namespace vistrel
