// SPDX-License-Identifier: GPL-3.0-or-later
// vistrel-cli set and one-key-set: the window's Apply and One Key Set for
// scripts, checked before sending and confirmed afterwards.
#include "set_command.h"

#include "app/one_key_set.h"
#include "cli.h"
#include "netcard/net_card_info.h"
#include "onvif_set_command.h"
#include "set_options.h"

namespace {

const char* const kSetUsage =
    "usage: vistrel-cli set (--mac MAC | --endpoint URN) [--ip A] [--mask M] [--gateway G] [--dns1 D] [--dns2 D] [--port N]\n"
    "           [--dhcp on|off] [--name TEXT] --user U [--password-stdin | --password P] [--bind ADDR]\n"
    "           [--at ADDR] [--json] [--force] [--wait SECONDS]\n";
const char* const kOneKeySetUsage =
    "usage: vistrel-cli one-key-set --mac MAC --user U [--password-stdin | --password P] [--bind ADDR]\n"
    "           [--at ADDR] [--json] [--force] [--wait SECONDS]\n";

}  // namespace

int RunSet(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    // No adapter reader is handed in here; RunSetWith passes it on to RunCameraChange unchanged.
    return RunSetWith(args, input, out, err, nullptr);
}

int RunSetWith(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err,
               IAdapterReader* reader)
{
    SetOptions options;
    if (!ParseSetOptions("set", args, input, options, err)) {
        err << kSetUsage;
        return CLI_BAD_ARGUMENTS;
    }
    // An endpoint selects an ONVIF camera, which goes through its own command; the builder below
    // is only for cameras named by MAC.
    if (!options.endpoint.empty())
        return RunOnvifSet(options, input, out, err);
    // The builder gets the camera's current reply as proposed and stores only the named settings
    // into it; false with a reason stops the change before anything is sent.
    const ChangeBuilder build = [&options](const DeviceRecord&, ChangeContext&, DeviceRecord& proposed, std::string& why) {
        if (ApplySetOptions(options, proposed))
            return true;
        why = "a setting does not fit its field";
        return false;
    };
    // The empty braces are the default ChangeTimes; only one-key-set lets tests hand in times of
    // their own.
    return RunCameraChange("set", options, build, input, out, err, {}, reader);
}

int RunOneKeySetWith(const std::vector<std::string>& args, const CliInput& input, std::ostream& out,
                     std::ostream& err, IAdapterReader* reader, ChangeTimes times)
{
    SetOptions options;
    if (!ParseSetOptions("one-key-set", args, input, options, err)) {
        err << kOneKeySetUsage;
        return CLI_BAD_ARGUMENTS;
    }
    const ChangeBuilder build = [&](const DeviceRecord& current, ChangeContext& context, DeviceRecord& proposed, std::string& why) {
        // A camera set to DHCP is refused outright, because One Key Set gives it a fixed address.
        if (current.byDhcp == 1) {
            why = "the camera takes its address from DHCP, so One Key Set cannot be done";
            return false;
        }
        // The adapter the search goes out on is the computer's network.
        const AdapterInfo* adapter = context.adapter;
        // Kept only for the message: it names the bound address that no adapter turned out to
        // have.
        const std::string& bound = context.bindIp;
        // With no adapter found, an empty AdapterInfo is checked in its place, so that the check
        // itself says which side is missing.
        const AdapterInfo none;
        switch (CheckOneKeySet(adapter ? *adapter : none, current)) {
        case OneKeySetRefusal::ComputerAddress:
            why = "no network adapter has the address " + bound + " that the search goes out from, so One Key Set "
                  "cannot be done";
            return false;
        case OneKeySetRefusal::CameraAddress:
            why = "the camera did not report a valid IPv4 address, so One Key Set cannot be done";
            return false;
        case OneKeySetRefusal::None:
            break;
        }
        // Reached only when the check found nothing to refuse; the proposal picks a free address
        // of the adapter's subnet, while avoiding the other cameras and the computer itself.
        const OneKeySetProposal proposal = ProposeOneKeySet(*adapter, current, context.cameras, context.computer);
        if (proposal.rule == OneKeySetRule::None) {
            why = "no address of the subnet " + adapter->strIP + " mask " + adapter->strMask +
                  " is free for the camera, so One Key Set cannot be done";
            return false;
        }
        // The rule's name is kept in the context for the command to report alongside the change.
        context.note = std::string(OneKeySetRuleName(proposal.rule));
        // The account from the command line goes into the request along with the proposed network
        // settings.
        if (!ApplyOneKeySet(proposed, proposal.config, ConnText(options.account.conn.szUser),
                            ConnText(options.account.conn.szPassword))) {
            why = "the adapter's settings do not fit the camera's fields";
            return false;
        }
        return true;
    };
    return RunCameraChange("one-key-set", options, build, input, out, err, times, reader);
}

int RunOneKeySet(const std::vector<std::string>& args, const CliInput& input, std::ostream& out, std::ostream& err)
{
    // The same as RunOneKeySetWith with no adapter reader and the default times.
    return RunOneKeySetWith(args, input, out, err, nullptr);
}
