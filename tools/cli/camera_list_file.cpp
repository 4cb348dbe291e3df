// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_list_file.h"

#include <arpa/inet.h>
#include <json/json.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "cgi/upgrade_types.h"
#include "support/utf8_text.h"

namespace {

// Far beyond any LAN's list; a larger file is not one discover wrote.
constexpr size_t kMaxFileBytes = 16u << 20;

// Entries are numbered from one for people, so index 0 reads "entry 1". The "ip" joins the name
// only when it is a text, and it passes through PrintableText because it comes from the file as it
// stands.
std::string EntryName(Json::ArrayIndex index, const Json::Value& entry)
{
    std::string name = "entry " + std::to_string(index + 1);
    if (entry.isObject() && entry["ip"].isString())
        name += " (" + vistrel::PrintableText(entry["ip"].asString()) + ")";
    return name;
}

bool IsUsableAddress(const std::string& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.c_str(), &address) == 1 && address.s_addr != INADDR_ANY &&
           address.s_addr != INADDR_BROADCAST;
}

// An optional member that must be a text when present.
bool TakeText(const Json::Value& entry, const char* key, std::string& field, std::string& why,
              const std::string& entryName)
{
    // On a const value a missing key reads as null, so an absent member and an explicit null both
    // succeed and leave field as it was.
    const Json::Value& value = entry[key];
    if (value.isNull())
        return true;
    if (!value.isString()) {
        why = entryName + ": \"" + key + "\" is not a text";
        return false;
    }
    field = value.asString();
    return true;
}

bool TakeEntry(Json::ArrayIndex index, const Json::Value& entry, BatchCamera& camera, std::string& why)
{
    const std::string name = EntryName(index, entry);
    if (!entry.isObject()) {
        why = name + " is not an object";
        return false;
    }
    const Json::Value& ip = entry["ip"];
    if (!ip.isString() || !IsUsableAddress(ip.asString())) {
        why = name + ": \"ip\" must be a camera's IPv4 address such as \"192.168.1.20\"";
        return false;
    }
    const Json::Value& port = entry["port"];
    // isIntegral refuses 80.5 and texts such as "80". isInt refuses values outside int's range
    // before asInt is ever called on them.
    if (!port.isIntegral() || !port.isInt() || port.asInt() < 1 || port.asInt() > 65535) {
        why = name + ": \"port\" must be a number from 1 to 65535";
        return false;
    }
    // Reset first, so members the entry leaves out keep BatchCamera's defaults whatever camera
    // held on entry.
    camera = BatchCamera{};
    camera.host = ip.asString();
    camera.port = port.asInt();
    if (!TakeText(entry, "name", camera.name, why, name) || !TakeText(entry, "mac", camera.mac, why, name) ||
        !TakeText(entry, "version", camera.version, why, name) ||
        !TakeText(entry, "adapter", camera.adapter, why, name))
        return false;
    const Json::Value& dhcp = entry["dhcp"];
    if (!dhcp.isNull() && !dhcp.isBool()) {
        why = name + ": \"dhcp\" must be true or false";
        return false;
    }
    // An absent "dhcp" counts as false.
    camera.dhcp = dhcp.isBool() && dhcp.asBool();
    // The version becomes the firmware-information key through a fixed field.
    UpgradeTaskInfo probe{};
    // probe is only a scratch target. Writing into its szVersion tests that the text fits, and
    // then it is dropped. An empty version skips the test.
    if (!camera.version.empty() && !PutConnText(probe.szVersion, camera.version)) {
        why = name + ": \"version\" takes at most " + std::to_string(sizeof probe.szVersion - 1) + " bytes";
        return false;
    }
    return true;
}

}  // namespace

bool ParseCameraList(std::string_view text, std::vector<BatchCamera>& cameras, std::string& why)
{
    Json::CharReaderBuilder builder;
    // Strict mode makes the reader refuse comments, duplicate keys and any text after the root
    // value.
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value root;
    std::string errors;
    bool parsed = false;
    // The reader throws on nesting beyond its stack limit instead of reporting it.
    try {
        // On a throw, parsed stays false and the exception's text takes the place of the reader's
        // report.
        parsed = reader->parse(text.data(), text.data() + text.size(), &root, &errors);
    } catch (const Json::Exception& e) {
        errors = e.what();
    }
    if (!parsed) {
        // Only the first line of the reader's report is kept. When there is no newline, find gives
        // npos and the whole text is kept.
        why = "not valid JSON: " + vistrel::PrintableText(errors.substr(0, errors.find('\n')));
        return false;
    }
    if (!root.isArray()) {
        why = "not a JSON array of cameras as vistrel-cli discover --json writes it";
        return false;
    }
    if (root.empty()) {
        why = "the list holds no camera";
        return false;
    }
    // Upgrade and assign send our own requests, the account in them, which
    // another maker's camera must never get: such entries refuse the list.
    std::string foreign;
    size_t foreignCount = 0;
    for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
        const Json::Value& entry = root[i];
        if (!entry.isObject() || entry["protocol"].isNull())
            continue;
        if (entry["protocol"].isString() && entry["protocol"].asString() == "native")
            continue;
        foreign += (foreign.empty() ? "" : ", ") + EntryName(i, entry);
        ++foreignCount;
    }
    if (foreignCount > 0) {
        why = foreign + (foreignCount == 1 ? " is an ONVIF camera (\"protocol\" is not \"native\")"
                                           : " are ONVIF cameras (\"protocol\" is not \"native\")") +
              ": upgrade and assign speak only to native cameras; nothing was sent; remove " +
              (foreignCount == 1 ? "it" : "them") + " from the list";
        return false;
    }
    // Entries fill a local vector, and cameras is replaced only when every entry succeeds, so on
    // failure the caller's list is untouched.
    std::vector<BatchCamera> read(root.size());
    for (Json::ArrayIndex i = 0; i < root.size(); ++i) {
        if (!TakeEntry(i, root[i], read[i], why))
            return false;
    }
    cameras = std::move(read);
    return true;
}

bool ReadCameraListFile(const std::string& path, std::vector<BatchCamera>& cameras, std::string& why)
{
    // Binary mode hands the reader the file's bytes exactly as they are.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        why = "cannot read " + vistrel::PrintableText(path) + ": " + std::strerror(errno);
        return false;
    }
    std::string text;
    char chunk[65536];
    // The last, short read sets failbit but still leaves gcount() bytes, which the second
    // condition appends. The loop ends when a read brings none.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        text.append(chunk, static_cast<size_t>(file.gcount()));
        // Checked after each chunk, so at most 16 MiB plus one 64 KiB chunk is held before
        // refusing. The message shifts by 20, giving "16 MiB".
        if (text.size() > kMaxFileBytes) {
            why = vistrel::PrintableText(path) + " is larger than " + std::to_string(kMaxFileBytes >> 20) + " MiB";
            return false;
        }
    }
    // End of file and the short last read set only eofbit and failbit; bad() alone marks a read
    // error.
    if (file.bad()) {
        why = "cannot read " + vistrel::PrintableText(path);
        return false;
    }
    if (!ParseCameraList(text, cameras, why)) {
        // The path is put in front of ParseCameraList's reason, for example "list.json: the list
        // holds no camera".
        why = vistrel::PrintableText(path) + ": " + why;
        return false;
    }
    return true;
}
