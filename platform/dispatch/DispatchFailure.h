#pragma once
// What a back-end object throws from DispObject::Invoke. A failure with a description is one the
// library "reports" (it reaches the caller as COleDispatchException); one without is any other
// failure (COleException with the code). Any other exception a back-end lets out counts as
// E_FAIL. InvokeGuarded turns them into the two caller-side kinds.
#include "platform/dispatch/DispatchTypes.h"

#include <QString>

#include <stdexcept>

namespace platform::dispatch {

class DispatchFailure : public std::runtime_error {
public:
    // A failure the library reports, with its description.
    explicit DispatchFailure(const QString& description, SCODE code = E_FAIL);
    // Any other failure: just a code.
    explicit DispatchFailure(SCODE code);

    bool HasDescription() const { return m_hasDescription; }
    const QString& Description() const { return m_description; }
    SCODE Code() const { return m_code; }

private:
    QString m_description;
    SCODE m_code = E_FAIL;
    bool m_hasDescription = false;
};

}  // namespace platform::dispatch
