#include "platform/mailapi/ProfileStore.h"

#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <mutex>

namespace platform::mailapi {

namespace {

std::mutex& Lock()
{
    static std::mutex lock;
    return lock;
}

QList<MailProfile> Read()
{
    QFile file(ProfileStore::FilePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QJsonArray array =
        QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("profiles")).toArray();
    QList<MailProfile> profiles;
    for (const QJsonValue& value : array) {
        const QJsonObject o = value.toObject();
        MailProfile p;
        p.name = o.value(QLatin1String("name")).toString();
        for (const QJsonValue& s : o.value(QLatin1String("stores")).toArray())
            p.stores << s.toString();
        for (const QJsonValue& s : o.value(QLatin1String("services")).toArray()) {
            const QJsonObject so = s.toObject();
            p.services.append({so.value(QLatin1String("service")).toString(),
                               so.value(QLatin1String("display_name")).toString(),
                               so.value(QLatin1String("pst_path")).toString()});
        }
        profiles.append(p);
    }
    return profiles;
}

bool Write(const QList<MailProfile>& profiles)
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
    QDir().mkpath(platform::SystemRoot());
    QSaveFile file(ProfileStore::FilePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("profiles"), array}}).toJson());
    return file.commit();
}

}  // namespace

QString ProfileStore::FilePath()
{
    return platform::SystemRoot() + QStringLiteral("/profiles.json");
}

QList<MailProfile> ProfileStore::Profiles()
{
    std::lock_guard lock(Lock());
    return Read();
}

std::optional<MailProfile> ProfileStore::Find(const QString& name)
{
    std::lock_guard lock(Lock());
    for (const MailProfile& p : Read()) {
        if (p.name == name)
            return p;
    }
    return std::nullopt;
}

bool ProfileStore::Add(const MailProfile& profile)
{
    std::lock_guard lock(Lock());
    QList<MailProfile> profiles = Read();
    for (const MailProfile& p : profiles) {
        if (p.name == profile.name)
            return false;
    }
    profiles.append(profile);
    return Write(profiles);
}

bool ProfileStore::Update(const MailProfile& profile)
{
    std::lock_guard lock(Lock());
    QList<MailProfile> profiles = Read();
    for (MailProfile& p : profiles) {
        if (p.name == profile.name) {
            p = profile;
            return Write(profiles);
        }
    }
    return false;
}

bool ProfileStore::RemoveAt(int index)
{
    std::lock_guard lock(Lock());
    QList<MailProfile> profiles = Read();
    if (index < 0 || index >= profiles.size())
        return false;
    profiles.removeAt(index);
    return Write(profiles);
}

}  // namespace platform::mailapi
