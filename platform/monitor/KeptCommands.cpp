#include "platform/monitor/KeptCommands.h"

#include <QDir>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>

extern char** environ;

namespace platform::monitor {
namespace {

using Clock = std::chrono::steady_clock;

struct Kept {
    QByteArray key;
    StartedCommand command;
    Clock::time_point since;
};

// The kept commands, and a thread that ends those that have waited too long. What is still kept
// when the library goes or the process exits is ended; the thread is joined first.
struct Pool {
    std::mutex lock;
    std::condition_variable wake;
    std::map<QString, std::deque<Kept>> byPort;  // guarded by lock, as is all below; oldest first
    std::set<QByteArray> streaming;
    std::thread reaper;
    bool stopping = false;

    ~Pool()
    {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        wake.notify_all();
        if (reaper.joinable())
            reaper.join();
        KeptCommands::EndAll();
    }

    // Runs until the pool goes: ends the commands that have waited longer than allowed.
    void Reap()
    {
        const auto idle = std::chrono::seconds(KeptCommands::kIdleSeconds);
        std::unique_lock wait(lock);
        while (!stopping) {
            wake.wait_for(wait, idle / 2);
            std::deque<Kept> ended;  // ended outside the lock
            const Clock::time_point now = Clock::now();
            for (auto& [port, queue] : byPort) {
                while (!queue.empty() && now - queue.front().since >= idle) {
                    ended.push_back(std::move(queue.front()));
                    queue.pop_front();
                }
            }
            wait.unlock();
            ended.clear();
            wait.lock();
        }
    }
};

// Per loaded monitor library, as a port monitor's state is: the spooler loads it once.
Pool g_pool;

}  // namespace

QByteArray KeptCommands::StartKey(const QStringList& words)
{
    QByteArray key = words.join(QChar(0)).toUtf8();
    key += QByteArray(2, '\0') + QDir::currentPath().toUtf8();
    for (char** entry = environ; *entry != nullptr; ++entry)
        key += '\0' + QByteArray(*entry);
    return key;
}

StartedCommand KeptCommands::Take(const QString& port, const QByteArray& key)
{
    std::deque<Kept> stale;  // ended outside the lock
    StartedCommand taken;
    {
        std::lock_guard guard(g_pool.lock);
        auto kept = g_pool.byPort.find(port);
        if (kept == g_pool.byPort.end())
            return taken;
        // The one kept last goes first: the others wait longer and so end first when idle.
        std::deque<Kept>& queue = kept->second;
        while (!queue.empty() && !taken.IsValid()) {
            Kept last = std::move(queue.back());
            queue.pop_back();
            if (last.key == key && last.command.IsRunning())
                taken = std::move(last.command);
            else
                stale.push_back(std::move(last));
        }
    }
    return taken;
}

int KeptCommands::Count(const QString& port, const QByteArray& key)
{
    std::lock_guard guard(g_pool.lock);
    auto kept = g_pool.byPort.find(port);
    if (kept == g_pool.byPort.end())
        return 0;
    int count = 0;
    for (const Kept& one : kept->second)
        count += one.key == key ? 1 : 0;
    return count;
}

void KeptCommands::Keep(const QString& port, const QByteArray& key, StartedCommand command)
{
    if (!command.IsValid())
        return;
    std::lock_guard guard(g_pool.lock);
    if (g_pool.stopping)
        return;  // ended here, as the pool goes
    g_pool.byPort[port].push_back(Kept{key, std::move(command), Clock::now()});
    if (!g_pool.reaper.joinable())
        g_pool.reaper = std::thread([] { g_pool.Reap(); });
}

void KeptCommands::End(const QString& port)
{
    std::deque<Kept> ended;
    {
        std::lock_guard guard(g_pool.lock);
        auto kept = g_pool.byPort.find(port);
        if (kept == g_pool.byPort.end())
            return;
        ended.swap(kept->second);
        g_pool.byPort.erase(kept);
    }
}

void KeptCommands::EndOthers(const QString& port, const QByteArray& key)
{
    std::deque<Kept> ended;  // ended outside the lock
    {
        std::lock_guard guard(g_pool.lock);
        auto kept = g_pool.byPort.find(port);
        if (kept == g_pool.byPort.end())
            return;
        std::deque<Kept> stay;
        for (Kept& one : kept->second)
            (one.key == key ? stay : ended).push_back(std::move(one));
        kept->second.swap(stay);
    }
}

void KeptCommands::EndAll()
{
    std::map<QString, std::deque<Kept>> ended;
    {
        std::lock_guard guard(g_pool.lock);
        ended.swap(g_pool.byPort);
    }
}

void KeptCommands::NoteStreams(const QByteArray& key)
{
    std::lock_guard guard(g_pool.lock);
    g_pool.streaming.insert(key);
}

bool KeptCommands::Streams(const QByteArray& key)
{
    std::lock_guard guard(g_pool.lock);
    return g_pool.streaming.count(key) != 0;
}

}  // namespace platform::monitor
