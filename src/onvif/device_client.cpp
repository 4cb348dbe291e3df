// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif/device_client.h"

#include "onvif/device_messages.h"
#include "onvif/soap_fault.h"
#include "onvif/ws_security.h"

namespace onvif {

namespace {

// The result when the exchange succeeded but the payload is not the expected response element.
OnvifResult NotTheAnswer(std::string_view operation)
{
    return OnvifResult::Fail(OnvifError::BadReply, "the camera's answer to " + std::string(operation) + " is not readable");
}

}  // namespace

DeviceClient::DeviceClient(std::string xaddr, std::string user, std::string password, int timeoutMs)
    : m_xaddr(std::move(xaddr)), m_user(std::move(user)), m_password(std::move(password)), m_timeoutMs(timeoutMs)
{
    // Parsed once; with a bad address every Call fails with BadAddress and sends nothing.
    m_targetOk = ParseXAddr(m_xaddr, &m_target);
}

// Answered counts as success whatever the HTTP status, which Call inspects afterwards. Unreachable
// and any value not listed fall through to the Unreachable result.
OnvifResult DeviceClient::Exchange(std::string_view envelope, std::string_view authorization, HttpAnswer* answer)
{
    *answer = m_http.Post(m_target, envelope, authorization, m_timeoutMs);
    switch (answer->outcome) {
    case HttpOutcome::Answered: return {};
    case HttpOutcome::Aborted: return OnvifResult::Fail(OnvifError::Aborted, "stopped");
    case HttpOutcome::BadAddress: return OnvifResult::Fail(OnvifError::BadAddress, "not a camera address: " + m_xaddr);
    case HttpOutcome::BadReply:
        return OnvifResult::Fail(OnvifError::BadReply, "the camera at " + m_xaddr + " did not answer in HTTP");
    case HttpOutcome::Unreachable: break;
    }
    return OnvifResult::Fail(OnvifError::Unreachable, "no answer from " + m_xaddr);
}

// Each header carries a fresh 12-byte random client nonce and the next nonce count. The count runs
// 1, 2, 3 across calls under one challenge until Call resets it for a new one.
std::string DeviceClient::DigestHeader()
{
    DigestCredentials credentials;
    credentials.user = m_user;
    credentials.password = m_password;
    credentials.method = "POST";
    credentials.uri = m_target.path;
    credentials.cnonce = Base64Encode(RandomBytes(12));
    credentials.nc = ++m_nc;
    return DigestAuthorization(m_challenge, credentials);
}

OnvifResult DeviceClient::Call(std::string_view body, SoapDocument* reply, bool authenticated)
{
    if (!m_targetOk)
        return OnvifResult::Fail(OnvifError::BadAddress, "not a camera address: " + m_xaddr);
    // The first authenticated call reads the clock through an unauthenticated Call, so this does
    // not recurse. Only transport failures stop here. On a fault or an unreadable answer the
    // request goes on with offset 0, and since m_clockRead stays false, the next authenticated
    // call tries the clock again.
    if (authenticated && !m_clockRead) {
        const OnvifResult clock = ReadClock();
        if (clock.error == OnvifError::Unreachable || clock.error == OnvifError::Aborted ||
            clock.error == OnvifError::BadAddress)
            return clock;
    }
    // The token time is our clock plus the offset; with a camera 120 s ahead, 120 is added to now.
    const std::string security =
        authenticated ? UsernameTokenHeader(m_user, m_password, std::time(nullptr) + m_offset) : std::string();
    const std::string envelope = SoapEnvelope(security, body);
    HttpAnswer answer;
    OnvifResult sent = Exchange(envelope, m_useDigest && authenticated ? DigestHeader() : std::string(), &answer);
    if (!sent.Ok())
        return sent;
    // A 401 with a Digest challenge: this camera checks HTTP Digest. One more
    // try with it, when we had not used Digest yet or the nonce went stale.
    DigestChallenge challenge;
    if (answer.status == 401 && authenticated &&
        ChooseDigestChallenge(ParseDigestChallenges(answer.wwwAuthenticate), &challenge) &&
        (!m_useDigest || challenge.stale)) {
        // The nonce count restarts for the new challenge, so the retry sends nc 1. It resends the
        // same envelope, with the same UsernameToken, at most once per Call.
        m_useDigest = true;
        m_challenge = challenge;
        m_nc = 0;
        sent = Exchange(envelope, DigestHeader(), &answer);
        if (!sent.Ok())
            return sent;
    }
    // A 401 or 403 that remains after the retry, or that came with no usable challenge, is
    // reported as an account refusal before the body is looked at.
    if (answer.status == 401 || answer.status == 403)
        return OnvifResult::Fail(OnvifError::AccountRefused, "the camera refused the user name or password");
    const bool parsed = reply->Parse(answer.body);
    SoapFault fault;
    // A parsed fault is returned through MapFault even when the status is outside 2xx, so a fault
    // body takes precedence over the status.
    if (parsed && ReadSoapFault(*reply, &fault))
        return MapFault(fault);
    if (answer.status < 200 || answer.status > 299)
        return OnvifResult::Fail(OnvifError::BadReply,
                                 "the camera answered HTTP status " + std::to_string(answer.status));
    if (!parsed || !reply->Payload())
        return OnvifResult::Fail(OnvifError::BadReply, "the camera's answer is not a SOAP message");
    return {};
}

// Only a readable response updates the offset and sets m_clockRead. A transport failure or fault
// is returned as is, and an answer that is not GetSystemDateAndTimeResponse gives BadReply.
OnvifResult DeviceClient::ReadClock()
{
    SoapDocument reply;
    const OnvifResult result = Call(GetRequest("GetSystemDateAndTime"), &reply, false);
    std::time_t camera = 0;
    if (result.Ok() && !ReadSystemDateAndTime(reply.Payload(), &camera))
        return NotTheAnswer("GetSystemDateAndTime");
    if (result.Ok()) {
        // Example: camera at 1000 and ours at 940 give an offset of 60.
        m_offset = static_cast<long long>(camera) - static_cast<long long>(std::time(nullptr));
        m_clockRead = true;
    }
    return result;
}

OnvifResult DeviceClient::GetDeviceInformation(DeviceInformation* out)
{
    SoapDocument reply;
    OnvifResult result = Call(GetRequest("GetDeviceInformation"), &reply);
    if (result.Ok() && !ReadDeviceInformation(reply.Payload(), out))
        return NotTheAnswer("GetDeviceInformation");
    return result;
}

// Clears out, then makes four authenticated calls in order, stopping at the first failure. Fields
// filled by earlier calls stay filled when a later one fails.
OnvifResult DeviceClient::GetNetworkSettings(NetworkSettings* out)
{
    *out = {};
    SoapDocument reply;
    OnvifResult result = Call(GetRequest("GetNetworkInterfaces"), &reply);
    if (!result.Ok())
        return result;
    if (!ReadNetworkInterfaces(reply.Payload(), &out->interfaces))
        return NotTheAnswer("GetNetworkInterfaces");
    result = Call(GetRequest("GetNetworkDefaultGateway"), &reply);
    if (!result.Ok())
        return result;
    if (!ReadGateway(reply.Payload(), &out->gateways))
        return NotTheAnswer("GetNetworkDefaultGateway");
    result = Call(GetRequest("GetDNS"), &reply);
    if (!result.Ok())
        return result;
    if (!ReadDns(reply.Payload(), &out->dnsFromDhcp, &out->dns))
        return NotTheAnswer("GetDNS");
    result = Call(GetRequest("GetNetworkProtocols"), &reply);
    if (!result.Ok())
        return result;
    if (!ReadHttpPort(reply.Payload(), &out->httpPort, &out->httpEnabled))
        return NotTheAnswer("GetNetworkProtocols");
    return {};
}

OnvifResult DeviceClient::SetNetworkInterfaces(const InterfaceChange& change, bool* rebootNeeded)
{
    SoapDocument reply;
    OnvifResult result = Call(SetNetworkInterfacesRequest(change), &reply);
    if (result.Ok() && !ReadRebootNeeded(reply.Payload(), rebootNeeded))
        return NotTheAnswer("SetNetworkInterfaces");
    return result;
}

OnvifResult DeviceClient::SetNetworkDefaultGateway(std::string_view gateway)
{
    SoapDocument reply;
    return Call(SetGatewayRequest(gateway), &reply);
}

OnvifResult DeviceClient::SetDns(const std::vector<std::string>& servers)
{
    SoapDocument reply;
    return Call(SetDnsRequest(servers), &reply);
}

OnvifResult DeviceClient::SetHttpPort(int port, bool* rebootNeeded)
{
    SoapDocument reply;
    // rebootNeeded is set to false whether or not the call succeeded.
    OnvifResult result = Call(SetHttpPortRequest(port), &reply);
    // SetNetworkProtocols has no RebootNeeded; the camera applies it itself.
    *rebootNeeded = false;
    return result;
}

OnvifResult DeviceClient::SystemReboot()
{
    SoapDocument reply;
    return Call(GetRequest("SystemReboot"), &reply);
}

}  // namespace onvif
