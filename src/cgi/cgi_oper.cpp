// SPDX-License-Identifier: GPL-3.0-or-later
#include "cgi/cgi_oper.h"

#include <cstring>

#include "cgi/http_text.h"

// The transport's receive buffer holds the reply head as well as its body, so head lines are
// parsed too. Only statements with a name before '=' become entries. The transport empties that
// buffer on every failed call, so non-empty text means a reply with a 2xx status was kept.
bool CCgiOper::GetParamMap(const char* url, int timeout, CgiParamMap& map, int& nRet, int& nContentLen)
{
    m_sock.SendCgiCmd(url, timeout);
    nRet = m_sock.m_nRetVal;
    nContentLen = m_sock.m_nContentLen;
    const std::string_view raw(m_sock.m_szRecvBuf, strnlen(m_sock.m_szRecvBuf, sizeof m_sock.m_szRecvBuf));
    if (raw.empty())
        return false;
    cgi::ParseParamText(raw, map);
    return true;
}

bool CCgiOper::GetParams(const char* url, int timeout, const std::vector<std::string>& names, CgiValueList& values,
                         int& nRet, int& nContentLen)
{
    CgiParamMap map;
    // A transport failure, or an empty kept text, stops here with nRet as the transport left it.
    if (!GetParamMap(url, timeout, map, nRet, nContentLen) || nRet != CGI_RET_OK)
        return false;
    // nRet is replaced by the map's verdict, so a camera answering result="Auth Failed" turns a
    // successful transport into CGI_RET_AUTH_FAILED.
    nRet = cgi::ParamsVerdict(map);
    if (nRet != CGI_RET_OK)
        return false;
    // values is appended to, not cleared, so its entries line up with names starting at its former
    // size.
    for (const std::string& name : names) {
        const auto found = map.find(name);
        values.push_back(found != map.end() ? std::optional<std::string>(found->second) : std::nullopt);
    }
    return true;
}

int CCgiOper::ReadSysVer(const char* url, int timeout, std::string& version)
{
    version.clear();
    CgiValueList values;
    int ret = CGI_RET_UNSET;
    int length = 0;
    if (!GetParams(url, timeout, {"sys_ver"}, values, ret, length))
        return ret == CGI_RET_OK ? CGI_RET_FAILED : ret;
    if (values.empty() || !values[0])
        return CGI_RET_NO_VERSION;
    // A value of only spaces strips to empty and counts as no version.
    version = std::string(cgi::StripSpace(*values[0]));
    return version.empty() ? CGI_RET_NO_VERSION : CGI_RET_OK;
}

bool CCgiOper::ExecCmd(const char* url, int timeout, int& nRet, int& nContentLen)
{
    m_sock.SendCgiCmd(url, timeout);
    nContentLen = m_sock.m_nContentLen;
    // Only the body in m_strReply is judged, and a transport failure code passes through
    // unchanged.
    nRet = cgi::ExecVerdict(m_sock.m_strReply, m_sock.m_nRetVal);
    return nRet == CGI_RET_OK;
}

bool CCgiOper::UploadFile(const char* url, int timeout, const char* filePath, int& nRet, int& nContentLen)
{
    const bool sent = m_sock.SendCgiCmd_UpgradeFile(url, timeout, filePath);
    nContentLen = m_sock.m_nContentLen;
    nRet = cgi::UploadOutcome(sent, m_sock.m_nRetVal, m_sock.m_strReply);
    return nRet == CGI_RET_OK;
}

bool CCgiOper::DownloadFile(const char* url, int timeout, uint8_t* buffer, size_t bufferSize, int& nRet,
                            int& nContentLen)
{
    // nRet and nContentLen come straight from the transport; on CGI_RET_BODY_TOO_LARGE nContentLen
    // is the length the server declared.
    const bool ok = m_sock.SendCgiCmd_DownloadFile(url, timeout, buffer, bufferSize);
    nRet = m_sock.m_nRetVal;
    nContentLen = m_sock.m_nContentLen;
    return ok;
}
