#pragma once
// The profile manager of a PST opening: makes the temporary profile (a GUID name, one
// "Personal Folders" service) and deletes it again. One is made for each opening.
#include "platform/dispatch/COleDispatchDriver.h"

class COleDispatchException;

class CCorvaneProfman {
public:
    CCorvaneProfman() = default;
    virtual ~CCorvaneProfman();
    CCorvaneProfman(const CCorvaneProfman&) = delete;
    CCorvaneProfman& operator=(const CCorvaneProfman&) = delete;

    // 1 when the profile, its service collection and its new service exist; the name goes to
    // `profileName`. A failure of the property bag's call raises to the caller.
    int CreateTempProfile(quintptr parentWindow, QString& profileName);
    // 1 after the search, 0 when the profile manager cannot be created. Library failures raise.
    int DeleteProfile(const QString& profileName);

    COleDispatchDriver m_Profiles;
};

// A new GUID in registry form, with braces and upper-case digits (38 characters).
QString NewGuidString();
// The exception's description as shown to the user (at most 499 characters).
QString GetComErrorText(const COleDispatchException& error);
// Removes every "\n" and "\r" and cuts trailing "." characters.
QString CleanErrorText(QString text);
