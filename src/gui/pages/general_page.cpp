// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pages/general_page.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>

#include <algorithm>
#include <cstring>

#include "gui/pages/catalogue_text.h"
#include "gui/pages/conflict_text.h"
#include "gui/pages/dialog_keys.h"
#include "gui/widgets/dialog_units.h"
#include "gui/widgets/ipv4_field.h"
#include "gui/widgets/limit_edit.h"
#include "gui/widgets/up_down.h"
#include "gui/widgets/xp_button.h"
#include "res/string_table.h"
#include "support/text_number.h"
#include "support/utf8_text.h"

using vistrel::CatalogueText;

namespace {

// Rows of the page, top to bottom: label text (catalogue index), label and
// field rectangles in dialog units.
struct Row {
    int text;
    QRect label;
    QRect field;
    const char* fieldName;
};

const Row kRows[10] = {
    {31, {10, 8, 61, 8}, {78, 5, 130, 14}, "nameEdit"},        // "Name:"
    {32, {10, 24, 61, 8}, {78, 22, 50, 14}, "portEdit"},       // "HTTP Port:"
    {33, {10, 41, 61, 8}, {78, 39, 130, 128}, "networkCombo"}, // "Network:"
    {34, {10, 59, 61, 8}, {78, 56, 130, 15}, "ipEdit"},        // "IP:"
    {35, {10, 77, 61, 8}, {78, 74, 130, 15}, "maskEdit"},      // "Sub Mask:"
    {36, {10, 95, 61, 8}, {78, 92, 130, 15}, "gatewayEdit"},   // "Gateway:"
    {37, {10, 114, 61, 8}, {78, 111, 130, 15}, "dns1Edit"},    // "Primary DNS:"
    {38, {10, 132, 61, 8}, {78, 129, 130, 15}, "dns2Edit"},    // "Secondary DNS:"
    {46, {10, 152, 61, 8}, {78, 148, 130, 14}, "uidEdit"},     // "UID:"
    {39, {10, 169, 61, 8}, {78, 166, 130, 14}, "webEdit"},     // "Inner access:"
};
enum RowIndex { NAME, PORT, NETWORK, IP, MASK, GATEWAY, DNS1, DNS2, UID, WEB };

const QRect kPortArrows(126, 22, 10, 14);
const QRect kOpenButton(211, 166, 38, 14);
// The conflict line: across the page above the first row, which moves down
// by the line's height and this gap.
const QRect kConflictLine(10, 3, 239, 8);
constexpr int kConflictGap = 4;
const QColor kConflictColour(170, 0, 0);
const QSize kTemplateSize(255, 230);

constexpr int TEXT_OPEN = 40;        // "Open"
constexpr int TEXT_FIXED_IP = 48;    // "Fixed IP"
constexpr int TEXT_DYNAMIC_IP = 49;  // "Dynamic IP"

// The arrows' range: wider than a port, as the field admits five digits.
constexpr int kPortArrowsMax = 99999;
constexpr int kDefaultWebPort = 80;

// The addresses and the UID are shown in a larger, semi-bold face: the
// dialog font asked for a character cell 18 pixels high at weight 600. Qt
// sizes fonts by their em, so take the largest pixel size whose line height
// stays within the cell.
QFont AddressFont(const QFont& base)
{
    constexpr int kCellHeight = 18;
    QFont font = base;
    font.setWeight(QFont::DemiBold);
    for (int pixels = kCellHeight; pixels > 1; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).height() <= kCellHeight)
            break;
    }
    return font;
}

QString FromField(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The longest start of `text` that fits in `size` bytes without splitting a
// UTF-8 sequence: a cut never lands before a continuation byte.
std::string_view Utf8Prefix(std::string_view text, size_t size)
{
    if (text.size() <= size)
        return text;
    size_t cut = size;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    return text.substr(0, cut);
}

// A whole fixed field filled from the text, cut to the field and left without
// terminator when the text takes every byte (readers stop at the field's end).
template <size_t N>
void FillField(char (&field)[N], std::string_view text)
{
    std::fill(field, field + N, '\0');
    const std::string_view stored = Utf8Prefix(text, N);
    std::memcpy(field, stored.data(), stored.size());
}

}  // namespace

CDlgBasicInfo::CDlgBasicInfo(UrlOpener opener, QWidget* parent) : QWidget(parent), m_opener(std::move(opener))
{
    setFont(vistrel::DialogFont(8));
    const vistrel::DialogUnits units(font());
    m_templateSize = units.ToPixels(kTemplateSize);
    resize(m_templateSize);

    auto place = [&](QWidget* widget, const QRect& rect, const char* name) {
        widget->setGeometry(units.ToPixels(rect));
        widget->setObjectName(QLatin1String(name));
    };

    // Created in the template's order, which is also the tab order.
    for (int i = 0; i < 10; ++i) {
        m_labels[i] = new QLabel(this);
        m_labels[i]->setGeometry(units.ToPixels(kRows[i].label));
    }

    m_name = new QLineEdit(this);
    m_name->setReadOnly(true);
    place(m_name, kRows[NAME].field, kRows[NAME].fieldName);

    m_port = new CLimitEdit(this);
    m_port->m_nLow = '0';
    m_port->m_nHigh = '9';
    m_port->setMaxLength(5);
    place(m_port, kRows[PORT].field, kRows[PORT].fieldName);

    m_portArrows = new vistrel::UpDownControl(this);
    place(m_portArrows, kPortArrows, "portUpDown");
    // The arrows overlap the port field's right edge; they stay clickable.
    m_portArrows->raise();

    m_network = new QComboBox(this);
    QRect networkRect = units.ToPixels(kRows[NETWORK].field);
    // The template's height includes the dropped-down list; closed, the box
    // is as high as the style makes it.
    networkRect.setHeight(m_network->sizeHint().height());
    m_network->setGeometry(networkRect);
    m_network->setObjectName(QLatin1String(kRows[NETWORK].fieldName));

    const QFont addressFont = AddressFont(font());
    for (int i = 0; i < 5; ++i) {
        m_addresses[i] = new vistrel::Ipv4Field(this);
        place(m_addresses[i], kRows[IP + i].field, kRows[IP + i].fieldName);
        m_addresses[i]->setFont(addressFont);
        m_addresses[i]->setAddress(0);
    }

    m_uid = new QLineEdit(this);
    m_uid->setReadOnly(true);
    place(m_uid, kRows[UID].field, kRows[UID].fieldName);
    m_uid->setFont(addressFont);

    m_web = new QLineEdit(this);
    m_web->setReadOnly(true);
    place(m_web, kRows[WEB].field, kRows[WEB].fieldName);

    m_open = new CXPButton(this);
    place(m_open, kOpenButton, "openButton");

    QWidget* fields[10] = {m_name, m_port, m_network, m_addresses[0], m_addresses[1],
                           m_addresses[2], m_addresses[3], m_addresses[4], m_uid, m_web};
    for (int i = 0; i < 10; ++i)
        m_labels[i]->setBuddy(fields[i]);

    QWidget* tabOrder[] = {m_name,         m_port,         m_portArrows,   m_network,
                           m_addresses[0], m_addresses[1], m_addresses[2], m_addresses[3],
                           m_addresses[4], m_uid,          m_web,          m_open};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(m_portArrows, &vistrel::UpDownControl::stepped, this, &CDlgBasicInfo::StepPort);
    connect(m_network, &QComboBox::activated, this, &CDlgBasicInfo::UpdateAddressFields);
    connect(m_open, &QPushButton::clicked, this, &CDlgBasicInfo::OpenWebPage);

    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child))
            m_templatePlaces.emplace_back(widget, widget->geometry());

    // Outside the tab order: it only tells.
    m_conflict = new QLabel(this);
    m_conflict->setObjectName(QStringLiteral("conflictLabel"));
    m_conflict->setTextFormat(Qt::PlainText);
    m_conflict->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette palette = m_conflict->palette();
    palette.setColor(QPalette::WindowText, kConflictColour);
    m_conflict->setPalette(palette);
    m_conflict->setGeometry(units.ToPixels(kConflictLine));
    m_conflict->hide();
    m_conflictGap = units.ToPixels(QRect(0, 0, 1, kConflictGap)).height();

    vistrel::SwallowEnterAndEsc(this);
    LoadTexts();
    SetCurrentDevice(nullptr);
}

QSize CDlgBasicInfo::sizeHint() const
{
    return m_templateSize;
}

void CDlgBasicInfo::LoadTexts()
{
    for (int i = 0; i < 10; ++i)
        m_labels[i]->setText(CatalogueText(kRows[i].text));
    m_portArrows->setAccessibleName(CatalogueText(kRows[PORT].text));
    m_open->setText(CatalogueText(TEXT_OPEN));

    const int selected = m_network->currentIndex();
    m_network->clear();
    m_network->insertItem(0, CatalogueText(TEXT_FIXED_IP), 0);
    m_network->insertItem(1, CatalogueText(TEXT_DYNAMIC_IP), 1);
    m_network->setCurrentIndex(selected);

    m_conflict->setAccessibleName(CatalogueText(TEXT_CONFLICT));
    LayOutConflictLine();
}

void CDlgBasicInfo::ShowConflicts(std::vector<CameraConflict> conflicts)
{
    if (conflicts == m_conflicts)
        return;
    m_conflicts = std::move(conflicts);
    LayOutConflictLine();
}

void CDlgBasicInfo::LayOutConflictLine()
{
    int shift = 0;
    if (m_conflicts.empty()) {
        m_conflict->hide();
        m_conflict->clear();
        m_conflict->setToolTip(QString());
    } else {
        // One row per line, cut to the page's width: the fields must stay on
        // the page however many parties there are. The tooltip has it whole.
        const QString whole = CatalogueText(TEXT_CONFLICT) + QLatin1Char('\n') + vistrel::ConflictLines(m_conflicts);
        QStringList rows = whole.split(QLatin1Char('\n'));
        for (QString& row : rows)
            row = m_conflict->fontMetrics().elidedText(row, Qt::ElideRight, m_conflict->width());
        m_conflict->setText(rows.join(QLatin1Char('\n')));
        m_conflict->setToolTip(Qt::convertFromPlainText(whole, Qt::WhiteSpaceNormal));
        m_conflict->resize(m_conflict->width(), m_conflict->sizeHint().height());
        m_conflict->show();
        shift = m_conflict->height() + m_conflictGap;
    }
    for (const auto& [widget, place] : m_templatePlaces)
        widget->move(place.topLeft() + QPoint(0, shift));
}

void CDlgBasicInfo::SetControlsEnabled(bool enabled)
{
    for (QLabel* label : m_labels)
        label->setEnabled(enabled);
    m_conflict->setEnabled(enabled);
    for (QWidget* control : std::initializer_list<QWidget*>{m_uid, m_name, m_port, m_portArrows, m_network,
                                                            m_addresses[0], m_addresses[1], m_addresses[2],
                                                            m_addresses[3], m_addresses[4], m_web, m_open})
        control->setEnabled(enabled);
}

void CDlgBasicInfo::SetCurrentDevice(const DeviceRecord* record)
{
    ShowConflicts({});
    if (record == nullptr) {
        SetControlsEnabled(false);
        m_name->clear();
        m_port->setText(QStringLiteral("0"));
        m_network->setCurrentIndex(-1);
        for (vistrel::Ipv4Field* address : m_addresses) {
            address->setEnabled(false);
            address->setAddress(0);
        }
        m_uid->clear();
        m_web->clear();
        m_strShownName.clear();
        m_nameBytes.clear();
        return;
    }

    SetControlsEnabled(true);
    m_nameBytes = std::string(FieldText(record->szName));
    m_strShownName = FromField(m_nameBytes);
    m_name->setText(m_strShownName);
    m_port->setText(QString::number(record->nHttpPort));
    // A type other than 0 and 1 selects nothing, as the list has no such entry.
    m_network->setCurrentIndex(record->byDhcp <= 1 ? record->byDhcp : -1);
    UpdateAddressFields(record->byDhcp);

    m_addresses[0]->setText(FromField(FieldText(record->szIP)));
    m_addresses[1]->setText(FromField(FieldText(record->szMask)));
    m_addresses[2]->setText(FromField(FieldText(record->szGateway)));
    m_addresses[3]->setText(FromField(FieldText(record->szDns1)));
    m_addresses[4]->setText(FromField(FieldText(record->szDns2)));
    m_uid->setText(FromField(FieldText(record->szUID)));

    QString web = QStringLiteral("http://") + FromField(FieldText(record->szIP));
    if (record->nHttpPort != kDefaultWebPort)
        web += QStringLiteral(":%1").arg(record->nHttpPort);
    m_web->setText(web);
    // A text wider than its field shows its start, as a plain edit does.
    for (QLineEdit* shown : {m_name, m_uid, m_web})
        shown->setCursorPosition(0);
}

void CDlgBasicInfo::UpdateAddressFields(int type)
{
    if (type != 0 && type != 1)
        return;
    for (vistrel::Ipv4Field* address : m_addresses)
        address->setEnabled(type == 0);
}

bool CDlgBasicInfo::SaveToDevice(DeviceRecord& record, SaveRefusal* why)
{
    const int port = vistrel::LeadingInt(m_port->text().trimmed().toStdString());
    if (port < 1 || port > 65535) {
        if (why != nullptr)
            *why = SaveRefusal::PortOutOfRange;
        return false;
    }

    const bool nameUntouched = m_name->text() == m_strShownName;
    if (nameUntouched && vistrel::ValidUtf8(m_nameBytes) != m_nameBytes)
        FillField(record.szName, m_nameBytes);
    else
        FillField(record.szName, m_name->text().trimmed().toStdString());

    record.nHttpPort = static_cast<uint16_t>(port);
    const QVariant type = m_network->currentData();
    if (type.isValid())
        record.byDhcp = static_cast<uint8_t>(type.toInt());

    char* const fields[5] = {record.szIP, record.szMask, record.szGateway, record.szDns1, record.szDns2};
    for (int i = 0; i < 5; ++i) {
        // An address in dotted decimal always fits its 16 bytes.
        const std::string address = m_addresses[i]->text().toStdString();
        std::memset(fields[i], 0, sizeof record.szIP);
        std::memcpy(fields[i], address.data(), std::min(address.size(), sizeof record.szIP - 1));
    }

    if (why != nullptr)
        *why = SaveRefusal::None;
    return true;
}

void CDlgBasicInfo::ShowNetConfig(const QString& ip, const QString& mask, const QString& gateway,
                                  const QString& dns1, const QString& dns2)
{
    const QString* texts[5] = {&ip, &mask, &gateway, &dns1, &dns2};
    for (int i = 0; i < 5; ++i)
        m_addresses[i]->setText(*texts[i]);
}

void CDlgBasicInfo::StepPort(int delta)
{
    m_portArrows->setFocus(Qt::OtherFocusReason);
    long long value = vistrel::LeadingInt(m_port->text().toStdString());
    if (delta == 1 || delta == -1)
        value += delta;
    value = std::clamp(value, 0LL, static_cast<long long>(kPortArrowsMax));
    m_port->setText(QString::number(value));
}

void CDlgBasicInfo::OpenWebPage()
{
    // The address built when the camera was shown; a port typed since then
    // does not change it.
    m_opener(QUrl(m_web->text().trimmed()));
}
