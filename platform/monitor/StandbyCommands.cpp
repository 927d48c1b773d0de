/*
 * Keeps started commands for later jobs, per port and for the whole process, each tagged with the
 * key it was started with, together with the set of keys whose commands offered to take streams.
 * All state sits in one global guarded by one mutex. Commands leaving it are destroyed outside
 * that lock, and destroying a StartedCommand ends its process.
 */
#include "platform/monitor/StandbyCommands.h"

#include <QDir>

#include <deque>
#include <map>
#include <mutex>
#include <set>

extern char** environ;

namespace platform::monitor {
namespace {

struct Kept {
    QByteArray key;
    StartedCommand command;
};

// The kept commands; what is still kept when the library goes or the process exits is ended.
struct Standbys {
    std::mutex lock;
    std::map<QString, std::deque<Kept>> byPort;  // oldest first
    std::set<QByteArray> offered;

    ~Standbys() { StandbyCommands::EndAll(); }
};

Standbys g_standbys;

}  // namespace

QByteArray StandbyCommands::StartKey(const QStringList& words)
{
    // Words joined by NUL, then two NULs and the current folder, then each environment entry after
    // a NUL: words {a, b} in /srv give a\0b\0\0/srv\0… so another word, folder or variable gives
    // another key.
    QByteArray key = words.join(QChar(0)).toUtf8();
    key += QByteArray(2, '\0') + QDir::currentPath().toUtf8();
    for (char** entry = environ; *entry != nullptr; ++entry)
        key += '\0' + QByteArray(*entry);
    return key;
}

StartedCommand StandbyCommands::Take(const QString& port, const QByteArray& key)
{
    // Commands passed over land here and end when it goes out of scope, after the lock is
    // released, since ending one may wait for its process.
    std::deque<Kept> stale;  // ended outside the lock
    StartedCommand taken;
    {
        std::lock_guard guard(g_standbys.lock);
        auto kept = g_standbys.byPort.find(port);
        if (kept == g_standbys.byPort.end())
            return taken;
        std::deque<Kept>& queue = kept->second;
        while (!queue.empty() && !taken.IsValid()) {
            Kept first = std::move(queue.front());
            queue.pop_front();
            if (first.key == key && first.command.IsRunning())
                taken = std::move(first.command);
            else
                stale.push_back(std::move(first));
        }
    }
    return taken;
}

int StandbyCommands::Count(const QString& port, const QByteArray& key)
{
    std::lock_guard guard(g_standbys.lock);
    auto kept = g_standbys.byPort.find(port);
    if (kept == g_standbys.byPort.end())
        return 0;
    int count = 0;
    for (const Kept& one : kept->second)
        count += one.key == key ? 1 : 0;
    return count;
}

void StandbyCommands::Keep(const QString& port, const QByteArray& key, StartedCommand command)
{
    if (!command.IsValid())
        return;
    std::lock_guard guard(g_standbys.lock);
    g_standbys.byPort[port].push_back(Kept{key, std::move(command)});
}

void StandbyCommands::End(const QString& port)
{
    std::deque<Kept> ended;
    {
        std::lock_guard guard(g_standbys.lock);
        auto kept = g_standbys.byPort.find(port);
        if (kept == g_standbys.byPort.end())
            return;
        // Swapping out and then erasing leaves the queue's commands to end outside the lock when
        // `ended` goes.
        ended.swap(kept->second);
        g_standbys.byPort.erase(kept);
    }
}

void StandbyCommands::EndAll()
{
    std::map<QString, std::deque<Kept>> ended;
    {
        std::lock_guard guard(g_standbys.lock);
        ended.swap(g_standbys.byPort);
    }
}

void StandbyCommands::NoteOffer(const QByteArray& key)
{
    std::lock_guard guard(g_standbys.lock);
    g_standbys.offered.insert(key);
}

bool StandbyCommands::Offered(const QByteArray& key)
{
    std::lock_guard guard(g_standbys.lock);
    // Nothing here removes a key, so an offer once noted stays for the life of the process.
    return g_standbys.offered.count(key) != 0;
}

}  // namespace platform::monitor
