/*
 * Builds the first wizard page and keeps the destination and page size the run reads later. The
 * controls are made once in the constructor, after the default folder chooser is set. Each resize
 * places them from LayoutPageSettings. Browse only fills the edit box. Next stores the trimmed
 * text, then either shows a message or asks the main window for the security page.
 */
#include "conversion/Cviewpagesettings.h"

#include "conversion/ConversionTexts.h"
#include "conversion/WizardControls.h"
#include "conversion/WizardLayout.h"
#include "platform/system/MessageBox.h"
#include "shell/CStaticTransparent.h"
#include "shell/CXPGroupBox.h"
#include "shell/RunState.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

using namespace conversion;

Cviewpagesettings::Cviewpagesettings(RunState& state, QWidget* parent,
                                     platform::MessageHandler showMessage)
    : QWidget(parent),
      m_state(state),
      m_showMessage(std::move(showMessage))
{
    // The chooser returns an empty text when the dialog is cancelled, so OnBrowse leaves the typed
    // path alone.
    m_chooseFolder = [](QWidget* owner) {
        return QFileDialog::getExistingDirectory(owner, QString(), QString(),
                                                 QFileDialog::ShowDirsOnly);
    };
    CreateControls();
}

Cviewpagesettings::~Cviewpagesettings() = default;

void Cviewpagesettings::CreateControls()
{
    m_grpDestination = MakeGroup(this, QStringLiteral(" Destination path "),
                                 QStringLiteral("m_grpDestination"));
    m_grpPageSettings = MakeGroup(this, QStringLiteral(" Page settings "),
                                  QStringLiteral("m_grpPageSettings"));
    m_stcDestination = MakeStatic(this, QStringLiteral("Select destination path by click browse. "),
                                  QStringLiteral("m_stcDestination"));
    m_editPath = new QLineEdit(this);
    m_editPath->setObjectName(QStringLiteral("m_editPath"));
    m_btnBrowse = MakeButton(this, QStringLiteral("Browse "), IDC_BROWSE, QStringLiteral("Browse"),
                             QStringLiteral("328"));
    m_stcPageSize = MakeStatic(this, QStringLiteral("Page size "), QStringLiteral("m_stcPageSize"));
    m_cmbPageSize = new QComboBox(this);
    m_cmbPageSize->setObjectName(QStringLiteral("m_cmbPageSize"));
    m_cmbPageSize->addItem(QStringLiteral("A4"));
    m_cmbPageSize->addItem(QStringLiteral("Letter"));
    // The order A4 then Letter must stay: GetPageSizeIndex passes the raw index to the run as its
    // paper size.
    m_cmbPageSize->setCurrentIndex(PaperA4);

    // WizardFont gets the two labels' widths from the narrowest layout, so the font is picked for
    // the tightest case.
    const PageSettingsLayout room = *LayoutPageSettings(kMinLayoutWidth, 0);
    m_font = WizardFont(font(), {{m_stcDestination, room.destinationText.width()},
                                 {m_stcPageSize, room.pageSizeText.width()}});
    const QFont font = m_font;
    // The buttons and group boxes are left out and keep their own font.
    for (QWidget* w :
         {static_cast<QWidget*>(m_cmbPageSize), static_cast<QWidget*>(m_stcDestination),
          static_cast<QWidget*>(m_stcPageSize), static_cast<QWidget*>(m_editPath)})
        w->setFont(font);

    m_btnBack = MakeButton(this, QStringLiteral("Back"), IDC_BACK, QStringLiteral("Back"),
                           QStringLiteral("332"));
    m_btnNext = MakeButton(this, QStringLiteral("Next"), IDC_NEXT, QStringLiteral("Next"),
                           QStringLiteral("333"));
    connect(m_btnBack, &QPushButton::clicked, this, &Cviewpagesettings::OnBack);
    connect(m_btnBrowse, &QPushButton::clicked, this, &Cviewpagesettings::OnBrowse);
    connect(m_btnNext, &QPushButton::clicked, this, &Cviewpagesettings::OnNext);
}

QString Cviewpagesettings::GetDestinationPath() const
{
    return m_strPath;
}

int Cviewpagesettings::GetPageSizeIndex() const
{
    return m_cmbPageSize->currentIndex();
}

void Cviewpagesettings::OnBack()
{
    // The phase is set before the signal, so the main window's handlers already see browsing.
    m_state.m_nPhase = Browsing;
    emit BackToBrowsingRequested();
}

void Cviewpagesettings::OnBrowse()
{
    // An empty chooser or an empty answer keeps the edit box's current text.
    const QString chosen = m_chooseFolder ? m_chooseFolder(this) : QString();
    if (!chosen.isEmpty())
        m_editPath->setText(chosen);
}

void Cviewpagesettings::OnNext()
{
    // The trimmed text is stored even when it is refused below, so GetDestinationPath returns it
    // then too; RunConversion checks the destination again before a run.
    m_strPath = m_editPath->text().trimmed();
    // Only an existing folder is accepted: a file here would make every item of the run fail.
    if (!IsUsableDestination(m_strPath)) {
        platform::ShowMessage(m_showMessage, kMsgInvalidDestination,
                              platform::MB_OK | platform::MB_ICONINFORMATION);
        return;
    }
    emit ShowSecuritySettingsRequested();
}

void Cviewpagesettings::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    ApplyLayout();
}

void Cviewpagesettings::ApplyLayout()
{
    // When no layout is given for this size, the controls keep their previous geometry.
    const auto layout = LayoutPageSettings(width(), height());
    if (!layout)
        return;
    m_grpDestination->setGeometry(layout->destinationGroup);
    m_stcDestination->setGeometry(layout->destinationText);
    m_editPath->setGeometry(layout->pathEdit);
    m_btnBrowse->setGeometry(layout->browse);
    m_grpPageSettings->setGeometry(layout->pageSettingsGroup);
    m_stcPageSize->setGeometry(layout->pageSizeText);
    m_cmbPageSize->setGeometry(layout->pageSizeBox);
    m_btnBack->setGeometry(layout->back);
    m_btnNext->setGeometry(layout->next);
}

void Cviewpagesettings::paintEvent(QPaintEvent* event)
{
    // The base paint runs first, so the separator line is drawn over the background.
    QWidget::paintEvent(event);
    QPainter painter(this);
    DrawSeparatorLine(painter, *this);
}
