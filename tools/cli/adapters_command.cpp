// SPDX-License-Identifier: GPL-3.0-or-later
#include <string>

#include "app/text_catalogue.h"
#include "cli.h"
#include "netcard/net_card_info.h"
#include "support/utf8_text.h"

namespace {

// Each pair maps a text-catalogue number to a string member, so one loop prints six labelled lines
// per adapter. The MAC is left out here, though the JSON form includes it.
void PrintPanel(std::ostream& out, const std::vector<AdapterInfo>& adapters)
{
    // The labels of the main window's adapter panel, in the interface language.
    const std::pair<int, std::string AdapterInfo::*> fields[] = {
        {2, &AdapterInfo::strDesc}, {3, &AdapterInfo::strIP},   {4, &AdapterInfo::strMask},
        {5, &AdapterInfo::strGateway}, {6, &AdapterInfo::strDns1}, {7, &AdapterInfo::strDns2},
    };
    // A blank line separates adapters, with none before the first or after the last.
    const char* separator = "";
    for (const AdapterInfo& adapter : adapters) {
        out << separator;
        for (const auto& [label, field] : fields)
            out << text(label) << ' ' << vistrel::PrintableText(adapter.*field) << '\n';
        separator = "\n";
    }
}

void PrintJson(std::ostream& out, const std::vector<AdapterInfo>& adapters)
{
    using vistrel::JsonQuoted;
    out << '[';
    // The first object follows "[" on a new line and later ones follow ",\n". With no adapters the
    // output is "[]" and a newline; otherwise the closing bracket gets its own line.
    const char* separator = "\n";
    for (const AdapterInfo& a : adapters) {
        out << separator << "  {\"description\": " << JsonQuoted(a.strDesc) << ", \"ip\": " << JsonQuoted(a.strIP)
            << ", \"mask\": " << JsonQuoted(a.strMask) << ", \"gateway\": " << JsonQuoted(a.strGateway)
            << ", \"dns1\": " << JsonQuoted(a.strDns1) << ", \"dns2\": " << JsonQuoted(a.strDns2)
            << ", \"mac\": " << JsonQuoted(a.strMac) << '}';
        separator = ",\n";
    }
    out << (adapters.empty() ? "]\n" : "\n]\n");
}

}  // namespace

int RunAdapters(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    bool json = false;
    for (const std::string& arg : args) {
        // Every argument must be exactly --json; repeating it is accepted.
        if (arg != "--json") {
            err << "vistrel-cli adapters: unknown option '" << arg << "'\nusage: vistrel-cli adapters [--json]\n";
            return CLI_BAD_ARGUMENTS;
        }
        json = true;
    }
    std::vector<AdapterInfo> adapters;
    // JSON output ignores found, so an empty enumeration prints "[]" and succeeds. The panel form
    // treats a zero result as an error.
    const int found = CNetCardInfo().EnumAdapters(adapters);
    if (json) {
        PrintJson(out, adapters);
        return CLI_OK;
    }
    if (!found) {
        err << "vistrel-cli adapters: " << text(17) << '\n';  // "No network card information"
        return CLI_FAILED;
    }
    PrintPanel(out, adapters);
    return CLI_OK;
}
