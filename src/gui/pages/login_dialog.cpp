// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/pages/login_dialog.h"

#include <QLabel>
#include <QLineEdit>

#include "gui/pages/catalogue_text.h"
#include "gui/pages/utf8_length_validator.h"
#include "gui/widgets/dialog_units.h"
#include "gui/widgets/xp_button.h"

using vistrel::CatalogueText;

namespace {

// Template rectangles as x, y, width and height in dialog units, turned into pixels through the
// 8-point dialog font.
const QSize kTemplateSize(201, 84);
const QRect kOkButton(32, 63, 50, 14);
const QRect kCancelButton(116, 63, 50, 14);
const QRect kAccountLabel(16, 15, 57, 8);
const QRect kPasswordLabel(16, 37, 57, 8);
const QRect kAccountField(81, 12, 102, 14);
const QRect kPasswordField(81, 34, 102, 14);

// Catalogue indices of the dialog's texts, read again by LoadTexts after a language switch.
constexpr int TEXT_CAPTION = 52;   // "Validate Authentication"
constexpr int TEXT_ACCOUNT = 53;   // "Account:"
constexpr int TEXT_PASSWORD = 54;  // "Password:"
constexpr int TEXT_OK = 55;        // "OK"
constexpr int TEXT_CANCEL = 56;    // "Cancel"

// The account the field starts with; the password starts empty.
const char* const kDefaultAccount = "admin";

}  // namespace

CDlgLogin::CDlgLogin(QWidget* parent) : QDialog(parent)
{
    setModal(true);
    setFont(vistrel::DialogFont(8));
    const vistrel::DialogUnits units(font());
    m_templateSize = units.ToPixels(kTemplateSize);
    // The dialog keeps its template size, and sizeHint reports that same size.
    setFixedSize(m_templateSize);

    // Created in the template's order, which is also the tab order.
    m_ok = new CXPButton(this);
    m_ok->setGeometry(units.ToPixels(kOkButton));
    m_ok->setObjectName(QStringLiteral("okButton"));
    // As the default button, OK is pressed by Enter in either field, which runs accept.
    m_ok->setDefault(true);
    m_cancel = new CXPButton(this);
    m_cancel->setGeometry(units.ToPixels(kCancelButton));
    m_cancel->setObjectName(QStringLiteral("cancelButton"));

    m_accountLabel = new QLabel(this);
    m_accountLabel->setGeometry(units.ToPixels(kAccountLabel));
    m_passwordLabel = new QLabel(this);
    m_passwordLabel->setGeometry(units.ToPixels(kPasswordLabel));

    m_account = new QLineEdit(this);
    m_account->setGeometry(units.ToPixels(kAccountField));
    m_account->setObjectName(QStringLiteral("accountEdit"));
    // The validator is a child of the field and limits typed text by its UTF-8 byte count, not its
    // character count.
    m_account->setValidator(new vistrel::Utf8LengthValidator(kMaxAccountBytes, m_account));
    m_password = new QLineEdit(this);
    m_password->setGeometry(units.ToPixels(kPasswordField));
    m_password->setObjectName(QStringLiteral("passwordEdit"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setValidator(new vistrel::Utf8LengthValidator(kMaxPasswordBytes, m_password));

    m_accountLabel->setBuddy(m_account);
    m_passwordLabel->setBuddy(m_password);
    // Tab order follows the template's creation order: OK, Cancel, account, password.
    setTabOrder(m_ok, m_cancel);
    setTabOrder(m_cancel, m_account);
    setTabOrder(m_account, m_password);

    connect(m_ok, &QPushButton::clicked, this, &CDlgLogin::accept);
    connect(m_cancel, &QPushButton::clicked, this, &CDlgLogin::reject);

    LoadTexts();
    m_account->setText(QLatin1String(kDefaultAccount));
    // Focus starts on OK rather than on a field.
    m_ok->setFocus(Qt::OtherFocusReason);
}

QSize CDlgLogin::sizeHint() const
{
    return m_templateSize;
}

void CDlgLogin::LoadTexts()
{
    setWindowTitle(CatalogueText(TEXT_CAPTION));
    m_accountLabel->setText(CatalogueText(TEXT_ACCOUNT));
    m_passwordLabel->setText(CatalogueText(TEXT_PASSWORD));
    m_ok->setText(CatalogueText(TEXT_OK));
    m_cancel->setText(CatalogueText(TEXT_CANCEL));
}

void CDlgLogin::accept()
{
    // Both values are trimmed before the check and storing, so a password of only spaces is stored
    // empty.
    const QString account = m_account->text().trimmed();
    const QString password = m_password->text().trimmed();
    // The fields' validators keep typed text within the limits; text put in
    // by other means is refused here rather than cut later.
    if (account.toUtf8().size() > kMaxAccountBytes || password.toUtf8().size() > kMaxPasswordBytes)
        return;
    // Stored only within the limits; a refused press returns early, leaving the dialog open and
    // the previous values unchanged.
    m_strAccount = account;
    m_strPassword = password;
    // The base accept closes the dialog with the Accepted result.
    QDialog::accept();
}
