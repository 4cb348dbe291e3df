// Stand-in for the login dialog until the real one lands.
#pragma once

#include <QDialog>
#include <QLineEdit>

class CDlgLogin : public QDialog {
    Q_OBJECT

public:
    explicit CDlgLogin(QWidget* parent = nullptr);
    QString account() const { return m_account->text().trimmed(); }
    QString password() const { return m_password->text().trimmed(); }

private:
    QLineEdit* m_account;
    QLineEdit* m_password;
};
