/*
 * Builds the library's dispatch factory, registering each supported ProgID with a maker. Each
 * maker first reports the creation to the call hook, then constructs the object with the shared
 * options. The options are frozen into one shared const copy at construction, so every object made
 * later sees the same seams.
 */
#include "platform/mailapi/MailLibrary.h"

#include "platform/mailapi/HolderObject.h"
#include "platform/mailapi/ProfileCollectionObject.h"
#include "platform/mailapi/PropertyBagObject.h"
#include "platform/mailapi/SessionObject.h"

namespace platform::mailapi {

namespace {

// Makes a `T` of the library's, after announcing the creation to its call hook: the ProgID as
// the object, DISPID 0 and call kind 0 (a hook that throws makes the creation fail).
template <class T, class... Args>
DispPtr Make(const std::shared_ptr<const MailLibraryOptions>& library, const QString& progId,
             Args&&... args)
{
    if (library->callHook)
        library->callHook(CallRecord{progId, 0, 0, {}});
    return std::make_shared<T>(library, std::forward<Args>(args)...);
}

}  // namespace

MailLibrary::MailLibrary(MailLibraryOptions options)
    : m_options(std::make_shared<const MailLibraryOptions>(std::move(options)))
{
    // Each registered closure copies the options pointer and the ProgID, so a factory entry keeps
    // the options alive by itself.
    const auto add = [this](const QString& progId, auto make) {
        m_factory.Register(progId,
                           [library = m_options, progId, make] { return make(library, progId); });
    };
    add(QStringLiteral("Redemption.RDOSession"), [](const auto& library, const QString& progId) {
        return Make<SessionObject>(library, progId);
    });
    add(QStringLiteral("ProfMan.Profiles"), [](const auto& library, const QString& progId) {
        return Make<ProfileCollectionObject>(library, progId);
    });
    add(QStringLiteral("ProfMan.PropertyBag"), [](const auto& library, const QString& progId) {
        return Make<PropertyBagObject>(library, progId);
    });
    add(QStringLiteral("Redemption.RDOFolder"), [](const auto& library, const QString& progId) {
        // The folder and attachment holders are the same class, told apart only by the kind text
        // passed here.
        return Make<HolderObject>(library, progId, QStringLiteral("Folder"));
    });
    add(QStringLiteral("Redemption.IRDOAttachment"),
        [](const auto& library, const QString& progId) {
            return Make<HolderObject>(library, progId, QStringLiteral("Attachment"));
        });
}

}  // namespace platform::mailapi
