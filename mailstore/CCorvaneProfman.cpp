/*
 * Drives the mail library's profile-manager automation objects. CreateTempProfile creates a
 * ProfMan.Profiles dispatch, adds a GUID-named profile, adds a PST service to it and configures
 * that service through a property bag naming tempNew.pst in the private temp folder. DeleteProfile
 * walks the profiles and removes the first one with the given name. Failures surface through the
 * message handler given at construction or only as a 0 result. m_Profiles is kept between calls,
 * so a deletion after a creation reuses the same dispatch.
 */
#include "mailstore/CCorvaneProfman.h"

#include "platform/dispatch/COleDispatchException.h"
#include "platform/mailapi/DispatchIds.h"
#include "platform/system/MessageBox.h"
#include "platform/system/PrivateTempFolder.h"
#include "platform/system/SystemPaths.h"

#include <QUuid>

using namespace platform::mailapi::dispid;

namespace {

constexpr unsigned kWarning = platform::MB_OK | platform::MB_ICONEXCLAMATION;

Variant Text(const QString& text)
{
    return Variant::FromText(text);
}

Variant Int(int value)
{
    return Variant::FromInt(value);
}

}  // namespace

CCorvaneProfman::~CCorvaneProfman() = default;

QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

QString GetComErrorText(const COleDispatchException& error)
{
    QString text;
    error.GetErrorMessage(&text, 500);
    return text;
}

QString CleanErrorText(QString text)
{
    text.remove(QLatin1Char('\n'));
    text.remove(QLatin1Char('\r'));
    // Trailing dots are removed so the sentence appended in CreateTempProfile starts with a single
    // dot: "Not found." becomes "Not found. Please make sure…".
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

int CCorvaneProfman::CreateTempProfile(quintptr parentWindow, QString& profileName)
{
    const QString tempFolder = platform::PrivateTempFolder();
    // Without a private temp folder the property bag gets an empty PST path.
    const QString pstPath = tempFolder.isEmpty() ? QString()
                                                 : tempFolder + QStringLiteral("/tempNew.pst");
    const int window = static_cast<int>(parentWindow);

    COleException error;
    if (!m_Profiles.CreateDispatch(m_objects, QStringLiteral("ProfMan.Profiles"), &error)) {
        platform::ShowMessage(
            m_showMessage,
            CleanErrorText(error.ErrorText())
                + QStringLiteral(
                    ". Please make sure Outlook is installed and configured properly."),
            kWarning);
        return 0;
    }
    // The name is written before Add is called, so the caller holds it even when a later step
    // fails.
    profileName = NewGuidString();
    int result = 1;
    COleDispatchDriver profile;
    COleDispatchDriver services;
    COleDispatchDriver service;
    try {
        // A failed Add shows its error but leaves result at 1 and the profile empty. The later
        // steps then skip on empty drivers and the call ends at the bag step with 0.
        profile = m_Profiles.CallObject(kProfilesAdd, {Text(profileName), Variant::FromBool(false),
                                                       Variant::FromBool(false), Int(window)});
    } catch (const COleDispatchException& e) {
        platform::ShowMessage(m_showMessage, GetComErrorText(e), kWarning);
    }
    if (!profile.IsEmpty()) {
        try {
            services = profile.GetObject(kProfileServices);
        } catch (const COleDispatchException&) {
            // Only a failure to read Services sets result to 0. That skips the service and bag
            // steps entirely, with no message.
            result = 0;
        }
    }
    if (result == 1 && !services.IsEmpty()) {
        try {
            service = services.CallObject(kServicesAdd, {Text(QStringLiteral("MSPST MS")),
                                                         Text(QStringLiteral("Personal Folders")),
                                                         Variant::FromBool(false), Int(window)});
        } catch (const COleDispatchException& e) {
            platform::ShowMessage(m_showMessage, GetComErrorText(e), kWarning);
        }
    }
    if (result == 1) {
        COleDispatchDriver bag;
        bag.CreateDispatch(m_objects, QStringLiteral("ProfMan.PropertyBag"));
        // This call is outside any try, so its failure propagates to the caller.
        bag.Call(kPropertyBagAdd, {Int(kPrPstPath), Text(pstPath)});
        // From here the result is 1 only when a service exists, and it stays 1 even if Configure
        // throws.
        result = 0;
        if (!service.IsEmpty()) {
            result = 1;
            try {
                service.Call(kServiceConfigure,
                             {Int(0), Int(window), Variant::FromObject(bag.Object())});
            } catch (const COleDispatchException&) {
                // The logon and the adding of the store are tried all the same.
            }
        }
    }
    return result;
}

int CCorvaneProfman::DeleteProfile(const QString& profileName)
{
    if (m_Profiles.IsEmpty()
        && !m_Profiles.CreateDispatch(m_objects, QStringLiteral("ProfMan.Profiles")))
        return 0;
    int count = 0;
    // Profiles are indexed from 1 to Count.
    count = m_Profiles.GetInt(kProfilesCount);
    for (int position = 1; position <= count; ++position) {
        COleDispatchDriver profile;
        profile = m_Profiles.GetObject(kProfilesItem, {Int(position)});
        if (profile.IsEmpty())
            continue;
        QString name;
        name = profile.GetText(kProfileName);
        profile.ReleaseDispatch();
        // Only the first match is removed. The function returns 1 whether or not any name matched.
        if (name == profileName) {
            m_Profiles.Call(kProfilesRemove, {Int(position)});
            break;
        }
    }
    return 1;
}
