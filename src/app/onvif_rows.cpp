// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/onvif_rows.h"

#include <cstdint>
#include <cstring>

#include "app/text_catalogue.h"
#include "res/string_table.h"

namespace {

// Where an ONVIF row keeps its endpoint reference: the search reply's extra
// block, which only our own replies fill and nothing sends.
constexpr size_t kEndpointRoom = EXTRA_BLOCK_SIZE - 1;

// Builds and reads camera-list records for ONVIF cameras. OnvifRecord fills a cleared record with
// FAMILY_ONVIF and stores the endpoint reference in the extra block, and OnvifEndpoint reads it
// back within kEndpointRoom. SameListedCamera uses the endpoint as the identity of ONVIF rows,
// where ours use the MAC. WithOnvifSettings lays the device service's read-back settings over a
// row, and the Mode and MAC column helpers branch on the same family test.
std::string MaskText(int prefix)
{
    if (prefix < 0 || prefix > 32)
        return {};
    const uint32_t mask = prefix == 0 ? 0 : ~uint32_t{0} << (32 - prefix);
    return std::to_string(mask >> 24) + "." + std::to_string((mask >> 16) & 0xFF) + "." +
           std::to_string((mask >> 8) & 0xFF) + "." + std::to_string(mask & 0xFF);
}

// The longest start of text up to limit bytes that ends between UTF-8 characters.
std::string CutBetweenCharacters(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // With limit 4 on "ab" followed by a 3-byte character, byte 4 is a continuation byte, so end
    // backs up to 2 and "ab" is kept.
    size_t end = limit;
    // Back to the start of the character the limit falls in (or after).
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

}  // namespace

std::optional<DeviceRecord> OnvifRecord(const onvif::OnvifCamera& camera)
{
    // An endpoint containing a zero byte is refused, because OnvifEndpoint stops at the first zero
    // and would return it shortened.
    if (camera.endpoint.empty() || camera.endpoint.size() > kEndpointRoom ||
        camera.endpoint.find('\0') != std::string::npos)
        return std::nullopt;
    DeviceRecord record = ClearedRecord();
    record.nFamily = FAMILY_ONVIF;
    std::memcpy(record.extra, camera.endpoint.data(), camera.endpoint.size());
    // A text too long for its field stays empty rather than cut mid-character.
    PutFieldText(record.szIP, camera.ip);
    // Only the name is retried with a cut copy; an address that is too long stays empty.
    if (!PutFieldText(record.szName, camera.name))
        PutFieldText(record.szName, CutBetweenCharacters(camera.name, sizeof record.szName - 1));
    // A port outside 1 to 65535 leaves the cleared record's port in place.
    if (camera.port > 0 && camera.port <= 65535)
        record.nHttpPort = static_cast<uint16_t>(camera.port);
    record.bSeen = 1;
    return record;
}

bool IsOnvifRecord(const DeviceRecord& record)
{
    return record.nFamily == FAMILY_ONVIF;
}

std::string_view OnvifEndpoint(const DeviceRecord& record)
{
    if (!IsOnvifRecord(record))
        return {};
    const char* text = reinterpret_cast<const char*>(record.extra);
    // strnlen bounds the read, so even a block without a zero byte gives at most kEndpointRoom
    // bytes.
    return {text, strnlen(text, kEndpointRoom)};
}

std::string RowModeText(const DeviceRecord& record)
{
    if (IsOnvifRecord(record))
        return std::string(text(TEXT_MODE_ONVIF));
    return std::string(ModeText(record.nFamily));
}

std::string RowMacText(const DeviceRecord& record)
{
    return IsOnvifRecord(record) ? std::string() : MacText(record);
}

bool SameListedCamera(const DeviceRecord& a, const DeviceRecord& b)
{
    // An ONVIF row never matches one of ours, even at the same address; two native rows are
    // compared by MAC alone.
    if (IsOnvifRecord(a) || IsOnvifRecord(b))
        return IsOnvifRecord(a) && IsOnvifRecord(b) && OnvifEndpoint(a) == OnvifEndpoint(b);
    return std::memcmp(a.byMac, b.byMac, sizeof a.byMac) == 0;
}

DeviceRecord WithOnvifSettings(const DeviceRecord& row, const onvif::NetworkSettings& settings)
{
    DeviceRecord record = row;
    // Only the first enabled interface with an address is used; when there is none, the row keeps
    // its address, mask and DHCP flag.
    for (const onvif::NetworkInterface& face : settings.interfaces) {
        if (!face.enabled || face.ip.empty())
            continue;
        PutFieldText(record.szIP, face.ip);
        // A prefix outside 0 to 32 clears the mask text.
        PutFieldText(record.szMask, MaskText(face.prefix));
        record.byDhcp = face.dhcp ? 1 : 0;
        break;
    }
    // Gateway and DNS are always overwritten, and they are cleared when the camera lists none.
    PutFieldText(record.szGateway, settings.gateways.empty() ? std::string() : settings.gateways.front());
    PutFieldText(record.szDns1, settings.dns.size() > 0 ? settings.dns[0] : std::string());
    PutFieldText(record.szDns2, settings.dns.size() > 1 ? settings.dns[1] : std::string());
    // A port that is missing or out of range keeps the row's own.
    if (settings.httpPort > 0 && settings.httpPort <= 65535)
        record.nHttpPort = static_cast<uint16_t>(settings.httpPort);
    return record;
}
