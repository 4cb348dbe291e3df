// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue's texts as Qt strings, for the windows' LoadTexts.
#pragma once

#include <QString>

#include "app/text_catalogue.h"

namespace vistrel {

// Text `index` (resource identifier index + 101) in the current language.
inline QString CatalogueText(int index)
{
    const std::string_view found = text(index);
    return QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
}

}  // namespace vistrel
