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

RunState* FrameRunState()
{
    return g_current.load();
}
