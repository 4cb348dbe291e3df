// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the program's icon, its version and one line about it, in
// the language the main window opened in.
#pragma once

#include <QDialog>

class CAboutDlg final : public QDialog {
    Q_OBJECT

public:
    CAboutDlg(int nLanguage, int lineTextId, QWidget* parent = nullptr);
};
