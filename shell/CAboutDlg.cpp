#include "shell/CAboutDlg.h"

#include "platform/system/MessageBox.h"
#include "shell/CStaticTransparent.h"
#include "shell/FrameTexts.h"
#include "shell/TahomaFont.h"

#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace {

// The box is laid out in dialog units of an 8-point dialog font: 6 x 13 pixels per character,
// a dialog unit being a quarter of the width and an eighth of the height.
constexpr int kCharWidth = 6;
constexpr int kCharHeight = 13;
constexpr int kDialogWidth = 249;
constexpr int kDialogHeight = 169;
constexpr int kTitleWeight = 700;
constexpr int kTitleHeight = 13;
const QColor kTextOnPicture(0x10, 0x20, 0x40);

int DluX(int dlu)
{
    return dlu * kCharWidth / 4;
}

int DluY(int dlu)
{
    return dlu * kCharHeight / 8;
}

QRect DluRect(int x, int y, int width, int height)
{
    return {DluX(x), DluY(y), DluX(width), DluY(height)};
}

// `rect` grown, around its centre, to hold at least `size`.
QRect GrownAround(const QRect& rect, const QSize& size)
{
    QRect grown(QPoint(), rect.size().expandedTo(size));
    grown.moveCenter(rect.center());
    return grown;
}

// A static one line high in dialog units is a pixel short for a dialog font taller than the
// one the box was drawn in; it grows around its middle to a whole line of its font (#17).
void KeepLineWhole(QLabel* label)
{
    label->setGeometry(GrownAround(label->geometry(), QSize(0, label->fontMetrics().height())));
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent, platform::MessageHandler showMessage)
    : QDialog(parent),
      m_showMessage(std::move(showMessage))
{
    setModal(true);
    setFixedSize(DluX(kDialogWidth), DluY(kDialogHeight));
    m_hBackground = QPixmap(shell::kAboutBackgroundImage);

    m_stTitle = new CStaticTransparent(QStringLiteral("Pagevane "), this);
    m_stTitle->setObjectName(QStringLiteral("1040"));
    m_stTitle->setGeometry(DluRect(14, 56, 101, 11));
    m_stVersion = new CStaticTransparent(VersionText(), this);
    m_stVersion->setObjectName(QStringLiteral("1046"));
    m_stVersion->setGeometry(DluRect(117, 56, 58, 8));
    m_stNotice = new CStaticTransparent(NoticeText(), this);
    m_stNotice->setObjectName(QStringLiteral("1042"));
    m_stNotice->setGeometry(DluRect(14, 69, 212, 11));

    auto* group = new QGroupBox(this);
    group->setGeometry(DluRect(33, 77, 183, 53));

    const QString web = shell::kMakerWebPage;
    m_lnkWeb = MakeLink(QStringLiteral("1043"), web,
                        QString(web).remove(QStringLiteral("https://")).remove(QLatin1Char('/')),
                        DluRect(73, 86, 125, 12));
    m_lnkSupport = MakeLink(QStringLiteral("1044"), QStringLiteral("mailto:") + shell::kSupportMail,
                            shell::kSupportMail, DluRect(76, 99, 115, 12));
    m_lnkSales = MakeLink(QStringLiteral("1045"), QStringLiteral("mailto:") + shell::kSalesMail,
                          shell::kSalesMail, DluRect(78, 111, 106, 13));

    m_btnOK = new QPushButton(QStringLiteral("OK"), this);
    m_btnOK->setObjectName(QStringLiteral("1041"));
    m_btnOK->setGeometry(DluRect(100, 146, 50, 14));
    m_btnOK->setDefault(true);
    connect(m_btnOK, &QPushButton::clicked, this, &QDialog::accept);

    OnInitDialog();
}

CAboutDlg::~CAboutDlg() = default;

QString CAboutDlg::VersionText()
{
    return QStringLiteral("Version 1.0");
}

QString CAboutDlg::NoticeText()
{
    return QStringLiteral("Copyright (C) 2026 the Pagevane developers.");
}

QLabel* CAboutDlg::MakeLink(const QString& id, const QString& target, const QString& text,
                            const QRect& dluRect)
{
    auto* link = new QLabel(this);
    link->setObjectName(id);
    link->setTextFormat(Qt::RichText);
    link->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped()));
    link->setOpenExternalLinks(true);
    link->setTextInteractionFlags(Qt::TextBrowserInteraction);
    link->setAlignment(Qt::AlignCenter);
    // Sized to its text, centred on its place.
    QRect sized(QPoint(), link->sizeHint());
    sized.moveCenter(dluRect.center());
    link->setGeometry(sized);
    return link;
}

void CAboutDlg::OnInitDialog()
{
    setWindowTitle(shell::kAppTitle);
    if (CreateTahomaFont(m_fontTitle, kTitleWeight, kTitleHeight))
        m_stTitle->setFont(m_fontTitle);
    for (QLabel* label : {m_stTitle, m_stVersion, m_stNotice}) {
        KeepLineWhole(label);
        // The texts stand on the light part of the picture, whatever the look's text colour.
        QPalette colours = label->palette();
        colours.setColor(QPalette::WindowText, kTextOnPicture);
        label->setPalette(colours);
    }
    m_ptSource = QPoint(0, 0);
    if (m_hBackground.isNull()) {
        platform::ShowMessage(m_showMessage, shell::kMsgLoadImageFailed, platform::MB_OK);
        return;
    }
    m_sizeBackground = rect().size();
    m_ptDest = rect().topLeft();
}

void CAboutDlg::paintEvent(QPaintEvent* event)
{
    if (!m_hBackground.isNull()) {
        QPainter painter(this);
        painter.drawPixmap(QRect(m_ptDest, m_sizeBackground), m_hBackground,
                           QRect(m_ptSource, m_sizeBackground));
    }
    QDialog::paintEvent(event);
}
