// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pages/other_page.h"

#include <QLabel>
#include <QLineEdit>

#include "app/onvif_rows.h"
#include "gui/pages/catalogue_text.h"
#include "res/string_table.h"
#include "gui/pages/dialog_keys.h"
#include "gui/widgets/dialog_units.h"
#include "gui/widgets/xp_button.h"

using vistrel::CatalogueText;

namespace {

// One row of the page's template: the catalogue text number of its label, the label's and the
// field's rectangles in dialog units, and the field's object name.
struct Row {
    int text;
    QRect label;
    QRect field;
    const char* fieldName;
};

// The rows are in template order. RowIndex below names the same positions, so the array and the
// enum must keep the same order.
const Row kRows[3] = {
    {43, {10, 9, 61, 8}, {80, 6, 114, 14}, "versionEdit"},        // "Version:"
    {44, {10, 28, 61, 8}, {80, 25, 114, 14}, "macEdit"},          // "MAC:"
    {45, {10, 47, 61, 8}, {80, 44, 114, 14}, "ddnsPasswordEdit"}, // "DDNS Password:"
};
enum RowIndex { VERSION, MAC, DDNS_PASSWORD };

const QRect kUpgradeButton(10, 78, 62, 15);
const QRect kUnsupported(10, 100, 235, 30);
const QSize kTemplateSize(255, 230);

constexpr int TEXT_MANUAL_UPGRADE = 47;  // "Manual Upgrade"

// Decodes a record field's text as UTF-8 with the view's explicit length, so no terminator is
// needed and multibyte characters are decoded whole.
QString FromField(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// m_device starts cleared, and the constructor ends with SetCurrentDevice(nullptr), which also
// disables and empties every control. A new page therefore shows no camera.
CDlgOtherInfo::CDlgOtherInfo(QWidget* parent) : QWidget(parent), m_device(ClearedRecord())
{
    setFont(vistrel::DialogFont(8));
    const vistrel::DialogUnits units(font());
    // Dialog units scale with the font. The template size is converted once and kept for sizeHint.
    m_templateSize = units.ToPixels(kTemplateSize);
    resize(m_templateSize);

    for (int i = 0; i < 3; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setGeometry(units.ToPixels(kRows[i].label));
    }
    // Created in the template's order, which is also the tab order. The DDNS
    // password is shown in plain characters, like the other two.
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = new QLineEdit(this);
        m_fields[i]->setReadOnly(true);
        m_fields[i]->setGeometry(units.ToPixels(kRows[i].field));
        m_fields[i]->setObjectName(QLatin1String(kRows[i].fieldName));
        // The buddy lets the label's mnemonic move the focus to its field.
        m_labels[i]->setBuddy(m_fields[i]);
    }
    m_upgrade = new CXPButton(this);
    m_upgrade->setGeometry(units.ToPixels(kUpgradeButton));
    m_upgrade->setObjectName(QStringLiteral("manualUpgradeButton"));
    m_unsupported = new QLabel(this);
    m_unsupported->setGeometry(units.ToPixels(kUnsupported));
    m_unsupported->setWordWrap(true);
    m_unsupported->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_unsupported->setObjectName(QStringLiteral("unsupportedLabel"));
    m_unsupported->hide();

    setTabOrder(m_fields[VERSION], m_fields[MAC]);
    setTabOrder(m_fields[MAC], m_fields[DDNS_PASSWORD]);
    setTabOrder(m_fields[DDNS_PASSWORD], m_upgrade);

    connect(m_upgrade, &QPushButton::clicked, this, &CDlgOtherInfo::manualUpgradeRequested);

    vistrel::SwallowEnterAndEsc(this);
    LoadTexts();
    SetCurrentDevice(nullptr);
}

QSize CDlgOtherInfo::sizeHint() const
{
    return m_templateSize;
}

void CDlgOtherInfo::LoadTexts()
{
    for (int i = 0; i < 3; ++i)
        m_labels[i]->setText(CatalogueText(kRows[i].text));
    m_upgrade->setText(CatalogueText(TEXT_MANUAL_UPGRADE));
    m_unsupported->setText(CatalogueText(TEXT_ONVIF_NO_UPGRADE));
}

// Greys out the labels as well as the fields. SetCurrentDevice calls this with true before it
// switches the upgrade button off for an ONVIF row, so that order must be kept or the button would
// come back on.
void CDlgOtherInfo::SetControlsEnabled(bool enabled)
{
    for (int i = 0; i < 3; ++i) {
        m_labels[i]->setEnabled(enabled);
        m_fields[i]->setEnabled(enabled);
    }
    m_upgrade->setEnabled(enabled);
    m_unsupported->setEnabled(enabled);
}

void CDlgOtherInfo::SetCurrentDevice(const DeviceRecord* record)
{
    // With no record, the copy goes back to zeros, so device() never keeps a camera that has been
    // deselected.
    if (record == nullptr) {
        m_device = ClearedRecord();
        SetControlsEnabled(false);
        for (QLineEdit* field : m_fields)
            field->clear();
        m_unsupported->hide();
        return;
    }
    m_device = *record;
    SetControlsEnabled(true);
    // For an ONVIF record the upgrade button is off and the note is shown; for any other record
    // the note is hidden.
    const bool onvif = IsOnvifRecord(m_device);
    m_upgrade->setEnabled(!onvif);
    m_unsupported->setVisible(onvif);
    // The version comes from FieldText, which is the text before the field's terminator. The MAC
    // comes from RowMacText, formatted as the camera rows show it.
    m_fields[VERSION]->setText(FromField(FieldText(m_device.szVersion)));
    m_fields[MAC]->setText(QString::fromStdString(RowMacText(m_device)));
    m_fields[DDNS_PASSWORD]->setText(FromField(DdnsPassword(m_device)));
    // A text wider than its field shows its start, as a plain edit does.
    for (QLineEdit* field : m_fields)
        field->setCursorPosition(0);
}
