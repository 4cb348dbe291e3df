// SPDX-License-Identifier: GPL-3.0-or-later
// Renders our widgets in their states to a PNG for a look by eye:
//   QT_QPA_PLATFORM=offscreen widget_gallery /tmp/gallery.png [zoom]
// Placed in dialog units from the dialog font, as the windows will place them.
#include <QApplication>
#include <QEnterEvent>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <cstdio>

#include "gui/widgets/dialog_units.h"
#include "gui/widgets/ipv4_field.h"
#include "gui/widgets/limit_edit.h"
#include "gui/widgets/up_down.h"
#include "gui/widgets/xp_button.h"

namespace {

// Gives the widget to the parent, which then owns it, and sets its pixel geometry from a rectangle
// in dialog units. It returns the same pointer typed as T so the caller can go on setting it up.
template <typename T>
T* Place(QWidget* parent, const vistrel::DialogUnits& units, QRect dialogRect, T* widget)
{
    widget->setParent(parent);
    widget->setGeometry(units.ToPixels(dialogRect));
    return widget;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: widget_gallery OUTPUT.png [ZOOM]\n");
        return 2;
    }
    // std::atoi gives 0 for text that is not a number, and any zoom not above 1 leaves the image
    // at its rendered size.
    const int zoom = argc > 2 ? std::atoi(argv[2]) : 1;

    QWidget window;
    window.setFont(vistrel::DialogFont(8));
    // The units are read from the window's font after it is set, so every later conversion shares
    // that font's base units.
    const vistrel::DialogUnits units(window.font());
    window.resize(units.ToPixels(QSize(255, 150)));

    // Buttons, 50 x 14 as in the main window, in each state.
    const char* captions[] = {"Plain", "&Hovered", "Focused", "Pressed", "Default", "Disabled"};
    CXPButton* buttons[6];
    // Three buttons per row: i % 3 picks the column and i / 3 the row, so i = 4 lands at (65, 25).
    // The index order matches the captions, which the state calls further down rely on.
    for (int i = 0; i < 6; ++i)
        buttons[i] = Place(&window, units, QRect(5 + (i % 3) * 60, 5 + (i / 3) * 20, 50, 14),
                           new CXPButton(QString::fromUtf8(captions[i])));
    // These sit in a wider 60-unit column to the right of the grid, so wide glyphs get room.
    auto* chinese = Place(&window, units, QRect(185, 5, 60, 14), new CXPButton(QStringLiteral("一键设置")));
    auto* japanese = Place(&window, units, QRect(185, 25, 60, 14), new CXPButton(QStringLiteral("閉じる")));
    Q_UNUSED(chinese);
    Q_UNUSED(japanese);

    // The General page's port row and address rows.
    Place(&window, units, QRect(10, 50, 61, 8), new QLabel(QStringLiteral("HTTP Port:")));
    auto* port = Place(&window, units, QRect(78, 47, 50, 14), new CLimitEdit);
    // The bounds are the characters '0' and '9', and the length of 5 fits any port number up to
    // 65535.
    port->m_nLow = '0';
    port->m_nHigh = '9';
    port->setMaxLength(5);
    port->setText(QStringLiteral("8080"));
    Place(&window, units, QRect(126, 47, 10, 14), new vistrel::UpDownControl);

    const char* labels[] = {"IP:", "Sub Mask:", "Gateway:", "Blank:"};
    const char* addresses[] = {"192.168.1.10", "255.255.255.0", "0.0.0.0", ""};
    // Rows are 18 units apart, and each label sits 3 units below its field's top so the text lines
    // up.
    for (int i = 0; i < 4; ++i) {
        Place(&window, units, QRect(10, 68 + i * 18, 61, 8), new QLabel(QString::fromLatin1(labels[i])));
        auto* field = Place(&window, units, QRect(78, 65 + i * 18, 130, 15), new vistrel::Ipv4Field);
        field->setText(QString::fromLatin1(addresses[i]));
        QFont bold = field->font();
        // A fixed pixel size keeps the field text the same size whatever the dialog font is.
        bold.setPixelSize(18);
        bold.setWeight(QFont::DemiBold);
        field->setFont(bold);
    }

    window.show();
    // A focused button only draws its focus look in an active window, so a failure here only warns
    // and the render goes on.
    if (!QTest::qWaitForWindowActive(&window))
        std::fprintf(stderr, "window not active: no focus look\n");
    buttons[2]->setFocus();
    QPointF inside(5, 5);
    // A synthetic enter event at (5, 5) inside button 1 gives it the hover look without a real
    // pointer.
    QEnterEvent enter(inside, inside, buttons[1]->mapToGlobal(inside));
    QApplication::sendEvent(buttons[1], &enter);
    buttons[3]->setDown(true);
    buttons[4]->setDefault(true);
    buttons[5]->setEnabled(false);

    QImage image = window.grab().toImage();
    // The scale factor is a whole number, so zoom 2 doubles both sides.
    if (zoom > 1)
        image = image.scaled(image.size() * zoom);
    // The program exits with 1 when the file cannot be written and with 2 on a usage error.
    if (!image.save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("%s: %dx%d, base units %d x %d\n", argv[1], image.width(), image.height(), units.BaseX(),
                units.BaseY());
    return 0;
}
