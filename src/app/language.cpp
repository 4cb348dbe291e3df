// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/language.h"

#include <cstdlib>

// Keeps the interface language as one of three indices in an atomic global, maps each index to a
// language identifier and a display name, and picks the start-up index from the POSIX locale
// variables. UserInterfaceLanguage takes the first non-empty variable and hands it to
// LanguageFromLocale. SetLanguage folds every other value to English, so a value stored through it
// is always 0, 1 or 2.
std::atomic<int> g_nLanguage{LANGUAGE_ENGLISH};

void SetLanguage(int nLanguage)
{
    g_nLanguage = (nLanguage == LANGUAGE_CHINESE || nLanguage == LANGUAGE_JAPANESE) ? nLanguage : LANGUAGE_ENGLISH;
}

int LanguageId(int nLanguage)
{
    switch (nLanguage) {
    case LANGUAGE_CHINESE: return 2052;
    case LANGUAGE_JAPANESE: return 1041;
    default: return 1033;
    }
}

const char* LanguageName(int nLanguage)
{
    switch (nLanguage) {
    case LANGUAGE_CHINESE: return "简体中文";
    case LANGUAGE_JAPANESE: return "日本語";
    default: return "English";
    }
}

int LanguageFromLocale(const std::string& locale)
{
    // language[_territory][.codeset][@modifier]; zh_Hans comes as a script in
    // some environments (zh_Hans_CN, zh-Hans).
    std::string name = locale.substr(0, locale.find_first_of(".@"));
    // Dashes become underscores so that "zh-Hans" and "zh_Hans" are read alike.
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    const std::string language = name.substr(0, name.find('_'));
    if (language == "ja")
        return LANGUAGE_JAPANESE;
    if (language != "zh")
        return LANGUAGE_ENGLISH;
    // This is everything after "zh_": "zh_Hans_CN" gives "Hans_CN", which the prefix test accepts,
    // and both bare "zh" and "zh_" give an empty rest.
    const std::string rest = name.size() > 3 ? name.substr(3) : "";
    if (rest.rfind("Hans", 0) == 0 || rest == "CN" || rest == "SG")
        return LANGUAGE_CHINESE;
    return LANGUAGE_ENGLISH;  // Traditional Chinese (TW, HK, MO, Hant) and bare "zh"
}

int UserInterfaceLanguage()
{
    // A set variable decides even when it maps to English: LC_ALL=C with LANG=ja_JP gives English.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0')
            return LanguageFromLocale(value);
    }
    return LANGUAGE_ENGLISH;
}
