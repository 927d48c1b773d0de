/*
 * Keeps the registry tree as one JSON object in the store file: the top holds one key per hive,
 * and each key may carry a "keys" object of sub-keys, a "values" object of typed values and a
 * "denied" mark. Read-only calls go through ReadKey and a per-process copy that is read again only
 * when the file's version changes. Changing calls go through WithKey, which takes StoreLock, reads
 * the file afresh, walks to the key with VisitKey, runs the change and saves the whole tree only
 * when something changed. A store that fails CheckKey is never written; each call answers through
 * Damaged instead.
 */
#include "platform/registry/Registry.h"

#include "platform/system/StoreFile.h"
#include "platform/system/SystemPaths.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>

#include <algorithm>
#include <functional>
#include <mutex>

#include <cstdio>

namespace platform {
namespace {

// Member names inside each key's JSON object; any other member of a key object is ignored by the
// checks and the walk.
const QString kSubKeys = QStringLiteral("keys");
const QString kValues = QStringLiteral("values");
const QString kDenied = QStringLiteral("denied");

// Process-wide: the registry is one store of the machine, kept in one file; this lock orders
// the process's reads and writes of it.
std::recursive_mutex g_lock;
// Why the last write of the store on this thread failed, as the system's last error is kept.
thread_local QString t_writeFailure;

// Any hive other than LocalMachine maps to the current-user name, so the two names are the only
// top-level keys the calls reach.
QString HiveName(RegHive hive)
{
    return hive == RegHive::LocalMachine ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                         : QStringLiteral("HKEY_CURRENT_USER");
}

QStringList SplitPath(RegHive hive, const QString& path)
{
    // Empty parts are dropped, so "Software\\\\Foo\\" and "Software\\Foo" name the same key.
    QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    // The hive becomes the first step of the walk, so SplitPath(LocalMachine, "Software\\Foo")
    // gives ["HKEY_LOCAL_MACHINE", "Software", "Foo"], and an empty path gives the hive key alone.
    parts.prepend(HiveName(hive));
    return parts;
}

// The stored spelling of `name` among the keys of `object`, or an empty text.
QString FindName(const QJsonObject& object, const QString& name)
{
    // The first key that matches without regard to case wins; the stored spelling is returned so
    // callers can insert or remove under the exact JSON key.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return {};
}

// Cross-process exclusion around one read-modify-write of the store file.
class StoreLock {
public:
    // m_guard is declared before m_file, so the in-process mutex is held before the lock file is
    // taken and is released only after the lock file is unlocked in destruction.
    StoreLock() : m_guard(g_lock), m_file(Registry::StorePath() + QStringLiteral(".lock"))
    {
        CreateSystemRoot();
        // In milliseconds: a lock file left for more than ten seconds counts as stale and may be
        // taken over, so a process that died holding it cannot block every later change.
        m_file.setStaleLockTime(10000);
        // Blocks until the lock file is held; the lock is released when the object is destroyed at
        // the end of the calling scope.
        m_file.lock();
    }

private:
    std::lock_guard<std::recursive_mutex> m_guard;
    QLockFile m_file;
};

// The store as read from its file: the tree, or why the file cannot be used.
struct LoadedStore {
    QString path;
    FileVersion version;
    QJsonObject root;
    // When true, `root` is empty and `reason` holds the text the user is shown.
    bool damaged = false;
    QString reason;
};

QString KeyName(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("the top of the store")
                          : QStringLiteral("the key %1").arg(path);
}

bool CheckValue(const QJsonValue& value)
{
    // A value that is not an object gives an empty object and so an empty type, which fails both
    // type tests below.
    const QJsonObject object = value.toObject();
    const QJsonValue data = object.value(QStringLiteral("data"));
    const QString type = object.value(QStringLiteral("type")).toString();
    if (type == QStringLiteral("sz"))
        return data.isString();
    // A dword must be a whole number from 0 to 4294967295: -1 and 4294967296 fail the range tests,
    // and a fractional 3.5 fails the last test because its integer reading differs from it.
    constexpr double kLargestDword = 4294967295.0;
    return type == QStringLiteral("dword") && data.isDouble() && data.toDouble() >= 0
           && data.toDouble() <= kLargestDword
           && data.toDouble() == static_cast<double>(data.toInteger());
}

// True when the key `node` (at `path`, "" for the top) and everything below it are as this store
// writes them; else `reason` says what is wrong first.
bool CheckKey(const QJsonObject& node, const QString& path, QString* reason)
{
    // Checks run in this order (mark, values, sub-keys, then each child depth-first), and the
    // first failure sets `reason` and ends the walk.
    const QJsonValue denied = node.value(kDenied);
    if (!denied.isUndefined() && !denied.isBool()) {
        *reason =
            QStringLiteral("%1 has a \"denied\" mark that is not true or false").arg(KeyName(path));
        return false;
    }
    const QJsonValue values = node.value(kValues);
    if (!values.isUndefined() && !values.isObject()) {
        *reason = QStringLiteral("the values of %1 are not a JSON object").arg(KeyName(path));
        return false;
    }
    const QJsonObject valueObject = values.toObject();
    for (auto it = valueObject.begin(); it != valueObject.end(); ++it) {
        if (!CheckValue(it.value())) {
            *reason = QStringLiteral("the value \"%1\" of %2 is neither a text nor a 32-bit number")
                          .arg(it.key(), KeyName(path));
            return false;
        }
    }
    const QJsonValue keys = node.value(kSubKeys);
    if (!keys.isUndefined() && !keys.isObject()) {
        *reason = QStringLiteral("the sub-keys of %1 are not a JSON object").arg(KeyName(path));
        return false;
    }
    const QJsonObject keyObject = keys.toObject();
    for (auto it = keyObject.begin(); it != keyObject.end(); ++it) {
        // Child paths are built as they are in the calls, with backslashes, so a bad entry is
        // reported as for example "the key HKEY_CURRENT_USER\\Software".
        const QString childPath = path.isEmpty() ? it.key() : path + QLatin1Char('\\') + it.key();
        if (!it.value().isObject()) {
            *reason = QStringLiteral("%1 is not a JSON object").arg(KeyName(childPath));
            return false;
        }
        if (!CheckKey(it.value().toObject(), childPath, reason))
            return false;
    }
    return true;
}

LoadedStore ReadStoreFile()
{
    LoadedStore store;
    store.path = Registry::StorePath();
    const StoreFile::Content content = StoreFile::Read(store.path);
    store.version = content.version;
    // Any state other than Unreadable and Read leaves `root` empty and the store usable, so the
    // first change starts a new tree.
    if (content.state == StoreFile::State::Unreadable) {
        store.damaged = true;
        store.reason = content.reason;
    } else if (content.state == StoreFile::State::Read) {
        // A parse failure fills `reason` itself; when parsing succeeds, CheckKey is what can set
        // it.
        store.damaged = !StoreFile::ParseObject(content.bytes, &store.root, &store.reason)
                        || !CheckKey(store.root, QString(), &store.reason);
        // A damaged store keeps no partial tree, so nothing can be read from or written over it.
        if (store.damaged)
            store.root = {};
    }
    // A good read clears any damage that was remembered for this path, so a report can be made
    // again if the file is damaged later.
    if (!store.damaged)
        StoreFile::ForgetDamage(store.path);
    return store;
}

// What the user is told about a damaged store: the file, why, and how to recover.
QString DamageMessage(const LoadedStore& store)
{
    return QStringLiteral(
               "The registry file \"%1\" cannot be used: %2.\n\n"
               "Pagevane leaves it as it is and cannot find Ghostscript or its printer "
               "until it is mended. To recover, run pagevane-setup: it keeps the damaged "
               "file beside it as \"%3\" and sets the registry up again.")
        .arg(store.path, store.reason,
             QFileInfo(store.path).fileName() + QStringLiteral(".damaged"));
}

// Tells the user, once for this version of the file, and gives the code every call answers.
long Damaged(const LoadedStore& store)
{
    StoreFile::ReportDamage(store.path, store.version, DamageMessage(store));
    return ERROR_REGISTRY_CORRUPT;
}

// The store as last read by this process. The file is only ever replaced whole (a new file is
// renamed over it), so a version is known by its file's identity and times, and
// reading needs no lock.
LoadedStore g_readStore;  // guarded by g_lock

// The store for reading: read again only when the file has been replaced since the last read.
const LoadedStore& LoadForReading()
{
    const QString path = Registry::StorePath();
    FileVersion now;
    // Without a current version of the file the store is treated as empty and usable, and any
    // remembered damage for the path is cleared.
    if (!StoreFile::CurrentVersion(path, &now)) {
        g_readStore = LoadedStore{path, {}, {}, false, {}};
        StoreFile::ForgetDamage(path);
    } else if (g_readStore.path != path || !(g_readStore.version == now)) {
        g_readStore = ReadStoreFile();
    }
    return g_readStore;
}

bool Save(const QJsonObject& root)
{
    QString reason;
    // The whole tree is written as indented JSON; on success the previous write failure text is
    // left as it was.
    if (StoreFile::Write(Registry::StorePath(), QJsonDocument(root).toJson(QJsonDocument::Indented),
                         &reason))
        return true;
    t_writeFailure = QStringLiteral("%1: %2").arg(Registry::StorePath(), reason);
    return false;
}

// Walks to the key of `parts`. With `create` missing keys are made. Calls `visit` on the key's
// object (which it may change) and writes the tree back when `visit` says it changed.
enum class Walk { Found, Missing, Denied };

Walk VisitKey(QJsonObject& node, const QStringList& parts, qsizetype at, bool create,
              const std::function<bool(QJsonObject&)>& visit, bool* changed)
{
    // The mark is checked before the end test, so a denied key refuses calls on itself as well as
    // on every key below it.
    if (node.value(kDenied).toBool())
        return Walk::Denied;
    if (at == parts.size()) {
        *changed = visit(node) || *changed;
        return Walk::Found;
    }
    // QJsonObject has value semantics: `children` and `child` are copies, so a change made deeper
    // in the walk must be inserted back at each level on the way up.
    QJsonObject children = node.value(kSubKeys).toObject();
    QString stored = FindName(children, parts.at(at));
    if (stored.isEmpty()) {
        if (!create)
            return Walk::Missing;
        // With `create`, a missing step is named with the caller's spelling and the walk goes on
        // into an empty object.
        stored = parts.at(at);
        *changed = true;
    }
    QJsonObject child = children.value(stored).toObject();
    const Walk result = VisitKey(child, parts, at + 1, create, visit, changed);
    // `changed` may already be true from a deeper step, so every ancestor re-inserts its copy and
    // the change reaches `root`.
    if (*changed) {
        children.insert(stored, child);
        node.insert(kSubKeys, children);
    }
    return result;
}

using KeyAction = std::function<long(QJsonObject&, bool*)>;

// Runs `action` on the key of `path` in `root`; `status` gets what the action answered.
Walk OnKey(QJsonObject& root, RegHive hive, const QString& path, bool create,
           const KeyAction& action, long* status, bool* changed)
{
    return VisitKey(
        root, SplitPath(hive, path), 0, create,
        [&](QJsonObject& key) {
            // The action reports its own change flag; VisitKey combines it with any keys that were
            // created on the way down.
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
    // The file is read afresh under the lock rather than from the read cache, so the change is
    // made on the latest tree another process saved.
    const LoadedStore store = ReadStoreFile();
    if (store.damaged)
        return Damaged(store);
    QJsonObject root = store.root;
    long status = ERROR_SUCCESS;
    bool changed = false;
    const Walk walk = OnKey(root, hive, path, create, action, &status, &changed);
    // Nothing is saved unless the walk reached the key: in create mode `changed` can be set while
    // making keys above a denied one, and that partial tree is dropped.
    if (walk == Walk::Found && changed && !Save(root))
        return ERROR_CANTWRITE;
    return WalkStatus(walk, status);
}

// Runs `action` on the key of `path` without changing the store.
long ReadKey(RegHive hive, const QString& path,
             const std::function<long(const QJsonObject&)>& action)
{
    // The reference from LoadForReading points into the shared cache, which only stays fixed while
    // g_lock is held.
    std::lock_guard guard(g_lock);
    const LoadedStore& store = LoadForReading();
    if (store.damaged)
        return Damaged(store);
    // OnKey takes a mutable tree, so it is given a copy; `action` sees the key only as const, and
    // `changed` is never used.
    QJsonObject root = store.root;
    long status = ERROR_SUCCESS;
    bool changed = false;
    const Walk walk = OnKey(
        root, hive, path, false, [&](QJsonObject& key, bool*) { return action(key); }, &status,
        &changed);
    return WalkStatus(walk, status);
}

long Unchanged(const QJsonObject&)
{
    return ERROR_SUCCESS;
}

QStringList SortedNames(const QJsonObject& object)
{
    QStringList names = object.keys();
    // Names differing only in case have no fixed order between them, but FindName keeps such pairs
    // out of the keys this file makes.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

long SetValue(RegHive hive, const QString& path, const QString& name, const QJsonObject& value)
{
    // The key must already exist; a missing key answers ERROR_FILE_NOT_FOUND instead of being
    // created.
    return WithKey(hive, path, false, [&](QJsonObject& key, bool* changed) {
        QJsonObject values = key.value(kValues).toObject();
        const QString stored = FindName(values, name);
        // The old spelling is removed first, so setting "path" over a stored "Path" leaves one
        // value, spelled "path".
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
    // An empty path would remove a hive key, so it is refused.
    if (parts.isEmpty())
        return ERROR_ACCESS_DENIED;
    // "Software\\Foo" splits into the parent "Software" and the key "Foo"; the walk checks denial
    // down to the parent, and the child's own mark is checked below.
    const QString last = parts.takeLast();
    return WithKey(hive, parts.join(QLatin1Char('\\')), false,
                   [&](QJsonObject& parent, bool* changed) {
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
    // A key that already exists is answered without the lock file or a write; otherwise the create
    // walk makes the missing keys and saves.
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

QString Registry::LastWriteFailure()
{
    return t_writeFailure;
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
            // Validation allowed only whole numbers from 0 to 4294967295 for dwords, so the cast
            // keeps the number.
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
    // A dword is given as decimal text, so 42 reads as "42".
    const QString text = value.type == RegValue::Type::String ? value.text
                                                              : QString::number(value.number);
    // The size counts a terminating NUL: "abc" needs 4, so bufferChars 3 gives ERROR_MORE_DATA and
    // 4 succeeds.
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
        // The names are sorted again on every call, so an index walk stays consistent only while
        // no other call adds or removes sub-keys.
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
    // A missing, denied or damaged key leaves the list empty; the status is not passed on.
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
        // Unlike SubKeys, value names are returned in the JSON object's own key order.
        names = key.value(kValues).toObject().keys();
        return long{ERROR_SUCCESS};
    });
    return names;
}

bool Registry::ShowDamage()
{
    LoadedStore store;
    {
        std::lock_guard guard(g_lock);
        // The cache is copied under the lock, so the user is told outside it with a tree no other
        // thread can replace meanwhile.
        store = LoadForReading();
    }
    if (!store.damaged)
        return false;
    StoreFile::ShowDamage(store.path, store.version, DamageMessage(store));
    return true;
}

long Registry::SetAsideDamagedStore(QString* movedTo)
{
    movedTo->clear();
    StoreLock lock;
    // Read afresh under the lock file, so a store another process has already moved or mended is
    // seen as usable and left alone.
    const LoadedStore store = ReadStoreFile();
    if (!store.damaged)
        return ERROR_SUCCESS;
    QString target = store.path + QStringLiteral(".damaged");
    // QFileInfo::exists follows links and calls a dangling link missing, so isSymLink is tested
    // too; the names tried are ".damaged", then ".damaged-2", ".damaged-3" and so on.
    for (int n = 2; QFileInfo(target).exists() || QFileInfo(target).isSymLink(); ++n)
        target = store.path + QStringLiteral(".damaged-%1").arg(n);
    // rename() moves whatever is there (a folder, a FIFO, a link itself) without opening it.
    if (std::rename(QFile::encodeName(store.path).constData(),
                    QFile::encodeName(target).constData())
        != 0)
        return ERROR_CANTWRITE;
    // The damage report for the old file is cleared, so the new store the next change writes
    // starts with no report waiting.
    StoreFile::ForgetDamage(store.path);
    *movedTo = target;
    return ERROR_SUCCESS;
}

long Registry::SetAccessDenied(RegHive hive, const QString& path, bool denied)
{
    StoreLock lock;
    const LoadedStore store = ReadStoreFile();
    if (store.damaged)
        return Damaged(store);
    QJsonObject root = store.root;
    bool changed = false;
    // The last step is taken off, so the walk stops at the parent; an empty path gives just the
    // hive, and the mark is then set on the hive key under the top.
    QStringList parts = SplitPath(hive, path);
    // Walk without the denial check of the key itself, which is what is being changed.
    const QString last = parts.takeLast();
    // A denied ancestor still stops the walk, and the call then answers ERROR_FILE_NOT_FOUND
    // rather than ERROR_ACCESS_DENIED.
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
    // The visit returns false when the child is missing, so a Found walk with nothing changed also
    // means the key was not there.
    if (walk != Walk::Found || !changed)
        return ERROR_FILE_NOT_FOUND;
    // The tree is saved even when the mark already had the asked value.
    return Save(root) ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

}  // namespace platform
