// SPDX-License-Identifier: GPL-3.0-or-later
// HTTP Digest access authentication for cameras that refuse WS-Security and
// answer 401: the challenges of WWW-Authenticate (several may share one
// header or come in several) and the Authorization answer, MD5 or SHA-256
// with qop=auth.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace onvif {

struct DigestChallenge {
    std::string realm;
    std::string nonce;
    std::string opaque;
    std::string algorithm;         // "MD5" when the challenge names none
    std::vector<std::string> qop;  // as listed; empty when the server gave none
    bool stale = false;
};

// Every Digest challenge in the header values (other schemes are skipped).
std::vector<DigestChallenge> ParseDigestChallenges(const std::vector<std::string>& headerValues);

// The strongest challenge we can answer: SHA-256 before MD5, and only with
// qop auth or no qop. False when none fits.
bool ChooseDigestChallenge(const std::vector<DigestChallenge>& challenges, DigestChallenge* chosen);

struct DigestCredentials {
    std::string user;
    std::string password;
    std::string method;  // "POST"
    std::string uri;     // the request target
    std::string cnonce;
    unsigned nc = 1;
};

// The response hash for the challenge.
std::string DigestResponse(const DigestChallenge& challenge, const DigestCredentials& credentials);

// The Authorization header's value.
std::string DigestAuthorization(const DigestChallenge& challenge, const DigestCredentials& credentials);

}  // namespace onvif
