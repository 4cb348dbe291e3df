// SPDX-License-Identifier: GPL-3.0-or-later
// "Assign Addresses": gives the cameras selected in the list a planned range
// of fixed addresses in one step, previewed and checked first, each camera
// confirmed at its new address afterwards.
#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/address_assignment.h"
#include "app/assign_preview.h"
#include "app/text_catalogue.h"
#include "gui/app/window_services.h"
#include "gui/assign/assign_model.h"
#include "gui/assign/assign_runner.h"
#include "netcard/adapter_info.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QTableView;
class CXPButton;
namespace vistrel {
class Ipv4Field;
}

// What the dialog plans with, as the window saw it when the command was given.
struct AssignSite {
    std::vector<DeviceRecord> chosen;  // the selected cameras, in list order
    std::vector<DeviceRecord> listed;  // every listed device
    std::vector<std::string> computerAddresses;
    AdapterInfo adapter;  // discovery's adapter: its address to send from, the rest prefills the fields
};

class CDlgAssign final : public QDialog {
    Q_OBJECT

public:
    using AskLogin = std::function<bool(QWidget* parent, Credentials& login)>;
    using AskPath = std::function<QString(QWidget* parent)>;

    CDlgAssign(AssignSite site, std::shared_ptr<IPrompt> prompt, AskLogin askLogin, QWidget* parent = nullptr);
    ~CDlgAssign() override;

    void LoadTexts();
    void SetTimes(const AssignmentTimes& times) { m_times = times; }
    // Where Export writes; by default the desktop's save dialog.
    void SetAskPath(AskPath askPath) { m_askPath = std::move(askPath); }

    void OnStart();
    void OnCancel();
    void OnExport();
    // Writes the plan with its results; a box says so when it cannot.
    bool ExportTo(const QString& path);

    bool Running() const { return m_runner.Running(); }
    const AssignPreview& Preview() const { return m_preview; }

    // For tests and the screenshots.
    vistrel::Ipv4Field* FirstField() const { return m_fields[0]; }
    vistrel::Ipv4Field* MaskField() const { return m_fields[1]; }
    vistrel::Ipv4Field* GatewayField() const { return m_fields[2]; }
    QComboBox* OrderBox() const { return m_order; }
    QTableView* Table() const { return m_table; }
    AssignModel& Model() { return m_model; }
    QLabel* Summary() const { return m_summary; }
    QProgressBar* Progress() const { return m_progress; }
    CXPButton* StartButton() const { return m_start; }
    CXPButton* CancelButton() const { return m_cancel; }
    CXPButton* ExportButton() const { return m_export; }

    QSize sizeHint() const override;

public slots:
    // During a run, asks first; yes stops the run at once.
    void reject() override;

signals:
    // The run is over (tests wait for it).
    void runEnded();

private:
    void UpdatePreview();
    void ShowSummary();
    void OnSent(int index);
    void OnFinished(int index, AssignResult result);
    void OnEnded(AssignmentEnd end, const std::vector<AssignResult>& results);
    void SetFieldsEnabled(bool enabled);

    AssignSite m_site;
    std::shared_ptr<IPrompt> m_prompt;
    AskLogin m_askLogin;
    AskPath m_askPath;
    AssignmentTimes m_times;
    AssignPreview m_preview;
    AssignModel m_model;
    AssignRunner m_runner;
    int m_done = 0;
    bool m_ran = false;
    bool m_cancelling = false;
    QSize m_templateSize;

    QLabel* m_labels[6] = {};
    vistrel::Ipv4Field* m_fields[5] = {};  // first, mask, gateway, DNS 1, DNS 2
    QComboBox* m_order = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_summary = nullptr;
    QProgressBar* m_progress = nullptr;
    CXPButton* m_start = nullptr;
    CXPButton* m_cancel = nullptr;
    CXPButton* m_export = nullptr;
    CXPButton* m_close = nullptr;
};
