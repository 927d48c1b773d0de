#pragma once
// The preview pane: shows an item's MHT file (the HTML with its inline images, read by our MHT
// reader) or a local page such as blank.html. It runs no scripts and loads nothing remote: a
// page's references resolve only to the parts of its own file (an MHT) or to local files
// beside it (a plain page). Enter, Esc and Backspace never reach the page, nor do the clicks
// that would follow a link.
// Navigate2 is for the GUI thread; Navigate (the mail-store handler's preview target) may be
// called from any thread and hands the path to the GUI thread.
#include "mailstore/PreviewTarget.h"
#include "platform/mailformat/MailResources.h"

#include <QTextBrowser>

class Chtmlpreview : public QTextBrowser, public mailstore::PreviewTarget {
    Q_OBJECT
public:
    explicit Chtmlpreview(QWidget* parent = nullptr);
    ~Chtmlpreview() override;

    // Shows the page at `path` (a local file; ".mht" files through the MHT reader). An empty
    // path, or a file that cannot be read, shows an empty page.
    void Navigate2(const QString& path);
    QString CurrentPath() const { return m_strPath; }

    // mailstore::PreviewTarget
    void Navigate(const QString& path) override;

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The input filter: true when the event must not reach the page.
    static bool PreTranslateMessage(QEvent* event);

private:
    QString m_strPath;
    bool m_bShowingMht = false;
    mailformat::MailResources m_resources;
};
