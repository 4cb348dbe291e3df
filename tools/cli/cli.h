// SPDX-License-Identifier: GPL-3.0-or-later
// The command-line tool's commands, callable in-process so tests can run them.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli_input.h"

// Exit codes shared by every command.
constexpr int CLI_OK = 0;
constexpr int CLI_FAILED = 1;
constexpr int CLI_BAD_ARGUMENTS = 2;
// upgrade: no camera failed, but at least one came back with the version it had.
constexpr int CLI_SAME_VERSION = 3;
// Ended by the user's stop request (Ctrl-C, SIGTERM): 128 + SIGINT, as shells
// report a command that Ctrl-C ended.
constexpr int CLI_STOPPED = 130;

// args: everything after the program name; standard input and the
// environment are the process's own.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// The same with standard input and the environment handed in.
int RunCli(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err);

// vistrel-cli discover [--bind ADDR] [--seconds N] [--json] [--export FILE] [--watch] [--onvif]
int RunDiscover(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err);
// vistrel-cli onvif-info --xaddr URL --user U [--password-stdin | --password P] [--json]
int RunOnvifInfo(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err);
// vistrel-cli adapters [--json]
int RunAdapters(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
// vistrel-cli status --ip ADDR [--port N] --user U [--password-stdin | --password P]
int RunStatus(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err);
// vistrel-cli upgrade (--ip ADDR[:PORT] ... | --from FILE) [--port N] --user U
//                     [--password-stdin | --password P] [--parallel N] [--json]
//                     (--smart ... | --system FILE | --webui FILE)
int RunUpgrade(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err);
// vistrel-cli set (--mac MAC | --endpoint URN) [settings] --user U [...]
int RunSet(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err);
// vistrel-cli one-key-set --mac MAC --user U [...]
int RunOneKeySet(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err);
