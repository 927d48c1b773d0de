#pragma once
// A test's script of the calls into mail-library objects: Hook() goes into the library's options
// when the handler (or library) is made; what it does is set and cleared by the test as it goes
// (Set), from any thread. Only the objects of that library see it.
#include "platform/mailapi/MailLibraryOptions.h"

#include <memory>
#include <mutex>

namespace testing_support {

class CallScript {
public:
    // The hook for MailLibraryOptions::callHook; it may outlive the script (then it does nothing).
    platform::mailapi::CallHook Hook() const
    {
        return [state = m_state](const platform::mailapi::CallRecord& call) {
            platform::mailapi::CallHook hook;
            {
                std::lock_guard lock(state->lock);
                hook = state->hook;
            }
            if (hook)
                hook(call);
        };
    }
    // The library's options with this script as their call hook.
    platform::mailapi::MailLibraryOptions Options() const { return {.callHook = Hook(), .printJobSink = {}}; }

    void Set(platform::mailapi::CallHook hook)
    {
        std::lock_guard lock(m_state->lock);
        m_state->hook = std::move(hook);
    }

private:
    struct State {
        std::mutex lock;
        platform::mailapi::CallHook hook;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace testing_support
