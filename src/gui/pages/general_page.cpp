#include "gui/pages/general_page.h"

#include <QFormLayout>
#include <QLabel>

#include <algorithm>
#include <cstring>

#include "app/text_catalogue.h"
#include "res/string_table.h"

namespace {
const int kLabels[7] = {132, 133, 135, 136, 137, 138, 139};
}

CDlgBasicInfo::CDlgBasicInfo(UrlOpener, QWidget* parent) : QWidget(parent)
{
    auto* form = new QFormLayout(this);
    for (QLineEdit*& edit : m_edits) {
        edit = new QLineEdit(this);
        auto* label = new QLabel(this);
        label->setBuddy(edit);
        form->addRow(label, edit);
    }
    LoadTexts();
    SetCurrentDevice(nullptr);
}

void CDlgBasicInfo::LoadTexts()
{
    for (int i = 0; i < 7; ++i) {
        const QString label = QString::fromUtf8(text(kLabels[i] - TEXT_ID_BASE));
        static_cast<QLabel*>(static_cast<QFormLayout*>(layout())->labelForField(m_edits[i]))->setText(label);
        m_edits[i]->setAccessibleName(label);
    }
}

void CDlgBasicInfo::SetCurrentDevice(const DeviceRecord* record)
{
    const DeviceRecord empty = ClearedRecord();
    const DeviceRecord& r = record ? *record : empty;
    m_edits[0]->setText(QString::fromUtf8(FieldText(r.szName)));
    m_edits[1]->setText(record ? QString::number(r.nHttpPort) : QString());
    ShowNetConfig(QString::fromUtf8(FieldText(r.szIP)), QString::fromUtf8(FieldText(r.szMask)),
                  QString::fromUtf8(FieldText(r.szGateway)), QString::fromUtf8(FieldText(r.szDns1)),
                  QString::fromUtf8(FieldText(r.szDns2)));
    setEnabled(record != nullptr);
}

bool CDlgBasicInfo::SaveToDevice(DeviceRecord& record, SaveRefusal* why)
{
    bool ok = false;
    const int port = m_edits[1]->text().trimmed().toInt(&ok);
    if (!ok || port < 1 || port > 65535) {
        if (why)
            *why = SaveRefusal::PortOutOfRange;
        return false;
    }
    record.nHttpPort = static_cast<uint16_t>(port);
    PutFieldText(record.szName, m_edits[0]->text().trimmed().toStdString());
    char* fields[5] = {record.szIP, record.szMask, record.szGateway, record.szDns1, record.szDns2};
    for (int i = 0; i < 5; ++i) {
        std::memset(fields[i], 0, 16);
        const std::string value = m_edits[i + 2]->text().trimmed().toStdString();
        std::memcpy(fields[i], value.data(), std::min<size_t>(value.size(), 15));
    }
    if (why)
        *why = SaveRefusal::None;
    return true;
}

void CDlgBasicInfo::ShowNetConfig(const QString& ip, const QString& mask, const QString& gateway, const QString& dns1,
                                  const QString& dns2)
{
    const QString values[5] = {ip, mask, gateway, dns1, dns2};
    for (int i = 0; i < 5; ++i)
        m_edits[i + 2]->setText(values[i]);
}
