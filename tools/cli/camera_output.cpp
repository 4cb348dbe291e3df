// SPDX-License-Identifier: GPL-3.0-or-later
#include "camera_output.h"

#include <cstdio>
#include <sstream>
#include <string>

#include "support/utf8_text.h"

using vistrel::JsonQuoted;
using vistrel::PrintableText;

namespace {

// Writes an array of texts on one line. comma is empty before the first item, so an empty vector
// gives [] and two texts give ["a", "b"].
void WriteJsonTexts(std::ostream& out, const std::vector<std::string>& texts)
{
    out << '[';
    const char* comma = "";
    for (const std::string& text : texts) {
        out << comma << JsonQuoted(text);
        comma = ", ";
    }
    out << ']';
}

// The adapter's column or member of row i, when adapters are listed at all.
void WriteAdapterColumn(std::ostream& out, const std::vector<std::string>* adapters, size_t i)
{
    // A row past the end of adapters still gets an empty column, so every line keeps the same
    // number of columns. Without adapters no column is written at all.
    if (adapters)
        out << '\t' << PrintableText(i < adapters->size() ? (*adapters)[i] : std::string());
}

void WriteAdapterMember(std::ostream& out, const std::vector<std::string>* adapters, size_t i)
{
    if (adapters)
        out << ", \"adapter\": " << JsonQuoted(i < adapters->size() ? (*adapters)[i] : std::string());
}

// The ONVIF-only cameras' adapters, when the native ones have theirs.
const std::vector<std::string>* OtherAdapters(const OnvifSite* site, const CameraAdapterNames* adapters)
{
    // ONVIF-only rows use the site's own otherAdapters, indexed by their place in site->others.
    // They get an adapter column only when there is a site and native adapters were given, so
    // native and ONVIF lines keep the same shape.
    return adapters && site ? &site->otherAdapters : nullptr;
}

}  // namespace

void WriteCameraColumns(std::ostream& out, const DeviceRecord& camera)
{
    // Room for the port's digits and the terminator; snprintf truncates rather than writing past
    // the buffer.
    char port[8];
    std::snprintf(port, sizeof port, "%u", camera.nHttpPort);
    // Seven columns in this order: mode, name, IP, port, MAC, version, then "dhcp" or "fixed".
    out << ModeText(camera.nFamily) << '\t' << PrintableText(FieldText(camera.szName)) << '\t'
        << PrintableText(FieldText(camera.szIP)) << '\t' << port << '\t' << MacText(camera) << '\t'
        << PrintableText(FieldText(camera.szVersion)) << '\t' << (camera.byDhcp ? "dhcp" : "fixed");
}

void WriteCameraJsonMembers(std::ostream& out, const DeviceRecord& c)
{
    // Every text member goes through JsonQuoted. The port is written as a bare number and dhcp as
    // a JSON boolean.
    out << "\"protocol\": \"native\", \"mode\": " << JsonQuoted(ModeText(c.nFamily)) << ", \"name\": " << JsonQuoted(FieldText(c.szName))
        << ", \"ip\": " << JsonQuoted(FieldText(c.szIP)) << ", \"port\": " << c.nHttpPort
        << ", \"mac\": " << JsonQuoted(MacText(c)) << ", \"mask\": " << JsonQuoted(FieldText(c.szMask))
        << ", \"gateway\": " << JsonQuoted(FieldText(c.szGateway))
        << ", \"dns1\": " << JsonQuoted(FieldText(c.szDns1)) << ", \"dns2\": " << JsonQuoted(FieldText(c.szDns2))
        << ", \"uid\": " << JsonQuoted(FieldText(c.szUID)) << ", \"version\": " << JsonQuoted(FieldText(c.szVersion))
        << ", \"dhcp\": " << (c.byDhcp ? "true" : "false") << ", \"ddns_password\": " << JsonQuoted(DdnsPassword(c));
}

void PrintCameraLines(std::ostream& out, const std::vector<DeviceRecord>& cameras, const CameraConflicts& conflicts,
                      const OnvifSite* site, const CameraAdapterNames* adapters)
{
    // marked counts flagged rows for the closing line. conflicts may be shorter than cameras (it
    // is empty by default), and rows past its end are never marked.
    size_t marked = 0;
    for (size_t i = 0; i < cameras.size(); ++i) {
        WriteCameraColumns(out, cameras[i]);
        WriteAdapterColumn(out, adapters, i);
        // A column of its own, so the other columns keep their places for scripts.
        if (i < conflicts.size() && !conflicts[i].empty()) {
            out << "\t!";
            ++marked;
        }
        out << '\n';
    }
    // ONVIF-only rows come after all native ones and never get the "!" column, because conflicts
    // is indexed by native cameras only.
    if (site) {
        for (size_t i = 0; i < site->others.size(); ++i) {
            WriteOnvifColumns(out, site->others[i]);
            WriteAdapterColumn(out, OtherAdapters(site, adapters), i);
            out << '\n';
        }
    }
    // For example, marked 2 gives "! 2 cameras are in conflict: ...". With nothing marked, no
    // closing line is printed.
    if (marked > 0)
        out << "! " << marked << (marked == 1 ? " camera is" : " cameras are")
            << " in conflict: one MAC at two addresses, two MACs at one address, or this computer's address; "
               "--json names the other party\n";
}

void PrintCameraJson(std::ostream& out, const std::vector<DeviceRecord>& cameras, const CameraConflicts& conflicts,
                     const OnvifSite* site, const CameraAdapterNames* adapters)
{
    out << '[';
    // The first object follows "[" on a new line and every later one follows ",\n", so each object
    // sits on its own line.
    const char* separator = "\n";
    for (size_t i = 0; i < cameras.size(); ++i) {
        out << separator << "  {";
        WriteCameraJsonMembers(out, cameras[i]);
        // ofNative runs parallel to cameras. A null or missing entry writes no "onvif" member.
        if (site && i < site->ofNative.size() && site->ofNative[i]) {
            out << ", \"onvif\": {\"endpoint\": " << JsonQuoted(site->ofNative[i]->endpoint) << ", \"xaddrs\": ";
            WriteJsonTexts(out, site->ofNative[i]->xaddrs);
            out << '}';
        }
        WriteAdapterMember(out, adapters, i);
        if (i < conflicts.size() && !conflicts[i].empty()) {
            out << ", \"conflicts\": [";
            const char* comma = "";
            for (const CameraConflict& conflict : conflicts[i]) {
                out << comma;
                WriteConflictJson(out, conflict);
                comma = ", ";
            }
            out << ']';
        }
        out << '}';
        separator = ",\n";
    }
    // Together with cameras, this decides the closing below: whether any row at all was written.
    const bool onvifRows = site && !site->others.empty();
    if (site) {
        for (size_t i = 0; i < site->others.size(); ++i) {
            out << separator << "  {";
            WriteOnvifJsonMembers(out, site->others[i]);
            WriteAdapterMember(out, OtherAdapters(site, adapters), i);
            out << '}';
            separator = ",\n";
        }
    }
    // With no row at all the output is "[]\n". Otherwise the last object ends its line before the
    // "]".
    out << (cameras.empty() && !onvifRows ? "]\n" : "\n]\n");
}

void WriteConflictJson(std::ostream& out, const CameraConflict& conflict)
{
    out << "{\"kind\": " << JsonQuoted(ConflictKindName(conflict.kind)) << ", \"mac\": " << JsonQuoted(conflict.mac)
        << ", \"ip\": " << JsonQuoted(conflict.ip) << '}';
}

std::string ConflictText(const CameraConflict& conflict)
{
    switch (conflict.kind) {
    case ConflictKind::Mac: return "mac " + conflict.mac + " also at " + PrintableText(conflict.ip);
    case ConflictKind::Ip: return "ip " + PrintableText(conflict.ip) + " also answered by " + conflict.mac;
    case ConflictKind::Computer: return "computer " + PrintableText(conflict.ip) + " is this computer's address";
    }
    // Reached only for a kind value outside the three cases, and gives an empty text.
    return {};
}

std::string CameraJsonObject(const DeviceRecord& camera)
{
    // The same members the JSON listing writes, wrapped in braces and returned as a string.
    std::ostringstream out;
    out << '{';
    WriteCameraJsonMembers(out, camera);
    out << '}';
    return out.str();
}

void WriteOnvifColumns(std::ostream& out, const onvif::OnvifCamera& camera)
{
    // Three "-" keep seven columns like a native row, so name, IP and port sit in the same places
    // for scripts.
    out << "ONVIF\t" << PrintableText(camera.name) << '\t' << PrintableText(camera.ip) << '\t' << camera.port
        << "\t-\t-\t-";
}

void WriteOnvifJsonMembers(std::ostream& out, const onvif::OnvifCamera& camera)
{
    out << "\"protocol\": \"onvif\", \"mode\": \"ONVIF\", \"name\": " << JsonQuoted(camera.name)
        << ", \"ip\": " << JsonQuoted(camera.ip) << ", \"port\": " << camera.port
        << ", \"hardware\": " << JsonQuoted(camera.hardware) << ", \"endpoint\": " << JsonQuoted(camera.endpoint)
        << ", \"xaddrs\": ";
    // xaddrs and scopes are written as arrays of texts, the same way as the native camera's
    // "onvif" xaddrs.
    WriteJsonTexts(out, camera.xaddrs);
    out << ", \"scopes\": ";
    WriteJsonTexts(out, camera.scopes);
}
