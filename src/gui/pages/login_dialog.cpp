#include "gui/pages/login_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>

#include "app/text_catalogue.h"
#include "res/string_table.h"

namespace {
QString Text(int id)
{
    return QString::fromUtf8(text(id - TEXT_ID_BASE));
}
}  // namespace

CDlgLogin::CDlgLogin(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Text(153));
    auto* form = new QFormLayout(this);
    m_account = new QLineEdit(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    form->addRow(Text(154), m_account);
    form->addRow(Text(155), m_password);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(Text(156), QDialogButtonBox::AcceptRole);
    buttons->addButton(Text(157), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}
