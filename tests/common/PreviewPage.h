#pragma once
// What the preview pane shows, for the tests of the views that fill it: the engine loads a page
// in its own process, so a test waits for the page and then asks the engine for its text or
// looks at the pane's pixels.
#include "shell/Chtmlpreview.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPointer>
#include <QSignalSpy>
#include <QTimer>
#include <QVariant>
#include <QWebEngineScript>

#include <memory>

namespace testing_support {

// Waits until the page asked for last has loaded (true), or `ms` passed (false).
inline bool WaitForPreview(Chtmlpreview& preview, int ms = 20000)
{
    // A page asked for reaches the pane queued (Chtmlpreview::Navigate): it starts loading first.
    QCoreApplication::sendPostedEvents();
    if (!preview.IsLoading())
        return true;
    QSignalSpy loaded(&preview, &Chtmlpreview::PageLoaded);
    return loaded.wait(ms);
}

// The page's text as the engine laid it out (the header block too), once it has loaded.
inline QString PreviewText(Chtmlpreview& preview)
{
    if (!WaitForPreview(preview))
        return {};
    auto text = std::make_shared<QString>();
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // The engine may answer after the wait gave up, or when the page goes.
    preview.page()->toPlainText([text, waiting = QPointer<QEventLoop>(&loop)](const QString& shown) {
        *text = shown;
        if (waiting)
            waiting->quit();
    });
    loop.exec();
    return *text;
}

// What a script of the program's own finds in the page once it has loaded (the page's own
// scripts never run; this one runs in a world of its own).
inline QVariant InPreview(Chtmlpreview& preview, const QString& script)
{
    WaitForPreview(preview);
    auto result = std::make_shared<QVariant>();
    QEventLoop loop;
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    preview.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                                  [result, waiting = QPointer<QEventLoop>(&loop)](const QVariant& value) {
                                      *result = value;
                                      if (waiting)
                                          waiting->quit();
                                  });
    loop.exec();
    return *result;
}

// The sizes of the pictures the page shows ("61x47"), in their order.
inline QStringList PreviewImageSizes(Chtmlpreview& preview)
{
    return InPreview(preview, QStringLiteral("Array.from(document.images).filter(i => i.naturalWidth > 0)"
                                             ".map(i => i.naturalWidth + 'x' + i.naturalHeight).join(' ')"))
        .toString()
        .split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The pane's pixels once the page has loaded and been drawn (on a platform that draws it).
inline QImage PreviewImage(Chtmlpreview& preview)
{
    WaitForPreview(preview);
    // The engine draws a loaded page on its next frames.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    return preview.grab().toImage();
}

}  // namespace testing_support
