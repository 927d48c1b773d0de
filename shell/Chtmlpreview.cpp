#include "shell/Chtmlpreview.h"

#include <QUrl>

Chtmlpreview::Chtmlpreview(QWidget* parent) : QTextBrowser(parent)
{
    setOpenExternalLinks(false);
    setOpenLinks(false);
}

void Chtmlpreview::Navigate2(const QString& path)
{
    m_strPath = path;
    setSource(QUrl::fromLocalFile(path));
}
