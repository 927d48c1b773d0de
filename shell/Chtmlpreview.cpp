#include "shell/Chtmlpreview.h"

#include "platform/system/GuiThreadCall.h"

#include "platform/mailformat/MailTextDocument.h"
#include "platform/mailformat/MhtReader.h"

#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

Chtmlpreview::Chtmlpreview(QWidget* parent)
    : QTextBrowser(parent), m_pDocument(new mailformat::MailTextDocument(this))
{
    // The browser's own document would read every file a page names (#14).
    setDocument(m_pDocument);
    setOpenExternalLinks(false);
    setOpenLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    installEventFilter(this);
    viewport()->installEventFilter(this);
}

Chtmlpreview::~Chtmlpreview() = default;

void Chtmlpreview::Navigate(const QString& path)
{
    // Queued: the handler may call from a loader thread, and never waits for the page.
    platform::PostToThreadOf(this, [this, path] { Navigate2(path); });
}

void Chtmlpreview::Navigate2(const QString& path)
{
    m_strPath = path;
    m_pDocument->SetResources({});
    if (path.endsWith(QStringLiteral(".mht"), Qt::CaseInsensitive)) {
        const mailformat::MhtReader reader = mailformat::MhtReader::FromFile(path);
        reader.ApplyTo(*m_pDocument);
        return;
    }
    // A plain page (blank.html) is read here, as a regular file only: a FIFO or a device
    // would block or never end.
    QFile file(path);
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || info.size() > kMaxPageBytes
        || !file.open(QIODevice::ReadOnly)) {
        clear();
        return;
    }
    setHtml(QString::fromUtf8(file.read(kMaxPageBytes)));
}

QVariant Chtmlpreview::loadResource(int type, const QUrl& name)
{
    return m_pDocument->resource(type, name);
}

bool Chtmlpreview::PreTranslateMessage(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape ||
               key == Qt::Key_Backspace;
    }
    case QEvent::MouseButtonRelease:
        // Following a link happens on the left button's release.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        return button == Qt::LeftButton || button == Qt::RightButton;
    }
    case QEvent::MouseButtonPress:
        return static_cast<QMouseEvent*>(event)->button() == Qt::RightButton;
    case QEvent::ContextMenu:
        return true;
    default:
        return false;
    }
}

bool Chtmlpreview::eventFilter(QObject* watched, QEvent* event)
{
    if (PreTranslateMessage(event)) {
        event->accept();
        return true;
    }
    return QTextBrowser::eventFilter(watched, event);
}
