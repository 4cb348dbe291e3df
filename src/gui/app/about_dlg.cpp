// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/about_dlg.h"

#include <QIcon>
#include <QLabel>

#include "app/text_catalogue.h"
#include "gui/widgets/dialog_units.h"
#include "gui/widgets/xp_button.h"
#include "res/string_table.h"

namespace {
// Looks a string up by its resource id, shifted by TEXT_ID_BASE into the catalogue's own
// numbering, and reads it as UTF-8.
QString TextOf(int nLanguage, int id)
{
    return QString::fromUtf8(TextIn(nLanguage, id - TEXT_ID_BASE));
}
}  // namespace

CAboutDlg::CAboutDlg(int nLanguage, int lineTextId, QWidget* parent) : QDialog(parent)
{
    const QFont font = vistrel::DialogFont(9);
    setFont(font);
    // Every size and place below is given in dialog units of this font and turned into pixels, so
    // the layout grows with the font.
    const vistrel::DialogUnits units(font);
    setFixedSize(units.ToPixels(QSize(170, 62)));
    setWindowTitle(TextOf(nLanguage, 159));
    auto* icon = new QLabel(this);
    icon->setGeometry(units.ToPixels(QRect(11, 12, 20, 20)));
    // The SVG icon is drawn at the label's pixel size.
    icon->setPixmap(QIcon(QStringLiteral(":/vistrel/vistrel.svg")).pixmap(icon->size()));
    auto* version = new QLabel(QStringLiteral("V1.0.0.8"), this);
    version->setGeometry(units.ToPixels(QRect(40, 6, 124, 8)));
    auto* line = new QLabel(TextOf(nLanguage, lineTextId), this);
    // Word wrap lets a longer text in another language use the box's full height.
    line->setWordWrap(true);
    line->setGeometry(units.ToPixels(QRect(40, 16, 124, 25)));
    auto* ok = new CXPButton(TextOf(nLanguage, 156), this);
    ok->setAccessibleName(ok->text());
    // Default, so Enter closes the box through accept.
    ok->setDefault(true);
    ok->setGeometry(units.ToPixels(QRect(113, 42, 50, 14)));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
