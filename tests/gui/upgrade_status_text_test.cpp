// SPDX-License-Identifier: GPL-3.0-or-later
// What each upgrade window shows for each engine status, and which statuses
// end its watch, in the three languages' catalogue.
#include <QTest>

#include "app/language.h"
#include "app/text_catalogue.h"
#include "cgi/upgrade_types.h"
#include "gui/upgrade/upgrade_status_text.h"
#include "res/string_table.h"

namespace {

// Converts the string_view from `text(index)` to a QString by UTF-8 with an explicit length, so no
// terminator is needed. It reads the catalogue of the current language, so the same index gives a
// different string after SetLanguage.
QString Catalogue(int index)
{
    const std::string_view found = text(index);
    return QString::fromUtf8(found.data(), static_cast<qsizetype>(found.size()));
}

}  // namespace

class UpgradeStatusTextTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test function. It puts the language back to English so that the language
    // switching in otherCodeNamesTheNumber cannot change the expected texts of the tests that
    // follow.
    void cleanup() { SetLanguage(LANGUAGE_ENGLISH); }
    void table_data();
    void table();
    void otherCodeNamesTheNumber();
};

// Builds two rows, one for each window, for every status. Each row is tagged "smart N" or "manual
// N" with the status number, and pairs the text the window should show with whether that status
// keeps the watch going.
void UpgradeStatusTextTest::table_data()
{
    QTest::addColumn<bool>("smart");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("expected");  // %n: the counter 7, %s and %l: the versions
    QTest::addColumn<bool>("keepWatching");
    // Rows shared by both windows. The expected text is catalogue entry `index` followed by
    // `tail`. smartKeeps and manualKeeps are the expected KeepsWatching results. manualEmpty makes
    // the manual window expect a null QString, as with UPGD_ST_BEGIN, which the smart page shows
    // as Catalogue(87).
    const struct {
        int status;
        int index;  // -1: none
        const char* tail;
        bool smartKeeps;
        bool manualKeeps;
        bool manualEmpty;
    } rows[] = {
        {UPGD_ST_BEGIN, 87, "", true, true, true},
        {CGI_RET_AUTH_FAILED, 23, "", false, false, false},
        {CGI_RET_CONNECT_FAILED, 68, "", false, false, false},
        {CGI_RET_CONNECTING, 68, "", false, false, false},
        {UPGD_ST_WEBUI_SENDING, 69, "7", true, true, false},
        {UPGD_ST_WEBUI_REBOOTING, 70, "7", true, true, false},
        {UPGD_ST_WEBUI_FAILED, 71, "", false, false, false},
        {UPGD_ST_SYSFW_SENDING, 72, "7", true, true, false},
        {UPGD_ST_SYSFW_REBOOTING, 73, "7", true, true, false},
        {UPGD_ST_SYSFW_FAILED, 74, "", false, false, false},
        {UPGD_ST_DONE, 75, "", false, false, false},
        {UPGD_ST_VERSION_UNCHANGED, TEXT_VERSION_UNCHANGED, " 1.0.old", false, false, false},
    };
    for (const auto& row : rows) {
        // The tail is appended with no separator. For example, UPGD_ST_WEBUI_SENDING expects
        // Catalogue(69) + "7", where 7 is the counter that table() passes.
        const QString text = Catalogue(row.index) + QLatin1String(row.tail);
        QTest::addRow("smart %d", row.status) << true << row.status << text << row.smartKeeps;
        QTest::addRow("manual %d", row.status)
            << false << row.status << (row.manualEmpty ? QString() : text) << row.manualKeeps;
    }
    // The smart page's own statuses; the manual dialog shows them as "other".
    const struct {
        int status;
        int index;
        const char* tail;
        // Used only for the smart rows. Every manual row for these statuses expects false.
        bool keeps;
    } smartOnly[] = {
        {UPGD_ST_CONNECTED, 83, "", true},       {UPGD_ST_CANCELLED, 88, "", false},
        {UPGD_ST_CURRENT_VER, 84, " 1.0.old", true}, {UPGD_ST_SERVER_FAILED, 86, "", false},
        {UPGD_ST_LATEST_VER, 85, " 2.0.new", true},
    };
    // Outcomes that fill in a version or the web server's status.
    const struct {
        int status;
        // The complete expected string, already filled in, shared by both windows.
        QString text;
    } filled[] = {
        {UPGD_ST_SAME_VERSION, Catalogue(TEXT_SAME_VERSION).replace("%s", "1.0.old")},
        {CGI_RET_HTTP_STATUS, Catalogue(TEXT_HTTP_STATUS).replace("%s", "404 Not Found")},
        {CGI_RET_NO_VERSION, Catalogue(TEXT_NO_VERSION)},
    };
    for (const auto& row : filled) {
        // replace() removes every "%s", so this mainly checks CGI_RET_NO_VERSION, which is not
        // filled: its catalogue text must carry no placeholder. A failed QVERIFY here stops the
        // data function early.
        QVERIFY(!row.text.contains("%s"));
        // Every filled outcome ends the watch in both windows and reads the same in each.
        QTest::addRow("smart %d", row.status) << true << row.status << row.text << false;
        QTest::addRow("manual %d", row.status) << false << row.status << row.text << false;
    }
    for (const auto& row : smartOnly) {
        QTest::addRow("smart %d", row.status) << true << row.status << Catalogue(row.index) + QLatin1String(row.tail)
                                              << row.keeps;
        // The manual dialog names these statuses as "other": Catalogue(76) followed by " = " and
        // the status number, as otherCodeNamesTheNumber spells out in English.
        QTest::addRow("manual %d", row.status)
            << false << row.status << Catalogue(76) + QStringLiteral(" = %1").arg(row.status) << false;
    }
}

// The fixed arguments match the tails in table_data: counter 7, current version "1.0.old", latest
// version "2.0.new" and web status "404 Not Found".
void UpgradeStatusTextTest::table()
{
    QFETCH(bool, smart);
    QFETCH(int, status);
    QFETCH(QString, expected);
    QFETCH(bool, keepWatching);
    const UpgradeWindow window = smart ? UpgradeWindow::Smart : UpgradeWindow::Manual;
    QCOMPARE(UpgradeStatusText(window, status, 7, "1.0.old", "2.0.new", "404 Not Found"), expected);
    QCOMPARE(KeepsWatching(window, status), keepWatching);
}

void UpgradeStatusTextTest::otherCodeNamesTheNumber()
{
    // Both windows are expected to append the bare number after " = " to a status they have no
    // text for. Here 5 gives "... = 5".
    QCOMPARE(UpgradeStatusText(UpgradeWindow::Smart, 5, 1, "", ""), QStringLiteral("Other upgrades, error codes = 5"));
    QCOMPARE(UpgradeStatusText(UpgradeWindow::Manual, 10, 1, "", ""),
             QStringLiteral("Other upgrades, error codes = 10"));
    // The expected text is read from the catalogue after each SetLanguage. The comparison
    // therefore checks that the text follows the chosen language, and that the " 9.9" version tail
    // is kept in every language.
    for (int language : {LANGUAGE_CHINESE, LANGUAGE_JAPANESE}) {
        SetLanguage(language);
        QCOMPARE(UpgradeStatusText(UpgradeWindow::Manual, 39, 1, "9.9", ""), Catalogue(TEXT_VERSION_UNCHANGED) + " 9.9");
    }
}

QTEST_MAIN(UpgradeStatusTextTest)
#include "upgrade_status_text_test.moc"
