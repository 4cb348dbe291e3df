// SPDX-License-Identifier: GPL-3.0-or-later
#include "changed_settings.h"

#include "support/utf8_text.h"

namespace {

// The array is taken by reference, so FieldText gets the sized array rather than a bare pointer.
template <size_t N>
std::string Field(const char (&field)[N])
{
    return std::string(FieldText(field));
}

// This order is the order of ChangedSettings' result and of the parts of Differences' text.
// address is true for ip, mask, gateway, dns1 and dns2. dhcp reads "on" only for byDhcp 1 and
// "off" for any other value.
const CameraSetting kSettings[] = {
    {"ip", [](const DeviceRecord& r) { return Field(r.szIP); }, true},
    {"mask", [](const DeviceRecord& r) { return Field(r.szMask); }, true},
    {"gateway", [](const DeviceRecord& r) { return Field(r.szGateway); }, true},
    {"dns1", [](const DeviceRecord& r) { return Field(r.szDns1); }, true},
    {"dns2", [](const DeviceRecord& r) { return Field(r.szDns2); }, true},
    {"port", [](const DeviceRecord& r) { return std::to_string(r.nHttpPort); }, false},
    {"name", [](const DeviceRecord& r) { return Field(r.szName); }, false},
    {"dhcp", [](const DeviceRecord& r) { return std::string(r.byDhcp == 1 ? "on" : "off"); }, false},
};

}  // namespace

std::vector<const CameraSetting*> ChangedSettings(const DeviceRecord& before, const DeviceRecord& proposed)
{
    std::vector<const CameraSetting*> changed;
    for (const CameraSetting& s : kSettings) {
        // With DHCP proposed on, the five address settings are skipped even when they differ; the
        // dhcp setting itself is still compared.
        if (s.address && proposed.byDhcp == 1)
            continue;
        if (s.read(before) != s.read(proposed))
            changed.push_back(&s);
    }
    return changed;
}

std::string Differences(const std::vector<const CameraSetting*>& changed, const DeviceRecord& seen,
                        const DeviceRecord& proposed)
{
    std::string text;
    for (const CameraSetting* s : changed) {
        // A setting the camera already shows as asked is skipped. For example, if name and dhcp
        // were changed but only dhcp is still wrong, the text is just "dhcp is off, not on".
        if (s->read(seen) == s->read(proposed))
            continue;
        text += (text.empty() ? "" : "; ") + std::string(s->name) + " is " + vistrel::PrintableText(s->read(seen)) +
                ", not " + vistrel::PrintableText(s->read(proposed));
    }
    return text;
}
