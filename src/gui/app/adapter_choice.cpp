// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/adapter_choice.h"

#include <QSettings>

namespace {

const char* const kAdapterKey = "window/adapter";

}  // namespace

// An adapter without an interface name falls back to its description, so both must stay stable for
// a remembered key to match again.
std::string AdapterKey(const AdapterInfo& adapter)
{
    return adapter.strName.empty() ? adapter.strDesc : adapter.strName;
}

int ChooseStartAdapter(const std::vector<AdapterInfo>& adapters, const std::string& remembered,
                       const std::map<std::string, int>& camerasHeard)
{
    if (adapters.empty())
        return -1;
    int best = 0;
    int bestCount = 0;
    for (size_t i = 0; i < adapters.size(); ++i) {
        const std::string key = AdapterKey(adapters[i]);
        // A remembered match wins at once, before any count, so it is chosen even when no camera
        // was heard on it.
        if (!remembered.empty() && key == remembered)
            return static_cast<int>(i);
        const auto heard = camerasHeard.find(key);
        // Strict greater-than keeps the earlier adapter on a tie: with counts A 2, B 5, C 5 the
        // result is B, and with none heard best stays 0.
        if (heard != camerasHeard.end() && heard->second > bestCount) {
            best = static_cast<int>(i);
            bestCount = heard->second;
        }
    }
    return best;
}

std::string RememberedAdapter()
{
    // An unset key gives an empty string.
    return QSettings().value(QLatin1String(kAdapterKey)).toString().toStdString();
}

void RememberAdapter(const std::string& key)
{
    QSettings settings;
    settings.setValue(QLatin1String(kAdapterKey), QString::fromStdString(key));
}
