// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/text_catalogue.h"

#include "app/language.h"
#include "res/string_table.h"

// An index outside 0..TEXT_COUNT-1, or a null table entry, gives an empty view. Any language other
// than Chinese or Japanese reads the English table.
std::string_view TextIn(int nLanguage, int index)
{
    if (index < 0 || index >= TEXT_COUNT)
        return {};
    const StringTable& table = nLanguage == LANGUAGE_CHINESE    ? kStringsChinese
                               : nLanguage == LANGUAGE_JAPANESE ? kStringsJapanese
                                                                : kStringsEnglish;
    const char* found = table[static_cast<size_t>(index)];
    return found != nullptr ? std::string_view(found) : std::string_view();
}

// Reads whichever table g_nLanguage selects at the moment of the call.
std::string_view text(int index)
{
    return TextIn(g_nLanguage, index);
}
