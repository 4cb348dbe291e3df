// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/upgrade/manual_upgrade_dialog.h"

#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPointer>
#include <QRadioButton>

#include "gui/pages/catalogue_text.h"
#include "gui/pages/dialog_keys.h"
#include "gui/upgrade/upgrade_prompt.h"
#include "gui/upgrade/upgrade_status_text.h"
#include "gui/widgets/dialog_units.h"
#include "gui/widgets/xp_button.h"
#include "res/string_table.h"
#include "support/trace.h"

using vistrel::CatalogueText;

namespace {

// Template rectangles in dialog units, converted to pixels with the dialog's 8-point font.
const QSize kTemplateSize(316, 96);
const QRect kUpgradeButton(53, 55, 56, 16);
const QRect kExitButton(177, 55, 56, 16);
const QRect kWebUiRadio(53, 14, 102, 10);
const QRect kSystemRadio(170, 14, 102, 10);
const QRect kPathEdit(53, 31, 210, 14);
const QRect kFileLabel(12, 33, 36, 8);
const QRect kOpenButton(265, 29, 41, 16);
const QRect kStatusLabel(12, 77, 290, 8);

constexpr int TEXT_CAPTION = 60;     // 161 "Upgrade Firmware"
constexpr int TEXT_WEBUI = 61;       // 162
constexpr int TEXT_SYSTEM = 62;      // 163
constexpr int TEXT_FILE = 63;        // 164 "File:"
constexpr int TEXT_UPGRADE = 64;     // 165
constexpr int TEXT_EXIT = 65;        // 166
constexpr int TEXT_OPEN = 66;        // 167
constexpr int TEXT_NO_FILE = 67;     // 168

// The engine hands the path on in a field of this many bytes with its zero.
constexpr size_t kPathLimit = TASK_PATH_SIZE - 1;

// The chooser used when the caller passes none. It lists only *.bin files, and a cancel returns an
// empty string, which ChooseFile ignores.
QString DesktopChooser(QWidget* parent)
{
    return QFileDialog::getOpenFileName(parent, QString(), QString(), QStringLiteral("Firmware(*.bin)"));
}

// A view of the bytes without copying. It is valid only while the QByteArray lives, so callers
// keep the array in a named local or member while the view is in use.
std::string_view View(const QByteArray& bytes)
{
    return std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()));
}

}  // namespace

// The account and password are kept as UTF-8 bytes, the form PutConnText takes. The engine and the
// timer use the environment's clock when one is given, otherwise SystemClock().
CManualUpgd::CManualUpgd(const DeviceRecord& device, const QString& account, const QString& password,
                         CameraLookup findCameraByMac, QWidget* parent, UpgradeEnvironment env,
                         FirmwareFileChooser chooseFile)
    : QDialog(parent),
      m_findCameraByMac(std::move(findCameraByMac)),
      m_prompt(PromptOrMessageBox(std::move(env.prompt))),
      m_chooseFile(chooseFile ? std::move(chooseFile) : FirmwareFileChooser(&DesktopChooser)),
      m_device(device),
      m_strAccount(account.toUtf8()),
      m_strPassword(password.toUtf8()),
      m_engine(env.serverBase, env.clock ? *env.clock : SystemClock()),
      m_timer(env.clock ? *env.clock : SystemClock())
{
    m_engine.SetResolver(env.resolver);
    setFont(vistrel::DialogFont(8));
    const vistrel::DialogUnits units(font());
    m_templateSize = units.ToPixels(kTemplateSize);
    // Fixed size, so the dialog cannot be resized away from its template layout.
    setFixedSize(m_templateSize);

    // Created in the template's tab order.
    m_upgrade = new CXPButton(this);
    m_upgrade->setGeometry(units.ToPixels(kUpgradeButton));
    m_upgrade->setObjectName(QStringLiteral("upgradeButton"));
    // With autoDefault off, no button becomes the default when it gets the focus, which keeps
    // Enter from pressing it.
    m_upgrade->setAutoDefault(false);
    m_exit = new CXPButton(this);
    m_exit->setGeometry(units.ToPixels(kExitButton));
    m_exit->setObjectName(QStringLiteral("exitButton"));
    m_exit->setAutoDefault(false);
    m_webUi = new QRadioButton(this);
    m_webUi->setGeometry(units.ToPixels(kWebUiRadio));
    m_webUi->setObjectName(QStringLiteral("webUiRadio"));
    // The web UI radio starts checked, matching m_nFirmwareType's initial 0.
    m_webUi->setChecked(true);
    m_system = new QRadioButton(this);
    m_system->setGeometry(units.ToPixels(kSystemRadio));
    m_system->setObjectName(QStringLiteral("systemRadio"));
    m_path = new QLineEdit(this);
    m_path->setGeometry(units.ToPixels(kPathEdit));
    m_path->setReadOnly(true);
    m_path->setObjectName(QStringLiteral("pathEdit"));
    m_fileLabel = new QLabel(this);
    m_fileLabel->setGeometry(units.ToPixels(kFileLabel));
    m_fileLabel->setBuddy(m_path);
    m_open = new CXPButton(this);
    m_open->setGeometry(units.ToPixels(kOpenButton));
    m_open->setObjectName(QStringLiteral("openButton"));
    m_open->setAutoDefault(false);
    m_status = new QLabel(this);
    m_status->setGeometry(units.ToPixels(kStatusLabel));
    m_status->setObjectName(QStringLiteral("statusLabel"));
    // The status line is drawn in blue.
    QPalette blue = m_status->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    m_status->setPalette(blue);

    // Only the radio that turns on writes the type. The toggled(false) of the other radio
    // therefore cannot overwrite it, whichever signal comes first.
    connect(m_webUi, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_nFirmwareType = 0;
    });
    connect(m_system, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_nFirmwareType = 1;
    });
    connect(m_open, &QPushButton::clicked, this, &CManualUpgd::ChooseFile);
    connect(m_upgrade, &QPushButton::clicked, this, &CManualUpgd::StartUpgrade);
    // Exit rejects. done() then stops the timer and the engine before the dialog ends.
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);

    // The thread exists from now on but ticks only once an upgrade starts.
    m_timer.m_pfnCallback = &CManualUpgd::UpgradeTick;
    // UpgradeTick casts this pointer back to the dialog.
    m_timer.m_pUser = this;
    m_timer.InitTimer();

    vistrel::SwallowEnterAndEsc(this);
    LoadTexts();
}

// StopAll may run twice, once from done() and once here. The timer pause is guarded by
// m_bTimerRunning.
CManualUpgd::~CManualUpgd()
{
    StopAll();
}

QSize CManualUpgd::sizeHint() const
{
    return m_templateSize;
}

void CManualUpgd::LoadTexts()
{
    setWindowTitle(CatalogueText(TEXT_CAPTION));
    m_webUi->setText(CatalogueText(TEXT_WEBUI));
    m_system->setText(CatalogueText(TEXT_SYSTEM));
    m_fileLabel->setText(CatalogueText(TEXT_FILE));
    m_open->setText(CatalogueText(TEXT_OPEN));
    m_upgrade->setText(CatalogueText(TEXT_UPGRADE));
    m_exit->setText(CatalogueText(TEXT_EXIT));
    m_status->clear();
}

void CManualUpgd::ChooseFile()
{
    const QString chosen = m_chooseFile(this);
    if (!chosen.isEmpty()) {
        m_path->setText(chosen);
        // Shows the start of a long path instead of its end.
        m_path->setCursorPosition(0);
    }
}

void CManualUpgd::StartUpgrade()
{
    m_status->clear();
    // The path is trimmed. If it is empty, the user gets a prompt and nothing is started.
    const QString path = m_path->text().trimmed();
    if (path.isEmpty()) {
        m_prompt->ShowPrompt(text(TEXT_NO_FILE));
        return;
    }
    // Both structures are reset on each start, so no text from an earlier attempt lingers in a
    // field left unused this time.
    m_connInfo = CameraConnInfo{};
    m_taskInfo = UpgradeTaskInfo{};
    // Cut, a path names another file or none, and an account another account.
    const QByteArray pathBytes = path.toUtf8();
    // The path must pass both the engine's limit and PutConnText into the field of the chosen
    // type. For example, with type 1 it goes into szSystemFile and szWebUiFile stays empty. On
    // failure the engine is not touched.
    if (static_cast<size_t>(pathBytes.size()) > kPathLimit ||
        !PutConnText(m_nFirmwareType == 0 ? m_taskInfo.szWebUiFile : m_taskInfo.szSystemFile, View(pathBytes))) {
        m_prompt->ShowPrompt(text(TEXT_PATH_TOO_LONG));
        return;
    }
    if (!PutConnText(m_connInfo.szHost, FieldText(m_device.szIP)) ||
        !PutConnText(m_connInfo.szUser, View(m_strAccount)) ||
        !PutConnText(m_connInfo.szPassword, View(m_strPassword)) ||
        !PutConnText(m_connInfo.szMac, MacText(m_device))) {
        m_prompt->ShowPrompt(text(TEXT_CONNECTION_TOO_LONG));
        return;
    }
    // The port and the DHCP flag come from the record. A nonzero nDhcp lets FollowCamera track a
    // change of address during the job.
    m_connInfo.nPort = m_device.nHttpPort;
    m_connInfo.nDhcp = static_cast<int8_t>(m_device.byDhcp);
    // Exactly one of the two firmware flags is set, matching the radio that was checked.
    m_taskInfo.bWebUi = m_nFirmwareType == 0 ? 1 : 0;
    m_taskInfo.bSystemFirmware = m_nFirmwareType == 1 ? 1 : 0;
    m_taskInfo.nMode = UPGD_MODE_DIRECT;
    m_taskInfo.nSource = UPGD_SOURCE_UPLOAD;

    // The connection and task info are handed over, and the status set to BEGIN with the abort
    // cleared, all before the worker thread starts.
    m_engine.SetConnInfo(m_connInfo);
    m_engine.SetTaskInfo(m_taskInfo);
    m_engine.nStatus = UPGD_ST_BEGIN;
    m_engine.ClearAbort();
    m_engine.InitUpgradeThread();
    // The timer was initialised in the constructor. It is started here only once and only paused
    // by StopAll.
    if (!m_bTimerRunning) {
        m_timer.StartTimer();
        m_bTimerRunning = true;
    }
    // The button stays disabled, and the job ends with Finish accepting the dialog.
    m_upgrade->setEnabled(false);
}

// Timer thread: reads the engine and hands the rest to the interface thread.
int32_t CManualUpgd::UpgradeTick(void* user)
{
    auto* self = static_cast<CManualUpgd*>(user);
    if (self == nullptr)
        return 0;
    // Runs on the timer thread. It returns 0 while KeepsWatching holds for the status and 1 once
    // it doesn't. Widgets are touched only in OnTick, through the queued call.
    const int n = self->m_engine.AddProgressTick();
    const int status = self->m_engine.nStatus;
    const bool keep = KeepsWatching(UpgradeWindow::Manual, status);
    // The lambda captures the status, count and decision as values, so OnTick sees the engine as
    // it was at this tick.
    QMetaObject::invokeMethod(
        self, [self, status, n, keep] { self->OnTick(status, n, keep); }, Qt::QueuedConnection);
    return keep ? 0 : 1;
}

void CManualUpgd::OnTick(int status, int n, bool keepWatching)
{
    // Once done() has begun closing, ticks still waiting in the queue are dropped.
    if (m_bClosing)
        return;
    // A moved DHCP camera is followed before the status text is built, so the engine uses the
    // current address.
    FollowCamera();
    const QString line =
        UpgradeStatusText(UpgradeWindow::Manual, status, n, m_engine.GetSysVer(), m_engine.GetLatestVer(),
                          m_engine.GetHttpStatus());
    // While watching, only the status line changes. A final status goes to Finish.
    if (keepWatching) {
        m_status->setText(line);
        return;
    }
    Finish(line);
}

// The prompt may run a nested event loop during which the dialog is closed or deleted. The
// QPointer detects deletion, the local shared_ptr keeps the prompt alive, and bytes keeps the view
// valid.
void CManualUpgd::Finish(const QString& message)
{
    m_status->clear();
    QPointer<CManualUpgd> alive(this);
    const std::shared_ptr<IPrompt> prompt = m_prompt;
    const QByteArray bytes = message.toUtf8();
    prompt->ShowPrompt(View(bytes));
    // Exit, the close box or the owner may have ended the dialog meanwhile.
    if (!alive || m_bClosing)
        return;
    TraceMsg("\r\n---WM_MANUAL_UPGRADE_END---");
    // accept() ends in done(), which stops the timer and the engine.
    accept();
}

// m_bClosing is set before StopAll, so the StopAll inside done() runs only once and any tick
// queued meanwhile is ignored by OnTick.
void CManualUpgd::done(int result)
{
    if (!m_bClosing) {
        m_bClosing = true;
        StopAll();
    }
    QDialog::done(result);
}

// The timer is paused first so that no new ticks arrive, then the engine is aborted and its worker
// released, and finally the timer itself is released.
void CManualUpgd::StopAll()
{
    if (m_bTimerRunning) {
        m_timer.PauseTimer();
        m_bTimerRunning = false;
    }
    m_engine.AbortWork();
    m_engine.ReleaseUpgradeThread();
    m_timer.ReleaseTimer();
}

// Acts only for DHCP jobs that have a lookup. If the camera is listed at the same host and port,
// nothing changes. If its new address does not fit szHost, the old host and port are kept.
// Otherwise both are replaced and given to the engine.
void CManualUpgd::FollowCamera()
{
    if (m_connInfo.nDhcp == 0 || !m_findCameraByMac)
        return;
    const std::optional<DeviceRecord> found = m_findCameraByMac(m_device.byMac);
    if (!found)
        return;
    const std::string_view ip = FieldText(found->szIP);
    if ((ip == ConnText(m_connInfo.szHost) && found->nHttpPort == m_connInfo.nPort) ||
        !PutConnText(m_connInfo.szHost, ip))
        return;
    m_connInfo.nPort = found->nHttpPort;
    m_engine.SetConnInfo(m_connInfo);
}

// The dialog lives on the stack, so its destructor stops the timer and the engine as soon as
// exec() returns Accepted or Rejected.
int RunManualUpgrade(QWidget* parent, const DeviceRecord& device, const QString& account, const QString& password,
                     CameraLookup findCameraByMac, UpgradeEnvironment env, FirmwareFileChooser chooseFile)
{
    CManualUpgd dialog(device, account, password, std::move(findCameraByMac), parent, std::move(env),
                       std::move(chooseFile));
    return dialog.exec();
}
