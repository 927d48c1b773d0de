/*
 * Builds the PST path dialog in code and checks what it returns. Browse and Search each go through
 * a replaceable function member and copy the chosen path into both m_strPstPath and the edit box.
 * OK takes the edit box's trimmed text and accepts it only when it is non-empty and exists;
 * otherwise it shows a message through m_showMessage and the dialog stays open. The constructor
 * lays out the widgets at once, so the button members are set before any slot can run.
 */
#include "shell/Cdlgselectpst.h"

#include "shell/CDlgSearchpst.h"

#include "platform/system/MessageBox.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

namespace {

// A push button with the style's standard icon, named by its numeric id so findChild can find it.
QPushButton* MakeButton(QWidget* parent, const QString& text, int id, QStyle::StandardPixmap icon)
{
    auto* button = new QPushButton(parent->style()->standardIcon(icon), text, parent);
    button->setObjectName(QString::number(id));
    return button;
}

}  // namespace

Cdlgselectpst::Cdlgselectpst(QWidget* parent, platform::MessageHandler showMessage)
    : QDialog(parent),
      m_showMessage(std::move(showMessage))
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Select source PST file"));
    // The default picker is an open-file dialog filtered to .pst files, and it returns an empty
    // string when cancelled.
    m_pickFile = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, QString(), QString(),
                                            QStringLiteral("Outlook data files (*.pst)"));
    };
    // The default search is a modal search dialog that shares this dialog's message handler; a
    // rejected search gives no path.
    m_searchPst = [this](QWidget* owner) -> std::optional<QString> {
        CDlgSearchpst search(owner, m_showMessage);
        if (search.exec() == QDialog::Rejected)
            return std::nullopt;
        return search.m_strSelectedPst;
    };
    OnInitDialog();
}

Cdlgselectpst::~Cdlgselectpst() = default;

void Cdlgselectpst::OnInitDialog()
{
    // Three-column grid: the prompt spans row 0, the edit box and the two buttons sit in row 1,
    // and OK and Cancel are centred between stretches in row 2.
    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Select source PST file by click browse"), this), 0,
                      0, 1, 3);
    m_editPath = new QLineEdit(this);
    m_editPath->setObjectName(QString::number(IDC_EDIT_PATH));
    m_editPath->setMinimumWidth(300);
    layout->addWidget(m_editPath, 1, 0);
    m_btnBrowse = MakeButton(this, QStringLiteral("Browse"), IDC_BROWSE, QStyle::SP_DirOpenIcon);
    m_btnSearch = MakeButton(this, QStringLiteral("Search"), IDC_SEARCH,
                             QStyle::SP_FileDialogContentsView);
    layout->addWidget(m_btnBrowse, 1, 1);
    layout->addWidget(m_btnSearch, 1, 2);
    auto* buttons = new QHBoxLayout;
    m_btnOK = MakeButton(this, QStringLiteral("OK"), IDOK_BUTTON, QStyle::SP_DialogOkButton);
    m_btnOK->setDefault(true);
    m_btnCancel = MakeButton(this, QStringLiteral("Cancel"), IDCANCEL_BUTTON,
                             QStyle::SP_DialogCancelButton);
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    buttons->addStretch();
    layout->addLayout(buttons, 2, 0, 1, 3);
    // With auto-default off on these buttons, focusing one does not take Enter away from OK.
    for (QPushButton* button : {m_btnBrowse, m_btnSearch, m_btnCancel})
        button->setAutoDefault(false);
    connect(m_btnBrowse, &QPushButton::clicked, this, &Cdlgselectpst::OnBrowse);
    connect(m_btnSearch, &QPushButton::clicked, this, &Cdlgselectpst::OnSearch);
    connect(m_btnOK, &QPushButton::clicked, this, &Cdlgselectpst::OnOK);
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool Cdlgselectpst::Create(QWidget* pParent)
{
    setParent(pParent, windowFlags());
    setModal(false);
    show();
    return true;
}

void Cdlgselectpst::OnBrowse()
{
    // A cancelled choice empties the path.
    m_strPstPath = m_pickFile(this);
    m_editPath->setText(m_strPstPath);
    activateWindow();
}

void Cdlgselectpst::OnSearch()
{
    // A cancelled search leaves both the path and the edit box as they were, unlike Browse.
    if (const std::optional<QString> chosen = m_searchPst(this)) {
        m_strPstPath = *chosen;
        m_editPath->setText(m_strPstPath);
    }
}

void Cdlgselectpst::OnOK()
{
    // Trimmed first, so a path typed with stray spaces is checked and kept without them. The
    // member holds this text even when the checks below reject it.
    m_strPstPath = m_editPath->text().trimmed();
    if (m_strPstPath.isEmpty()) {
        platform::ShowMessage(m_showMessage,
                              QStringLiteral("Please provide a valid path of source PST file."),
                              platform::MB_ICONINFORMATION);
        return;
    }
    if (!QFileInfo::exists(m_strPstPath)) {
        platform::ShowMessage(m_showMessage,
                              QStringLiteral("The path is not valid. Please enter valid path."),
                              platform::MB_ICONINFORMATION);
        return;
    }
    accept();
}
