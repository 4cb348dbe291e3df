// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/upgrade/smart_upgrade_page.h"

#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPalette>
#include <QPointer>

#include "app/onvif_rows.h"
#include "gui/pages/catalogue_text.h"
#include "res/string_table.h"
#include "gui/pages/dialog_keys.h"
#include "gui/upgrade/upgrade_prompt.h"
#include "gui/upgrade/upgrade_status_text.h"
#include "gui/widgets/dialog_units.h"
#include "gui/widgets/xp_button.h"
#include "res/string_table.h"
#include "support/trace.h"

using vistrel::CatalogueText;

namespace {

// Template rectangles in dialog units of the 8-point dialog font.
const QSize kTemplateSize(255, 230);
const QRect kIntro(1, 0, 253, 34);
const QRect kAccountNote(1, 40, 253, 34);
const QRect kAccountGroup(1, 76, 253, 40);
const QRect kAccountLabel(5, 86, 72, 8);
const QRect kAccountEdit(84, 83, 82, 14);
const QRect kPasswordLabel(5, 101, 72, 8);
const QRect kPasswordEdit(84, 99, 82, 14);
const QRect kUpgradeButton(171, 90, 78, 16);
const QRect kLogGroup(1, 116, 253, 114);
const QRect kLog(3, 126, 250, 102);

constexpr int TEXT_INTRO = 77;            // 178
constexpr int TEXT_ACCOUNT_NOTE = 78;     // 179
constexpr int TEXT_ACCOUNT = 79;          // 180 "Camera Account:"
constexpr int TEXT_PASSWORD = 80;         // 181 "Camera Password:"
constexpr int TEXT_UPGRADE_FIRMWARE = 81; // 182
constexpr int TEXT_OPERATION_LOG = 82;    // 183
constexpr int TEXT_CONFIRM = 89;          // 190

// Five blanks indent the first line of the intro and of the note.
const QString kLeadingBlanks = QStringLiteral("     ");
const QColor kTextColour(0, 0, 255);

// The stamp ends with a colon and a space, so the message can be appended to it directly.
QString TimeStamp(const QDateTime& when)
{
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss: "));
}

}  // namespace

// The page starts with a cleared camera. The engine and the timer use the environment's clock when
// one is given, otherwise SystemClock().
CDlgSmartUpgd::CDlgSmartUpgd(CameraLookup findCameraByMac, QWidget* parent, UpgradeEnvironment env)
    : QWidget(parent),
      m_findCameraByMac(std::move(findCameraByMac)),
      m_prompt(PromptOrMessageBox(std::move(env.prompt))),
      m_device(ClearedRecord()),
      m_engine(env.serverBase, env.clock ? *env.clock : SystemClock()),
      m_timer(env.clock ? *env.clock : SystemClock())
{
    m_engine.SetResolver(env.resolver);
    setFont(vistrel::DialogFont(8));
    const vistrel::DialogUnits units(font());
    m_templateSize = units.ToPixels(kTemplateSize);
    resize(m_templateSize);

    // The frames first, so that the controls they frame lie above them.
    m_accountGroup = new QGroupBox(this);
    m_accountGroup->setGeometry(units.ToPixels(kAccountGroup));
    m_logGroup = new QGroupBox(this);
    m_logGroup->setGeometry(units.ToPixels(kLogGroup));
    m_logGroup->setObjectName(QStringLiteral("logGroup"));

    // One palette serves both: WindowText colours the note label, and Text colours the log's
    // items.
    QPalette blue = palette();
    blue.setColor(QPalette::WindowText, kTextColour);
    blue.setColor(QPalette::Text, kTextColour);

    m_intro = new QLabel(this);
    m_intro->setGeometry(units.ToPixels(kIntro));
    m_intro->setWordWrap(true);
    m_intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_intro->setObjectName(QStringLiteral("introLabel"));
    m_accountNote = new QLabel(this);
    m_accountNote->setGeometry(units.ToPixels(kAccountNote));
    m_accountNote->setWordWrap(true);
    m_accountNote->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_accountNote->setPalette(blue);
    m_accountNote->setObjectName(QStringLiteral("accountNoteLabel"));

    m_accountLabel = new QLabel(this);
    m_accountLabel->setGeometry(units.ToPixels(kAccountLabel));
    // The account field starts with "admin".
    m_account = new QLineEdit(QStringLiteral("admin"), this);
    m_account->setGeometry(units.ToPixels(kAccountEdit));
    m_account->setObjectName(QStringLiteral("accountEdit"));
    m_accountLabel->setBuddy(m_account);
    m_passwordLabel = new QLabel(this);
    m_passwordLabel->setGeometry(units.ToPixels(kPasswordLabel));
    m_password = new QLineEdit(QStringLiteral("413627"), this);
    m_password->setGeometry(units.ToPixels(kPasswordEdit));
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_passwordLabel->setBuddy(m_password);
    m_upgrade = new CXPButton(this);
    m_upgrade->setGeometry(units.ToPixels(kUpgradeButton));
    m_upgrade->setObjectName(QStringLiteral("upgradeButton"));

    m_log = new QListWidget(this);
    m_log->setGeometry(units.ToPixels(kLog));
    m_log->setPalette(blue);
    // With sorting off, the log keeps arrival order. AddLogLine relies on this when it compares a
    // new status with the last item.
    m_log->setSortingEnabled(false);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A line wider than the log (a long translation, a long version) wraps
    // instead of hiding its end behind a horizontal scroll.
    m_log->setWordWrap(true);
    // With no eliding, wrapped lines show their full text.
    m_log->setTextElideMode(Qt::ElideNone);
    m_log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_log->setObjectName(QStringLiteral("operationLog"));

    setTabOrder(m_account, m_password);
    setTabOrder(m_password, m_upgrade);
    setTabOrder(m_upgrade, m_log);
    connect(m_upgrade, &QPushButton::clicked, this, &CDlgSmartUpgd::StartUpgrade);

    vistrel::SwallowEnterAndEsc(this);
    LoadTexts();
    // Leaves the upgrade button disabled until a camera is selected.
    SetCurrentDevice(nullptr);
}

// Stops the timer and joins the worker before the members they use are destroyed.
CDlgSmartUpgd::~CDlgSmartUpgd()
{
    StopUpgrade();
}

QSize CDlgSmartUpgd::sizeHint() const
{
    return m_templateSize;
}

// A long explanation in a box of fixed size: with this platform's fonts the
// last line (the support contact) may not fit, so the text gets a little
// smaller until it does, rather than being cut off.
static void FitTextInBox(QLabel* label)
{
    QFont font = label->font();
    // Steps down one pixel at a time from the font's current size and stops at the first size
    // whose wrapped height fits the label. Starting at 13 pixels, it tries 13, 12, 11, 10 and 9.
    // If none fits, the label keeps 9 pixels.
    for (int pixels = QFontInfo(font).pixelSize(); pixels > 8; --pixels) {
        font.setPixelSize(pixels);
        label->setFont(font);
        if (label->heightForWidth(label->width()) <= label->height())
            return;
    }
}

void CDlgSmartUpgd::LoadTexts()
{
    m_intro->setText(kLeadingBlanks + CatalogueText(TEXT_INTRO));
    // Another maker's camera: the note says why the button is off.
    m_accountNote->setText(kLeadingBlanks + CatalogueText(IsOnvifRecord(m_device) ? TEXT_ONVIF_NO_UPGRADE
                                                                                  : TEXT_ACCOUNT_NOTE));
    // The page font is restored first, so a size shrunk for an earlier text does not carry over to
    // a new text or a new language.
    m_intro->setFont(font());
    m_accountNote->setFont(font());
    FitTextInBox(m_intro);
    FitTextInBox(m_accountNote);
    m_accountLabel->setText(CatalogueText(TEXT_ACCOUNT));
    m_passwordLabel->setText(CatalogueText(TEXT_PASSWORD));
    m_upgrade->setText(CatalogueText(TEXT_UPGRADE_FIRMWARE));
    m_logGroup->setTitle(CatalogueText(TEXT_OPERATION_LOG));
}

// wasOnvif is taken before the copy is replaced. The texts are reloaded only when ONVIF-ness
// changes, because only the note depends on it. While busy, the button is left as the job set it.
void CDlgSmartUpgd::SetCurrentDevice(const DeviceRecord* record)
{
    // A running upgrade keeps its own camera; only the copy changes.
    const bool wasOnvif = IsOnvifRecord(m_device);
    m_device = record ? *record : ClearedRecord();
    if (!m_bBusy)
        m_upgrade->setEnabled(record != nullptr && !IsOnvifRecord(m_device));
    if (wasOnvif != IsOnvifRecord(m_device))
        LoadTexts();
}

void CDlgSmartUpgd::StartUpgrade()
{
    // Ignores a second start while a job runs.
    if (m_bBusy)
        return;
    m_log->clear();
    m_connInfo = CameraConnInfo{};
    m_taskInfo = UpgradeTaskInfo{};

    // The texts are trimmed and converted to UTF-8 before they are fitted into the fixed fields.
    const QByteArray account = m_account->text().trimmed().toUtf8();
    const QByteArray password = m_password->text().trimmed().toUtf8();
    // A text cut to its field would reach the camera as another account,
    // password or address: refused, and said so in the log.
    const bool fits = PutConnText(m_connInfo.szHost, FieldText(m_device.szIP)) &&
                      PutConnText(m_connInfo.szUser, std::string_view(account.constData(), account.size())) &&
                      PutConnText(m_connInfo.szPassword, std::string_view(password.constData(), password.size())) &&
                      PutConnText(m_connInfo.szMac, MacText(m_device)) &&
                      PutConnText(m_taskInfo.szVersion, FieldText(m_device.szVersion));
    if (!fits) {
        // The log was just cleared, so this line is always added.
        AddLogLine(CGI_RET_TOO_LONG, TimeStamp(QDateTime::currentDateTime()) + CatalogueText(TEXT_CONNECTION_TOO_LONG));
        return;
    }
    m_connInfo.nPort = m_device.nHttpPort;
    m_connInfo.nDhcp = static_cast<int8_t>(m_device.byDhcp);
    // The job keeps its own MAC copy. FollowCamera looks it up because m_device may change to
    // another camera during the job.
    std::copy(std::begin(m_device.byMac), std::end(m_device.byMac), m_jobMac);
    // A smart job is always system firmware that the camera downloads itself.
    m_taskInfo.bSystemFirmware = 1;
    m_taskInfo.bWebUi = 0;
    m_taskInfo.nMode = UPGD_MODE_SMART;
    m_taskInfo.nSource = UPGD_SOURCE_CAMERA_DOWNLOAD;

    // The serial goes up before the engine starts. Ticks and questions queued by an earlier job
    // carry an older serial, and OnTick and AskConfirmation drop them.
    ++m_nJob;
    m_engine.SetConnInfo(m_connInfo);
    m_engine.SetTaskInfo(m_taskInfo);
    m_engine.nStatus = UPGD_ST_BEGIN;
    m_engine.SetConfirm(&CDlgSmartUpgd::ConfirmUpgrade, this);
    m_engine.ClearAbort();
    m_engine.InitUpgradeThread();
    // StopUpgrade releases the timer and clears its callback, so each start after a stop sets it
    // up again.
    if (!m_bTimerRunning) {
        m_timer.m_pfnCallback = &CDlgSmartUpgd::UpgradeTick;
        m_timer.m_pUser = this;
        m_timer.InitTimer();
        m_timer.StartTimer();
        m_bTimerRunning = true;
    }
    m_bBusy = true;
    m_upgrade->setEnabled(false);
}

// The timer goes first so that no new ticks are posted. The confirm callback is cleared before the
// abort, and the worker is joined last. The button is not re-enabled here; OnHandleCloseSmartUpgd
// does that.
void CDlgSmartUpgd::StopUpgrade()
{
    if (m_bTimerRunning) {
        m_timer.PauseTimer();
        m_timer.ReleaseTimer();
        m_timer.m_pfnCallback = nullptr;
        m_timer.m_pUser = nullptr;
        m_bTimerRunning = false;
    }
    m_engine.SetConfirm(nullptr, nullptr);
    // A question still open ends as a Cancel; its box's answer is then ignored.
    m_engine.AbortWork();
    m_engine.ReleaseUpgradeThread();
    m_bBusy = false;
}

// Timer thread: reads the engine and hands everything else to the interface thread.
int32_t CDlgSmartUpgd::UpgradeTick(void* user)
{
    auto* self = static_cast<CDlgSmartUpgd*>(user);
    if (self == nullptr)
        return 0;
    // Runs on the timer thread. The serial is read alongside the status so OnTick can recognise a
    // tick from an old job.
    const int n = self->m_engine.AddProgressTick();
    const int status = self->m_engine.nStatus;
    const unsigned serial = self->m_nJob;
    // The stamp is taken at the tick, so the log shows when the status was seen, not when the
    // queued call ran.
    const QDateTime stamp = QDateTime::currentDateTime();
    const bool keep = KeepsWatching(UpgradeWindow::Smart, status);
    TraceMsg("\r\n---ProcessTimer nStatus=%d---", status);
    QMetaObject::invokeMethod(
        self, [self, serial, status, n, stamp, keep] { self->OnTick(serial, status, n, stamp, keep); },
        Qt::QueuedConnection);
    // 0 keeps the timer ticking; 1 stops it once KeepsWatching no longer holds.
    if (keep)
        return 0;
    TraceMsg("\r\n---ProcessTimer false nStatus=%d---", status);
    return 1;
}

// Worker thread: announces the question; the answer comes from AskConfirmation.
void CDlgSmartUpgd::ConfirmUpgrade(void* user)
{
    // Runs on the worker thread. It only posts the question with the current serial and returns.
    auto* self = static_cast<CDlgSmartUpgd*>(user);
    const unsigned serial = self->m_nJob;
    QMetaObject::invokeMethod(self, [self, serial] { self->AskConfirmation(serial); }, Qt::QueuedConnection);
}

void CDlgSmartUpgd::AskConfirmation(unsigned serial)
{
    // Drops a question from an earlier job, or one that arrives after the job stopped.
    if (serial != m_nJob || !m_bBusy)
        return;
    QPointer<CDlgSmartUpgd> alive(this);
    // The prompt is copied locally so that it outlives the page if the page is deleted while the
    // question is open.
    const std::shared_ptr<IPrompt> prompt = m_prompt;
    const std::string_view question = text(TEXT_CONFIRM);
    // The answer comes back here. Meanwhile the job may have stopped or been replaced, or the page
    // may have been deleted.
    const bool proceed = prompt->AskConfirm(question);
    // The box may have outlived the job, or the page.
    if (!alive || serial != m_nJob || !m_bBusy)
        return;
    // The engine gets the answer only while the same job is still running.
    m_engine.AnswerConfirmation(proceed);
}

void CDlgSmartUpgd::OnTick(unsigned serial, int status, int n, const QDateTime& stamp, bool keepWatching)
{
    // Ticks from an earlier job or after a stop are ignored.
    if (serial != m_nJob || !m_bBusy)
        return;
    FollowCamera();
    AddLogLine(status, TimeStamp(stamp) + UpgradeStatusText(UpgradeWindow::Smart, status, n, m_engine.GetSysVer(),
                                                           m_engine.GetLatestVer(), m_engine.GetHttpStatus()));
    // A final status stops the job and ends it.
    if (!keepWatching)
        OnHandleCloseSmartUpgd(status);
}

// The button comes back only for a current camera with a non-blank IP that is not ONVIF. The final
// status is then emitted to listeners.
void CDlgSmartUpgd::OnHandleCloseSmartUpgd(int status)
{
    TraceMsg("\r\n---OnHandleCloseSmartUpgd---");
    StopUpgrade();
    const std::string_view ip = FieldText(m_device.szIP);
    if (!QString::fromUtf8(ip.data(), static_cast<qsizetype>(ip.size())).trimmed().isEmpty() &&
        !IsOnvifRecord(m_device))
        m_upgrade->setEnabled(true);
    emit upgradeEnded(status);
}

// Each item keeps its status in UserRole. A new line with the last item's status replaces that
// item's text when the status is counted, and is dropped otherwise. For example, three ticks of a
// counted status with n = 1, 2, 3 leave one line showing 3, while three ticks of an uncounted
// status leave only the first line.
void CDlgSmartUpgd::AddLogLine(int status, const QString& line)
{
    const int count = m_log->count();
    if (count > 0) {
        QListWidgetItem* last = m_log->item(count - 1);
        if (last->data(Qt::UserRole).toInt() == status) {
            if (IsCountedStatus(status))
                last->setText(line);
            return;
        }
    }
    auto* item = new QListWidgetItem(line);
    item->setData(Qt::UserRole, status);
    m_log->addItem(item);
    // Keeps the newest line in view.
    m_log->scrollToBottom();
}

// A DHCP camera may come back from its restart under another address; the
// camera table lists it there as soon as discovery hears it.
void CDlgSmartUpgd::FollowCamera()
{
    if (m_connInfo.nDhcp == 0 || !m_findCameraByMac)
        return;
    const std::optional<DeviceRecord> found = m_findCameraByMac(m_jobMac);
    if (!found)
        return;
    const std::string_view ip = FieldText(found->szIP);
    if (ip == ConnText(m_connInfo.szHost) && found->nHttpPort == m_connInfo.nPort)
        return;
    // If the new address does not fit szHost, the old host and port stay in use.
    if (!PutConnText(m_connInfo.szHost, ip))
        return;
    m_connInfo.nPort = found->nHttpPort;
    m_engine.SetConnInfo(m_connInfo);
}
