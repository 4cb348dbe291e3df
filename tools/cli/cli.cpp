#include "cli.h"

#include <iterator>

namespace {

struct Command {
    const char* name;
    int (*run)(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err);
    const char* usage;
};

// Commands that read nothing but their arguments.
template <int (*Run)(const std::vector<std::string>&, std::ostream&, std::ostream&)>
int ArgumentsOnly(const std::vector<std::string>& args, const CliInput&, std::ostream& out, std::ostream& err)
{
    return Run(args, out, err);
}

const Command kCommands[] = {
    {"discover", RunDiscover,
     "  discover [--bind ADDR] [--seconds N] [--json] [--export FILE] [--watch]\n"
     "      search the LAN for cameras for N seconds (default 5) from the local\n"
     "      address ADDR (default: the first IPv4 address of the first network\n"
     "      interface that is not loopback) and list them; Ctrl-C ends the search\n"
     "      early and lists what was found; --export also writes the list to FILE\n"
     "      in the program's export format\n"
     "      --watch: run until stopped (with --seconds: for N seconds) and print\n"
     "      a time-stamped line per camera that appears, changes its address,\n"
     "      port, name or version, or leaves (no answer between two refreshes);\n"
     "      with --json one JSON object per line; exit 130 after Ctrl-C\n"},
    {"adapters", ArgumentsOnly<RunAdapters>,
     "  adapters [--json]\n"
     "      list this computer's network adapters as the main window shows them\n"},
    {"status", RunStatus,
     "  status --ip ADDR [--port N] --user U [--password-stdin | --password P]\n"
     "      print the camera's firmware version (sys_ver)\n"},
    {"upgrade", RunUpgrade,
     "  upgrade --ip ADDR [--port N] --user U [--password-stdin | --password P]\n"
     "          (--smart --version V [--firmware-server URL] [--force] | --system FILE | --webui FILE)\n"
     "      run one firmware upgrade job and print each status once a second;\n"
     "      --smart asks the firmware-information server for the latest version\n"
     "      of V and has the camera download it (--force: even when the camera\n"
     "      already has it); exit 0 when the camera is back upgraded\n"},
};

const char* const kPasswordNote =
    "the camera's password (status, upgrade), best first:\n"
    "  --password-stdin   the first line of standard input, for example from a\n"
    "                     file only you can read or from a password manager\n"
    "  VISTREL_PASSWORD   this environment variable, used when neither option is given\n"
    "  --password P       avoid: every user of this computer sees P in the process list\n"
    "  An empty password is allowed: an empty line, an empty variable or --password \"\".\n";

void PrintUsage(std::ostream& os)
{
    os << "usage: vistrel-cli COMMAND [OPTIONS]\ncommands:\n";
    for (const Command& command : kCommands)
        os << command.usage;
    os << kPasswordNote;
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return RunCli(args, ProcessInput(), out, err);
}

int RunCli(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    if (args.empty()) {
        PrintUsage(err);
        return CLI_BAD_ARGUMENTS;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const Command& command : kCommands) {
        if (args[0] == command.name)
            return command.run(rest, input, out, err);
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(out);
        return CLI_OK;
    }
    err << "vistrel-cli: unknown command '" << args[0] << "'\n";
    PrintUsage(err);
    return CLI_BAD_ARGUMENTS;
}
