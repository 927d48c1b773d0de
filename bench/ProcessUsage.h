#pragma once
// What the benchmark's run costs in all its processes: this program and every process it has
// started (the companions and their Ghostscript, any other helper), their CPU time and their
// peak memory by kind of process (the program's name for it).
//
// CPU: this process from getrusage; its ended children from getrusage as well (once reaped);
// the children still running (the companions kept for the next jobs) from /proc. Peak memory:
// sampled from /proc (VmHWM) whenever Sample() is called, and the largest ended child as
// getrusage gives it. CPU by kind of process: each child's CPU as Sample() last saw it (a child
// that ended since then lost what it spent after that).
#include <QString>

#include <map>

namespace bench {

class ProcessUsage {
public:
    // Takes the starting point: what came before is not counted.
    ProcessUsage();

    // CPU milliseconds since the start: of this process, and of all processes it started.
    double SelfCpuMs() const;
    double ChildrenCpuMs() const;

    // Notes the peak memory of this process and of each running child, by name.
    void Sample();
    // Peak memory in kB by kind of process ("pagevane-bench", "zirir", ...), of what Sample saw.
    const std::map<QString, long>& PeakKb() const { return m_peakKb; }
    // CPU milliseconds since the start by kind of process, of the children Sample saw.
    std::map<QString, double> ChildCpuMsByKind() const;
    // The largest ended child's peak, in kB (any kind).
    static long EndedChildPeakKb();
    // The current resident memory (VmRSS, kB) of the running children of that name, the largest.
    static long LargestRunningKb(const QString& name);

private:
    double m_selfStartMs = 0;
    double m_reapedStartMs = 0;
    double m_runningStartMs = 0;
    std::map<QString, long> m_peakKb;
    // Each child's name and CPU milliseconds: at the start, and as Sample last saw them.
    std::map<int, std::pair<QString, double>> m_startCpuMs;
    std::map<int, std::pair<QString, double>> m_seenCpuMs;
};

}  // namespace bench
