// SPDX-License-Identifier: GPL-3.0-or-later
// The camera CGI command layer: runs one request through its transport and
// turns the reply into parameter values or a verdict (success, wrong account,
// failure) with a result code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cgi/cgi_reply.h"
#include "cgi/cgi_sock.h"

class CCgiOper {
public:
    // True when the raw reply was not empty; nRet is the transport's code.
    bool GetParamMap(const char* url, int timeout, CgiParamMap& map, int& nRet, int& nContentLen);
    // Appends one value per name (none for a name the reply lacks).
    bool GetParams(const char* url, int timeout, const std::vector<std::string>& names, CgiValueList& values,
                   int& nRet, int& nContentLen);
    // The camera's firmware version (get_status.cgi's "sys_ver", stripped).
    // CGI_RET_OK, CGI_RET_NO_VERSION when the camera answered without one, or
    // the request's code.
    int ReadSysVer(const char* url, int timeout, std::string& version);
    bool ExecCmd(const char* url, int timeout, int& nRet, int& nContentLen);
    bool UploadFile(const char* url, int timeout, const char* filePath, int& nRet, int& nContentLen);
    bool DownloadFile(const char* url, int timeout, uint8_t* buffer, size_t bufferSize, int& nRet,
                      int& nContentLen);

    // The transport, for its abort and for tests.
    CCgiSock& Sock() { return m_sock; }

private:
    CCgiSock m_sock;
};
