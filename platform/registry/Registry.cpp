#include "platform/registry/Registry.h"

#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QSaveFile>

#include <algorithm>
#include <functional>
#include <mutex>

#include <sys/stat.h>

namespace platform {
namespace {

const QString kSubKeys = QStringLiteral("keys");
const QString kValues = QStringLiteral("values");
const QString kDenied = QStringLiteral("denied");

std::recursive_mutex g_lock;

QString HiveName(RegHive hive)
{
    return hive == RegHive::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                         : QStringLiteral("HKEY_CURRENT_USER");
}

QStringList SplitPath(RegHive hive, const QString& path)
{
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    parts.prepend(HiveName(hive));
    return parts;
}

// The stored spelling of `name` among the keys of `object`, or an empty text.
QString FindName(const QJsonObject& object, const QString& name)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return {};
}

// Cross-process exclusion around one read-modify-write of the store file.
class StoreLock {
public:
    StoreLock() : m_guard(g_lock), m_file(Registry::StorePath() + QStringLiteral(".lock"))
    {
        QDir().mkpath(SystemRoot());
        m_file.setStaleLockTime(10000);
        m_file.lock();
    }

private:
    std::lock_guard<std::recursive_mutex> m_guard;
    QLockFile m_file;
};

QJsonObject Load()
{
    QFile file(Registry::StorePath());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The store as last read by this process, with what identifies that version of the file. The
// file is only ever replaced whole (QSaveFile renames a new file over it), so a version is known
// by its file's identity and times, and reading needs no lock.
struct ReadStore {
    QString path;
    struct stat identity {};
    QJsonObject root;
};
ReadStore g_readStore;  // guarded by g_lock

bool SameVersion(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The store for reading: read again only when the file has been replaced since the last read.
QJsonObject LoadForReading()
{
    const QString path = Registry::StorePath();
    struct stat now {};
    if (::stat(QFile::encodeName(path).constData(), &now) != 0) {
        g_readStore = {};
        return {};
    }
    if (g_readStore.path == path && SameVersion(g_readStore.identity, now))
        return g_readStore.root;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || ::fstat(file.handle(), &now) != 0) {
        g_readStore = {};
        return {};
    }
    g_readStore = ReadStore{path, now, QJsonDocument::fromJson(file.readAll()).object()};
    return g_readStore.root;
}

bool Save(const QJsonObject& root)
{
    QSaveFile file(Registry::StorePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(root).toJson(QJsonDocument::Indented));
    return file.commit();
}

// Walks to the key of `parts`. With `create` missing keys are made. Calls `visit` on the key's
// object (which it may change) and writes the tree back when `visit` says it changed.
enum class Walk { Found, Missing, Denied };

Walk VisitKey(QJsonObject& node, const QStringList& parts, qsizetype at, bool create,
              const std::function<bool(QJsonObject&)>& visit, bool* changed)
{
    if (node.value(kDenied).toBool())
        return Walk::Denied;
    if (at == parts.size()) {
        *changed = visit(node) || *changed;
        return Walk::Found;
    }
    QJsonObject children = node.value(kSubKeys).toObject();
    QString stored = FindName(children, parts.at(at));
    if (stored.isEmpty()) {
        if (!create)
            return Walk::Missing;
        stored = parts.at(at);
        *changed = true;
    }
    QJsonObject child = children.value(stored).toObject();
    const Walk result = VisitKey(child, parts, at + 1, create, visit, changed);
    if (*changed) {
        children.insert(stored, child);
        node.insert(kSubKeys, children);
    }
    return result;
}

using KeyAction = std::function<long(QJsonObject&, bool*)>;

// Runs `action` on the key of `path` in `root`; `status` gets what the action answered.
Walk OnKey(QJsonObject& root, RegHive hive, const QString& path, bool create, const KeyAction& action,
           long* status, bool* changed)
{
    return VisitKey(
        root, SplitPath(hive, path), 0, create,
        [&](QJsonObject& key) {
            bool keyChanged = false;
            *status = action(key, &keyChanged);
            return keyChanged;
        },
        changed);
}

long WalkStatus(Walk walk, long status)
{
    if (walk == Walk::Denied)
        return ERROR_ACCESS_DENIED;
    if (walk == Walk::Missing)
        return ERROR_FILE_NOT_FOUND;
    return status;
}

long WithKey(RegHive hive, const QString& path, bool create, const KeyAction& action)
{
    StoreLock lock;
    QJsonObject root = Load();
    long status = ERROR_SUCCESS;
    bool changed = false;
    const Walk walk = OnKey(root, hive, path, create, action, &status, &changed);
    if (walk == Walk::Found && changed && !Save(root))
        return ERROR_CANTWRITE;
    return WalkStatus(walk, status);
}

// Runs `action` on the key of `path` without changing the store.
long ReadKey(RegHive hive, const QString& path, const std::function<long(const QJsonObject&)>& action)
{
    std::lock_guard guard(g_lock);
    QJsonObject root = LoadForReading();
    long status = ERROR_SUCCESS;
    bool changed = false;
    const Walk walk = OnKey(
        root, hive, path, false, [&](QJsonObject& key, bool*) { return action(key); }, &status, &changed);
    return WalkStatus(walk, status);
}

long Unchanged(const QJsonObject&)
{
    return ERROR_SUCCESS;
}

QStringList SortedNames(const QJsonObject& object)
{
    QStringList names = object.keys();
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

long SetValue(RegHive hive, const QString& path, const QString& name, const QJsonObject& value)
{
    return WithKey(hive, path, false, [&](QJsonObject& key, bool* changed) {
        QJsonObject values = key.value(kValues).toObject();
        const QString stored = FindName(values, name);
        if (!stored.isEmpty())
            values.remove(stored);
        values.insert(name, value);
        key.insert(kValues, values);
        *changed = true;
        return long{ERROR_SUCCESS};
    });
}

// Removes the last key of `path` from its parent; without `tree` only a key with no sub-keys.
long DeleteTreeOrKey(RegHive hive, const QString& path, bool tree)
{
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return ERROR_ACCESS_DENIED;
    const QString last = parts.takeLast();
    return WithKey(hive, parts.join(QLatin1Char('\\')), false, [&](QJsonObject& parent, bool* changed) {
        QJsonObject children = parent.value(kSubKeys).toObject();
        const QString stored = FindName(children, last);
        if (stored.isEmpty())
            return long{ERROR_FILE_NOT_FOUND};
        const QJsonObject child = children.value(stored).toObject();
        if (child.value(kDenied).toBool())
            return long{ERROR_ACCESS_DENIED};
        if (!tree && !child.value(kSubKeys).toObject().isEmpty())
            return long{ERROR_ACCESS_DENIED};
        children.remove(stored);
        parent.insert(kSubKeys, children);
        *changed = true;
        return long{ERROR_SUCCESS};
    });
}

}  // namespace

QString Registry::StorePath()
{
    return SystemRoot() + QStringLiteral("/registry.json");
}

long Registry::CreateKey(RegHive hive, const QString& path)
{
    if (ReadKey(hive, path, Unchanged) == ERROR_SUCCESS)
        return ERROR_SUCCESS;
    return WithKey(hive, path, true, [](QJsonObject&, bool*) { return long{ERROR_SUCCESS}; });
}

long Registry::OpenKey(RegHive hive, const QString& path)
{
    return ReadKey(hive, path, Unchanged);
}

long Registry::DeleteKey(RegHive hive, const QString& path)
{
    return DeleteTreeOrKey(hive, path, false);
}

long Registry::DeleteTree(RegHive hive, const QString& path)
{
    return DeleteTreeOrKey(hive, path, true);
}

long Registry::SetString(RegHive hive, const QString& path, const QString& name,
                         const QString& value)
{
    return SetValue(hive, path, name,
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("sz")},
                                {QStringLiteral("data"), value}});
}

long Registry::SetDword(RegHive hive, const QString& path, const QString& name, quint32 value)
{
    return SetValue(hive, path, name,
                    QJsonObject{{QStringLiteral("type"), QStringLiteral("dword")},
                                {QStringLiteral("data"), static_cast<qint64>(value)}});
}

long Registry::DeleteValue(RegHive hive, const QString& path, const QString& name)
{
    return WithKey(hive, path, false, [&](QJsonObject& key, bool* changed) {
        QJsonObject values = key.value(kValues).toObject();
        const QString stored = FindName(values, name);
        if (stored.isEmpty())
            return long{ERROR_FILE_NOT_FOUND};
        values.remove(stored);
        key.insert(kValues, values);
        *changed = true;
        return long{ERROR_SUCCESS};
    });
}

long Registry::QueryValue(RegHive hive, const QString& path, const QString& name, RegValue* out)
{
    return ReadKey(hive, path, [&](const QJsonObject& key) {
        const QJsonObject values = key.value(kValues).toObject();
        const QString stored = FindName(values, name);
        if (stored.isEmpty())
            return long{ERROR_FILE_NOT_FOUND};
        const QJsonObject value = values.value(stored).toObject();
        RegValue result;
        if (value.value(QStringLiteral("type")).toString() == QStringLiteral("dword")) {
            result.type = RegValue::Type::Dword;
            result.number = static_cast<quint32>(value.value(QStringLiteral("data")).toInteger());
        } else {
            result.text = value.value(QStringLiteral("data")).toString();
        }
        if (out != nullptr)
            *out = result;
        return long{ERROR_SUCCESS};
    });
}

long Registry::QueryString(RegHive hive, const QString& path, const QString& name, QString* out,
                           std::optional<int> bufferChars)
{
    RegValue value;
    const long status = QueryValue(hive, path, name, &value);
    if (status != ERROR_SUCCESS)
        return status;
    const QString text = value.type == RegValue::Type::String ? value.text
                                                              : QString::number(value.number);
    if (bufferChars && text.size() + 1 > *bufferChars)
        return ERROR_MORE_DATA;
    if (out != nullptr)
        *out = text;
    return ERROR_SUCCESS;
}

long Registry::QueryDword(RegHive hive, const QString& path, const QString& name, quint32* out)
{
    RegValue value;
    const long status = QueryValue(hive, path, name, &value);
    if (status != ERROR_SUCCESS)
        return status;
    if (value.type != RegValue::Type::Dword)
        return ERROR_INVALID_PARAMETER;
    if (out != nullptr)
        *out = value.number;
    return ERROR_SUCCESS;
}

long Registry::EnumKey(RegHive hive, const QString& path, int index, QString* name)
{
    return ReadKey(hive, path, [&](const QJsonObject& key) {
        const QStringList names = SortedNames(key.value(kSubKeys).toObject());
        if (index < 0 || index >= names.size())
            return long{ERROR_NO_MORE_ITEMS};
        if (name != nullptr)
            *name = names.at(index);
        return long{ERROR_SUCCESS};
    });
}

QStringList Registry::SubKeys(RegHive hive, const QString& path)
{
    QStringList names;
    ReadKey(hive, path, [&](const QJsonObject& key) {
        names = SortedNames(key.value(kSubKeys).toObject());
        return long{ERROR_SUCCESS};
    });
    return names;
}

QStringList Registry::ValueNames(RegHive hive, const QString& path)
{
    QStringList names;
    ReadKey(hive, path, [&](const QJsonObject& key) {
        names = key.value(kValues).toObject().keys();
        return long{ERROR_SUCCESS};
    });
    return names;
}

long Registry::SetAccessDenied(RegHive hive, const QString& path, bool denied)
{
    StoreLock lock;
    QJsonObject root = Load();
    bool changed = false;
    QStringList parts = SplitPath(hive, path);
    // Walk without the denial check of the key itself, which is what is being changed.
    const QString last = parts.takeLast();
    const Walk walk = VisitKey(
        root, parts, 0, false,
        [&](QJsonObject& parent) {
            QJsonObject children = parent.value(kSubKeys).toObject();
            const QString stored = FindName(children, last);
            if (stored.isEmpty())
                return false;
            QJsonObject child = children.value(stored).toObject();
            child.insert(kDenied, denied);
            children.insert(stored, child);
            parent.insert(kSubKeys, children);
            return true;
        },
        &changed);
    if (walk != Walk::Found || !changed)
        return ERROR_FILE_NOT_FOUND;
    return Save(root) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace platform
