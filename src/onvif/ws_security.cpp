// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif/ws_security.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstdio>

namespace onvif {

namespace {

std::string Digest(const EVP_MD* md, std::string_view bytes)
{
    // EVP_MAX_MD_SIZE holds any digest. length is set to the digest's size: 16 bytes for MD5, 20
    // for SHA-1 and 32 for SHA-256.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), out, &length, md, nullptr) != 1)
        return {};
    return std::string(reinterpret_cast<const char*>(out), length);
}

std::string Hex(std::string_view bytes)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        // Each byte becomes two lower-case digits, high nibble first, so 0xA5 gives "a5".
        hex.push_back(kDigits[c >> 4]);
        hex.push_back(kDigits[c & 15]);
    }
    return hex;
}

}  // namespace

std::string Base64Encode(std::string_view bytes)
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Only whole 3-byte groups are handled here. Writing i + 2 < size keeps the unsigned test from
    // wrapping on input shorter than three bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // For "Man", v is 0x4D616E, and its 6-bit groups 19, 22, 5 and 46 give "TWFu".
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], kAlphabet[v & 63]};
    }
    // One leftover byte gives two characters and "==", and two leftover bytes give three
    // characters and "=". Empty input gives empty output.
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

bool Base64Decode(std::string_view text, std::string* bytes)
{
    bytes->clear();
    unsigned buffer = 0;
    int bits = 0;
    size_t padding = 0;
    // Each character adds six bits to buffer. Whenever eight or more bits are held, the top eight
    // become a byte, so four characters give three bytes.
    for (char c : text) {
        int value;
        if (c >= 'A' && c <= 'Z')
            value = c - 'A';
        else if (c >= 'a' && c <= 'z')
            value = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            value = c - '0' + 52;
        else if (c == '+')
            value = 62;
        else if (c == '/')
            value = 63;
        else if (c == '=') {
            ++padding;
            continue;
        } else {
            return false;
        }
        if (padding)
            return false;  // data after padding
        // Older bits stay in buffer or shift out of it, but & 0xFF reads only the eight bits being
        // emitted.
        buffer = (buffer << 6) | static_cast<unsigned>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes->push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    // The length must be a multiple of four with at most two '='. White space anywhere fails the
    // decode, and bytes may keep partial output when false is returned.
    return padding <= 2 && (text.size() % 4 == 0);
}

std::string Md5Hex(std::string_view bytes)
{
    return Hex(Digest(EVP_md5(), bytes));
}

std::string Sha256Hex(std::string_view bytes)
{
    return Hex(Digest(EVP_sha256(), bytes));
}

std::string Sha1(std::string_view bytes)
{
    return Digest(EVP_sha1(), bytes);
}

std::string RandomBytes(size_t count)
{
    std::string bytes(count, '\0');
    // When RAND_bytes fails, the zero-filled buffer is dropped and an empty string is returned.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), static_cast<int>(count)) != 1)
        return {};
    return bytes;
}

std::string FormatCreated(std::time_t utc)
{
    std::tm parts{};
    // gmtime_r breaks the time down without a time zone, so the text always ends in Z.
    gmtime_r(&utc, &parts);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

std::string PasswordDigest(std::string_view nonce, std::string_view created, std::string_view password)
{
    // The nonce is taken as raw bytes, not as its Base64 text. created must be exactly the text
    // sent in wsu:Created, or the digests will not match.
    std::string input(nonce);
    input += created;
    input += password;
    return Base64Encode(Sha1(input));
}

std::string UsernameTokenHeader(std::string_view user, std::string_view password, std::time_t created)
{
    // RandomBytes(16) gives an empty nonce when the generator fails.
    return UsernameTokenHeader(user, password, created, RandomBytes(16));
}

std::string UsernameTokenHeader(std::string_view user, std::string_view password, std::time_t created,
                                std::string_view nonce)
{
    const std::string stamp = FormatCreated(created);
    // The s prefix on mustUnderstand is not declared here, so the envelope must bind it. Only the
    // user needs XmlEscape, because Base64 and the time stamp hold no special characters.
    return "<wsse:Security s:mustUnderstand=\"1\""
           " xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-secext-1.0.xsd\""
           " xmlns:wsu=\"http://docs.oasis-open.org/wss/2004/01/oasis-200401-wss-wssecurity-utility-1.0.xsd\">"
           "<wsse:UsernameToken><wsse:Username>" +
           XmlEscape(user) +
           "</wsse:Username>"
           "<wsse:Password Type=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-username-token-profile-1.0#PasswordDigest\">" +
           PasswordDigest(nonce, stamp, password) +
           "</wsse:Password>"
           "<wsse:Nonce EncodingType=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-soap-message-security-1.0#Base64Binary\">" +
           Base64Encode(nonce) + "</wsse:Nonce><wsu:Created>" + stamp +
           "</wsu:Created></wsse:UsernameToken></wsse:Security>";
}

std::string XmlEscape(std::string_view text)
{
    std::string out;
    for (char c : text) {
        // Escaping goes byte by byte, so multi-byte UTF-8 passes through unchanged, and "a<b"
        // becomes "a&lt;b".
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c);
        }
    }
    return out;
}

}  // namespace onvif
