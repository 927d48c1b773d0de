#pragma once
// The preview pane: shows an item's MHT file (the HTML with its inline images, read by our MHT
// reader) or a local page such as blank.html. It runs no scripts and opens nothing but the file
// it is given: a page's references resolve only to the parts of its own file (an MHT) and to
// "data:" URLs; any other image shows as missing, whatever the page names (#14). Enter, Esc
// and Backspace never reach the page, nor do the clicks that would follow a link.
// Navigate2 is for the GUI thread; Navigate (the mail-store handler's preview target) may be
// called from any thread and hands the path to the GUI thread.
#include "mailstore/PreviewTarget.h"

#include <QTextBrowser>

namespace mailformat {
class MailTextDocument;
}

class Chtmlpreview : public QTextBrowser, public mailstore::PreviewTarget {
    Q_OBJECT
public:
    explicit Chtmlpreview(QWidget* parent = nullptr);
    ~Chtmlpreview() override;

    // Shows the page at `path` (a local file; ".mht" files through the MHT reader). An empty
    // path, or a file that cannot be read (not a regular file, larger than kMaxPageBytes),
    // shows an empty page.
    void Navigate2(const QString& path);
    QString CurrentPath() const { return m_strPath; }

    // mailstore::PreviewTarget
    void Navigate(const QString& path) override;

    // What the page's document gives for the name: never a file.
    QVariant loadResource(int type, const QUrl& name) override;

    static constexpr qint64 kMaxPageBytes = 256 * 1024 * 1024;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The input filter: true when the event must not reach the page.
    static bool PreTranslateMessage(QEvent* event);

private:
    QString m_strPath;
    // Owned through the Qt parent (this view); the view's document from construction on.
    mailformat::MailTextDocument* m_pDocument = nullptr;
};
