// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/assign/assign_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QTableView>

#include <iterator>

#include "gui/pages/catalogue_text.h"
#include "gui/widgets/dialog_units.h"
#include "gui/widgets/ipv4_field.h"
#include "gui/widgets/xp_button.h"
#include "res/string_table.h"

using vistrel::CatalogueText;

namespace {

// Every rect here is in dialog units; the constructor turns each into pixels with DialogUnits of
// the dialog's font, so the whole layout scales with that font.
const QSize kTemplateSize(420, 240);
// Two columns of labelled fields, then the table, the summary, the progress
// bar and the buttons.
const QRect kLabels[6] = {{7, 12, 74, 8},  {212, 12, 84, 8}, {7, 30, 74, 8},
                          {212, 30, 84, 8}, {7, 48, 74, 8},  {212, 48, 84, 8}};
const QRect kFields[6] = {{84, 9, 116, 14},  {300, 9, 113, 14}, {84, 27, 116, 14},
                          {300, 27, 113, 14}, {84, 45, 116, 14}, {300, 45, 113, 14}};
// Which field each place holds: first, mask, gateway, order, DNS 1, DNS 2.
constexpr int kFieldOfPlace[6] = {0, 1, 2, -1, 3, 4};
// Indexed by place, in the same order as kLabels and kFields, so place 3 titles the order box.
constexpr int kLabelTexts[6] = {TEXT_ASSIGN_FIRST, TEXT_ASSIGN_MASK, TEXT_ASSIGN_GATEWAY,
                                TEXT_ASSIGN_ORDER, TEXT_ASSIGN_DNS1, TEXT_ASSIGN_DNS2};
const QRect kTable(7, 66, 406, 118);
// Name, MAC, current and new address; the result takes the rest.
constexpr int kColumnUnits[] = {62, 72, 60, 60};
const QRect kSummary(7, 187, 406, 18);
const QRect kProgress(7, 207, 406, 9);
const QRect kStart(7, 220, 70, 14);
const QRect kCancel(82, 220, 70, 14);
const QRect kExport(157, 220, 84, 14);
const QRect kClose(343, 220, 70, 14);

constexpr int TEXT_CANCEL = 56;              // "Cancel"
constexpr int TEXT_CLOSE = 28;               // "Close"
constexpr int TEXT_SEARCH_START_FAILED = 18;  // "Initial failure of local area network search"
constexpr int TEXT_SOCKET_FAILED = 20;        // "Initial search for socket failure"

// Without mnemonic, parenthesised mnemonic, trailing dots and colon: for
// accessible names and the caption.
QString AccessibleCaption(QString caption)
{
    // Example: "Save &As...:" becomes "Save As...:", has no parenthesis, then loses the colon and
    // the three dots one by one, giving "Save As"; "&Start(S)" becomes "Start".
    caption.remove(QLatin1Char('&'));
    // paren > 0 keeps a caption that opens with '(' whole, and the ')' must come after the '(' for
    // the tail to be cut.
    const int paren = caption.indexOf(QLatin1Char('('));
    if (paren > 0 && caption.indexOf(QLatin1Char(')'), paren) > paren)
        caption.truncate(paren);
    while (caption.endsWith(QLatin1Char('.')) || caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}

std::string Text(const vistrel::Ipv4Field* field)
{
    // The field's text as typed, untrimmed and unchecked; checking it is left to
    // PreviewAssignment.
    return field->text().toStdString();
}

}  // namespace

CDlgAssign::CDlgAssign(AssignSite site, std::shared_ptr<IPrompt> prompt, AskLogin askLogin, QWidget* parent)
    : QDialog(parent), m_site(std::move(site)), m_prompt(std::move(prompt)), m_askLogin(std::move(askLogin))
{
    setModal(true);
    setFont(vistrel::DialogFont(8));
    const vistrel::DialogUnits units(font());
    // Kept for sizeHint as well as the fixed size, so both report the same pixels.
    m_templateSize = units.ToPixels(kTemplateSize);
    setFixedSize(m_templateSize);
    // The default path comes from a save dialog owned by this window, with the export button's
    // caption stripped of mnemonic and dots; SetAskPath replaces it.
    m_askPath = [](QWidget* owner) {
        return QFileDialog::getSaveFileName(owner, AccessibleCaption(CatalogueText(TEXT_ASSIGN_EXPORT)), QString(),
                                            CatalogueText(TEXT_ASSIGN_CSV_FILES));
    };

    // Created in tab order: the fields row by row, the table, the buttons.
    for (int place = 0; place < 6; ++place) {
        // Widgets are made in place order, which also sets the tab order; place 3 gets the order
        // combo and every other place an address field.
        m_labels[place] = new QLabel(this);
        m_labels[place]->setGeometry(units.ToPixels(kLabels[place]));
        QWidget* field = nullptr;
        if (kFieldOfPlace[place] >= 0) {
            auto* edit = new vistrel::Ipv4Field(this);
            // m_fields is indexed by field, not place: place 4 holds field 3 (DNS 1) and place 5
            // holds field 4 (DNS 2).
            m_fields[kFieldOfPlace[place]] = edit;
            field = edit;
        } else {
            m_order = new QComboBox(this);
            field = m_order;
        }
        field->setGeometry(units.ToPixels(kFields[place]));
        // The buddy makes the label's mnemonic move focus to its field.
        m_labels[place]->setBuddy(field);
    }
    m_fields[0]->setObjectName(QStringLiteral("firstField"));
    m_fields[1]->setObjectName(QStringLiteral("maskField"));
    m_fields[2]->setObjectName(QStringLiteral("gatewayField"));
    m_fields[3]->setObjectName(QStringLiteral("dns1Field"));
    m_fields[4]->setObjectName(QStringLiteral("dns2Field"));
    m_order->setObjectName(QStringLiteral("orderBox"));

    m_table = new QTableView(this);
    m_table->setGeometry(units.ToPixels(kTable));
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    // The plan is read-only in the table; the fields above are the only way to change it.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at one line of text plus 4 pixels, since word wrap is off.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 4);
    m_table->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // The warning icon is sized to the font's ascent so it sits within a text line.
    const int markSize = m_table->fontMetrics().ascent();
    m_table->setIconSize(QSize(markSize, markSize));
    // Widths are given for every column but the last, which stretches to fill the table.
    static_assert(std::size(kColumnUnits) == AssignModel::ColumnCount - 1);
    for (int column = 0; column < AssignModel::ColumnCount - 1; ++column)
        m_table->setColumnWidth(column, units.ToPixelsX(kColumnUnits[column]));
    m_table->setObjectName(QStringLiteral("planTable"));

    m_summary = new QLabel(this);
    m_summary->setGeometry(units.ToPixels(kSummary));
    m_summary->setWordWrap(true);
    m_summary->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_summary->setObjectName(QStringLiteral("summaryLabel"));
    m_progress = new QProgressBar(this);
    m_progress->setGeometry(units.ToPixels(kProgress));
    m_progress->setTextVisible(false);
    // A placeholder range until OnStart sets the count of cameras to send.
    m_progress->setRange(0, 1);
    m_progress->setValue(0);
    m_progress->setObjectName(QStringLiteral("progressBar"));

    m_start = new CXPButton(this);
    m_start->setGeometry(units.ToPixels(kStart));
    m_start->setObjectName(QStringLiteral("startButton"));
    m_cancel = new CXPButton(this);
    m_cancel->setGeometry(units.ToPixels(kCancel));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Cancel is enabled only between a successful start and the run's end.
    m_cancel->setEnabled(false);
    m_export = new CXPButton(this);
    m_export->setGeometry(units.ToPixels(kExport));
    m_export->setObjectName(QStringLiteral("exportButton"));
    m_close = new CXPButton(this);
    m_close->setGeometry(units.ToPixels(kClose));
    m_close->setObjectName(QStringLiteral("closeButton"));

    connect(m_start, &QPushButton::clicked, this, &CDlgAssign::OnStart);
    connect(m_cancel, &QPushButton::clicked, this, &CDlgAssign::OnCancel);
    connect(m_export, &QPushButton::clicked, this, &CDlgAssign::OnExport);
    // Close goes through reject, so closing during a run asks first.
    connect(m_close, &QPushButton::clicked, this, &CDlgAssign::reject);
    // The runner emits these from queued calls, so the slots run on the interface thread.
    connect(&m_runner, &AssignRunner::sent, this, &CDlgAssign::OnSent);
    connect(&m_runner, &AssignRunner::finished, this, &CDlgAssign::OnFinished);
    connect(&m_runner, &AssignRunner::ended, this, &CDlgAssign::OnEnded);

    // LoadTexts fills the order combo before the fields are prefilled, so its index is 0 by the
    // time UpdatePreview reads it.
    LoadTexts();
    const AdapterInfo& adapter = m_site.adapter;
    m_fields[0]->setText(QString::fromStdString(adapter.strIP));
    m_fields[1]->setText(QString::fromStdString(adapter.strMask));
    m_fields[2]->setText(QString::fromStdString(adapter.strGateway));
    m_fields[3]->setText(QString::fromStdString(adapter.strDns1));
    m_fields[4]->setText(QString::fromStdString(adapter.strDns2));
    // Connected only after prefilling, so the five setText calls above do not each rebuild the
    // preview; the single call below does it once.
    for (vistrel::Ipv4Field* field : m_fields)
        connect(field, &QLineEdit::textChanged, this, &CDlgAssign::UpdatePreview);
    connect(m_order, &QComboBox::currentIndexChanged, this, &CDlgAssign::UpdatePreview);
    UpdatePreview();
    // Placed after the prefill so the first field has focus when the dialog opens.
    m_fields[0]->setFocus(Qt::OtherFocusReason);
}

CDlgAssign::~CDlgAssign()
{
    // The run's thread reports to this window: it ends before the window does.
    m_runner.StopAndWait();
}

QSize CDlgAssign::sizeHint() const
{
    return m_templateSize;
}

// Public, so it can be run again to switch language; it keeps the chosen order and the table's
// rows.
void CDlgAssign::LoadTexts()
{
    setWindowTitle(AccessibleCaption(CatalogueText(TEXT_ASSIGN_COMMAND)));
    for (int place = 0; place < 6; ++place) {
        m_labels[place]->setText(CatalogueText(kLabelTexts[place]));
        m_labels[place]->buddy()->setAccessibleName(AccessibleCaption(CatalogueText(kLabelTexts[place])));
    }
    // The combo is refilled with its signals blocked so clearing it does not trigger
    // UpdatePreview; the saved index is restored, and -1 on the first call becomes 0.
    const int order = m_order->currentIndex();
    const QSignalBlocker quiet(m_order);
    m_order->clear();
    m_order->addItem(CatalogueText(TEXT_ASSIGN_ORDER_LIST));
    m_order->addItem(CatalogueText(TEXT_ASSIGN_ORDER_MAC));
    m_order->addItem(CatalogueText(TEXT_ASSIGN_ORDER_IP));
    m_order->setCurrentIndex(order < 0 ? 0 : order);
    m_table->setAccessibleName(AccessibleCaption(CatalogueText(TEXT_ASSIGN_COMMAND)));
    m_start->setText(CatalogueText(TEXT_ASSIGN_START));
    m_cancel->setText(CatalogueText(TEXT_CANCEL));
    m_export->setText(CatalogueText(TEXT_ASSIGN_EXPORT));
    m_close->setText(CatalogueText(TEXT_CLOSE));
    // Accessible names come from the button texts just set, stripped of mnemonic and dots.
    for (CXPButton* button : {m_start, m_cancel, m_export, m_close})
        button->setAccessibleName(AccessibleCaption(button->text()));
    m_progress->setAccessibleName(AccessibleCaption(CatalogueText(TEXT_ASSIGN_COMMAND)));
    m_model.LoadTexts();
    ShowSummary();
}

void CDlgAssign::UpdatePreview()
{
    // Once a run has started, the plan is frozen, even after the run ends, so the table keeps the
    // results.
    if (m_ran || Running())
        return;
    RangeSettings range;
    range.first = Text(m_fields[0]);
    range.mask = Text(m_fields[1]);
    range.gateway = Text(m_fields[2]);
    range.dns1 = Text(m_fields[3]);
    range.dns2 = Text(m_fields[4]);
    static constexpr AssignOrder kOrders[] = {AssignOrder::List, AssignOrder::Mac, AssignOrder::Ip};
    const int order = m_order->currentIndex();
    // The combo's index picks the order; anything outside 0 to 2 falls back to list order.
    range.order = order >= 0 && order < 3 ? kOrders[order] : AssignOrder::List;
    m_preview = PreviewAssignment(m_site.chosen, range, m_site.listed, m_site.computerAddresses, m_site.adapter.strIP);
    // Resetting the model drops any sending marks and results along with the old rows.
    m_model.SetPreview(m_preview.rows);
    // Start is enabled only while the preview reports itself ready.
    m_start->setEnabled(m_preview.Ready());
    ShowSummary();
}

void CDlgAssign::ShowSummary()
{
    // Guards calls made while the constructor is still creating the widgets.
    if (!m_summary || !m_start)
        return;
    // Checked before progress so that, after Cancel, the stopping text stays up until OnEnded
    // clears m_cancelling.
    if (m_cancelling && Running()) {
        m_summary->setText(CatalogueText(TEXT_ASSIGN_STOPPING));
        return;
    }
    if (m_ran || Running()) {
        // Progress counts finished cameras against the progress bar's maximum, which OnStart set
        // to the number to send.
        m_summary->setText(CatalogueText(TEXT_ASSIGN_PROGRESS).arg(m_done).arg(m_progress->maximum()));
        m_progress->setAccessibleDescription(m_summary->text());
        return;
    }
    QStringList lines;
    // Each range-wide finding gets its own line, worded as the window's single-change warning.
    for (const SettingFinding& finding : m_preview.range)
        lines << AssignModel::ProblemText({PreviewMark::Finding, finding, {}});
    // The per-row problem count is shown only when no range finding is listed; with findings and
    // no row problems, the ready line follows them.
    if (m_preview.range.empty() && m_preview.problems > 0) {
        QString line = CatalogueText(TEXT_ASSIGN_PROBLEMS).arg(m_preview.problems);
        if (m_preview.missing > 0)
            line += QLatin1Char(' ') + CatalogueText(TEXT_ASSIGN_SHORT).arg(m_preview.missing);
        lines << line;
    } else if (m_preview.problems == 0) {
        int inPlace = 0;
        for (const PreviewRow& row : m_preview.rows)
            inPlace += row.inPlace ? 1 : 0;
        // Example: 5 rows of which 2 are already in place give the ready text the numbers 3 and 2.
        lines << CatalogueText(TEXT_ASSIGN_READY)
                     .arg(static_cast<int>(m_preview.rows.size()) - inPlace)
                     .arg(inPlace);
    }
    m_summary->setText(lines.join(QLatin1Char('\n')));
}

void CDlgAssign::SetFieldsEnabled(bool enabled)
{
    for (vistrel::Ipv4Field* field : m_fields)
        field->setEnabled(enabled);
    m_order->setEnabled(enabled);
}

void CDlgAssign::OnStart()
{
    if (Running() || m_ran || !m_preview.Ready())
        return;
    // The login dialog starts from account "admin" and an empty password; without an askLogin, or
    // when it is cancelled, nothing starts.
    Credentials login{QStringLiteral("admin"), QString()};
    if (!m_askLogin || !m_askLogin(this, login))
        return;
    // Works on a copy so the preview keeps its cameras; each gets the login, and toSend counts
    // only cameras not in place.
    std::vector<PlannedCamera> plan = m_preview.cameras;
    int toSend = 0;
    for (PlannedCamera& camera : plan) {
        PutFieldText(camera.proposed.szAccount, login.account.toStdString());
        PutFieldText(camera.proposed.szPassword, login.password.toStdString());
        toSend += camera.inPlace ? 0 : 1;
    }
    // When the runner cannot start, the dialog stays editable, since m_ran is still false and the
    // fields stay enabled.
    if (!m_runner.Start(m_site.adapter.strIP, std::move(plan), m_times)) {
        if (m_prompt)
            m_prompt->ShowPrompt(text(TEXT_SEARCH_START_FAILED), PromptIcon::Warning);
        return;
    }
    m_ran = true;
    m_done = 0;
    // Example: 4 cameras with 1 in place give a range of 0 to 3; when all are in place the range
    // is 0 to 1 rather than 0 to 0.
    m_progress->setRange(0, std::max(toSend, 1));
    m_progress->setValue(0);
    // Cameras already in place are marked at once instead of waiting for the run's end.
    for (size_t i = 0; i < m_preview.cameras.size(); ++i) {
        if (m_preview.cameras[i].inPlace)
            m_model.SetResult(static_cast<int>(i), AssignResult::InPlace);
    }
    SetFieldsEnabled(false);
    m_start->setEnabled(false);
    m_cancel->setEnabled(true);
    m_export->setEnabled(false);
    m_cancel->setFocus(Qt::OtherFocusReason);
    ShowSummary();
}

void CDlgAssign::OnCancel()
{
    if (!Running())
        return;
    // The summary shows the stopping text until OnEnded; Cancel is disabled so the request is made
    // once.
    m_cancelling = true;
    m_runner.Cancel();
    m_cancel->setEnabled(false);
    ShowSummary();
}

void CDlgAssign::OnSent(int index)
{
    m_model.SetSending(index);
}

void CDlgAssign::OnFinished(int index, AssignResult result)
{
    m_model.SetResult(index, result);
    // m_done counts one per finished camera, matching the range set in OnStart.
    m_progress->setValue(++m_done);
    ShowSummary();
}

void CDlgAssign::OnEnded(AssignmentEnd end, const std::vector<AssignResult>& results)
{
    int done = 0;
    for (size_t i = 0; i < results.size(); ++i) {
        // The end's results overwrite each row in plan order, covering any finished signal that
        // did not arrive.
        m_model.SetResult(static_cast<int>(i), results[i]);
        // Every result other than InPlace counts as done, including cameras not sent.
        done += results[i] == AssignResult::InPlace ? 0 : 1;
    }
    m_done = done;
    // Clamped because the maximum can be 1 when nothing was to be sent.
    m_progress->setValue(std::min(done, m_progress->maximum()));
    m_cancelling = false;
    m_cancel->setEnabled(false);
    // Export opens only after the run; Start stays disabled because m_ran stays true, so the
    // dialog runs once.
    m_export->setEnabled(true);
    m_close->setFocus(Qt::OtherFocusReason);
    ShowSummary();
    // The results say which cameras were not sent; the box says why.
    if (end == AssignmentEnd::SocketFailed && m_prompt)
        m_prompt->ShowPrompt(text(TEXT_SOCKET_FAILED), PromptIcon::Warning);
    emit runEnded();
}

void CDlgAssign::OnExport()
{
    // An empty path, as on a cancelled save dialog or with no askPath, writes nothing.
    const QString path = m_askPath ? m_askPath(this) : QString();
    if (!path.isEmpty())
        ExportTo(path);
}

bool CDlgAssign::ExportTo(const QString& path)
{
    // The export is the model's rows with their current results; a failed write gives a warning
    // naming the path, and false.
    if (WriteAssignCsv(path.toStdString(), m_model.CsvRows()))
        return true;
    if (m_prompt)
        m_prompt->ShowPrompt(std::string(text(TEXT_ASSIGN_WRITE_FAILED)) + " " + path.toStdString(),
                             PromptIcon::Warning);
    return false;
}

void CDlgAssign::reject()
{
    // This also catches Escape and the title-bar close; declining keeps the dialog open and the
    // run going, while with no prompt the run is stopped without asking.
    if (Running()) {
        if (m_prompt && !m_prompt->AskConfirm(text(TEXT_ASSIGN_CLOSE_RUNNING)))
            return;
        m_runner.StopAndWait();
    }
    QDialog::reject();
}
