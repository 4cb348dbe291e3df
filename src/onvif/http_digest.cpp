// SPDX-License-Identifier: GPL-3.0-or-later
#include "onvif/http_digest.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "onvif/ws_security.h"

namespace onvif {

namespace {

// Lowercases byte by byte through unsigned char, since std::tolower is undefined for negative char
// values; every case-insensitive comparison of scheme, parameter and algorithm names goes through
// it.
std::string Lower(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool IsTokenChar(char c)
{
    // Besides letters and digits, the HTTP token punctuation and '/'; '=', ',', quotes and blanks
    // end a token, which is how Run tells names, values and separators apart.
    return std::isalnum(static_cast<unsigned char>(c)) || std::string_view("!#$%&'*+-.^_`|~/").find(c) != std::string_view::npos;
}

// Reads the auth-params and schemes of one header value in order.
class ChallengeReader {
public:
    explicit ChallengeReader(std::string_view text) : m_text(text) {}

    // Walks the text once: a token followed by '=' is a parameter of the current challenge, and
    // any other token opens a new scheme. Parameters after a non-Digest scheme are dropped because
    // current is null, so Digest realm="a", nonce="n", Basic realm="b" adds one challenge, realm a
    // with nonce n.
    void Run(std::vector<DigestChallenge>* out)
    {
        DigestChallenge* current = nullptr;
        while (SkipSeparators()) {
            const std::string token = Token();
            if (token.empty()) {
                // Without this step a byte such as '=' or a quote at a token position would never
                // be consumed and the loop would not advance.
                ++m_at;  // a stray character
                continue;
            }
            SkipBlanks();
            if (m_at < m_text.size() && m_text[m_at] == '=') {
                ++m_at;
                SkipBlanks();
                const std::string value = Value();
                if (current)
                    Set(current, Lower(token), value);
                continue;
            }
            // A token not followed by '=' starts a new challenge.
            if (Lower(token) == "digest") {
                out->emplace_back();
                // Set before the parameters are read, so a later algorithm parameter overrides it
                // and a challenge naming none is answered as MD5.
                out->back().algorithm = "MD5";
                current = &out->back();
            } else {
                current = nullptr;
            }
        }
    }

private:
    bool SkipSeparators()
    {
        while (m_at < m_text.size() && (m_text[m_at] == ',' || std::isspace(static_cast<unsigned char>(m_text[m_at]))))
            ++m_at;
        return m_at < m_text.size();
    }
    void SkipBlanks()
    {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])))
            ++m_at;
    }
    std::string Token()
    {
        const size_t start = m_at;
        while (m_at < m_text.size() && IsTokenChar(m_text[m_at]))
            ++m_at;
        return std::string(m_text.substr(start, m_at - start));
    }
    // An unquoted value is read as a token; a quoted one drops its quotes and keeps the character
    // after each backslash, the reverse of Quoted. An unterminated quote takes the rest of the
    // text.
    std::string Value()
    {
        if (m_at >= m_text.size() || m_text[m_at] != '"')
            return Token();
        ++m_at;
        std::string value;
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            if (m_text[m_at] == '\\' && m_at + 1 < m_text.size())
                ++m_at;
            value.push_back(m_text[m_at++]);
        }
        if (m_at < m_text.size())
            ++m_at;
        return value;
    }
    static void Set(DigestChallenge* challenge, const std::string& name, const std::string& value)
    {
        if (name == "realm") {
            challenge->realm = value;
        } else if (name == "nonce") {
            challenge->nonce = value;
        } else if (name == "opaque") {
            challenge->opaque = value;
        } else if (name == "algorithm") {
            challenge->algorithm = value;
        } else if (name == "stale") {
            challenge->stale = Lower(value) == "true";
        } else if (name == "qop") {
            // Splits on commas, trims blanks and lowercases, so qop="auth, Auth-Int" gives auth
            // and auth-int; running until at passes size makes the last word count, and empty
            // words from stray commas are skipped.
            challenge->qop.clear();
            size_t at = 0;
            while (at <= value.size()) {
                const size_t comma = std::min(value.find(',', at), value.size());
                std::string word(value.substr(at, comma - at));
                word.erase(0, word.find_first_not_of(" \t"));
                word.erase(word.find_last_not_of(" \t") + 1);
                if (!word.empty())
                    challenge->qop.push_back(Lower(word));
                at = comma + 1;
            }
        }
    }

    std::string_view m_text;
    size_t m_at = 0;
};

// A challenge without qop is answered in the older form without nc and cnonce; one with qop must
// list auth, the only variant DigestResponse computes.
bool AnswersAuth(const DigestChallenge& challenge)
{
    return challenge.qop.empty() ||
           std::find(challenge.qop.begin(), challenge.qop.end(), "auth") != challenge.qop.end();
}

// Names starting with sha-256, sha-256-sess included, hash with SHA-256; every other name falls to
// MD5.
std::string Hash(const std::string& algorithm, std::string_view text)
{
    const std::string name = Lower(algorithm);
    return name.starts_with("sha-256") ? Sha256Hex(text) : Md5Hex(text);
}

bool IsSession(const std::string& algorithm)
{
    return Lower(algorithm).ends_with("-sess");
}

// Escapes quotes and backslashes so a user name or realm containing them cannot end the
// quoted-string early.
std::string Quoted(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

}  // namespace

std::vector<DigestChallenge> ParseDigestChallenges(const std::vector<std::string>& headerValues)
{
    std::vector<DigestChallenge> challenges;
    for (const std::string& value : headerValues)
        ChallengeReader(value).Run(&challenges);
    // A challenge without a nonce cannot be answered.
    std::erase_if(challenges, [](const DigestChallenge& c) { return c.nonce.empty(); });
    return challenges;
}

bool ChooseDigestChallenge(const std::vector<DigestChallenge>& challenges, DigestChallenge* chosen)
{
    // SHA-256 before MD5 and plain before session; within one name the first challenge in header
    // order wins, and names compare lowercased, so "SHA-256" matches.
    for (const char* wanted : {"sha-256", "sha-256-sess", "md5", "md5-sess"}) {
        for (const DigestChallenge& challenge : challenges) {
            if (Lower(challenge.algorithm) == wanted && AnswersAuth(challenge)) {
                *chosen = challenge;
                return true;
            }
        }
    }
    return false;
}

std::string DigestResponse(const DigestChallenge& challenge, const DigestCredentials& credentials)
{
    const std::string& algorithm = challenge.algorithm;
    // HA1 hashes user:realm:password; the session variants rehash it with nonce and cnonce, so the
    // cnonce here must be the one sent in the header.
    std::string ha1 = Hash(algorithm, credentials.user + ":" + challenge.realm + ":" + credentials.password);
    if (IsSession(algorithm))
        ha1 = Hash(algorithm, ha1 + ":" + challenge.nonce + ":" + credentials.cnonce);
    const std::string ha2 = Hash(algorithm, credentials.method + ":" + credentials.uri);
    if (challenge.qop.empty())
        return Hash(algorithm, ha1 + ":" + challenge.nonce + ":" + ha2);
    // nc is printed as eight lowercase hex digits, 1 giving 00000001, exactly as
    // DigestAuthorization writes it; with qop, only auth is hashed whatever else the server
    // listed.
    char nc[16];
    std::snprintf(nc, sizeof nc, "%08x", credentials.nc);
    return Hash(algorithm, ha1 + ":" + challenge.nonce + ":" + nc + ":" + credentials.cnonce + ":auth:" + ha2);
}

std::string DigestAuthorization(const DigestChallenge& challenge, const DigestCredentials& credentials)
{
    // The algorithm is echoed unquoted as the server spelled it; nc, cnonce and qop appear only
    // when the server gave qop, matching the two branches of DigestResponse.
    std::string header = "Digest username=" + Quoted(credentials.user) + ", realm=" + Quoted(challenge.realm) +
                         ", uri=" + Quoted(credentials.uri) + ", algorithm=" + challenge.algorithm +
                         ", nonce=" + Quoted(challenge.nonce);
    if (!challenge.qop.empty()) {
        char nc[16];
        std::snprintf(nc, sizeof nc, "%08x", credentials.nc);
        header += std::string(", nc=") + nc + ", cnonce=" + Quoted(credentials.cnonce) + ", qop=auth";
    }
    header += ", response=" + Quoted(DigestResponse(challenge, credentials));
    if (!challenge.opaque.empty())
        header += ", opaque=" + Quoted(challenge.opaque);
    return header;
}

}  // namespace onvif
