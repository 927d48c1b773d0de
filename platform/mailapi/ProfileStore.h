#pragma once
// The mail profiles of this computer, the stand-in for the mail client's profiles: a profile
// name lists the PST/OST files of that mailbox (the first one is the default store) and the
// message services added through the profile manager. Kept in "<system root>/profiles.json":
//   {"profiles": [{"name": "Work", "stores": ["/home/ann/mail/work.ost"],
//                  "services": [{"service": "MSPST MS", "display_name": "Personal Folders",
//                                "pst_path": "..."}]}]}
// Names compare exactly (case counts). Every call sees the file as it is now (it is parsed again
// only when it has changed); changes are written atomically. Thread-safe.
//
// A file that cannot be read as such (not a regular file, bad JSON, entries of the wrong type) is
// never written: it lists no profiles, the user is told once which file it is, and profiles added
// meanwhile (the temporary profile of a PST opening) are kept in memory only.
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
    // Every profile in the order stored, then those kept in memory. A missing or damaged file
    // gives none of its own.
    static QList<MailProfile> Profiles();
    static std::optional<MailProfile> Find(const QString& name);
    // Appends a profile (in memory while the file is damaged); false when one of that exact
    // name exists or the file cannot be written. A write failure is described in `writeError`
    // (the file and the system's reason); it stays empty otherwise.
    static bool Add(const MailProfile& profile, QString* writeError = nullptr);
    // Replaces the profile of the same name; false when there is none or on a write failure.
    static bool Update(const MailProfile& profile, QString* writeError = nullptr);
    // Removes the profile at `index` (from 0); false when out of range or on a write failure.
    static bool RemoveAt(int index, QString* writeError = nullptr);
};

}  // namespace platform::mailapi
