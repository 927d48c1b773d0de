#pragma once
// The ways a JSON document that the program keeps under the system root (the registry file, the
// profile file) turns up damaged, made for real on disk; a description of what is at a path, to
// show that nothing was written there; and a watchdog that frees a reader stuck on a FIFO, so
// that code which blocks fails its test instead of hanging it.
#include "common/TestSupport.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {

struct DamagedDocument {
    const char* name;
    // Puts the damage at `path`; `elsewhere` is a scratch folder outside the system root.
    std::function<void(const QString& path, const QString& elsewhere)> make;
};

inline void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline DamagedDocument DamagedContent(const char* name, const QByteArray& bytes)
{
    return {name, [bytes](const QString& path, const QString&) { WriteBytes(path, bytes); }};
}

// What any document can turn into; `valid` is a good document, cut short for "truncated".
inline std::vector<DamagedDocument> CommonDamage(const QByteArray& valid)
{
    return {
        DamagedContent("truncated", valid.left(valid.size() / 2)),
        DamagedContent("garbage", QByteArrayLiteral("\x89PNG\r\n\x1a\n\0\0\x01 not a document")),
        DamagedContent("top level is a list", QByteArray(R"([{"name": "Work"}])")),
        {"folder",
         [](const QString& path, const QString&) {
             ASSERT_TRUE(QDir().mkpath(path));
             WriteBytes(path + QStringLiteral("/inside"), "keep me");
         }},
        {"FIFO", [](const QString& path,
                    const QString&) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"link to nowhere",
         [](const QString& path, const QString& elsewhere) {
             ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/missing.json"), path));
         }},
        {"link to a folder",
         [](const QString& path, const QString& elsewhere) {
             ASSERT_TRUE(QDir().mkpath(elsewhere + QStringLiteral("/folder")));
             ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/folder"), path));
         }},
    };
}

// What is at `path`, found without following a link or opening a FIFO: its kind, and the
// content of a file or the entries of a folder.
inline QString Fingerprint(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0)
        return QStringLiteral("nothing");
    if (S_ISLNK(info.st_mode)) {
        char target[4096] = {};
        const ssize_t size = ::readlink(name.constData(), target, sizeof target - 1);
        return QStringLiteral("link to ") + QString::fromLocal8Bit(target, size < 0 ? 0 : size);
    }
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("folder of ")
               + QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(u',');
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("FIFO");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("unreadable file");
    return QStringLiteral("file ")
           + QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
}

// One damage made at `path` (with its scratch folder for link targets), and what was there then.
struct PlacedDamage {
    PlacedDamage(const DamagedDocument& damage, const QString& where) : path(where)
    {
        damage.make(path, elsewhere.path());
        before = Fingerprint(path).toStdString();
    }
    QTemporaryDir elsewhere;
    QString path;
    std::string before;  // Fingerprint(path) right after the damage was made
};

// The messages shown so far, once the event loop has served the reports queued to it: a damaged
// document is reported from the event loop, never from inside the call that found it.
inline std::vector<platform::MessageRequest> ReportsServed(const MessageScript& messages)
{
    if (QTest::qWaitFor([&messages] { return !messages.Shown().empty(); }, 5000))
        QCoreApplication::processEvents();  // and whatever else was queued meanwhile
    return messages.Shown();
}

// Opens the FIFO at `path` for writing from `timeout` on, again and again until destroyed: a
// reader blocked in its open() then gets end-of-file and goes on. Fired() tells whether that was
// ever needed, i.e. whether the code under test blocked.
class FifoWatchdog {
public:
    explicit FifoWatchdog(QString path, std::chrono::milliseconds timeout = std::chrono::seconds(20))
        : m_path(QFile::encodeName(path)),
          m_thread([this, timeout] { Watch(timeout); })
    {
    }
    ~FifoWatchdog()
    {
        {
            std::lock_guard lock(m_lock);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    bool Fired() const
    {
        std::lock_guard lock(m_lock);
        return m_fired;
    }

private:
    void Watch(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_lock);
        if (m_wake.wait_for(lock, timeout, [this] { return m_done; }))
            return;
        while (!m_done) {
            // Succeeds only while a reader is waiting; without one it fails with ENXIO.
            const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                m_fired = true;
                ::close(fd);
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; });
        }
    }

    QByteArray m_path;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_done = false;   // guarded by m_lock
    bool m_fired = false;  // guarded by m_lock
    std::thread m_thread;  // last: starts once the members above exist
};

}  // namespace testing_support
