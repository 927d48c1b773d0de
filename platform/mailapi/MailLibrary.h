#pragma once
// The mail library as one user of it has it: the objects it creates by ProgID
// ("Redemption.RDOSession", "ProfMan.Profiles", "ProfMan.PropertyBag", and the empty holders
// "Redemption.RDOFolder" and "Redemption.IRDOAttachment"), each made with the library's seams
// (MailLibraryOptions), which every object reached from it keeps. Each mail-store handler makes
// its own; two libraries in one process share nothing but the stores' files. Thread-safe.
#include "platform/dispatch/DispatchFactory.h"
#include "platform/mailapi/MailLibraryOptions.h"

#include <memory>

namespace platform::mailapi {

class MailLibrary {
public:
    explicit MailLibrary(MailLibraryOptions options = {});
    MailLibrary(const MailLibrary&) = delete;
    MailLibrary& operator=(const MailLibrary&) = delete;

    // The creatable objects, for COleDispatchDriver::CreateDispatch.
    const dispatch::DispatchFactory& Factory() const { return m_factory; }
    // The seams, as the library's objects hold them (an object may outlive the library).
    const std::shared_ptr<const MailLibraryOptions>& Options() const { return m_options; }

private:
    std::shared_ptr<const MailLibraryOptions> m_options;
    dispatch::DispatchFactory m_factory;
};

}  // namespace platform::mailapi
