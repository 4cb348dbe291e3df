// SPDX-License-Identifier: GPL-3.0-or-later
// Catalogue texts for the windows, by the resource identifier the templates use.
#pragma once

#include <QString>

#include "app/text_catalogue.h"
#include "res/string_table.h"

inline QString UiText(int id)
{
    return QString::fromUtf8(text(id - TEXT_ID_BASE));
}

// A caption without its mnemonic and trailing dots, for accessible names and tips.
inline QString PlainCaption(QString caption)
{
    caption.remove(QLatin1Char('&'));
    const int paren = caption.indexOf(QLatin1Char('('));
    if (paren > 0 && caption.endsWith(QLatin1String("...")) && caption.indexOf(QLatin1Char(')'), paren) > 0)
        caption.truncate(paren);
    while (caption.endsWith(QLatin1Char('.')))
        caption.chop(1);
    return caption.trimmed();
}
