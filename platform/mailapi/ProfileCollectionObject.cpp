/*
 * Answers the profile collection's dispatch calls from the ProfileStore's list, which is read
 * afresh on every call, so the count and positions match the store at that moment. Callers give
 * positions from 1, and these become list indexes from 0 before use. Add and remove go through the
 * store, and its false results become DispatchFailure.
 */
#include "platform/mailapi/ProfileCollectionObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/ProfileObject.h"
#include "platform/mailapi/ProfileStore.h"

namespace platform::mailapi {

using namespace dispid;

namespace {

// Takes the 1-based position from the first argument, or 0 when there are none, and throws unless
// it lies in 1..count. With three profiles, 3 passes and stands for element 2, while 0 or 4 throw;
// with no profiles, every position throws.
int Position(const std::vector<Variant>& args, int count)
{
    const int position = args.empty() ? 0 : args[0].ToInt();
    if (position < 1 || position > count)
        throw dispatch::DispatchFailure(
            QStringLiteral("The profile position %1 is out of range.").arg(position));
    return position;
}

}  // namespace

Variant ProfileCollectionObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    // Item and Remove check positions against this one list.
    const QList<MailProfile> profiles = ProfileStore::Profiles();
    const int count = static_cast<int>(profiles.size());
    if (dispid == kProfilesCount && IsGet(kind))
        return Variant::FromInt(count);
    // Item answers for any call kind, not only a get.
    if (dispid == kProfilesItem) {
        const int position = Position(args, count);
        return Variant::FromObject(
            std::make_shared<ProfileObject>(Library(), profiles[position - 1].name));
    }
    if (dispid == kProfilesAdd && IsMethod(kind)) {
        const QString name = Arg(args, 0).ToText();
        if (name.isEmpty())
            throw dispatch::DispatchFailure(QStringLiteral("A profile name cannot be empty."));
        QString writeError;
        // The store returns false both for an existing name and for a write failure; only a write
        // failure fills writeError, which is how the two messages are told apart.
        if (!ProfileStore::Add(MailProfile{name, {}, {}}, &writeError))
            throw dispatch::DispatchFailure(
                !writeError.isEmpty()
                    ? writeError
                    : QStringLiteral("The profile \"%1\" cannot be created: it exists already.")
                          .arg(name));
        return Variant::FromObject(std::make_shared<ProfileObject>(Library(), name));
    }
    if (dispid == kProfilesRemove && IsMethod(kind)) {
        QString writeError;
        // The checked 1-based position becomes the store's 0-based index.
        if (!ProfileStore::RemoveAt(Position(args, count) - 1, &writeError))
            throw dispatch::DispatchFailure(!writeError.isEmpty()
                                                ? writeError
                                                : QStringLiteral("The profile cannot be removed."));
        return {};
    }
    NotFound();
}

}  // namespace platform::mailapi
