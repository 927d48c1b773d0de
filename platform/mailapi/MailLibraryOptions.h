#pragma once
// The seams of one mail library (MailLibrary), given when it is made and kept by every object
// made from it: nothing of them is shared with another library in the same process. Read-only
// once the library is made; the functions are called on the thread that calls into an object.
#include "platform/mailapi/CallRecord.h"
#include "platform/mailapi/StorePassword.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace platform::mailapi {

// Where a finished job goes: (document name, PDF bytes); throws DispatchFailure on failure.
using PrintJobSink = std::function<void(const QString& docName, const QByteArray& job)>;

struct MailLibraryOptions {
    // Sees every call into an object of the library before it is made. None outside tests.
    CallHook callHook{};
    // Takes the job of every item printed; none: the spooler's default printer. Tests put one
    // that stands in for the printer's output where the real pipeline cannot produce the case.
    PrintJobSink printJobSink{};
    // Asks for the password of a protected store file the library opens; none: nobody can
    // answer, and the opening fails as cancelled.
    PasswordHandler passwordPrompt{};
};

}  // namespace platform::mailapi
