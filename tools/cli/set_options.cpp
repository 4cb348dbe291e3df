// SPDX-License-Identifier: GPL-3.0-or-later
#include "set_options.h"

#include <arpa/inet.h>

#include "support/utf8_text.h"

namespace {

// The upper limit for --wait, in seconds; the default wait is 20.
constexpr int kMaxWaitSeconds = 600;

// Always returns false, so that a caller can refuse a command line with return Bad(...).
bool Bad(const std::string& command, const std::string& text, std::ostream& err)
{
    err << "vistrel-cli " << command << ": " << text << '\n';
    return false;
}

bool StrictIPv4(const std::string& text)
{
    in_addr parsed{};
    return inet_pton(AF_INET, text.c_str(), &parsed) == 1;
}

// 0 to 99999: larger numbers are typing errors, not ports.
std::optional<int> SmallNumber(const std::string& text)
{
    // At most five digits, so std::stoi cannot overflow; 007 gives 7, while 100000, -1 and 8o are
    // refused.
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoi(text);
}

}  // namespace

bool ParseSetOptions(const std::string& command, const std::vector<std::string>& args, const CliInput& input,
                     SetOptions& options, std::ostream& err)
{
    // Only set takes settings and --endpoint; for one-key-set the same names fall through to
    // unknown option.
    const bool settings = command == "set";
    bool sawMac = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        // A flag given twice is simply true; valued options given again overwrite their earlier
        // value.
        if (name == "--json" || name == "--force") {
            (name == "--json" ? options.json : options.force) = true;
            continue;
        }
        // --user, --password and --password-stdin; --ip and --port name new settings here.
        if (name != "--ip" && name != "--port") {
            // TakeCameraOption returns a negative number after printing an error, zero when the
            // option is not its own, and otherwise the count it consumed, in which case it has
            // moved i past its value.
            const int taken = TakeCameraOption(command, args, i, options.account, err);
            if (taken < 0)
                return false;
            if (taken > 0)
                continue;
        }
        // Every option left at this point takes a value; anything that is not one of them is
        // refused before its value is read.
        const bool valued = name == "--mac" || (settings && name == "--endpoint") || name == "--bind" || name == "--wait" || name == "--at" ||
                            (settings && (name == "--ip" || name == "--mask" || name == "--gateway" ||
                                          name == "--dns1" || name == "--dns2" || name == "--port" ||
                                          name == "--dhcp" || name == "--name"));
        if (!valued)
            return Bad(command, "unknown option '" + name + "'", err);
        if (i + 1 >= args.size())
            return Bad(command, name + " needs a value", err);
        const std::string& value = args[++i];
        if (name == "--mac") {
            if (!ParseMacText(value, options.mac))
                return Bad(command, "--mac needs six hex bytes such as 02:56:53:00:00:01, not '" + value + "'", err);
            sawMac = true;
        } else if (name == "--endpoint") {
            // A URN or URL as the camera announces it; printable, of a sane length.
            if (value.empty() || value.size() > 256 || vistrel::ValidUtf8(value) != value ||
                value.find_first_of(" \t\r\n") != std::string::npos)
                return Bad(command, "--endpoint needs the camera's endpoint such as urn:uuid:..., as discover --onvif "
                                    "--json lists it, not '" + value + "'", err);
            options.endpoint = value;
        } else if (name == "--bind") {
            if (!StrictIPv4(value))
                return Bad(command, "--bind needs an IPv4 address such as 192.168.1.20, not '" + value + "'", err);
            options.bindIp = value;
        } else if (name == "--at") {
            if (!StrictIPv4(value))
                return Bad(command, "--at needs the camera's IPv4 address such as 192.168.1.20, not '" + value + "'",
                           err);
            options.at = value;
        } else if (name == "--wait") {
            const std::optional<int> seconds = SmallNumber(value);
            if (!seconds || *seconds < 1 || *seconds > kMaxWaitSeconds)
                return Bad(command,
                           "--wait needs a whole number of seconds from 1 to " + std::to_string(kMaxWaitSeconds) +
                               ", not '" + value + "'",
                           err);
            options.waitSeconds = *seconds;
        } else if (name == "--port") {
            // Values from 0 to 99999 pass here; only what is not a number of at most five digits
            // is refused at this point.
            options.port = SmallNumber(value);
            if (!options.port)
                return Bad(command, "--port needs a number from 1 to 65535, not '" + value + "'", err);
        } else if (name == "--dhcp") {
            if (value != "on" && value != "off")
                return Bad(command, "--dhcp needs on or off, not '" + value + "'", err);
            // Stored as 1 for on and 0 for off, the same values as the record's byDhcp field.
            options.dhcp = value == "on" ? 1 : 0;
        } else if (name == "--name") {
            // The name is checked by putting it into a cleared record, so its limit is exactly the
            // capacity of the record's name field.
            DeviceRecord probe = ClearedRecord();
            if (vistrel::ValidUtf8(value) != value || !PutFieldText(probe.szName, value))
                return Bad(command,
                           "--name takes UTF-8 text of at most " + std::to_string(sizeof probe.szName - 1) + " bytes",
                           err);
            options.name = value;
        } else {
            // An empty gateway or DNS server is a setting of its own: none.
            const bool mayBeEmpty = name != "--ip" && name != "--mask";
            // --ip and --mask always need an address; for the others an empty value is allowed and
            // clears the setting.
            if (!(value.empty() && mayBeEmpty) && !StrictIPv4(value))
                return Bad(command, name + " needs an IPv4 address such as 192.168.1.20" +
                                        (mayBeEmpty ? std::string(" (or \"\" for none)") : std::string()) +
                                        ", not '" + value + "'",
                           err);
            // valued has already narrowed name down to these five, so falling through to dns2
            // means --dns2.
            std::optional<std::string>& field = name == "--ip"        ? options.ip
                                                : name == "--mask"    ? options.mask
                                                : name == "--gateway" ? options.gateway
                                                : name == "--dns1"    ? options.dns1
                                                                      : options.dns2;
            field = value;
        }
    }
    // The ONVIF path has no MAC, no name setting and no current-address choice, so those options
    // are refused together with --endpoint.
    if (!options.endpoint.empty()) {
        if (sawMac)
            return Bad(command, "--mac and --endpoint do not go together: --endpoint names an ONVIF camera", err);
        if (options.name || !options.at.empty())
            return Bad(command, std::string(options.name ? "--name" : "--at") + " does not go with --endpoint", err);
    } else if (!sawMac) {
        return Bad(command, settings ? "--mac (or --endpoint for an ONVIF camera) is needed" : "--mac is needed", err);
    }
    if (!options.account.sawUser)
        return Bad(command, "--user is needed", err);
    // set with no setting at all would send the camera its own reply back, so at least one setting
    // is required.
    if (settings && !options.ip && !options.mask && !options.gateway && !options.dns1 && !options.dns2 &&
        !options.port && !options.dhcp && !options.name)
        return Bad(command, "name at least one setting to change", err);
    // The set request carries the account in fields of 32 bytes.
    DeviceRecord probe = ClearedRecord();
    // Checked before TakePassword, so a user name that is too long is refused before the password
    // is read from standard input.
    if (!PutFieldText(probe.szAccount, ConnText(options.account.conn.szUser)))
        return Bad(command, "--user takes at most " + std::to_string(sizeof probe.szAccount - 1) + " bytes", err);
    if (!TakePassword(command, options.account, input, err))
        return false;
    // Checked after TakePassword, because the password may only be known once it has been read
    // from standard input.
    if (!PutFieldText(probe.szPassword, ConnText(options.account.conn.szPassword)))
        return Bad(command, "the password takes at most " + std::to_string(sizeof probe.szPassword - 1) + " bytes",
                   err);
    return true;
}

bool ApplySetOptions(const SetOptions& o, DeviceRecord& record)
{
    // All changes go to a copy, and record is written only at the end, so a false return leaves
    // the caller's record untouched.
    DeviceRecord changed = record;
    const std::pair<const std::optional<std::string>*, char*> addresses[] = {
        {&o.ip, changed.szIP},       {&o.mask, changed.szMask}, {&o.gateway, changed.szGateway},
        {&o.dns1, changed.szDns1},   {&o.dns2, changed.szDns2},
    };
    for (const auto& [value, field] : addresses) {
        // Dotted addresses always fit the 16-byte fields.
        if (*value) {
            // Clears the whole field, then copies at most 15 characters, so the text always ends
            // with a NUL; this relies on all five address fields having the size of szIP.
            std::fill(field, field + sizeof changed.szIP, '\0');
            (*value)->copy(field, sizeof changed.szIP - 1);
        }
    }
    if (o.name && !PutFieldText(changed.szName, *o.name))
        return false;
    if (o.port)
        changed.nHttpPort = static_cast<uint16_t>(*o.port);
    if (o.dhcp)
        changed.byDhcp = *o.dhcp;
    // The account is always written, because the camera takes the set request only with its
    // credentials in these fields.
    if (!PutFieldText(changed.szAccount, ConnText(o.account.conn.szUser)) ||
        !PutFieldText(changed.szPassword, ConnText(o.account.conn.szPassword)))
        return false;
    record = changed;
    return true;
}
