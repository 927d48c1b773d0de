#pragma once
// The mail profiles of this computer, the stand-in for the mail client's profiles: a profile
// name lists the PST/OST files of that mailbox (the first one is the default store) and the
// message services added through the profile manager. Kept in "<system root>/profiles.json":
//   {"profiles": [{"name": "Work", "stores": ["/home/ann/mail/work.ost"],
//                  "services": [{"service": "MSPST MS", "display_name": "Personal Folders",
//                                "pst_path": "..."}]}]}
// Names compare exactly (case counts). Every call reads the file afresh; changes are written
// atomically. Thread-safe.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform::mailapi {

struct ProfileService {
    QString service;
    QString displayName;
    QString pstPath;
};

struct MailProfile {
    QString name;
    QStringList stores;
    QList<ProfileService> services;
};

class ProfileStore {
public:
    static QString FilePath();
    // Every profile in the order stored. A missing or unreadable file gives none.
    static QList<MailProfile> Profiles();
    static std::optional<MailProfile> Find(const QString& name);
    // Appends a profile; false when one of that exact name exists or the file cannot be
    // written.
    static bool Add(const MailProfile& profile);
    // Replaces the profile of the same name; false when there is none or on a write failure.
    static bool Update(const MailProfile& profile);
    // Removes the profile at `index` (from 0); false when out of range or on a write failure.
    static bool RemoveAt(int index);
};

}  // namespace platform::mailapi
