#include "cli.h"

#include <iterator>

namespace {

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
    const char* usage;
};

const Command kCommands[] = {
    {"discover", RunDiscover,
     "  discover [--bind ADDR] [--seconds N] [--json] [--export FILE]\n"
     "      search the LAN for cameras for N seconds (default 5) from the local\n"
     "      address ADDR (default: the first IPv4 address of the first network\n"
     "      interface that is not loopback) and list them; --export also writes\n"
     "      the list to FILE in the program's export format\n"},
    {"adapters", RunAdapters,
     "  adapters [--json]\n"
     "      list this computer's network adapters as the main window shows them\n"},
    {"status", RunStatus,
     "  status --ip ADDR [--port N] --user U --password P\n"
     "      print the camera's firmware version (sys_ver)\n"},
    {"upgrade", RunUpgrade,
     "  upgrade --ip ADDR [--port N] --user U --password P\n"
     "          (--smart --version V [--firmware-server URL] [--force] | --system FILE | --webui FILE)\n"
     "      run one firmware upgrade job and print each status once a second;\n"
     "      --smart asks the firmware-information server for the latest version\n"
     "      of V and has the camera download it (--force: even when the camera\n"
     "      already has it); exit 0 when the camera is back upgraded\n"},
};

void PrintUsage(std::ostream& os)
{
    os << "usage: vistrel-cli COMMAND [OPTIONS]\ncommands:\n";
    for (const Command& command : kCommands)
        os << command.usage;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        PrintUsage(err);
        return CLI_BAD_ARGUMENTS;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const Command& command : kCommands) {
        if (args[0] == command.name)
            return command.run(rest, out, err);
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(out);
        return CLI_OK;
    }
    err << "vistrel-cli: unknown command '" << args[0] << "'\n";
    PrintUsage(err);
    return CLI_BAD_ARGUMENTS;
}
