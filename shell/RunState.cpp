#include "shell/RunState.h"

namespace {
std::atomic<RunState*> g_current{nullptr};
}

RunState::RunState()
{
    g_current.store(this);
}

RunState::~RunState()
{
    RunState* self = this;
    g_current.compare_exchange_strong(self, nullptr);
}

bool RunState::ConversionStopRequested() const
{
    const std::atomic<int>* stop = m_pConversionStop.load();
    return stop != nullptr && stop->load() != 0;
}

void RunState::KeepFirstFailure(const QString& reason)
{
    if (reason.isEmpty())
        return;
    m_strFirstFailure.With([&](QString& first) {
        if (first.isEmpty())
            first = reason;
    });
}

RunState* FrameRunState()
{
    return g_current.load();
}
