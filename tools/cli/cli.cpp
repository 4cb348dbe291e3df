// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"

#include <iterator>

#include "assign_command.h"
#include "vistrel_version.h"

namespace {

// One row of the dispatch table. name must equal the first argument exactly, run gets the
// arguments after it, and usage is printed verbatim. Each usage text starts with two spaces and
// ends with a newline, so PrintUsage can simply concatenate them.
struct Command {
    const char* name;
    // All commands share this signature. A command that needs neither standard input, the
    // environment nor the stop request is adapted to it through ArgumentsOnly.
    int (*run)(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err);
    const char* usage;
};

// Commands that read nothing but their arguments.
template <int (*Run)(const std::vector<std::string>&, std::ostream&, std::ostream&)>
int ArgumentsOnly(const std::vector<std::string>& args, const CliInput&, std::ostream& out, std::ostream& err)
{
    // Run is a template argument, so each instantiation is an ordinary function whose address fits
    // Command::run. The CliInput is dropped here, so such a command cannot see Ctrl-C or read
    // standard input.
    return Run(args, out, err);
}

// The row order sets both the order in which RunCli tries the names and the order in which the
// usage lists the commands. The eight names are distinct, so at most one row matches. A new
// command needs a row here, with usage text in the same two-space and six-space indentation.
const Command kCommands[] = {
    {"discover", RunDiscover,
     "  discover [--bind ADDR] [--seconds N] [--json] [--export FILE] [--watch] [--onvif]\n"
     "      search the LAN for cameras for N seconds (default 5) from the local\n"
     "      address ADDR (default: every adapter that is up with an IPv4 address,\n"
     "      loopback excepted, each camera listed with its adapter) and list\n"
     "      them; Ctrl-C ends the search early and lists what was found; --export\n"
     "      also writes the list to FILE in the program's export format; cameras\n"
     "      in a conflict (one MAC at two addresses, two MACs at one address, this\n"
     "      computer's address) end with a ! column, and with --json carry\n"
     "      \"conflicts\" naming the other party\n"
     "      --watch: run until stopped (with --seconds: for N seconds) and print\n"
     "      a time-stamped line per camera that appears, changes its address,\n"
     "      port, name or version, or leaves (no answer between two refreshes),\n"
     "      and per conflict that starts or clears (conflict, conflict-cleared);\n"
     "      without --bind also per adapter that comes or goes (adapter-up,\n"
     "      adapter-down); with --json one JSON object per line; exit 130 after\n"
     "      Ctrl-C\n"
     "      --onvif: also search for ONVIF cameras (WS-Discovery from the --bind\n"
     "      address), listed as mode ONVIF after the others; with --json they have\n"
     "      \"protocol\": \"onvif\", \"endpoint\", \"xaddrs\" and \"scopes\", and a camera\n"
     "      that answers both searches at one address is its native object with\n"
     "      \"onvif\": {\"endpoint\", \"xaddrs\"}; --watch reports them too (an ONVIF\n"
     "      camera leaves after a Bye or two probes it did not answer)\n"},
    {"adapters", ArgumentsOnly<RunAdapters>,
     "  adapters [--json]\n"
     "      list this computer's network adapters as the main window shows them\n"},
    {"status", RunStatus,
     "  status --ip ADDR [--port N] --user U [--password-stdin | --password P]\n"
     "      print the camera's firmware version (sys_ver)\n"},
    {"onvif-info", RunOnvifInfo,
     "  onvif-info --xaddr URL --user U [--password-stdin | --password P] [--json]\n"
     "      print an ONVIF camera's manufacturer, model, firmware, serial, hardware\n"
     "      id, MAC, DHCP, address and prefix, gateway, DNS servers and HTTP port,\n"
     "      read from its device service at URL (http://ADDR[:PORT]/PATH, as\n"
     "      discovery lists it); exit 1 when the camera refuses the account or\n"
     "      does not answer\n"},
    {"set", RunSet,
     "  set --mac MAC [--ip A] [--mask M] [--gateway G] [--dns1 D] [--dns2 D] [--port N]\n"
     "      [--dhcp on|off] [--name TEXT] --user U [--password-stdin | --password P]\n"
     "      [--bind ADDR] [--at ADDR] [--json] [--force] [--wait SECONDS]\n"
     "      change the named settings of the camera with that MAC (the others stay\n"
     "      as the camera reports them), then search until it answers with them\n"
     "      (--wait, default 20 s); exit 0 only when confirmed. Refused, nothing\n"
     "      sent: an address another camera or this computer uses, the subnet's\n"
     "      network or broadcast address, a reserved address, a gateway outside\n"
     "      the address's subnet or equal to it, a mask that is not ones then\n"
     "      zeros or leaves no host, a port outside 1..65535 (--force sends\n"
     "      anyway). Refused even with --force: --ip/--mask/--gateway on a camera\n"
     "      that stays in DHCP mode (add --dhcp off), and a MAC answering from\n"
     "      two addresses: --at ADDR picks the device there and sends to it alone\n"
     "  set --endpoint URN [--ip A] [--mask M] [--gateway G] [--dns1 D] [--dns2 D]\n"
     "      [--port N] [--dhcp on|off] --user U [--password-stdin | --password P]\n"
     "      [--bind ADDR] [--json] [--force] [--wait SECONDS]\n"
     "      the same for the ONVIF camera with that WS-Discovery endpoint (the\n"
     "      \"endpoint\" that discover lists): its settings are read and changed\n"
     "      through its device service with the same checks, it is restarted when\n"
     "      it asks for that, and the change is confirmed when the endpoint answers\n"
     "      at the new address with the new settings; exit 1 for a refused account\n"},
    {"one-key-set", RunOneKeySet,
     "  one-key-set --mac MAC --user U [--password-stdin | --password P] [--bind ADDR]\n"
     "      [--at ADDR] [--json] [--force] [--wait SECONDS]\n"
     "      move the camera into the network of the adapter with the --bind address:\n"
     "      the adapter's first three address numbers with the camera's last one\n"
     "      (else the next free host of the adapter's subnet), the adapter's mask,\n"
     "      gateway and DNS servers; checked and confirmed as set\n"},
    {"assign", RunAssign,
     "  assign (--from FILE | --mac MAC ...) --first ADDR [--mask M] [--gateway G]\n"
     "      [--dns1 D] [--dns2 D] [--order list|mac|ip] [--dry-run] --user U\n"
     "      [--password-stdin | --password P] [--bind ADDR] [--parallel N]\n"
     "      [--wait SECONDS] [--json]\n"
     "      give the cameras of a discover --json list (--from) or the named MACs\n"
     "      fixed addresses from ADDR upward, in list order, by MAC or by current\n"
     "      address (--order), skipping every address in use and the subnet's\n"
     "      network and broadcast addresses; mask, gateway and DNS default to the\n"
     "      --bind adapter's. One search first; --dry-run prints the plan and sends\n"
     "      nothing. Up to N requests out at once (default 8, at most 16), each\n"
     "      camera confirmed at its new address within --wait (default 20 s); a\n"
     "      summary with confirmed, in-place, refused, not-confirmed, not-sent or\n"
     "      absent per camera (--json: one object per line). Exit 0 when every\n"
     "      camera is confirmed or in place, 1 otherwise, 2 for a refused plan,\n"
     "      130 when stopped by Ctrl-C\n"},
    {"upgrade", RunUpgrade,
     "  upgrade (--ip ADDR[:PORT] ... | --from FILE) [--port N] --user U\n"
     "          [--password-stdin | --password P] [--parallel N] [--bind ADDR] [--json]\n"
     "          (--smart [--version V] [--firmware-server URL] [--force] | --system FILE | --webui FILE)\n"
     "      upgrade one camera, several (--ip again; a port in ADDR:PORT beats\n"
     "      --port, default 80) or every camera of a list that discover --json\n"
     "      wrote (--from), up to N at once (default 4, at most 64), with the\n"
     "      same account; print a line per camera and status change (--json: one\n"
     "      JSON object per line) and a summary; --smart asks the\n"
     "      firmware-information server for the latest version of V (else of the\n"
     "      list's version, else of the one the camera reports) and has the\n"
     "      camera download it (--force: even when the camera already has it);\n"
     "      a camera the list marks as DHCP is looked for by its MAC while its job\n"
     "      runs (discovery from the --bind address, default as for discover) and\n"
     "      followed when it comes back from its restart under another address;\n"
     "      exit 0 when every camera is back upgraded, 1 otherwise, 130 when\n"
     "      stopped by Ctrl-C\n"},
};

// Printed once after every command's usage. Its list of commands that take a password is plain
// text, not derived from kCommands, so it stays in step with the table only when it is edited by
// hand.
const char* const kPasswordNote =
    "the camera's password (status, onvif-info, set, one-key-set, assign, upgrade), best first:\n"
    "  --password-stdin   the first line of standard input, for example from a\n"
    "                     file only you can read or from a password manager\n"
    "  VISTREL_PASSWORD   this environment variable, used when neither option is given\n"
    "  --password P       avoid: every user of this computer sees P in the process list\n"
    "  An empty password is allowed: an empty line, an empty variable or --password \"\".\n";

// Used for both the requested help, written to out, and the error paths, written to err. The text
// is the same in all cases; only the stream and the exit code differ.
void PrintUsage(std::ostream& os)
{
    os << "usage: vistrel-cli COMMAND [OPTIONS]\n       vistrel-cli --version\ncommands:\n";
    for (const Command& command : kCommands)
        os << command.usage;
    os << kPasswordNote;
}

}  // namespace

// Binds the process's own std::cin, getenv-backed environment and signal-raised stop flag through
// ProcessInput, then dispatches like the other overload. Tests call the other overload to hand in
// their own.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return RunCli(args, ProcessInput(), out, err);
}

int RunCli(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    // No command at all is an argument error: the usage goes to err and the exit code is 2, the
    // same as for an unknown command.
    if (args.empty()) {
        PrintUsage(err);
        return CLI_BAD_ARGUMENTS;
    }
    // Everything after the command name, so each command parses its options starting from index 0
    // and never sees its own name.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    // The table is searched before the help and version checks. For example, "vistrel-cli set
    // --help" goes to RunSet with rest = {"--help"} and does not print the top-level usage.
    for (const Command& command : kCommands) {
        if (args[0] == command.name)
            return command.run(rest, input, out, err);
    }
    // Help that was asked for goes to out with exit code 0, unlike the usage printed for an error.
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage(out);
        return CLI_OK;
    }
    if (args[0] == "--version") {
        // VISTREL_VERSION is joined to the surrounding literals at compile time, so it has to
        // expand to a string literal.
        out << "vistrel-cli " VISTREL_VERSION "\n";
        return CLI_OK;
    }
    // The unknown name is echoed in quotes before the full usage, and the exit code is 2.
    err << "vistrel-cli: unknown command '" << args[0] << "'\n";
    PrintUsage(err);
    return CLI_BAD_ARGUMENTS;
}
