// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/vistrel_dlg.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <cstring>

#include "app/language.h"
#include "app/onvif_rows.h"
#include "discovery/discovery_codec.h"
#include "discovery/discovery_control.h"
#include "discovery/discovery_messages.h"
#include "gui/app/about_dlg.h"
#include "gui/app/listed_conflicts.h"
#include "gui/app/ui_text.h"
#include "gui/pages/general_page.h"
#include "gui/pages/other_page.h"
#include "gui/upgrade/smart_upgrade_page.h"
#include "gui/widgets/xp_button.h"

namespace {

// The same font sets the window font and the dialog units, so every template rectangle scales with
// it.
constexpr int kDialogFontPoints = 9;
// Appended to title text 158 in LoadTexts.
const char* const kVersionSuffix = " V1.0.0.8";
// New cameras get their conflict marks this long after their first reply at
// the latest; a list filling with thousands is checked a few times, not once
// per reply.
constexpr int kConflictCheckDelayMs = 250;
// While a changed ONVIF camera is awaited, it is probed for this often.
constexpr int kOnvifConfirmTickMs = 2000;

// Template rectangles, in dialog units.
const QRect kGroupComputer(2, 3, 187, 109);
const QRect kLabelAdapter(7, 16, 64, 8);
// A height of 107 is kept as in the template; CreateControls uses only this rectangle's corner and
// width, with a height of 14.
const QRect kComboAdapter(75, 13, 106, 107);
const QRect kGroupCameras(2, 112, 187, 139);
const QRect kList(5, 122, 181, 110);
const QRect kLabelCount(8, 237, 99, 8);
const QRect kButtonExport(130, 234, 50, 14);
const QRect kGroupInfo(192, 3, 224, 248);
const QRect kComboLanguage(337, 1, 77, 133);
const QRect kTab(195, 21, 219, 226);
const QRect kButtonOneKeySet(130, 256, 50, 14);
const QRect kButtonFind(218, 256, 50, 14);
const QRect kButtonApply(279, 256, 50, 14);
const QRect kButtonClose(340, 256, 50, 14);
const QRect kButtonAbout(322, 1, 12, 12);
// Turned into the window's fixed pixel size.
const QSize kTemplateSize(419, 274);
// Adapter panel rows: label y, edit y; labels at x 7, edits at 75, 106 x 14.
const int kPanelLabelY[5] = {32, 48, 64, 80, 96};
// Each edit starts 4 units above its label, so the 8-unit label sits roughly centred on the
// 14-unit edit.
const int kPanelEditY[5] = {28, 44, 60, 76, 92};
// Label texts in the order FillAdapterPanel writes the values: address, mask, gateway, first and
// second DNS.
const int kPanelTexts[5] = {104, 105, 106, 107, 108};

// Catches ShortcutOverride as well as KeyPress, so Return, Enter and Esc are stopped before
// shortcuts or widgets act on them.
bool IsSwallowedKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

}  // namespace

// The icon lives in a static library, whose resources are not registered on their own.
static void InitIconResource()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, hence this function outside the anonymous
    // one.
    Q_INIT_RESOURCE(vistrel);
}

// Sets up the window from its services: fixed size from the template, the controls, the timers,
// the adapters and languages, the column widths and the texts. Then it connects the commands,
// starts with no camera shown, follows adapter changes and starts the first discovery. The About
// language is the one in force at construction.
CVistrelDlg::CVistrelDlg(WindowServices services, QWidget* parent)
    : QDialog(parent),
      m_services(std::move(services)),
      m_units(vistrel::DialogFont(kDialogFontPoints)),
      m_nAboutLanguage(g_nLanguage),
      m_table(m_model, *this),
      m_bridge(*this)
{
    // Message boxes get this window as parent only when the prompt service shows them as boxes.
    if (auto* boxes = dynamic_cast<MessageBoxPrompt*>(m_services.prompt.get()))
        boxes->SetParent(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    InitIconResource();
    setWindowIcon(QIcon(QStringLiteral(":/vistrel/vistrel.svg")));
    setFont(vistrel::DialogFont(kDialogFontPoints));
    setFixedSize(m_units.ToPixels(kTemplateSize));
    CreateControls();
    // Installed on the whole application so that Enter and Esc are stopped in every widget of this
    // window, tab pages included.
    qApp->installEventFilter(this);
    // Single-shot and started only when idle, so the first new camera sets the deadline and later
    // ones don't push it. Replies at 0, 100 and 200 ms give one check at 250 ms.
    m_conflictCheck.setSingleShot(true);
    m_conflictCheck.setInterval(kConflictCheckDelayMs);
    connect(&m_conflictCheck, &QTimer::timeout, this, &CVistrelDlg::UpdateConflicts);
    // Repeats until stopped, unlike the conflict check.
    m_onvifConfirm.setInterval(kOnvifConfirmTickMs);
    connect(&m_onvifConfirm, &QTimer::timeout, this, [this] { CheckOnvifConfirmation(true); });

    // Fills the adapter box and the computer's addresses before the first conflict check or
    // discovery needs them.
    FillAdapters();
    m_comboLanguage->addItem(QString::fromUtf8(LanguageName(LANGUAGE_ENGLISH)), LANGUAGE_ENGLISH);
    m_comboLanguage->addItem(QString::fromUtf8(LanguageName(LANGUAGE_CHINESE)), LANGUAGE_CHINESE);
    m_comboLanguage->addItem(QString::fromUtf8(LanguageName(LANGUAGE_JAPANESE)), LANGUAGE_JAPANESE);
    // The language's number serves as the item's position.
    m_comboLanguage->setCurrentIndex(g_nLanguage);
    // The four widths always add up to 4w whatever the mark size:
    // (w-30+mark)+(w+20-mark)+(w+30)+(w-20). Example: width 362 gives w 89, and with mark 16 the
    // widths are 75, 93, 119 and 69.
    const int w = (m_listCamera->width() - 6) / 4;
    // The Mode column also holds the conflict mark; the Name column, whose
    // texts are cut anyway when long, gives it the room.
    const int mark = m_listCamera->iconSize().width() + 4;
    const int widths[4] = {w - 30 + mark, w + 20 - mark, w + 30, w - 20};
    for (int column = 0; column < 4; ++column)
        m_listCamera->setColumnWidth(column, widths[column]);
    m_listCamera->setFocus();
    LoadTexts();

    // activated comes only from the user, so the selections that ShowAdapters and SelectAdapter
    // make in code do not re-enter OnAdapterChanged.
    connect(m_comboAdapter, &QComboBox::activated, this, &CVistrelDlg::OnAdapterChanged);
    connect(m_comboLanguage, &QComboBox::activated, this, &CVistrelDlg::OnLanguageChanged);
    connect(m_btnFind, &QPushButton::clicked, this, &CVistrelDlg::OnFind);
    connect(m_btnApply, &QPushButton::clicked, this, &CVistrelDlg::OnApply);
    connect(m_btnOneKeySet, &QPushButton::clicked, this, &CVistrelDlg::OnOneKeySet);
    connect(m_btnExport, &QPushButton::clicked, this, &CVistrelDlg::OnExport);
    connect(m_btnClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_btnAbout, &QToolButton::clicked, this, &CVistrelDlg::OnAbout);
    connect(m_listCamera, &QAbstractItemView::doubleClicked, this, &CVistrelDlg::OnOpenWebPage);

    // No camera is shown at start, and the commands that need one stay disabled until ShowDevice
    // enables them.
    m_pageGeneral->SetCurrentDevice(nullptr);
    m_pageOthers->SetCurrentDevice(nullptr);
    m_btnOneKeySet->setEnabled(false);
    m_btnApply->setEnabled(false);
    // The adapter monitor is set up before the first discovery, so a change during the start
    // search is seen.
    FollowAdapters();
    StartFirstDiscovery();
}

// m_bClosed goes first, so queued probe and refresh calls that still arrive return early. The
// monitor, the probe and discovery stop before any member goes.
CVistrelDlg::~CVistrelDlg()
{
    m_bClosed = true;
    if (m_monitor)
        m_monitor->Stop();
    m_probe.reset();
    // The application-wide filter would otherwise go on calling into this object as it is taken
    // apart.
    qApp->removeEventFilter(this);
    StopDiscovery();
    // Then the pages, while the camera table they look cameras up in still
    // exists: the Smart Upgrade page stops its upgrade as it goes.
    delete m_tab;
}

// Builds every widget from its template rectangle.
void CVistrelDlg::CreateControls()
{
    // Converts a rectangle in dialog units to pixels through m_units.
    auto place = [this](QWidget* widget, const QRect& units) { widget->setGeometry(m_units.ToPixels(units)); };
    auto button = [&](const QRect& units) {
        auto* created = new CXPButton(this);
        // Never the default button, so focus alone never makes Enter press it; Enter is swallowed
        // anyway.
        created->setAutoDefault(false);
        place(created, units);
        return created;
    };
    // Creation order is the tab order and the stacking order of the template.
    m_groupComputer = new QGroupBox(this);
    place(m_groupComputer, kGroupComputer);
    m_labelAdapter = new QLabel(this);
    place(m_labelAdapter, kLabelAdapter);
    m_comboAdapter = new QComboBox(this);
    place(m_comboAdapter, QRect(kComboAdapter.topLeft(), QSize(kComboAdapter.width(), 14)));
    m_labelAdapter->setBuddy(m_comboAdapter);
    for (int i = 0; i < 5; ++i) {
        m_labelPanel[i] = new QLabel(this);
        place(m_labelPanel[i], QRect(7, kPanelLabelY[i], 64, 8));
        m_editPanel[i] = new QLineEdit(this);
        m_editPanel[i]->setReadOnly(true);
        place(m_editPanel[i], QRect(75, kPanelEditY[i], 106, 14));
        m_labelPanel[i]->setBuddy(m_editPanel[i]);
    }
    m_groupCameras = new QGroupBox(this);
    place(m_groupCameras, kGroupCameras);
    m_listCamera = new QTableView(this);
    place(m_listCamera, kList);
    m_listCamera->setModel(&m_model);
    // The model follows the view's own selection.
    m_model.SetSelectionModel(m_listCamera->selectionModel());
    m_listCamera->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listCamera->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_listCamera->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listCamera->setShowGrid(true);
    m_listCamera->setWordWrap(false);
    m_listCamera->verticalHeader()->hide();
    m_listCamera->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows one font line plus 4 pixels high.
    m_listCamera->verticalHeader()->setDefaultSectionSize(m_listCamera->fontMetrics().height() + 4);
    // The conflict mark beside the Mode letter: small enough to leave room
    // for the longest Mode text.
    const int markSize = m_listCamera->fontMetrics().ascent();
    m_listCamera->setIconSize(QSize(markSize, markSize));
    m_listCamera->horizontalHeader()->setSectionsMovable(true);
    m_listCamera->horizontalHeader()->setHighlightSections(false);
    m_listCamera->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Needed for the click release that eventFilter turns into OnListClick.
    m_listCamera->viewport()->installEventFilter(this);
    CreateAssignCommand();
    m_labelCount = new QLabel(this);
    place(m_labelCount, kLabelCount);
    m_btnExport = button(kButtonExport);
    m_groupInfo = new QGroupBox(this);
    place(m_groupInfo, kGroupInfo);
    m_btnAbout = new QToolButton(this);
    m_btnAbout->setIcon(QIcon(QStringLiteral(":/vistrel/vistrel.svg")));
    m_btnAbout->setAutoRaise(true);
    place(m_btnAbout, kButtonAbout);
    m_comboLanguage = new QComboBox(this);
    place(m_comboLanguage, QRect(kComboLanguage.topLeft(), QSize(kComboLanguage.width(), 14)));
    m_tab = new QTabWidget(this);
    place(m_tab, kTab);
    // The pages get no parent here; addTab gives them the tab widget as parent, which is why
    // deleting m_tab deletes them.
    m_pageGeneral = new CDlgBasicInfo(m_services.openUrl);
    m_pageOthers = new CDlgOtherInfo;
    connect(m_pageOthers, &CDlgOtherInfo::manualUpgradeRequested, this, &CVistrelDlg::OnManualUpgrade);
    // The Smart Upgrade page looks cameras up by MAC through FindDeviceByMac.
    m_pageSmart = new CDlgSmartUpgd([this](const uint8_t mac[6]) { return FindDeviceByMac(mac); }, nullptr,
                                    m_services.upgrade);
    m_tab->addTab(m_pageGeneral, QString());
    m_tab->addTab(m_pageOthers, QString());
    m_tab->addTab(m_pageSmart, QString());
    m_tab->setCurrentIndex(0);
    m_btnOneKeySet = button(kButtonOneKeySet);
    m_btnFind = button(kButtonFind);
    m_btnApply = button(kButtonApply);
    m_btnClose = button(kButtonClose);
    // All three frames go to the bottom of the stack, so none covers a control whatever their
    // creation order.
    m_groupComputer->lower();
    m_groupCameras->lower();
    m_groupInfo->lower();
}

// Runs at start and on every language change, so it sets every visible and accessible text.
void CVistrelDlg::LoadTexts()
{
    setWindowTitle(UiText(158) + QLatin1String(kVersionSuffix));
    m_groupComputer->setTitle(UiText(102));
    m_labelAdapter->setText(UiText(103));
    m_comboAdapter->setAccessibleName(PlainCaption(UiText(103)));
    for (int i = 0; i < 5; ++i) {
        m_labelPanel[i]->setText(UiText(kPanelTexts[i]));
        m_editPanel[i]->setAccessibleName(PlainCaption(UiText(kPanelTexts[i])));
    }
    m_groupCameras->setTitle(UiText(109));
    m_actAssign->setText(UiText(TEXT_ID_BASE + TEXT_ASSIGN_COMMAND));
    m_groupInfo->setTitle(UiText(110));
    // The true count: a label reading 0 beside a full list would contradict it.
    UpdateCountLabel(m_model.RowCount());
    const std::pair<CXPButton*, int> buttons[] = {
        {m_btnExport, 116}, {m_btnFind, 126}, {m_btnOneKeySet, 127}, {m_btnApply, 128}, {m_btnClose, 129}};
    for (const auto& [button, id] : buttons) {
        button->setText(UiText(id));
        button->setAccessibleName(UiText(id));
    }
    m_model.SetColumnTitles({UiText(111), UiText(112), UiText(113), UiText(114)});
    m_listCamera->setAccessibleName(UiText(109));
    m_comboLanguage->setAccessibleName(UiText(199));
    m_tab->setAccessibleName(UiText(110));
    m_tab->setTabText(0, UiText(130));
    m_tab->setTabText(1, UiText(131));
    m_tab->setTabText(2, UiText(160));
    // Read in m_nAboutLanguage rather than through UiText, which uses the current language.
    const QString about = PlainCaption(QString::fromUtf8(TextIn(m_nAboutLanguage, 101 - TEXT_ID_BASE)));
    m_btnAbout->setToolTip(about);
    m_btnAbout->setAccessibleName(about);
    m_pageGeneral->LoadTexts();
    m_pageOthers->LoadTexts();
    m_pageSmart->LoadTexts();
}

// ONVIF rows are shown by ShowOnvifCamera. For the others a null record clears the three pages and
// disables One Key Set and Apply.
void CVistrelDlg::ShowDevice(const DeviceRecord* record)
{
    if (record != nullptr && IsOnvifRecord(*record)) {
        ShowOnvifCamera(*record);
        return;
    }
    m_pageGeneral->SetCurrentDevice(record);
    m_pageOthers->SetCurrentDevice(record);
    m_pageSmart->SetCurrentDevice(record);
    // The selected row's conflicts, as the model last received them.
    if (record != nullptr)
        m_pageGeneral->ShowConflicts(m_model.Conflicts(m_table.Selected()));
    m_btnOneKeySet->setEnabled(record != nullptr);
    m_btnApply->setEnabled(record != nullptr);
}

// Stopping the timer keeps a pending check from running again right after this one. The new marks
// go to the model and, when a camera is selected, to the General page.
void CVistrelDlg::UpdateConflicts()
{
    m_conflictCheck.stop();
    m_conflicts = FindListedConflicts(m_table.Devices(), m_computerAddresses);
    m_bConflictsStale = false;
    m_model.SetConflicts(m_conflicts);
    if (m_table.Selected() >= 0)
        m_pageGeneral->ShowConflicts(m_model.Conflicts(m_table.Selected()));
}

// A copy of the only listed non-ONVIF camera with this MAC; none when there is no match or more
// than one, so an upgrade never has to pick between them.
std::optional<DeviceRecord> CVistrelDlg::FindDeviceByMac(const uint8_t mac[6]) const
{
    std::optional<DeviceRecord> found;
    for (const DeviceRecord& device : m_table.Devices()) {
        // ONVIF rows carry no MAC; an upgrade never follows one.
        if (IsOnvifRecord(device) || std::memcmp(device.byMac, mac, sizeof device.byMac) != 0)
            continue;
        // A second match means the MAC is not unique.
        if (found)
            return std::nullopt;
        found = device;
    }
    return found;
}

// Export is enabled only when there is something to write.
void CVistrelDlg::UpdateCountLabel(int count)
{
    m_labelCount->setText(UiText(115) + QString::number(count));
    m_btnExport->setEnabled(count > 0);
}

// Only a reply that adds a camera asks for a new check; an update of a listed camera leaves the
// marks as they are.
void CVistrelDlg::OnSearchReply(const DeviceRecord& record)
{
    const size_t listed = m_table.Devices().size();
    m_table.AddOrUpdateDevice(record);
    if (m_table.Devices().size() != listed) {
        m_bConflictsStale = true;
        if (!m_conflictCheck.isActive())
            m_conflictCheck.start();
    }
}

// A refresh that changes the count checks at once. Otherwise the cached marks go back onto the
// rebuilt model without checking again.
void CVistrelDlg::OnRefreshList()
{
    const size_t listed = m_table.Devices().size();
    m_table.RefreshTable();
    if (m_table.Devices().size() != listed)
        m_bConflictsStale = true;
    if (m_bConflictsStale)
        UpdateConflicts();
    else
        m_model.SetConflicts(m_conflicts);
}

// Send failures are the only worker failures shown.
void CVistrelDlg::OnWorkerFailure(int code)
{
    if (code == DISCOVERY_EVENT_SEND_FAILED)
        PromptLater(122);
}

// Any other result shows nothing.
void CVistrelDlg::OnSetResult(int32_t result)
{
    if (result == SET_OK)
        PromptLater(123);
    else if (result == SET_ERR_AUTH)
        PromptLater(124);
    else if (result == SET_ERR_RIGHTS)
        PromptLater(125);
}

// Takes a catalogue id; without a prompt service nothing is shown.
void CVistrelDlg::Prompt(int textId, PromptIcon icon)
{
    if (m_services.prompt)
        m_services.prompt->ShowPrompt(text(textId - TEXT_ID_BASE), icon);
}

// Queued, so the prompt opens only after the current handler returns. From the constructor it
// shows once exec has started the event loop.
void CVistrelDlg::PromptLater(int textId)
{
    QMetaObject::invokeMethod(this, [this, textId] { Prompt(textId); }, Qt::QueuedConnection);
}

// The new language applies to every text at once; the tab widget is repainted to show the new tab
// captions.
void CVistrelDlg::OnLanguageChanged(int position)
{
    SetLanguage(m_comboLanguage->itemData(position).toInt());
    LoadTexts();
    m_tab->update();
}

// Notes the bound address and marks discovery running even when the start fails, so StopDiscovery
// still stops it. ONVIF discovery starts first, on the same address. A failure gives its prompt
// after the current handler returns.
bool CVistrelDlg::StartDiscovery(const std::string& bindIp)
{
    m_bDiscovering = true;
    m_boundIp = bindIp;
    StartOnvifDiscovery(bindIp);
    switch (::StartDiscovery(m_findCam, m_updateThread, bindIp, &m_bridge)) {
    case DiscoveryStartResult::Started:
        return true;
    case DiscoveryStartResult::ListenFailed:
        PromptLater(119);
        return false;
    case DiscoveryStartResult::WorkerFailed:
        PromptLater(120);
        return false;
    }
    // For results outside the cases above.
    return false;
}

// ONVIF discovery is stopped every time; the rest only once per start.
void CVistrelDlg::StopDiscovery()
{
    StopOnvifDiscovery();
    if (!m_bDiscovering)
        return;
    ::StopDiscovery(m_findCam, m_updateThread);
    m_bDiscovering = false;
}

// QDialog::done ends exec. Marking the window closed first makes later adapter refreshes and probe
// results do nothing.
void CVistrelDlg::done(int result)
{
    // Closing ends discovery at once, before the window goes; adapter
    // changes no longer start it again.
    m_bClosed = true;
    if (m_monitor)
        m_monitor->Stop();
    m_probe.reset();
    StopDiscovery();
    QDialog::done(result);
}

// A left click on the list's viewport is handled after the view has taken it. Enter and Esc are
// swallowed in any widget of this window.
bool CVistrelDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_listCamera->viewport() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // After the view has updated its selection from this click.
        QMetaObject::invokeMethod(this, [this] { m_table.OnListClick(); }, Qt::QueuedConnection);
        // The view still gets the click and updates its selection.
        return false;
    }
    // Enter and Esc neither press a button nor close the window.
    if (watched->isWidgetType() && IsSwallowedKey(event) && static_cast<QWidget*>(watched)->window() == this)
        return true;
    // Every other event follows QDialog's usual handling.
    return QDialog::eventFilter(watched, event);
}
