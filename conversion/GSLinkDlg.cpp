/*
 * Builds the modal notice that Ghostscript is missing. It holds an explanation, the download
 * address as a clickable link, a reminder to start the conversion again, and a centered OK that
 * accepts the dialog.
 */
#include "conversion/GSLinkDlg.h"

#include "conversion/ConversionTexts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace conversion;

GSLinkDlg::GSLinkDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Pagevane"));
    // clang-format off
    auto* intro = new QLabel(QStringLiteral("Ghostscript needs to be installed to convert PST file(s) to PDF. Download the Ghostscript from the following url :"), this);
    // clang-format on
    intro->setWordWrap(true);
    m_lnkDownload = new QLabel(this);
    m_lnkDownload->setObjectName(IdName(IDC_GS_LINK));
    // The address is both the link target and its visible text.
    m_lnkDownload->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(kGhostscriptDownloadUrl));
    m_lnkDownload->setTextFormat(Qt::RichText);
    m_lnkDownload->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Clicking the link opens it in the system browser.
    m_lnkDownload->setOpenExternalLinks(true);
    auto* again = new QLabel(
        QStringLiteral("Start the conversion again after installing Ghostscript."), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    // The stretches on both sides center the OK button.
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_lnkDownload);
    layout->addWidget(again);
    layout->addLayout(buttons);
}
