// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/app/window_services.h"

#include <QFileDialog>
#include <QMessageBox>

#include "gui/app/ui_text.h"
#include "gui/pages/login_dialog.h"
#include "netcard/net_card_info.h"

namespace {

// Builds a prompt box for the message and runs it modally; the int that exec returns is cast back
// to the button the user pressed.
QMessageBox::StandardButton RunBox(QWidget* parent, QMessageBox::Icon icon, std::string_view message,
                                   QMessageBox::StandardButtons buttons)
{
    return static_cast<QMessageBox::StandardButton>(MakePromptBox(parent, icon, message, buttons)->exec());
}

}  // namespace

void MessageBoxPrompt::ShowPrompt(std::string_view message, PromptIcon icon)
{
    // Any icon other than Warning shows as Information, and the box offers a single Ok button.
    RunBox(m_parent, icon == PromptIcon::Warning ? QMessageBox::Warning : QMessageBox::Information, message,
           QMessageBox::Ok);
}

bool MessageBoxPrompt::AskConfirm(std::string_view message)
{
    // True only when Ok is pressed; Cancel or closing the box gives false.
    return RunBox(m_parent, QMessageBox::Question, message, QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

WindowServices DesktopServices()
{
    WindowServices services;
    services.prompt = std::make_shared<MessageBoxPrompt>();
    services.askLogin = [](QWidget* parent, Credentials& login) {
        CDlgLogin dialog(parent);
        // On cancel the caller's login is left exactly as passed in; it is overwritten only when
        // the dialog is accepted.
        if (dialog.exec() != QDialog::Accepted)
            return false;
        login = {dialog.account(), dialog.password()};
        return true;
    };
    services.askExportPath = [](QWidget*) {
        // No owner window, as the command has always run it.
        return QFileDialog::getSaveFileName(nullptr, QString(), QStringLiteral("ipcam.txt"), QStringLiteral("*.txt"));
    };
    services.openUrl = DesktopUrlOpener();
    // The adapters are enumerated afresh on each call, through a temporary CNetCardInfo, so every
    // caller sees the system's current list.
    services.readAdapters = [] {
        std::vector<AdapterInfo> adapters;
        CNetCardInfo().EnumAdapters(adapters);
        return adapters;
    };
    services.followAdapters = true;
    return services;
}
