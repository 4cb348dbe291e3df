// SPDX-License-Identifier: GPL-3.0-or-later
#include "assign_options.h"

#include <arpa/inet.h>

#include <set>

#include "camera_list_file.h"
#include "discovery/device_record.h"

namespace {

// Upper bound for --wait, in seconds.
constexpr int kMaxWaitSeconds = 600;

// Always returns false, so a caller can report and fail in one return.
bool Bad(const std::string& text, std::ostream& err)
{
    err << "vistrel-cli assign: " << text << '\n';
    return false;
}

bool StrictIPv4(const std::string& text)
{
    // inet_pton with AF_INET accepts only four dotted decimal parts, so short or hex forms such as
    // "10.1" are refused.
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

bool Number(const std::string& text, int low, int high, int& value)
{
    // Digits only and at most four of them, so stoi cannot throw or overflow, and signs such as
    // "-1" or "+1" are refused. For example, "0600" reads as 600 and passes --wait, while "601" is
    // out of range.
    if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoi(text);
    return value >= low && value <= high;
}

// The MAC in the form the output uses, whatever separators were typed.
bool CanonicalMac(const std::string& text, std::string& mac)
{
    // Parsing into a cleared record and printing it back gives one spelling per MAC. That makes
    // the duplicate check and the lookup by MAC compare equal values.
    DeviceRecord record = ClearedRecord();
    if (!ParseMacText(text, record.byMac))
        return false;
    mac = MacText(record);
    return true;
}

bool ReadList(const std::string& path, std::vector<AssignCamera>& cameras, std::ostream& err)
{
    std::vector<BatchCamera> listed;
    std::string why;
    if (!ReadCameraListFile(path, listed, why))
        return Bad(path + ": " + why, err);
    for (size_t i = 0; i < listed.size(); ++i) {
        // The entry's host becomes the listed address; the MAC is filled next. One entry without a
        // usable MAC fails the whole file, and entries are numbered from 1 in the message.
        AssignCamera camera{"", listed[i].host, listed[i].name, listed[i].adapter};
        if (!CanonicalMac(listed[i].mac, camera.mac))
            return Bad(path + ": entry " + std::to_string(i + 1) + " has no usable \"mac\"; cameras are found by MAC",
                       err);
        cameras.push_back(camera);
    }
    return true;
}

}  // namespace

bool ParseAssignOptions(const std::vector<std::string>& args, const CliInput& input, AssignOptions& options,
                        std::ostream& err)
{
    std::string from;
    std::vector<AssignCamera> macs;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // These two are flags and take no value.
        if (name == "--json" || name == "--dry-run") {
            (name == "--json" ? options.json : options.dryRun) = true;
            continue;
        }
        // --ip and --port are kept from the shared camera options, so they fall through and are
        // refused as unknown options.
        if (name != "--ip" && name != "--port") {
            // A negative result means the error was already reported. A positive one means the
            // shared parser handled the option.
            const int taken = TakeCameraOption("assign", args, i, options.account, err);
            if (taken < 0)
                return false;
            if (taken > 0)
                continue;
        }
        const bool valued = name == "--from" || name == "--mac" || name == "--first" || name == "--mask" ||
                            name == "--gateway" || name == "--dns1" || name == "--dns2" || name == "--order" ||
                            name == "--bind" || name == "--parallel" || name == "--wait";
        if (!valued)
            return Bad("unknown option '" + name + "'", err);
        if (i + 1 >= args.size())
            return Bad(name + " needs a value", err);
        // The value is taken as-is, even if it begins with "--".
        const std::string& value = args[++i];
        if (name == "--from") {
            from = value;
        } else if (name == "--mac") {
            AssignCamera camera;
            if (!CanonicalMac(value, camera.mac))
                return Bad("--mac needs six hex bytes such as 02:56:53:00:00:01, not '" + value + "'", err);
            // --mac may repeat; each adds one camera.
            macs.push_back(camera);
        } else if (name == "--order") {
            if (!ParseAssignOrder(value, options.order))
                return Bad("--order needs list, mac or ip, not '" + value + "'", err);
        } else if (name == "--parallel") {
            if (!Number(value, 1, ASSIGN_MAX_PARALLEL, options.parallel))
                return Bad("--parallel needs a number from 1 to " + std::to_string(ASSIGN_MAX_PARALLEL) + ", not '" +
                               value + "'",
                           err);
        } else if (name == "--wait") {
            if (!Number(value, 1, kMaxWaitSeconds, options.waitSeconds))
                return Bad("--wait needs a whole number of seconds from 1 to " + std::to_string(kMaxWaitSeconds) +
                               ", not '" + value + "'",
                           err);
        } else {
            // An empty gateway or DNS server means none.
            const bool mayBeEmpty = name == "--gateway" || name == "--dns1" || name == "--dns2";
            // Only gateway and DNS may be empty. --first, --mask and --bind must be full
            // addresses.
            if (!(value.empty() && mayBeEmpty) && !StrictIPv4(value))
                return Bad(name + " needs an IPv4 address such as 192.168.1.20" +
                               (mayBeEmpty ? std::string(" (or \"\" for none)") : std::string()) + ", not '" +
                               value + "'",
                           err);
            // A repeated option keeps its last value.
            if (name == "--first")
                options.first = value;
            else if (name == "--bind")
                options.bindIp = value;
            else
                (name == "--mask" ? options.mask : name == "--gateway" ? options.gateway
                                                 : name == "--dns1"    ? options.dns1
                                                                       : options.dns2) = value;
        }
    }
    // Exactly one of --from and --mac must be used; both or neither is an error.
    if (from.empty() == macs.empty())
        return Bad("name the cameras with --from FILE or with --mac MAC (not both)", err);
    if (!from.empty() && !ReadList(from, options.cameras, err))
        return false;
    // Both cannot be set here, so this just takes the --mac list.
    if (!macs.empty())
        options.cameras = macs;
    // Duplicates are compared after canonicalising, whether they come from the file or from
    // repeated --mac.
    std::set<std::string> seen;
    for (const AssignCamera& camera : options.cameras) {
        if (!seen.insert(camera.mac).second)
            return Bad("the camera " + camera.mac + " is named twice", err);
    }
    // The camera list is checked before --first, so list errors are reported first.
    if (options.first.empty())
        return Bad("--first is needed", err);
    // A dry run sends nothing, so it needs no account.
    if (options.dryRun)
        return true;
    // The user's length is checked before the password is taken, so an over-long user fails first.
    if (!options.account.sawUser)
        return Bad("--user is needed", err);
    DeviceRecord probe = ClearedRecord();
    // The limit is the field size minus one: a field of n bytes allows n-1 bytes of text.
    if (!PutFieldText(probe.szAccount, ConnText(options.account.conn.szUser)))
        return Bad("--user takes at most " + std::to_string(sizeof probe.szAccount - 1) + " bytes", err);
    if (!TakePassword("assign", options.account, input, err))
        return false;
    if (!PutFieldText(probe.szPassword, ConnText(options.account.conn.szPassword)))
        return Bad("the password takes at most " + std::to_string(sizeof probe.szPassword - 1) + " bytes", err);
    return true;
}
