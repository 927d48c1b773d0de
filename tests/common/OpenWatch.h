#pragma once
// Reports every open and read of a file in the watched folders (Linux inotify), so that a test
// can show that mail content never made the program touch a local file; or, watched for more,
// every entry made, written, moved in or changed there.
#include <QFile>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>

#include <sys/inotify.h>
#include <unistd.h>

namespace testing_support {

class OpenWatch {
public:
    OpenWatch() : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~OpenWatch() { ::close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    // The kernel queues an event as the call that causes it runs: Take misses nothing done
    // before it.
    void Watch(const QString& folder, std::uint32_t events = IN_OPEN | IN_ACCESS)
    {
        const int wd = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), events);
        ASSERT_GE(wd, 0) << folder.toStdString();
        m_folders[wd] = folder;
    }

    // "folder/name" of every event since the last call ("folder/": the folder itself).
    QStringList Take()
    {
        QStringList seen;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t length = ::read(m_fd, buffer, sizeof buffer);
            if (length <= 0)
                return seen;
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                seen << m_folders[event->wd] + QLatin1Char('/')
                            + QString::fromLocal8Bit(event->len > 0 ? event->name : "");
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int m_fd;
    std::map<int, QString> m_folders;
};

// A folder of its own holding one picture, "secret.png", watched from the start.
class WatchedSecret {
public:
    WatchedSecret()
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::magenta);
        EXPECT_TRUE(picture.save(Path(), "PNG"));
        m_watch.Watch(m_dir.path());
    }
    QString Path() const { return m_dir.filePath(QStringLiteral("secret.png")); }
    // Every open or read of it since the last call.
    QStringList Opened() { return m_watch.Take(); }

private:
    QTemporaryDir m_dir;
    OpenWatch m_watch;
};

}  // namespace testing_support
