/*
 * Binds each dispatch class name the mail library answers to a factory that builds a new object on
 * every request.
 */
#include "platform/mailapi/RegisterMailLibrary.h"

#include "platform/dispatch/DispatchFactory.h"
#include "platform/mailapi/HolderObject.h"
#include "platform/mailapi/ProfileCollectionObject.h"
#include "platform/mailapi/PropertyBagObject.h"
#include "platform/mailapi/SessionObject.h"

#include <mutex>

namespace platform::mailapi {

void RegisterMailLibrary()
{
    static std::once_flag once;
    // call_once registers the names only once, however often this runs and even when several
    // threads call it at the same time.
    std::call_once(once, [] {
        using platform::dispatch::DispatchFactory;
        DispatchFactory::Register(QStringLiteral("Redemption.RDOSession"),
                                  [] { return std::make_shared<SessionObject>(); });
        DispatchFactory::Register(QStringLiteral("ProfMan.Profiles"),
                                  [] { return std::make_shared<ProfileCollectionObject>(); });
        DispatchFactory::Register(QStringLiteral("ProfMan.PropertyBag"),
                                  [] { return std::make_shared<PropertyBagObject>(); });
        // Folder and attachment names share one holder class, told apart by the kind text each
        // passes in.
        DispatchFactory::Register(QStringLiteral("Redemption.RDOFolder"), [] {
            return std::make_shared<HolderObject>(QStringLiteral("Folder"));
        });
        DispatchFactory::Register(QStringLiteral("Redemption.IRDOAttachment"), [] {
            return std::make_shared<HolderObject>(QStringLiteral("Attachment"));
        });
    });
}

}  // namespace platform::mailapi
