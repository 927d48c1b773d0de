/*
 * Builds the wizard's security page and turns its controls into the values a run reads. The Yes
 * and No radios decide which controls are enabled. Yes enables the open-password edit and the four
 * permission boxes and checks all four; No disables them. Clearing any box enables the
 * permission-password edit. OnNext checks each password that is needed and stores it in the fields
 * the getters return, and only then emits the request for the conversion view; any refusal returns
 * and leaves the page showing. Geometry comes from LayoutSecuritySettings at each resize, while
 * the font is fixed once at construction.
 */
#include "conversion/Cviewsecuritysettings.h"

#include "conversion/CDlgPassword.h"
#include "conversion/ConversionTexts.h"
#include "conversion/WizardControls.h"
#include "conversion/WizardLayout.h"
#include "pdfprinter/EngineTexts.h"
#include "platform/system/MessageBox.h"
#include "shell/CButtonCheckTransparent.h"
#include "shell/CStaticTransparent.h"
#include "shell/CXPGroupBox.h"
#include "shell/Cbuttontransparent.h"

#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using namespace conversion;

namespace {

// The longest password a PDF keys on, counted in bytes of UTF-8.
constexpr qsizetype kMaxPasswordBytes = 127;

// A password that the PDF cannot hold as typed is refused here, once, with the reason; nothing
// is ever cut or changed later (#14).
bool PasswordIsUsable(const platform::MessageHandler& showMessage, const QString& password)
{
    // CR, LF and NUL each refuse the password, and all three show the same line-break message.
    if (password.contains(QLatin1Char('\r')) || password.contains(QLatin1Char('\n'))
        || password.contains(QChar(u'\0'))) {
        platform::ShowMessage(showMessage, pdfprinter::kMsgPasswordLineBreak,
                              platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }
    // The limit counts UTF-8 bytes, not characters: 64 copies of 'é' are 64 characters but 128
    // bytes, so they are refused, while 127 ASCII characters pass.
    if (password.toUtf8().size() > kMaxPasswordBytes) {
        platform::ShowMessage(showMessage, kMsgPasswordTooLong,
                              platform::MB_OK | platform::MB_ICONINFORMATION);
        return false;
    }
    return true;
}

}  // namespace

Cviewsecuritysettings::Cviewsecuritysettings(QWidget* parent, platform::MessageHandler showMessage)
    : QWidget(parent),
      m_showMessage(std::move(showMessage))
{
    // The default asker shows the modal password prompt. Accepting it means stay on the page to
    // type a password; any other close means go on without one.
    m_askOpenPassword = [](QWidget* owner) {
        CDlgPassword dialog(owner);
        return dialog.exec() == QDialog::Accepted ? CDlgPassword::IDYES_STAY
                                                  : CDlgPassword::IDNO_GO_ON;
    };
    CreateControls();
}

Cviewsecuritysettings::~Cviewsecuritysettings() = default;

// Each permission box starts checked and disabled, which matches the page's initial No. A click on
// it re-evaluates whether the permission-password edit is needed.
CButtonCheckTransparent* Cviewsecuritysettings::MakePermission(const QString& text, int id)
{
    auto* box = new CButtonCheckTransparent(text, this);
    box->setObjectName(IdName(id));
    box->setChecked(true);
    box->setEnabled(false);
    connect(box, &CButtonCheckTransparent::clicked, this,
            &Cviewsecuritysettings::OnPermissionChanged);
    return box;
}

void Cviewsecuritysettings::CreateControls()
{
    // The groups come first so the controls drawn over them stay on top.
    m_grpSecurity = MakeGroup(this, QStringLiteral(" Security settings "),
                              QStringLiteral("m_grpSecurity"));
    m_grpPermissions = MakeGroup(this, QStringLiteral(" Permission settings "),
                                 QStringLiteral("m_grpPermissions"));
    m_stcEncryption = MakeStatic(this, QStringLiteral("Encryption "),
                                 QStringLiteral("m_stcEncryption"));
    // The radios do not check themselves: OnYes and OnNo set both.
    m_radYes = new Cbuttontransparent(QStringLiteral("Yes"), this);
    m_radYes->setObjectName(IdName(IDC_YES));
    m_radYes->setAutoExclusive(false);
    m_radNo = new Cbuttontransparent(QStringLiteral("No"), this);
    m_radNo->setObjectName(IdName(IDC_NO));
    m_radNo->setAutoExclusive(false);
    // No starts checked, so encryption is off and both password edits and all boxes start
    // disabled.
    m_radNo->setChecked(true);
    m_stcOpenPassword = MakeStatic(this, QStringLiteral("Open password "),
                                   QStringLiteral("m_stcOpenPassword"));
    m_editOpenPassword = new QLineEdit(this);
    m_editOpenPassword->setObjectName(QStringLiteral("m_editOpenPassword"));
    m_editOpenPassword->setEchoMode(QLineEdit::Password);
    m_editOpenPassword->setEnabled(false);
    m_chkPrint = MakePermission(QStringLiteral("Print"), IDC_PRINT);
    m_chkCopy = MakePermission(QStringLiteral("Copy"), IDC_COPY);
    m_chkModify = MakePermission(QStringLiteral("Modify"), IDC_MODIFY);
    m_chkAnnotate = MakePermission(QStringLiteral("Annotate"), IDC_ANNOTATE);
    m_stcPassword = MakeStatic(this, QStringLiteral("Password "), QStringLiteral("m_stcPassword"));
    m_editPermissionPassword = new QLineEdit(this);
    m_editPermissionPassword->setObjectName(QStringLiteral("m_editPermissionPassword"));
    m_editPermissionPassword->setEchoMode(QLineEdit::Password);
    m_editPermissionPassword->setEnabled(false);
    m_btnBack = MakeButton(this, QStringLiteral("Back"), IDC_BACK, QStringLiteral("Back"),
                           QStringLiteral("332"));
    m_btnNext = MakeButton(this, QStringLiteral("Next"), IDC_NEXT, QStringLiteral("Next"),
                           QStringLiteral("333"));

    // The layout at kMinLayoutWidth and height 0 is dereferenced directly, so
    // LayoutSecuritySettings must give a layout for that size. Its text rects supply the width
    // paired with each text control for WizardFont.
    const SecuritySettingsLayout room = *LayoutSecuritySettings(kMinLayoutWidth, 0);
    m_font = WizardFont(font(), {{m_stcEncryption, room.encryptionText.width()},
                                 {m_radYes, room.yes.width()},
                                 {m_radNo, room.no.width()},
                                 {m_stcOpenPassword, room.openPasswordText.width()},
                                 {m_chkPrint, room.print.width()},
                                 {m_chkCopy, room.copy.width()},
                                 {m_chkModify, room.modify.width()},
                                 {m_chkAnnotate, room.annotate.width()},
                                 {m_stcPassword, room.passwordText.width()}});
    const QFont font = m_font;
    // Only the labels, radios, edits and permission boxes get the computed font; the two groups
    // and the Back and Next buttons keep their own.
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_radYes, m_radNo, m_stcEncryption, m_stcOpenPassword, m_stcPassword,
             m_editOpenPassword, m_editPermissionPassword, m_chkPrint, m_chkCopy, m_chkModify,
             m_chkAnnotate})
        w->setFont(font);

    // The slots are tied to clicked, which setChecked does not emit, so the setChecked calls
    // inside OnYes and OnNo do not re-enter any slot.
    connect(m_radYes, &Cbuttontransparent::clicked, this, &Cviewsecuritysettings::OnYes);
    connect(m_radNo, &Cbuttontransparent::clicked, this, &Cviewsecuritysettings::OnNo);
    connect(m_btnBack, &QPushButton::clicked, this, &Cviewsecuritysettings::OnBack);
    connect(m_btnNext, &QPushButton::clicked, this, &Cviewsecuritysettings::OnNext);
}

// Returns the value OnNext stored, not the edit's current text. It is empty until OnNext has run
// with encryption on, and it keeps that value if encryption is later turned off.
QString Cviewsecuritysettings::GetOpenPassword() const
{
    return m_strOpenPassword;
}

// Likewise stored by OnNext, and only when some permission box is cleared.
QString Cviewsecuritysettings::GetPermissionPassword() const
{
    return m_strPermissionPassword;
}

// Read live from the Yes radio, not stored.
bool Cviewsecuritysettings::IsEncryptionOn() const
{
    return m_radYes->isChecked();
}

bool Cviewsecuritysettings::IsPrintAllowed() const
{
    return m_chkPrint->isChecked();
}

bool Cviewsecuritysettings::IsCopyAllowed() const
{
    return m_chkCopy->isChecked();
}

bool Cviewsecuritysettings::IsModifyAllowed() const
{
    return m_chkModify->isChecked();
}

bool Cviewsecuritysettings::IsAnnotateAllowed() const
{
    return m_chkAnnotate->isChecked();
}

// True only when all four boxes are checked; any cleared box makes OnNext require a permission
// password.
bool Cviewsecuritysettings::AllPermissionsChecked() const
{
    return IsPrintAllowed() && IsCopyAllowed() && IsModifyAllowed() && IsAnnotateAllowed();
}

// Turning encryption on resets all four permissions to allowed. The permission-password edit is
// disabled here directly because setChecked emits no clicked, so OnPermissionChanged does not run.
void Cviewsecuritysettings::OnYes()
{
    m_radYes->setChecked(true);
    m_editOpenPassword->setEnabled(true);
    for (CButtonCheckTransparent* box : {m_chkPrint, m_chkCopy, m_chkModify, m_chkAnnotate})
        box->setEnabled(true);
    m_editPermissionPassword->setEnabled(false);
    m_radNo->setChecked(false);
    for (CButtonCheckTransparent* box : {m_chkPrint, m_chkCopy, m_chkModify, m_chkAnnotate})
        box->setChecked(true);
}

void Cviewsecuritysettings::OnNo()
{
    m_radYes->setChecked(false);
    m_editOpenPassword->setEnabled(false);
    // The boxes keep their check states; the permission-password edit keeps its state.
    for (CButtonCheckTransparent* box : {m_chkPrint, m_chkCopy, m_chkModify, m_chkAnnotate})
        box->setEnabled(false);
    m_radNo->setChecked(true);
}

// Example: clearing Copy makes AllPermissionsChecked false, so the edit is enabled; checking Copy
// again disables the edit, and its text stays.
void Cviewsecuritysettings::OnPermissionChanged()
{
    m_editPermissionPassword->setEnabled(!AllPermissionsChecked());
}

// The open password is checked first, then the permission password. Each refusal shows its message
// or the asker and returns without emitting.
void Cviewsecuritysettings::OnNext()
{
    if (IsEncryptionOn()) {
        if (!PasswordIsUsable(m_showMessage, m_editOpenPassword->text()))
            return;
        // Stored before the empty check, so the field is updated even when the asker keeps the
        // page open.
        m_strOpenPassword = m_editOpenPassword->text();
        // An empty open password is asked about only when an asker is set; with m_askOpenPassword
        // cleared, an empty password goes on unasked.
        if (m_strOpenPassword.isEmpty() && m_askOpenPassword
            && m_askOpenPassword(this) == CDlgPassword::IDYES_STAY)
            return;
    }
    if (!AllPermissionsChecked()) {
        if (!PasswordIsUsable(m_showMessage, m_editPermissionPassword->text()))
            return;
        m_strPermissionPassword = m_editPermissionPassword->text();
        // With any box cleared, an empty permission password is refused with
        // kMsgPermissionPassword, even though the open password may already have been stored.
        if (m_strPermissionPassword.isEmpty()) {
            platform::ShowMessage(m_showMessage, kMsgPermissionPassword,
                                  platform::MB_OK | platform::MB_ICONINFORMATION);
            return;
        }
    }
    emit ShowConversionViewRequested();
}

void Cviewsecuritysettings::OnBack()
{
    emit ShowPageSettingsRequested();
}

void Cviewsecuritysettings::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layout is redone from the new size after the base handler has run.
    ApplyLayout();
}

void Cviewsecuritysettings::ApplyLayout()
{
    const auto l = LayoutSecuritySettings(width(), height());
    // When LayoutSecuritySettings gives no layout for the current size, the controls keep their
    // previous geometry.
    if (!l)
        return;
    m_grpSecurity->setGeometry(l->securityGroup);
    m_stcEncryption->setGeometry(l->encryptionText);
    m_radYes->setGeometry(l->yes);
    m_radNo->setGeometry(l->no);
    m_stcOpenPassword->setGeometry(l->openPasswordText);
    m_editOpenPassword->setGeometry(l->openPasswordEdit);
    m_grpPermissions->setGeometry(l->permissionGroup);
    m_chkPrint->setGeometry(l->print);
    m_chkCopy->setGeometry(l->copy);
    m_chkModify->setGeometry(l->modify);
    m_chkAnnotate->setGeometry(l->annotate);
    m_stcPassword->setGeometry(l->passwordText);
    m_editPermissionPassword->setGeometry(l->permissionPasswordEdit);
    m_btnBack->setGeometry(l->back);
    m_btnNext->setGeometry(l->next);
}

void Cviewsecuritysettings::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    // The separator is painted after the base paint, so it lies over the widget's background.
    DrawSeparatorLine(painter, *this);
}
