#include "shell/Chtmlpreview.h"

#include "shell/GuiCallRelay.h"

#include "platform/mailformat/MhtReader.h"

#include <QFileInfo>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

Chtmlpreview::Chtmlpreview(QWidget* parent) : QTextBrowser(parent)
{
    setOpenExternalLinks(false);
    setOpenLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    shell::GuiCallRelay::Instance();
    installEventFilter(this);
    viewport()->installEventFilter(this);
}

Chtmlpreview::~Chtmlpreview() = default;

void Chtmlpreview::Navigate(const QString& path)
{
    // Queued: the handler may call from a loader thread, and never waits for the page.
    shell::GuiCallRelay::Instance().Post([self = QPointer(this), path] {
        if (self)
            self->Navigate2(path);
    });
}

void Chtmlpreview::Navigate2(const QString& path)
{
    m_strPath = path;
    m_resources = {};
    m_bShowingMht = false;
    if (path.isEmpty()) {
        clear();
        return;
    }
    if (path.endsWith(QStringLiteral(".mht"), Qt::CaseInsensitive)) {
        const mailformat::MhtReader reader = mailformat::MhtReader::FromFile(path);
        m_resources = reader.Resources();
        m_bShowingMht = true;
        setHtml(reader.Html());
        return;
    }
    if (!QFileInfo(path).isFile()) {
        clear();
        return;
    }
    setSource(QUrl::fromLocalFile(path));
}

QVariant Chtmlpreview::loadResource(int type, const QUrl& name)
{
    if (m_bShowingMht) {
        const QByteArray data = m_resources.Resolve(name);
        return data.isEmpty() ? QVariant() : QVariant(data);
    }
    // A plain local page may use the files beside it, and nothing else.
    if (!name.isLocalFile() && !name.isRelative())
        return {};
    return QTextBrowser::loadResource(type, name);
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
