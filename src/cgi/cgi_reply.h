// SPDX-License-Identifier: GPL-3.0-or-later
// Reading camera CGI replies: the name=value statements of a parameter reply
// and the verdict of a command or upload reply. No sockets involved.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using CgiParamMap = std::map<std::string, std::string>;
// One value per requested name; none for a name the reply does not hold, so a
// missing value can never pass for one.
using CgiValueList = std::vector<std::optional<std::string>>;

namespace cgi {

// Statements separated by ';', CR or LF; "var " in front is dropped; quotes
// and semicolons are removed from values; a later name replaces an earlier one.
void ParseParamText(std::string_view raw, CgiParamMap& map);

// The code GetParams reports for a map read from a reply that arrived:
// CGI_RET_NO_PARAMS, CGI_RET_AUTH_FAILED or CGI_RET_OK.
int ParamsVerdict(const CgiParamMap& map);

// The first 255 bytes of a reply body, stripped: the part verdicts look at.
std::string VerdictText(std::string_view body);

// The code of a command reply whose transport ended with transportCode; a
// failed transport wins over whatever text arrived.
int ExecVerdict(std::string_view body, int transportCode);

// The code of an upload reply that was read completely.
int UploadVerdict(std::string_view body);

// The code an upload reports: the transport's when the body did not go out
// whole (1 without a code of its own) or its reply was not read, else the
// reply's verdict.
int UploadOutcome(bool sent, int transportCode, std::string_view body);

}  // namespace cgi
