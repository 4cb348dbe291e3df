// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_setting.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

#include "support/text_number.h"

namespace camsim {

namespace {

bool Fail(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
    return false;
}

// A zero byte is refused with its own message; any other value PutFieldText cannot store is
// reported with its length and the field size less one, so 40 bytes for a char[32] field reports
// "at most 31".
template <size_t N>
bool PutText(char (&field)[N], std::string_view key, std::string_view value, std::string* why)
{
    if (value.find('\0') != std::string_view::npos)
        return Fail(why, std::string(key) + ": a value cannot hold a zero byte");
    if (!PutFieldText(field, value))
        return Fail(why, std::string(key) + ": " + std::to_string(value.size()) + " bytes do not fit; the field holds at most " +
                             std::to_string(N - 1));
    return true;
}

// "02:56:53:00:00:01", also with '-' between the bytes.
bool ParseMillis(std::string_view text, uint32_t* ms)
{
    // Accepts only decimal digits making up the whole text; RESTART_NEVER itself is refused, so a
    // number can never be read as "never", and ms is left unchanged on any failure.
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value == RESTART_NEVER)
        return false;
    *ms = value;
    return true;
}

// Names match exactly and case-sensitively ("Slow" is refused); out is written only on a match.
bool ParseHttpMisbehaviour(std::string_view text, HttpMisbehaviour* out)
{
    static constexpr std::pair<std::string_view, HttpMisbehaviour> kNames[] = {
        {"none", HttpMisbehaviour::None},           {"short", HttpMisbehaviour::ShortReply},
        {"no-length", HttpMisbehaviour::NoLength},  {"both-lengths", HttpMisbehaviour::BothLengths},
        {"close-early", HttpMisbehaviour::CloseEarly}, {"drop", HttpMisbehaviour::Drop},
        {"slow", HttpMisbehaviour::Slow},           {"big", HttpMisbehaviour::BigBody},
        {"reset-early", HttpMisbehaviour::ResetEarly}, {"stall-early", HttpMisbehaviour::StallEarly},
        {"pieces", HttpMisbehaviour::Pieces},       {"chunked", HttpMisbehaviour::Chunked},
        {"compact", HttpMisbehaviour::Compact},
    };
    for (const auto& [name, value] : kNames) {
        if (text == name) {
            *out = value;
            return true;
        }
    }
    return false;
}

// Case-sensitive: "Yes" and "TRUE" are refused, and flag is left unchanged.
bool ParseFlag(std::string_view text, bool* flag)
{
    if (text == "1" || text == "yes" || text == "true" || text == "on") {
        *flag = true;
        return true;
    }
    if (text == "0" || text == "no" || text == "false" || text == "off") {
        *flag = false;
        return true;
    }
    return false;
}

}  // namespace

// Also quoted in the unknown-key message of ApplyCameraSetting.
std::string_view CameraSettingKeys()
{
    return "ip, mask, gateway, dns1, dns2, mac, port, uid, name, version, dhcp, ddns, user, password, rights, apply, "
           "newversion, newip, restart, http, slow, httpstatus, sysver";
}

// Each key matches exactly one branch, tested in order; the key is compared as given, without
// trimming.
bool ApplyCameraSetting(SimCamera& camera, std::string_view key, std::string_view value, std::string* why)
{
    DeviceRecord& r = camera.record;
    // Addresses are kept as text without checking their form: a camera may
    // report anything, and tests of the client want odd values too.
    if (key == "ip")
        return PutText(r.szIP, key, value, why);
    if (key == "mask")
        return PutText(r.szMask, key, value, why);
    if (key == "gateway")
        return PutText(r.szGateway, key, value, why);
    if (key == "dns1")
        return PutText(r.szDns1, key, value, why);
    if (key == "dns2")
        return PutText(r.szDns2, key, value, why);
    if (key == "uid")
        return PutText(r.szUID, key, value, why);
    if (key == "name")
        return PutText(r.szName, key, value, why);
    if (key == "version")
        return PutText(r.szVersion, key, value, why);
    if (key == "user")
        return PutText(r.szAccount, key, value, why);
    if (key == "password")
        return PutText(r.szPassword, key, value, why);
    if (key == "ddns") {
        // The size must be strictly below DDNS_PASSWORD_SIZE, so after the memset at least one
        // zero byte follows the value; nothing is changed when the check fails.
        if (value.size() >= DDNS_PASSWORD_SIZE || value.find('\0') != std::string_view::npos)
            return Fail(why, "ddns: " + std::to_string(value.size()) + " bytes do not fit; the field holds at most " +
                                 std::to_string(DDNS_PASSWORD_SIZE - 1));
        // Clearing the whole slot first keeps a shorter new value from leaving the tail of the old
        // one.
        std::memset(r.extra + DDNS_PASSWORD_OFFSET, 0, DDNS_PASSWORD_SIZE);
        std::memcpy(r.extra + DDNS_PASSWORD_OFFSET, value.data(), value.size());
        return true;
    }
    if (key == "mac") {
        // Parsed into a local copy, so byMac is untouched when the text is bad.
        uint8_t mac[6];
        if (!ParseMacText(value, mac))
            return Fail(why, "mac: \"" + std::string(value) + "\" is not six hex bytes such as 02:56:53:00:00:01");
        std::memcpy(r.byMac, mac, sizeof mac);
        return true;
    }
    if (key == "port") {
        unsigned port = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
        // Digits only and at most 65535: "0" is accepted, "65536", "-1" and "80x" are refused; an
        // overflow of unsigned is refused through ec.
        if (ec != std::errc() || end != value.data() + value.size() || value.empty() || port > 65535)
            return Fail(why, "port: \"" + std::string(value) + "\" is not a number from 0 to 65535");
        r.nHttpPort = static_cast<uint16_t>(port);
        return true;
    }
    if (key == "newversion") {
        // It must be shorter than szVersion because it becomes versionAfterRestart and is copied
        // into szVersion when the restart ends.
        if (value.empty() || value.size() >= sizeof r.szVersion || value.find('\0') != std::string_view::npos)
            return Fail(why, "newversion: give 1 to " + std::to_string(sizeof r.szVersion - 1) + " bytes");
        camera.newVersion = std::string(value);
        return true;
    }
    if (key == "newip") {
        // The web server listens there after the restart, so unlike ip it must be an address.
        in_addr parsed{};
        // inet_pton needs a zero-terminated string, which a string_view does not promise, hence
        // the copy.
        const std::string text(value);
        // It must also fit szIP, since EndRestartIfDue copies it there.
        if (text.size() >= sizeof r.szIP || inet_pton(AF_INET, text.c_str(), &parsed) != 1)
            return Fail(why, "newip: \"" + text + "\" is not an IPv4 address such as 127.0.1.50");
        camera.newIp = text;
        return true;
    }
    if (key == "restart") {
        // "never" is tested before ParseMillis, which refuses both non-numbers and the
        // RESTART_NEVER value.
        if (value == "never") {
            camera.restartMs = RESTART_NEVER;
            return true;
        }
        if (!ParseMillis(value, &camera.restartMs))
            return Fail(why, "restart: \"" + std::string(value) + "\" is neither milliseconds nor never");
        return true;
    }
    if (key == "slow") {
        if (!ParseMillis(value, &camera.slowMs))
            return Fail(why, "slow: \"" + std::string(value) + "\" is not a number of milliseconds");
        return true;
    }
    if (key == "http") {
        if (!ParseHttpMisbehaviour(value, &camera.httpMisbehave))
            return Fail(why, "http: \"" + std::string(value) +
                                 "\" is not one of none, short, no-length, both-lengths, close-early, "
                                 "reset-early, stall-early, drop, slow, big, pieces, chunked, compact");
        return true;
    }
    if (key == "httpstatus") {
        unsigned status = 0;
        const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), status);
        // 0 turns it off; 1xx and 2xx would not be an error page.
        if (ec != std::errc() || end != value.data() + value.size() || value.empty() ||
            (status != 0 && (status < 300 || status > 599)))
            return Fail(why, "httpstatus: \"" + std::string(value) + "\" is neither 0 nor a status from 300 to 599");
        // While nonzero, HandleGet and FinishUpload answer every request with this status and its
        // error page.
        camera.httpStatus = static_cast<int>(status);
        return true;
    }
    // The four flags share one parser; dhcp is stored as a byte 1/0 in the record, the others as
    // booleans on the camera, with apply falling to the last branch.
    if (key == "dhcp" || key == "rights" || key == "apply" || key == "sysver") {
        bool flag = false;
        if (!ParseFlag(value, &flag))
            return Fail(why, std::string(key) + ": \"" + std::string(value) + "\" is not yes/no (or 1/0, true/false, on/off)");
        if (key == "dhcp")
            r.byDhcp = flag ? 1 : 0;
        else if (key == "rights")
            camera.canChangeSettings = flag;
        else if (key == "sysver")
            camera.reportsVersion = flag;
        else
            camera.appliesSettings = flag;
        return true;
    }
    return Fail(why, "unknown key \"" + std::string(key) + "\" (keys: " + std::string(CameraSettingKeys()) + ")");
}

}  // namespace camsim
