// SPDX-License-Identifier: GPL-3.0-or-later
// What the main window asks of the desktop and the user beyond its own
// controls: message boxes, the login dialog, the save dialog, the browser and
// the adapter list. Tests replace them with scripted answers.
#pragma once

#include <QMessageBox>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "app/text_catalogue.h"
#include "gui/pages/prompt_box.h"
#include "gui/upgrade/upgrade_environment.h"
#include "gui/widgets/url_opener.h"
#include "netcard/adapter_info.h"

struct Credentials {
    QString account;
    QString password;
};

struct WindowServices {
    std::shared_ptr<IPrompt> prompt;
    // False when the user cancels.
    std::function<bool(QWidget* parent, Credentials& login)> askLogin;
    // The chosen file, empty when the user cancels.
    std::function<QString(QWidget* parent)> askExportPath;
    UrlOpener openUrl;
    std::function<std::vector<AdapterInfo>()> readAdapters;
    // Follow the system's adapters while the window runs, start on the one
    // where cameras answer and remember the user's choice (Qt's settings).
    // Off for windows given a fixed adapter list.
    bool followAdapters = false;
    // The firmware-information server, clock and boxes of the upgrade windows.
    UpgradeEnvironment upgrade;
};

// Message boxes, the login dialog, the save dialog, the desktop's browser and
// the system's adapters.
WindowServices DesktopServices();

// Message boxes with the catalogue's caption, parented to a window.
class MessageBoxPrompt final : public IPrompt {
public:
    explicit MessageBoxPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    void SetParent(QWidget* parent) { m_parent = parent; }
    void ShowPrompt(std::string_view message, PromptIcon icon) override;
    bool AskConfirm(std::string_view message) override;

private:
    QWidget* m_parent;
};
