/*
 * Implements the mail session. Logon looks a profile up by name, opens its store files into one
 * shared list and marks the session logged on, and Logoff drops that list. Each store collection
 * handed out shares the list with the session, so a store added through one collection shows up in
 * later collections from the same logon. The profile name and the store collection are available
 * only while the session is logged on.
 */
#include "platform/mailapi/SessionObject.h"

#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/mailapi/MailClient.h"
#include "platform/mailapi/ProfileNamesObject.h"
#include "platform/mailapi/ProfileStore.h"
#include "platform/mailapi/StoreCollectionObject.h"

namespace platform::mailapi {

using namespace dispid;

namespace {

// Turns a store failure that has a description into kMailboxStoreFailed with a text naming the
// profile. A failure without a description, or a cancelled password prompt, is rethrown unchanged.
std::shared_ptr<StoreSource> OpenMailboxStore(const QString& profile, const QString& path,
                                              const PasswordHandler& prompt)
{
    try {
        return OpenStoreFile(path, prompt);
    } catch (const dispatch::DispatchFailure& failure) {
        if (!failure.HasDescription() || failure.Code() == kPasswordCancelled)
            throw;
        throw dispatch::DispatchFailure(
            QStringLiteral("The mailbox of the profile \"%1\" cannot be opened. %2")
                .arg(profile, failure.Description()),
            kMailboxStoreFailed);
    }
}

}  // namespace

void SessionObject::Logon(const std::vector<Variant>& args)
{
    const QString name = Arg(args, 0).ToText();
    const bool noMailbox = Arg(args, 5).ToInt() != 0;
    const auto profile = ProfileStore::Find(name);
    if (!profile)
        throw dispatch::DispatchFailure(
            QStringLiteral("The mail profile \"%1\" does not exist.").arg(name));
    // The stores go into a fresh list that is assigned only after all of them opened. If any store
    // throws, the session keeps its earlier stores, profile and logged-on state.
    auto stores = std::make_shared<StoreList>();
    if (!noMailbox) {
        for (const QString& path : profile->stores)
            stores->push_back(OpenMailboxStore(profile->name, path, Library()->passwordPrompt));
    }
    m_stores = std::move(stores);
    m_profile = profile->name;
    m_loggedOn = true;
}

Variant SessionObject::Call(DISPID dispid, WORD kind, const std::vector<Variant>& args)
{
    if (IsPut(kind) && dispid == kSessionParentWindow)
        return {};
    if (IsMethod(kind) && dispid == kSessionLogon) {
        Logon(args);
        return {};
    }
    if (IsMethod(kind) && dispid == kSessionLogoff) {
        m_loggedOn = false;
        m_stores.reset();
        return {};
    }
    if (!IsGet(kind))
        NotFound();
    switch (dispid) {
    case kSessionProfileName:
        // This is empty while logged off, even though an earlier logon left its name in m_profile.
        return Variant::FromText(m_loggedOn ? m_profile : QString());
    case kSessionLoggedOn:
        return Variant::FromBool(m_loggedOn);
    case kSessionStores:
        if (!m_loggedOn)
            throw dispatch::DispatchFailure(QStringLiteral("The session is not logged on."));
        return Variant::FromObject(std::make_shared<StoreCollectionObject>(Library(), m_stores));
    case kSessionProfileNames: {
        QStringList names;
        for (const MailProfile& p : ProfileStore::Profiles())
            names << p.name;
        return Variant::FromObject(std::make_shared<ProfileNamesObject>(Library(), names));
    }
    case kSessionVersion:
        return Variant::FromText(MailClientVersion());
    default:
        NotFound();
    }
}

}  // namespace platform::mailapi
