#include "cli.h"

namespace {

constexpr const char* kUsage =
    "usage: vistrel-cli COMMAND [OPTIONS]\n"
    "commands:\n"
    "  discover [--bind ADDR] [--seconds N] [--json]\n"
    "      search the LAN for cameras for N seconds (default 5) from the local\n"
    "      address ADDR (default: the first IPv4 address of the first network\n"
    "      interface that is not loopback) and list them\n";

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        err << kUsage;
        return CLI_BAD_ARGUMENTS;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "discover")
        return RunDiscover(rest, out, err);
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        out << kUsage;
        return CLI_OK;
    }
    err << "vistrel-cli: unknown command '" << args[0] << "'\n" << kUsage;
    return CLI_BAD_ARGUMENTS;
}
