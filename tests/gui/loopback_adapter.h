// SPDX-License-Identifier: GPL-3.0-or-later
// The adapter the window tests give the window: the loopback network their
// simulated cameras answer on.
#pragma once

#include <string>

#include "netcard/adapter_info.h"

inline AdapterInfo LoopbackAdapter(const std::string& ip = "127.0.0.1")
{
    AdapterInfo adapter;
    adapter.strDesc = "test adapter";
    adapter.strIP = ip;
    adapter.strMask = "255.0.0.0";
    adapter.strGateway = "127.0.0.254";
    adapter.strDns1 = "127.0.0.53";
    return adapter;
}
