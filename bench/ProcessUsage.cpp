/*
 * Reads the CPU time and memory of this process and its descendants from getrusage and /proc.
 * RunningDescendants scans /proc, builds a parent map from each stat line and keeps the processes
 * whose chain of parents reaches this one. The constructor records those processes and the
 * getrusage totals as baselines, and the getters subtract them. Peaks and per-kind CPU come only
 * from Sample, so it has to be called while the children are alive.
 */
#include "bench/ProcessUsage.h"

#include <QDir>
#include <QFile>

#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace bench {
namespace {

struct Running {
    int pid = 0;
    QString name;
    double cpuMs = 0;
    long hwmKb = 0;
    long rssKb = 0;
};

double Ms(const timeval& time)
{
    return static_cast<double>(time.tv_sec) * 1e3 + static_cast<double>(time.tv_usec) / 1e3;
}

double CpuMs(int who)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return Ms(usage.ru_utime) + Ms(usage.ru_stime);
}

QByteArray ReadProc(int pid, const char* file)
{
    QFile proc(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(file)));
    return proc.open(QIODevice::ReadOnly) ? proc.readAll() : QByteArray();
}

long StatusKb(const QByteArray& status, const char* field)
{
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// Every process below this one (children, and theirs), read from /proc.
std::vector<Running> RunningDescendants()
{
    std::map<int, int> parentOf;
    std::map<int, QByteArray> statOf;
    for (const QString& entry :
         QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool ok = false;
        const int pid = entry.toInt(&ok);
        if (!ok)
            continue;
        const QByteArray stat = ReadProc(pid, "stat");
        // The name in parentheses may contain spaces or ')', so fields are split after the last
        // ')'. fields.value(1) is then the parent pid.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        parentOf[pid] = fields.value(1).toInt();
        statOf[pid] = stat;
    }
    const int self = static_cast<int>(::getpid());
    // stat counts CPU in clock ticks; at 100 ticks per second each tick is 10 ms.
    const double tickMs = 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
    std::vector<Running> found;
    for (const auto& [pid, parent] : parentOf) {
        int up = parent;
        // Climbs the chain of parents until it reaches this process, pid 1, or a parent missing
        // from the map (treated as 0). Only chains that end at this process are kept.
        while (up > 1 && up != self)
            up = parentOf.count(up) != 0 ? parentOf[up] : 0;
        if (up != self)
            continue;
        const QByteArray& stat = statOf[pid];
        const qsizetype open = stat.indexOf('(');
        const qsizetype close = stat.lastIndexOf(')');
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        // utime and stime are the 14th and 15th fields of the line, 12th and 13th after the name.
        Running one;
        one.pid = pid;
        one.name = QString::fromUtf8(stat.mid(open + 1, close - open - 1));
        // For example, 120 user and 30 system ticks at 10 ms each give 1500 ms.
        one.cpuMs = (fields.value(11).toDouble() + fields.value(12).toDouble()) * tickMs;
        const QByteArray status = ReadProc(pid, "status");
        one.hwmKb = StatusKb(status, "VmHWM");
        one.rssKb = StatusKb(status, "VmRSS");
        found.push_back(one);
    }
    return found;
}

double RunningCpuMs()
{
    double sum = 0;
    for (const Running& one : RunningDescendants())
        sum += one.cpuMs;
    return sum;
}

}  // namespace

ProcessUsage::ProcessUsage()
    : m_selfStartMs(CpuMs(RUSAGE_SELF)),
      m_reapedStartMs(CpuMs(RUSAGE_CHILDREN)),
      m_runningStartMs(RunningCpuMs())
{
    for (const Running& one : RunningDescendants())
        m_startCpuMs[one.pid] = {one.name, one.cpuMs};
}

double ProcessUsage::SelfCpuMs() const
{
    return CpuMs(RUSAGE_SELF) - m_selfStartMs;
}

double ProcessUsage::ChildrenCpuMs() const
{
    // Reaped children are counted through getrusage and running ones through /proc, each against
    // its own baseline.
    return CpuMs(RUSAGE_CHILDREN) - m_reapedStartMs + RunningCpuMs() - m_runningStartMs;
}

void ProcessUsage::Sample()
{
    const QString self =
        QString::fromUtf8(ReadProc(static_cast<int>(::getpid()), "comm")).trimmed();
    // This process is recorded under its own comm name, next to its children's kinds.
    long& own = m_peakKb[self];
    own = std::max(own, StatusKb(ReadProc(static_cast<int>(::getpid()), "status"), "VmHWM"));
    for (const Running& one : RunningDescendants()) {
        long& peak = m_peakKb[one.name];
        peak = std::max(peak, one.hwmKb);
        m_seenCpuMs[one.pid] = {one.name, one.cpuMs};
    }
}

std::map<QString, double> ProcessUsage::ChildCpuMsByKind() const
{
    std::map<QString, double> byKind;
    for (const auto& [pid, seen] : m_seenCpuMs) {
        const auto start = m_startCpuMs.find(pid);
        // The starting CPU is subtracted only when the pid still carries the same name, so a
        // reused pid running another program counts from zero.
        const bool same = start != m_startCpuMs.end() && start->second.first == seen.first;
        byKind[seen.first] += seen.second - (same ? start->second.second : 0);
    }
    return byKind;
}

long ProcessUsage::EndedChildPeakKb()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    // On Linux, ru_maxrss for reaped children is the largest single child's peak in kilobytes, not
    // a sum.
    return usage.ru_maxrss;
}

long ProcessUsage::LargestRunningKb(const QString& name)
{
    long largest = 0;
    for (const Running& one : RunningDescendants()) {
        if (one.name == name)
            largest = std::max(largest, one.rssKb);
    }
    return largest;
}

}  // namespace bench
