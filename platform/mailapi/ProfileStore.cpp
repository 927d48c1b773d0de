#include "platform/mailapi/ProfileStore.h"

#include "platform/system/StoreFile.h"
#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <mutex>

namespace platform::mailapi {

namespace {

// Process-wide: the profiles are one file of the machine (as the mail client's are); its cache
// and its lock are the process's.
std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

// The file as last read. It is only ever replaced whole, so a version is known by its identity
// and times and is parsed once: the profile manager reads it for every call (#14).
struct LoadedProfiles {
    QString path;
    bool present = false;
    FileVersion version;
    QList<MailProfile> profiles;
    bool damaged = false;
    QString reason;
};
LoadedProfiles g_loaded;  // guarded by Lock()

// Profiles made while the file of their root cannot be read. They live in memory only, so a
// PST still opens through its temporary profile and the file is never written (#14).
QHash<QString, QList<MailProfile>> g_unsaved;  // guarded by Lock()

bool TextList(const QJsonValue& value, QStringList* texts)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray())
        return false;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            return false;
        *texts << item.toString();
    }
    return true;
}

bool OptionalText(const QJsonObject& object, const QString& key, QString* text)
{
    const QJsonValue value = object.value(key);
    *text = value.toString();
    return value.isUndefined() || value.isString();
}

bool ParseServices(const QJsonValue& value, QList<ProfileService>* services)
{
    if (value.isUndefined())
        return true;
    if (!value.isArray())
        return false;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject o = item.toObject();
        ProfileService s;
        if (!item.isObject() || !OptionalText(o, QStringLiteral("service"), &s.service)
            || !OptionalText(o, QStringLiteral("display_name"), &s.displayName)
            || !OptionalText(o, QStringLiteral("pst_path"), &s.pstPath))
            return false;
        services->append(s);
    }
    return true;
}

// Profile `number` (from 1) of the file; false with `reason` when it is not as written here.
bool ParseProfile(const QJsonValue& value, qsizetype number, MailProfile* p, QString* reason)
{
    const QJsonObject o = value.toObject();
    const QJsonValue name = o.value(QStringLiteral("name"));
    if (!value.isObject() || !name.isString()) {
        *reason = QStringLiteral("profile %1 has no text \"name\"").arg(number);
        return false;
    }
    p->name = name.toString();
    if (!TextList(o.value(QStringLiteral("stores")), &p->stores)) {
        *reason =
            QStringLiteral("the \"stores\" of profile \"%1\" are not a list of texts").arg(p->name);
        return false;
    }
    if (!ParseServices(o.value(QStringLiteral("services")), &p->services)) {
        *reason = QStringLiteral("the \"services\" of profile \"%1\" are not a list of services")
                      .arg(p->name);
        return false;
    }
    return true;
}

bool ParseProfiles(const QByteArray& bytes, QList<MailProfile>* profiles, QString* reason)
{
    QJsonObject root;
    if (!StoreFile::ParseObject(bytes, &root, reason))
        return false;
    // An empty file or "{}" holds nothing that a write could lose.
    const QJsonValue list = root.value(QStringLiteral("profiles"));
    if (list.isUndefined() && root.isEmpty())
        return true;
    if (!list.isArray()) {
        *reason = QStringLiteral("it has no \"profiles\" list");
        return false;
    }
    const QJsonArray array = list.toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        MailProfile p;
        if (!ParseProfile(array.at(i), i + 1, &p, reason))
            return false;
        profiles->append(p);
    }
    return true;
}

LoadedProfiles ReadFile(const QString& path)
{
    LoadedProfiles loaded;
    loaded.path = path;
    const StoreFile::Content content = StoreFile::Read(path);
    loaded.present = content.state != StoreFile::State::Missing;
    loaded.version = content.version;
    if (content.state == StoreFile::State::Unreadable) {
        loaded.damaged = true;
        loaded.reason = content.reason;
    } else if (content.state == StoreFile::State::Read
               && !ParseProfiles(content.bytes, &loaded.profiles, &loaded.reason)) {
        loaded.damaged = true;
        loaded.profiles.clear();
    }
    return loaded;
}

// The file of the current root, read again only when it has changed. A damaged file is reported
// to the user once per version.
const LoadedProfiles& Load()
{
    const QString path = ProfileStore::FilePath();
    FileVersion now;
    const bool present = StoreFile::CurrentVersion(path, &now);
    if (g_loaded.path != path || g_loaded.present != present || !(g_loaded.version == now))
        g_loaded = present ? ReadFile(path) : LoadedProfiles{path, false, {}, {}, false, {}};
    if (!g_loaded.damaged) {
        StoreFile::ForgetDamage(path);
        return g_loaded;
    }
    StoreFile::ReportDamage(
        path, g_loaded.version,
        QStringLiteral("The profile file \"%1\" cannot be read: %2.\n\n"
                       "Pagevane leaves it as it is and lists no profiles under My Mailbox until "
                       "it is mended; opening PST files still works. To recover, correct the "
                       "file, or move it away to start again without profiles.")
            .arg(path, g_loaded.reason));
    return g_loaded;
}

// The profiles of the file (none when it is damaged), then those kept in memory.
QList<MailProfile> AllProfiles()
{
    const LoadedProfiles& loaded = Load();
    const QList<MailProfile> unsaved = g_unsaved.value(loaded.path);
    if (unsaved.isEmpty())
        return loaded.profiles;
    return (loaded.damaged ? QList<MailProfile>{} : loaded.profiles) + unsaved;
}

bool Write(const QList<MailProfile>& profiles, QString* writeError)
{
    QJsonArray array;
    for (const MailProfile& p : profiles) {
        QJsonArray services;
        for (const ProfileService& s : p.services)
            services.append(QJsonObject{{QStringLiteral("service"), s.service},
                                        {QStringLiteral("display_name"), s.displayName},
                                        {QStringLiteral("pst_path"), s.pstPath}});
        array.append(QJsonObject{{QStringLiteral("name"), p.name},
                                 {QStringLiteral("stores"), QJsonArray::fromStringList(p.stores)},
                                 {QStringLiteral("services"), services}});
    }
    platform::CreateSystemRoot();
    const QString path = ProfileStore::FilePath();
    QString reason;
    if (StoreFile::Write(path,
                         QJsonDocument(QJsonObject{{QStringLiteral("profiles"), array}}).toJson(),
                         &reason))
        return true;
    // #23: a full disk was reported as a profile that "exists already or" could not be written.
    if (writeError != nullptr)
        *writeError =
            QStringLiteral("The profile file \"%1\" cannot be written: %2.").arg(path, reason);
    return false;
}

}  // namespace

QString ProfileStore::FilePath()
{
    return platform::SystemRoot() + QStringLiteral("/profiles.json");
}

QList<MailProfile> ProfileStore::Profiles()
{
    std::lock_guard lock(Lock());
    return AllProfiles();
}

std::optional<MailProfile> ProfileStore::Find(const QString& name)
{
    std::lock_guard lock(Lock());
    for (const MailProfile& p : AllProfiles()) {
        if (p.name == name)
            return p;
    }
    return std::nullopt;
}

bool ProfileStore::Add(const MailProfile& profile, QString* writeError)
{
    std::lock_guard lock(Lock());
    for (const MailProfile& p : AllProfiles()) {
        if (p.name == profile.name)
            return false;
    }
    const LoadedProfiles& loaded = Load();
    if (loaded.damaged) {
        g_unsaved[loaded.path].append(profile);
        return true;
    }
    return Write(loaded.profiles + QList<MailProfile>{profile}, writeError);
}

bool ProfileStore::Update(const MailProfile& profile, QString* writeError)
{
    std::lock_guard lock(Lock());
    const LoadedProfiles& loaded = Load();
    for (MailProfile& p : g_unsaved[loaded.path]) {
        if (p.name == profile.name) {
            p = profile;
            return true;
        }
    }
    if (loaded.damaged)
        return false;
    QList<MailProfile> profiles = loaded.profiles;
    for (MailProfile& p : profiles) {
        if (p.name == profile.name) {
            p = profile;
            return Write(profiles, writeError);
        }
    }
    return false;
}

bool ProfileStore::RemoveAt(int index, QString* writeError)
{
    std::lock_guard lock(Lock());
    const LoadedProfiles& loaded = Load();
    const qsizetype inFile = loaded.damaged ? 0 : loaded.profiles.size();
    QList<MailProfile>& unsaved = g_unsaved[loaded.path];
    if (index < 0 || index >= inFile + unsaved.size())
        return false;
    if (index >= inFile) {
        unsaved.removeAt(index - inFile);
        return true;
    }
    QList<MailProfile> profiles = loaded.profiles;
    profiles.removeAt(index);
    return Write(profiles, writeError);
}

}  // namespace platform::mailapi
