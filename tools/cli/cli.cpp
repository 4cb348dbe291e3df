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
    {"discover", ArgumentsOnly<RunDiscover>,
     "  discover [--bind ADDR] [--seconds N] [--json] [--export FILE]\n"
     "      search the LAN for cameras for N seconds (default 5) from the local\n"
     "      address ADDR (default: the first IPv4 address of the first network\n"
     "      interface that is not loopback) and list them; --export also writes\n"
     "      the list to FILE in the program's export format\n"},
    {"adapters", ArgumentsOnly<RunAdapters>,
     "  adapters [--json]\n"
     "      list this computer's network adapters as the main window shows them\n"},
    {"status", RunStatus,
     "  status --ip ADDR [--port N] --user U [--password-stdin | --password P]\n"
     "      print the camera's firmware version (sys_ver)\n"},
    {"upgrade", RunUpgrade,
     "  upgrade (--ip ADDR[:PORT] ... | --from FILE) [--port N] --user U\n"
     "          [--password-stdin | --password P] [--parallel N] [--json]\n"
     "          (--smart [--version V] [--firmware-server URL] [--force] | --system FILE | --webui FILE)\n"
     "      upgrade one camera, several (--ip again; a port in ADDR:PORT beats\n"
     "      --port, default 80) or every camera of a list that discover --json\n"
     "      wrote (--from), up to N at once (default 4, at most 64), with the\n"
     "      same account; print a line per camera and status change (--json: one\n"
     "      JSON object per line) and a summary; --smart asks the\n"
     "      firmware-information server for the latest version of V (else of the\n"
     "      list's version, else of the one the camera reports) and has the\n"
     "      camera download it (--force: even when the camera already has it);\n"
     "      exit 0 when every camera is back upgraded, 1 otherwise, 130 when\n"
     "      stopped by Ctrl-C\n"},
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
