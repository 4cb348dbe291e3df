// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "app/language.h"
#include "app/text_catalogue.h"
#include "res/string_table.h"

namespace {

// SetLanguage changes the global g_nLanguage that text() reads, so each test's language change is
// undone after it.
class TextCatalogueTest : public testing::Test {
protected:
    void TearDown() override { SetLanguage(LANGUAGE_ENGLISH); }
};

TEST_F(TextCatalogueTest, EveryIndexHasATextInEveryLanguageAndNothingOutside)
{
    for (int language : {LANGUAGE_ENGLISH, LANGUAGE_CHINESE, LANGUAGE_JAPANESE}) {
        // Every index from 0 to TEXT_COUNT - 1 must have a non-empty text in all three languages.
        for (int index = 0; index < TEXT_COUNT; ++index)
            EXPECT_FALSE(TextIn(language, index).empty()) << "language " << language << " index " << index;
        // The two indexes just outside that range must give an empty text rather than reading past
        // the table.
        EXPECT_TRUE(TextIn(language, -1).empty());
        EXPECT_TRUE(TextIn(language, TEXT_COUNT).empty());
    }
}

// A null translation means that language is not checked for the row.
struct Row {
    int index;
    const char* english;
    const char* chinese;
    const char* japanese;
};

// The texts whose exact wording matters: oddities of the English kept, and
// the rows whose translations differ in sense or form.
TEST_F(TextCatalogueTest, ExactTextsInEachLanguage)
{
    // Indexes 60 and 81 share the English "Upgrade Firmware" but differ in Chinese and Japanese,
    // so texts cannot be looked up by their English wording. Rows such as 0, 26 and 58 expect the
    // English wording inside the Chinese or Japanese table.
    const Row rows[] = {
        {0, "About Vistrel(&A)...", "About Vistrel(&A)...", "ソフトウェア情報"},
        {14, "Count:", "共有摄像机:", "台数"},
        {16, "Prompt", "提示", "エラー"},
        {22, "Set success", nullptr, nullptr},
        {24, "Lack of user rights  Lack", nullptr, nullptr},
        {26, "One Key Set", "一键设置", "One Key Set"},
        {48, "Fixed IP", "固定IP地址 (静态IP)", "固定IP"},
        {49, "Dynamic IP", "自动获取IP地址 (动态IP)", "DHCP"},
        {50, "The network is not \"Fixed IP\", this operation could not be done.",
         "当前连网方式不是\"固定IP地址 (静态IP)\", 不能使用一键设置功能.",
         "カメラが固定IPアドレスではないため設定をおこなえません。"},
        {52, "Validate Authentication", "权限", "利用者識別"},
        {57, "IP Camera Finder", "网络摄像机查找器", "IPカメラファインダー"},
        {58, "About", "关于", "About"},
        {60, "Upgrade Firmware", "请选择升级软件", "ファームウェアをアップグレード"},
        {61, "Web UI Firmware", "应用固件", "Web UIファームウェア"},
        {65, "Exit", "退出", "閉じる"},
        {81, "Upgrade Firmware", "升级固件", "アップグレード開始"},
        {96, "The UID format is incorrect. Please re-enter.", nullptr, nullptr},
    };
    for (const Row& row : rows) {
        // Streaming the index makes a failure name the row.
        EXPECT_EQ(TextIn(LANGUAGE_ENGLISH, row.index), row.english) << row.index;
        if (row.chinese) {
            EXPECT_EQ(TextIn(LANGUAGE_CHINESE, row.index), row.chinese) << row.index;
        }
        if (row.japanese) {
            EXPECT_EQ(TextIn(LANGUAGE_JAPANESE, row.index), row.japanese) << row.index;
        }
    }
}

TEST_F(TextCatalogueTest, LongTextsEndAsEachLanguageShouldEnd)
{
    const std::string english(TextIn(LANGUAGE_ENGLISH, 77));
    const std::string chinese(TextIn(LANGUAGE_CHINESE, 77));
    const std::string japanese(TextIn(LANGUAGE_JAPANESE, 77));
    // 19 is the length of "technical support. ", so support is whatever follows that phrase in the
    // English text.
    const std::string support = english.substr(english.find("technical support. ") + 19);
    EXPECT_FALSE(support.empty());
    // The Chinese text must end with the very same bytes as that English tail.
    EXPECT_EQ(chinese.substr(chinese.size() - support.size()), support) << "Chinese ends with the support line";
    // The Japanese text must not contain the tail anywhere.
    EXPECT_EQ(japanese.find(support), std::string::npos) << "Japanese stops after the first sentence";
    // Index 78 names the button in English, but its Japanese text must not carry the English
    // button name.
    EXPECT_NE(std::string(TextIn(LANGUAGE_ENGLISH, 78)).find("\"Upgrade Firmware\" button"), std::string::npos);
    EXPECT_EQ(std::string(TextIn(LANGUAGE_JAPANESE, 78)).find("Upgrade Firmware"), std::string::npos);
}

TEST_F(TextCatalogueTest, LookupFollowsTheCurrentLanguage)
{
    SetLanguage(LANGUAGE_JAPANESE);
    // text() looks up the current language, so the same index follows each SetLanguage call.
    EXPECT_EQ(text(16), "エラー");
    SetLanguage(LANGUAGE_CHINESE);
    EXPECT_EQ(text(16), "提示");
    // 7 is not one of the three languages; SetLanguage falls back to English, as g_nLanguage
    // shows.
    SetLanguage(7);
    EXPECT_EQ(g_nLanguage, LANGUAGE_ENGLISH);
    EXPECT_EQ(text(16), "Prompt");
    // text() gives an empty result out of range, just as TextIn does.
    EXPECT_TRUE(text(TEXT_COUNT).empty());
}

TEST(Language, IndexesMapToTheirIdentifiersAndNames)
{
    // These are the Windows locale identifiers for US English, Simplified Chinese and Japanese.
    EXPECT_EQ(LanguageId(LANGUAGE_ENGLISH), 1033);
    EXPECT_EQ(LanguageId(LANGUAGE_CHINESE), 2052);
    EXPECT_EQ(LanguageId(LANGUAGE_JAPANESE), 1041);
    EXPECT_STREQ(LanguageName(LANGUAGE_CHINESE), "简体中文");
    EXPECT_STREQ(LanguageName(LANGUAGE_JAPANESE), "日本語");
    EXPECT_STREQ(LanguageName(LANGUAGE_ENGLISH), "English");
}

TEST(Language, LocaleNamesChooseTheLanguage)
{
    // Simplified Chinese locales (CN, SG, Hans) choose Chinese, while Traditional ones (TW, HK,
    // Hant) fall back to English. A codeset after '.' or a modifier after '@' is ignored. "jav_ID"
    // shows the language code is matched whole, not by its first two letters.
    const std::pair<const char*, int> cases[] = {
        {"zh_CN.UTF-8", LANGUAGE_CHINESE}, {"zh_SG", LANGUAGE_CHINESE},     {"zh_Hans", LANGUAGE_CHINESE},
        {"zh-Hans-CN", LANGUAGE_CHINESE},  {"zh_CN.GB2312@x", LANGUAGE_CHINESE},
        {"ja_JP.UTF-8", LANGUAGE_JAPANESE}, {"ja", LANGUAGE_JAPANESE},
        {"zh_TW.UTF-8", LANGUAGE_ENGLISH}, {"zh_HK", LANGUAGE_ENGLISH},     {"zh_Hant_TW", LANGUAGE_ENGLISH},
        {"de_DE.UTF-8", LANGUAGE_ENGLISH}, {"C", LANGUAGE_ENGLISH},         {"POSIX", LANGUAGE_ENGLISH},
        {"", LANGUAGE_ENGLISH},            {"jav_ID", LANGUAGE_ENGLISH},
    };
    for (const auto& [locale, language] : cases)
        EXPECT_EQ(LanguageFromLocale(locale), language) << locale;
}

TEST(Language, LcAllOverridesLcMessagesOverridesLang)
{
    // Sets each variable, or unsets it when given null, then asks which interface language they
    // choose.
    const auto run = [](const char* all, const char* messages, const char* lang) {
        const auto set = [](const char* name, const char* value) {
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        };
        set("LC_ALL", all);
        set("LC_MESSAGES", messages);
        set("LANG", lang);
        return UserInterfaceLanguage();
    };
    EXPECT_EQ(run("ja_JP.UTF-8", "zh_CN.UTF-8", "en_US.UTF-8"), LANGUAGE_JAPANESE);
    // An empty LC_ALL counts as unset, so LC_MESSAGES decides ahead of LANG.
    EXPECT_EQ(run("", "zh_CN.UTF-8", "ja_JP.UTF-8"), LANGUAGE_CHINESE);
    EXPECT_EQ(run(nullptr, nullptr, "zh_CN.UTF-8"), LANGUAGE_CHINESE);
    EXPECT_EQ(run(nullptr, nullptr, nullptr), LANGUAGE_ENGLISH);
    // Leaves all three variables unset so later tests in the process do not inherit a locale.
    run(nullptr, nullptr, nullptr);
}

TEST_F(TextCatalogueTest, UpgradeTextsFollowTheOthers)
{
    // Named indexes such as TEXT_VERSION_UNCHANGED must land on their own English text.
    EXPECT_EQ(TextIn(LANGUAGE_ENGLISH, TEXT_VERSION_UNCHANGED), "The camera restarted but still reports version");
}

}  // namespace
