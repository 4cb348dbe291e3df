// SPDX-License-Identifier: GPL-3.0-or-later
#include "watch_output.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "camera_output.h"
#include "support/utf8_text.h"

using vistrel::JsonQuoted;
using vistrel::PrintableText;

namespace {

// The field's value as text; the port in decimal.
std::string FieldValue(const DeviceRecord& camera, WatchedField field)
{
    // Text fields are read from the record through FieldText, and the port is formatted in
    // decimal.
    switch (field) {
    case WatchedField::Name:
        return std::string(FieldText(camera.szName));
    case WatchedField::Ip:
        return std::string(FieldText(camera.szIP));
    case WatchedField::Port:
        return std::to_string(camera.nHttpPort);
    case WatchedField::Version:
        return std::string(FieldText(camera.szVersion));
    }
    // A value outside the enum yields an empty string.
    return {};
}

// The port is written as a bare JSON number, and every other field as a quoted string.
void WriteJsonValue(std::ostream& out, const DeviceRecord& camera, WatchedField field)
{
    if (field == WatchedField::Port)
        out << camera.nHttpPort;
    else
        out << JsonQuoted(FieldValue(camera, field));
}

std::string FieldValue(const onvif::OnvifCamera& camera, WatchedField field)
{
    switch (field) {
    case WatchedField::Name:
        return camera.name;
    case WatchedField::Ip:
        return camera.ip;
    case WatchedField::Port:
        return std::to_string(camera.port);
    // An ONVIF camera carries no version, so its Version is always empty.
    case WatchedField::Version:
        return {};
    }
    return {};
}

void WriteJsonValue(std::ostream& out, const onvif::OnvifCamera& camera, WatchedField field)
{
    if (field == WatchedField::Port)
        out << camera.port;
    else
        out << JsonQuoted(FieldValue(camera, field));
}

// ", \"changed\": [...], \"old\": {...}" of a change, for either kind of camera.
template <typename Camera>
void WriteChangeJson(std::ostream& out, const std::vector<WatchedField>& fields, const Camera& before)
{
    // For the fields {Ip, Port}, this writes: , "changed": ["ip", "port"], "old": {"ip": "…",
    // "port": 80}. The separator is empty before the first item and ", " after it.
    out << ", \"changed\": [";
    const char* separator = "";
    for (const WatchedField field : fields) {
        out << separator << '"' << WatchedFieldName(field) << '"';
        separator = ", ";
    }
    out << "], \"old\": {";
    separator = "";
    for (const WatchedField field : fields) {
        out << separator << '"' << WatchedFieldName(field) << "\": ";
        WriteJsonValue(out, before, field);
        separator = ", ";
    }
    out << '}';
}

}  // namespace

std::string LocalTimeStamp(std::chrono::system_clock::time_point when)
{
    using namespace std::chrono;
    const auto sinceEpoch = when.time_since_epoch();
    const std::time_t seconds = duration_cast<std::chrono::seconds>(sinceEpoch).count();
    // The milliseconds come from the same duration modulo 1000. Before the epoch that remainder is
    // negative, and the snprintf below prints 0 instead.
    const int millis = static_cast<int>(duration_cast<milliseconds>(sinceEpoch).count() % 1000);
    std::tm local{};
    localtime_r(&seconds, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    // tm_gmtoff is the offset east of UTC in seconds. For example, -19800 gives 19800 / 60 = 330
    // minutes, printed as "-05:30".
    const long offset = local.tm_gmtoff;
    const long minutes = std::labs(offset) / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s.%03d%c%02ld:%02ld", date, millis < 0 ? 0 : millis, offset < 0 ? '-' : '+',
                  minutes / 60, minutes % 60);
    return text;
}

const char* WatchEventName(WatchEventKind kind)
{
    switch (kind) {
    case WatchEventKind::Appeared:
        return "appeared";
    case WatchEventKind::Changed:
        return "changed";
    case WatchEventKind::Left:
        return "left";
    case WatchEventKind::Conflict:
        return "conflict";
    case WatchEventKind::ConflictCleared:
        return "conflict-cleared";
    }
    // A kind outside the enum prints as "?".
    return "?";
}

const char* WatchedFieldName(WatchedField field)
{
    switch (field) {
    case WatchedField::Name:
        return "name";
    case WatchedField::Ip:
        return "ip";
    case WatchedField::Port:
        return "port";
    case WatchedField::Version:
        return "version";
    }
    // A field outside the enum prints as "?".
    return "?";
}

// Each changed field adds a column "name old -> new", with both values passed through
// PrintableText. Only the two conflict kinds add the conflict column.
void PrintWatchEventLine(std::ostream& out, const WatchEvent& event, const std::string& time)
{
    out << time << '\t' << WatchEventName(event.kind) << '\t';
    WriteCameraColumns(out, event.camera);
    for (const WatchedField field : event.fields)
        out << '\t' << WatchedFieldName(field) << ' ' << PrintableText(FieldValue(event.before, field)) << " -> "
            << PrintableText(FieldValue(event.camera, field));
    if (event.kind == WatchEventKind::Conflict || event.kind == WatchEventKind::ConflictCleared)
        out << '\t' << ConflictText(event.conflict);
    out << '\n';
}

void PrintWatchEventJson(std::ostream& out, const WatchEvent& event, const std::string& time)
{
    // The change members are added only for Changed, and the conflict member only for the two
    // conflict kinds. Each object ends with a newline, so there is one object per line.
    out << "{\"event\": \"" << WatchEventName(event.kind) << "\", \"time\": " << JsonQuoted(time) << ", ";
    WriteCameraJsonMembers(out, event.camera);
    if (event.kind == WatchEventKind::Changed)
        WriteChangeJson(out, event.fields, event.before);
    if (event.kind == WatchEventKind::Conflict || event.kind == WatchEventKind::ConflictCleared) {
        out << ", \"conflict\": ";
        WriteConflictJson(out, event.conflict);
    }
    out << "}\n";
}

// An ONVIF event never carries a conflict column, only the camera and its changed fields.
void PrintOnvifWatchEventLine(std::ostream& out, const OnvifWatchEvent& event, const std::string& time)
{
    out << time << '\t' << WatchEventName(event.kind) << '\t';
    WriteOnvifColumns(out, event.camera);
    for (const WatchedField field : event.fields)
        out << '\t' << WatchedFieldName(field) << ' ' << PrintableText(FieldValue(event.before, field)) << " -> "
            << PrintableText(FieldValue(event.camera, field));
    out << '\n';
}

void PrintOnvifWatchEventJson(std::ostream& out, const OnvifWatchEvent& event, const std::string& time)
{
    out << "{\"event\": \"" << WatchEventName(event.kind) << "\", \"time\": " << JsonQuoted(time) << ", ";
    WriteOnvifJsonMembers(out, event.camera);
    if (event.kind == WatchEventKind::Changed)
        WriteChangeJson(out, event.fields, event.before);
    out << "}\n";
}

namespace {

template <class Event, class Line, class Json>
bool PrintEvents(std::ostream& out, const std::vector<Event>& events, bool json, Line line, Json asJson)
{
    // An empty round writes nothing and returns true without checking the stream's state.
    if (events.empty())
        return true;
    // One time stamp is taken for the whole round, so every event of a round shows the same time.
    const std::string time = LocalTimeStamp(std::chrono::system_clock::now());
    for (const Event& event : events) {
        if (json)
            asJson(out, event, time);
        else
            line(out, event, time);
        out.flush();
    }
    // Testing the stream after the loop catches a failure in any of the round's writes or flushes.
    return static_cast<bool>(out);
}

}  // namespace

// Each overload picks the matching line and JSON printers for its kind of event.
bool PrintWatchEvents(std::ostream& out, const std::vector<WatchEvent>& events, bool json)
{
    return PrintEvents(out, events, json, PrintWatchEventLine, PrintWatchEventJson);
}

bool PrintWatchEvents(std::ostream& out, const std::vector<OnvifWatchEvent>& events, bool json)
{
    return PrintEvents(out, events, json, PrintOnvifWatchEventLine, PrintOnvifWatchEventJson);
}
