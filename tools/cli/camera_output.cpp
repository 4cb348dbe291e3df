// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_output.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "support/utf8_text.h"

using vistrel::JsonQuoted;
using vistrel::PrintableText;

void WriteCameraColumns(std::ostream& out, const DeviceRecord& camera)
{
    char port[8];
    std::snprintf(port, sizeof port, "%u", camera.nHttpPort);
    out << ModeText(camera.nFamily) << '\t' << PrintableText(FieldText(camera.szName)) << '\t'
        << PrintableText(FieldText(camera.szIP)) << '\t' << port << '\t' << MacText(camera) << '\t'
        << PrintableText(FieldText(camera.szVersion)) << '\t' << (camera.byDhcp ? "dhcp" : "fixed");
}

void WriteCameraJsonMembers(std::ostream& out, const DeviceRecord& c)
{
    out << "\"mode\": " << JsonQuoted(ModeText(c.nFamily)) << ", \"name\": " << JsonQuoted(FieldText(c.szName))
        << ", \"ip\": " << JsonQuoted(FieldText(c.szIP)) << ", \"port\": " << c.nHttpPort
        << ", \"mac\": " << JsonQuoted(MacText(c)) << ", \"mask\": " << JsonQuoted(FieldText(c.szMask))
        << ", \"gateway\": " << JsonQuoted(FieldText(c.szGateway))
        << ", \"dns1\": " << JsonQuoted(FieldText(c.szDns1)) << ", \"dns2\": " << JsonQuoted(FieldText(c.szDns2))
        << ", \"uid\": " << JsonQuoted(FieldText(c.szUID)) << ", \"version\": " << JsonQuoted(FieldText(c.szVersion))
        << ", \"dhcp\": " << (c.byDhcp ? "true" : "false") << ", \"ddns_password\": " << JsonQuoted(DdnsPassword(c));
}

void PrintCameraLines(std::ostream& out, const std::vector<DeviceRecord>& cameras)
{
    for (const DeviceRecord& camera : cameras) {
        WriteCameraColumns(out, camera);
        out << '\n';
    }
}

void PrintCameraJson(std::ostream& out, const std::vector<DeviceRecord>& cameras)
{
    out << '[';
    const char* separator = "\n";
    for (const DeviceRecord& c : cameras) {
        out << separator << "  {";
        WriteCameraJsonMembers(out, c);
        out << '}';
        separator = ",\n";
    }
    out << (cameras.empty() ? "]\n" : "\n]\n");
}

std::string CameraJsonObject(const DeviceRecord& camera)
{
    std::ostringstream out;
    out << '{';
    WriteCameraJsonMembers(out, camera);
    out << '}';
    return out.str();
}
