#pragma once
// The profile manager of a PST opening: makes the temporary profile (a GUID name, one
// "Personal Folders" service) and deletes it again. One is made for each opening.
#include "platform/dispatch/COleDispatchDriver.h"
#include "platform/dispatch/DispatchFactory.h"
#include "platform/system/MessageBox.h"

class COleDispatchException;

class CCorvaneProfman {
public:
    // `objects`: the mail library the profile manager's objects come from; it outlives this.
    // `showMessage`: shows its message boxes (empty: the process-wide way).
    explicit CCorvaneProfman(const platform::dispatch::DispatchFactory& objects,
                             platform::MessageHandler showMessage = {})
        : m_objects(objects),
          m_showMessage(std::move(showMessage))
    {
    }
    virtual ~CCorvaneProfman();
    CCorvaneProfman(const CCorvaneProfman&) = delete;
    CCorvaneProfman& operator=(const CCorvaneProfman&) = delete;

    // 1 when the profile, its service collection and its new service exist; the name goes to
    // `profileName`. A failure of the property bag's call raises to the caller.
    int CreateTempProfile(quintptr parentWindow, QString& profileName);
    // 1 after the search, 0 when the profile manager cannot be created. Library failures raise.
    int DeleteProfile(const QString& profileName);

    COleDispatchDriver m_Profiles;

private:
    const platform::dispatch::DispatchFactory& m_objects;
    const platform::MessageHandler m_showMessage;
};

// A new GUID in registry form, with braces and upper-case digits (38 characters).
QString NewGuidString();
// The exception's description as shown to the user (at most 499 characters).
QString GetComErrorText(const COleDispatchException& error);
// Removes every "\n" and "\r" and cuts trailing "." characters.
QString CleanErrorText(QString text);
