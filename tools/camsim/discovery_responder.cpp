// SPDX-License-Identifier: GPL-3.0-or-later
#include "discovery_responder.h"

#include <cstring>

#include "discovery/discovery_codec.h"
#include "reply_builder.h"

namespace camsim {

namespace {

uint32_t SeedFrom(uint32_t seed)
{
    // A seed of 0 takes one from std::random_device, so runs differ; any other seed makes jitter
    // and junk repeatable.
    return seed != 0 ? seed : std::random_device()();
}

bool SameText(const char* a, const char* b, size_t size)
{
    // strncmp stops at the first NUL, so bytes after a field's terminator are ignored, while a
    // field with no NUL is compared over all size bytes.
    return std::strncmp(a, b, size) == 0;
}

// The settings a set request may change; MAC, UID, version and credentials
// stay what the camera has.
void ApplySettings(DeviceRecord& camera, const DeviceRecord& request)
{
    // Whole fields are copied, including the padding after the terminator; MAC, UID, version,
    // account and password stay as the camera has them.
    std::memcpy(camera.szIP, request.szIP, sizeof camera.szIP);
    std::memcpy(camera.szMask, request.szMask, sizeof camera.szMask);
    std::memcpy(camera.szGateway, request.szGateway, sizeof camera.szGateway);
    std::memcpy(camera.szDns1, request.szDns1, sizeof camera.szDns1);
    std::memcpy(camera.szDns2, request.szDns2, sizeof camera.szDns2);
    camera.nHttpPort = request.nHttpPort;
    std::memcpy(camera.szName, request.szName, sizeof camera.szName);
    camera.byDhcp = request.byDhcp;
}

}  // namespace

DiscoveryResponder::DiscoveryResponder(CameraList& cameras, const ResponderOptions& options)
    : m_cameras(cameras), m_options(options), m_random(SeedFrom(options.seed))
{
}

uint32_t DiscoveryResponder::Delay()
{
    // With no jitter, nothing is drawn, so m_random is not advanced.
    if (m_options.jitterMs == 0)
        return 0;
    // Inclusive at both ends: jitter 50 gives 0 to 50 ms. Junk datagrams draw from the same
    // generator, so both change with the seed.
    return std::uniform_int_distribution<uint32_t>(0, m_options.jitterMs)(m_random);
}

Response DiscoveryResponder::Respond(const uint8_t* data, size_t count, const std::string& destination)
{
    const ParsedRequest request = ParseRequest(data, count);
    Response response;
    response.kind = request.kind;
    // Each kind bumps its own atomic counter; an ignored datagram gets a response with no
    // datagrams.
    switch (request.kind) {
    case RequestKind::Search:
        ++m_searches;
        AnswerSearch(response);
        break;
    case RequestKind::Set:
        ++m_setRequests;
        AnswerSet(request.block, data, count, destination, response);
        break;
    case RequestKind::Ignored:
        ++m_ignored;
        break;
    }
    return response;
}

void DiscoveryResponder::AnswerSearch(Response& response)
{
    // Junk goes first, with no delay and no from address, so it leaves from the socket's choice.
    for (std::vector<uint8_t>& junk : BuildJunkDatagrams(m_options.misbehave, m_random))
        response.datagrams.push_back({std::move(junk), 0, true, {}});

    // The camera list is read under its lock; each camera gets its own delay and replies from its
    // own address.
    m_cameras.Locked([&](std::vector<SimCamera>& cameras) {
        response.datagrams.reserve(response.datagrams.size() + cameras.size());
        for (const SimCamera& camera : cameras)
            response.datagrams.push_back(
                {BuildSearchReply(camera.record), Delay(), false, std::string(FieldText(camera.record.szIP))});
    });
}

void DiscoveryResponder::AnswerSet(const DeviceRecord& block, const uint8_t* data, size_t count,
                                   const std::string& destination, Response& response)
{
    response.targetMac = MacText(block);
    // The foreign reply goes first, without delay, and is sent even when no camera has the MAC.
    if (!m_options.foreignSetReplier.empty())
        response.datagrams.push_back(
            {BuildSetReply(block, m_options.foreignSetResult), 0, false, m_options.foreignSetReplier});
    const bool broadcast = destination.empty() || destination == "255.255.255.255";
    m_cameras.Locked([&](std::vector<SimCamera>& cameras) {
        for (size_t i = 0; i < cameras.size(); ++i) {
            SimCamera& camera = cameras[i];
            if (std::memcmp(camera.record.byMac, block.byMac, sizeof block.byMac) != 0)
                continue;
            // Sent to one address: the other cameras never hear it.
            if (!broadcast && FieldText(camera.record.szIP) != destination)
                continue;
            // Taken before the settings change, so the reply leaves from the camera's old address
            // even when the request moved it.
            const std::string from(FieldText(camera.record.szIP));
            // Recorded, and the reserved bytes compared, for every camera matching MAC and
            // address, whatever the credentials turn out to be.
            camera.lastSetRequest.assign(data, data + count);
            const bool mismatch = !SameReservedBytes(camera.record, block);
            if (mismatch)
                ++camera.reservedMismatches;

            // Account and password are checked first, then rights. With appliesSettings off, the
            // camera still answers SET_OK and counts an accepted set while keeping its settings.
            int32_t result = SET_OK;
            if (!SameText(camera.record.szAccount, block.szAccount, sizeof block.szAccount) ||
                !SameText(camera.record.szPassword, block.szPassword, sizeof block.szPassword))
                result = SET_ERR_AUTH;
            else if (!camera.canChangeSettings)
                result = SET_ERR_RIGHTS;
            else {
                if (camera.appliesSettings)
                    ApplySettings(camera.record, block);
                ++camera.setsAccepted;
            }
            response.sets.push_back({i, result, mismatch});
            // The reply echoes the request's block, not the camera's record.
            response.datagrams.push_back({BuildSetReply(block, result), Delay(), false, from});
        }
    });
}

}  // namespace camsim
