#pragma once
// A late-bound call or a creation failed without a description from the library: only the
// failure code. ErrorText gives the system's message for the code.
#include "platform/dispatch/CException.h"
#include "platform/dispatch/DispatchTypes.h"

class COleException : public CException {
public:
    COleException() = default;
    explicit COleException(SCODE code) : m_sc(code) {}
    QString ErrorText() const override;

    SCODE m_sc = S_OK;
};

namespace platform::dispatch {
// The message text for a failure code, ending with "\r\n", or "Unknown error 0x........" for a
// code it does not know.
QString SystemMessageText(SCODE code);
}  // namespace platform::dispatch
