// SPDX-License-Identifier: GPL-3.0-or-later
// The small modal dialog that asks for the camera's account and password
// before any operation that changes the camera.
#pragma once

#include <QDialog>
#include <QString>

#include "discovery/device_record.h"

class CXPButton;
class QLabel;
class QLineEdit;

// Make a fresh dialog for each operation and run it with exec(): it opens
// with "admin" in the account field, an empty password and the focus on OK.
// OK (or Enter) trims both texts at both ends and accepts, empty texts
// included; Cancel, Esc and the close box reject and leave both empty.
// Each field holds at most as many UTF-8 bytes as the record's field keeps
// before its terminator (31): typing or pasting more is refused, so what the
// caller stores in the record is never cut. The fields carry the object
// names accountEdit and passwordEdit, the buttons okButton and cancelButton.
class CDlgLogin : public QDialog {
    Q_OBJECT

public:
    explicit CDlgLogin(QWidget* parent = nullptr);

    // The texts confirmed with OK; empty until then and after a cancel.
    QString account() const { return m_strAccount; }
    QString password() const { return m_strPassword; }

    static constexpr int kMaxAccountBytes = sizeof(DeviceRecord::szAccount) - 1;
    static constexpr int kMaxPasswordBytes = sizeof(DeviceRecord::szPassword) - 1;

    QSize sizeHint() const override;

public slots:
    void accept() override;

private:
    void LoadTexts();

    QString m_strAccount;
    QString m_strPassword;
    QSize m_templateSize;

    CXPButton* m_ok;
    CXPButton* m_cancel;
    QLabel* m_accountLabel;
    QLabel* m_passwordLabel;
    QLineEdit* m_account;
    QLineEdit* m_password;
};
