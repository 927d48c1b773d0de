#pragma once
// The preview pane: shows the selected item's MHT, or blank.html. (Bare view for now.)
#include <QTextBrowser>

class Chtmlpreview : public QTextBrowser {
    Q_OBJECT
public:
    explicit Chtmlpreview(QWidget* parent = nullptr);
    // Shows the page at `path` (a local file).
    void Navigate2(const QString& path);
    QString CurrentPath() const { return m_strPath; }

private:
    QString m_strPath;
};
