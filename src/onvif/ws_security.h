// SPDX-License-Identifier: GPL-3.0-or-later
// The WS-Security UsernameToken with PasswordDigest that ONVIF cameras ask
// for: Base64(SHA-1(nonce + created + password)), created on the camera's clock.
#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace onvif {

std::string Base64Encode(std::string_view bytes);
// False for text that is not Base64.
bool Base64Decode(std::string_view text, std::string* bytes);
// Lower-case hex digests.
std::string Md5Hex(std::string_view bytes);
std::string Sha256Hex(std::string_view bytes);
// Raw bytes.
std::string Sha1(std::string_view bytes);
// Cryptographically random bytes; empty when the generator fails.
std::string RandomBytes(size_t count);

// "2024-05-01T12:00:00Z" for a UTC time.
std::string FormatCreated(std::time_t utc);

std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password);

// The wsse:Security header element for user and password, created at the
// given time (the camera's), with a fresh nonce.
std::string UsernameTokenHeader(std::string_view user, std::string_view password, std::time_t created);
// The same with a given nonce, for tests.
std::string UsernameTokenHeader(std::string_view user, std::string_view password, std::time_t created,
                                std::string_view nonce);

// Escapes &, <, >, " and ' for element text and attribute values.
std::string XmlEscape(std::string_view text);

}  // namespace onvif
