// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the camera pages and the login dialog in each interface language to
// PNG files for a look by eye:
//   QT_QPA_PLATFORM=offscreen pages_gallery OUTPUT_DIR [ZOOM]
// writes general-<lang>.png, general-dhcp-<lang>.png,
// general-conflict-<lang>.png, others-<lang>.png and login-<lang>.png with
// <lang> en, zh and ja; the pages show a camera with a long name.
#include <QApplication>
#include <QDir>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/language.h"
#include "gui/pages/general_page.h"
#include "gui/pages/login_dialog.h"
#include "gui/pages/other_page.h"

namespace {

DeviceRecord Camera()
{
    DeviceRecord r = ClearedRecord();
    PutFieldText(r.szIP, "192.168.100.200");
    PutFieldText(r.szMask, "255.255.255.0");
    PutFieldText(r.szGateway, "192.168.100.1");
    PutFieldText(r.szDns1, "192.168.100.1");
    PutFieldText(r.szDns2, "208.67.222.222");
    const uint8_t mac[6] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    std::memcpy(r.byMac, mac, 6);
    r.nHttpPort = 65535;
    PutFieldText(r.szUID, "VSTA-123456-ABCDE");
    PutFieldText(r.szName, "\xE5\x89\x8D\xE5\x8F\xB0 Front door camera");  // "前台 ..."
    PutFieldText(r.szVersion, "48.53.210.12");
    const char ddns[] = "ddns-Pa55word";
    std::memcpy(r.extra + DDNS_PASSWORD_OFFSET, ddns, sizeof ddns);
    r.byDhcp = 0;
    r.nFamily = 3;
    return r;
}

// Prints every label, button caption and list entry wider than the room its
// control gives it, so a look at the images can start from the known cases.
void ReportCutTexts(const QWidget& window, const QString& path)
{
    auto report = [&](const QWidget* control, const QString& text, int room) {
        const int needed = control->fontMetrics().horizontalAdvance(text);
        if (needed > room)
            std::printf("%s: \"%s\" needs %d pixels, has %d\n", qPrintable(path), qPrintable(text), needed, room);
    };
    for (const QLabel* label : window.findChildren<QLabel*>())
        report(label, label->text(), label->contentsRect().width());
    // The button's inner rectangle lies 2 pixels inside each edge.
    for (const QPushButton* button : window.findChildren<QPushButton*>())
        report(button, QString(button->text()).remove(QLatin1Char('&')), button->width() - 4);
    for (const QComboBox* combo : window.findChildren<QComboBox*>()) {
        QStyleOptionComboBox option;
        option.initFrom(combo);
        const QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                           QStyle::SC_ComboBoxEditField, combo);
        for (int i = 0; i < combo->count(); ++i)
            report(combo, combo->itemText(i), field.width());
    }
}

bool Save(QWidget& window, const QString& path, int zoom)
{
    ReportCutTexts(window, path);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        std::fprintf(stderr, "window not exposed\n");
    QImage image = window.grab().toImage();
    if (zoom > 1)
        image = image.scaled(image.size() * zoom);
    if (!image.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s: %dx%d\n", qPrintable(path), image.width(), image.height());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: pages_gallery OUTPUT_DIR [ZOOM]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const int zoom = argc > 2 ? std::atoi(argv[2]) : 1;
    const DeviceRecord camera = Camera();
    const std::pair<int, const char*> languages[] = {
        {LANGUAGE_ENGLISH, "en"}, {LANGUAGE_CHINESE, "zh"}, {LANGUAGE_JAPANESE, "ja"}};

    bool ok = true;
    for (const auto& [language, tag] : languages) {
        SetLanguage(language);
        const QString suffix = QStringLiteral("-%1.png").arg(QLatin1String(tag));

        CDlgBasicInfo general([](const QUrl&) { return true; });
        general.SetCurrentDevice(&camera);
        ok = Save(general, out.filePath(QStringLiteral("general") + suffix), zoom) && ok;

        // The longer network type, with the address fields greyed.
        DeviceRecord dhcpCamera = camera;
        dhcpCamera.byDhcp = 1;
        CDlgBasicInfo dhcp([](const QUrl&) { return true; });
        dhcp.SetCurrentDevice(&dhcpCamera);
        ok = Save(dhcp, out.filePath(QStringLiteral("general-dhcp") + suffix), zoom) && ok;

        // Every kind of conflict, with more parties than the line names.
        CDlgBasicInfo conflicting([](const QUrl&) { return true; });
        conflicting.SetCurrentDevice(&camera);
        std::vector<CameraConflict> conflicts;
        for (int k = 1; k <= 6; ++k)
            conflicts.push_back({ConflictKind::Mac, "00:1A:2B:3C:4D:5E", "192.168.100." + std::to_string(200 + k)});
        conflicts.push_back({ConflictKind::Ip, "00:1A:2B:3C:4D:99", "192.168.100.200"});
        conflicts.push_back({ConflictKind::Computer, "", "192.168.100.200"});
        conflicting.ShowConflicts(conflicts);
        ok = Save(conflicting, out.filePath(QStringLiteral("general-conflict") + suffix), zoom) && ok;

        CDlgOtherInfo others;
        others.SetCurrentDevice(&camera);
        ok = Save(others, out.filePath(QStringLiteral("others") + suffix), zoom) && ok;

        CDlgLogin login;
        ok = Save(login, out.filePath(QStringLiteral("login") + suffix), zoom) && ok;
    }
    return ok ? 0 : 1;
}
