#pragma once
// The registry stand-in: a tree of keys holding typed values (text and 32-bit numbers), kept in
// "<system root>/registry.json" and rewritten atomically after every change. Key and value names
// compare without regard to case ("Software" and "SOFTWARE" name one key); sub-keys are
// enumerated in case-insensitive order. Every call reads the file afresh, so two processes (the
// program and its tools) see each other's changes. Thread-safe.
//
// A store file that cannot be used (not a regular file, bad JSON, entries of the wrong type) is
// never written: every call answers ERROR_REGISTRY_CORRUPT, and the user is told once, naming
// the file and how to recover (pagevane-setup, which sets the damaged file aside). An empty file
// is an empty store.
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {

// Return codes of the registry calls.
enum RegStatus : long {
    ERROR_SUCCESS = 0,
    ERROR_FILE_NOT_FOUND = 2,
    ERROR_ACCESS_DENIED = 5,
    ERROR_INVALID_PARAMETER = 87,
    ERROR_MORE_DATA = 234,
    ERROR_NO_MORE_ITEMS = 259,
    ERROR_CANTWRITE = 1013,
    ERROR_REGISTRY_CORRUPT = 1015,
};

enum class RegHive { LocalMachine, CurrentUser };

struct RegValue {
    enum class Type { String, Dword };
    Type type = Type::String;
    QString text;
    quint32 number = 0;
};

class Registry {
public:
    // The file that holds the tree for the current system root.
    static QString StorePath();
    // Why the last change on this thread answered ERROR_CANTWRITE: the store file and the
    // system's reason ("<file>: No space left on device").
    static QString LastWriteFailure();

    // Creates the key and every missing parent. Existing keys are kept.
    static long CreateKey(RegHive hive, const QString& path);
    // ERROR_SUCCESS when the key exists, else ERROR_FILE_NOT_FOUND.
    static long OpenKey(RegHive hive, const QString& path);
    // Deletes a key without sub-keys (ERROR_ACCESS_DENIED when it has some).
    static long DeleteKey(RegHive hive, const QString& path);
    // Deletes a key with everything below it.
    static long DeleteTree(RegHive hive, const QString& path);

    static long SetString(RegHive hive, const QString& path, const QString& name,
                          const QString& value);
    static long SetDword(RegHive hive, const QString& path, const QString& name, quint32 value);
    static long DeleteValue(RegHive hive, const QString& path, const QString& name);

    static long QueryValue(RegHive hive, const QString& path, const QString& name, RegValue* out);
    // Text value. With a buffer size (in characters, the terminating NUL included) a longer
    // value gives ERROR_MORE_DATA and leaves `out` unchanged.
    static long QueryString(RegHive hive, const QString& path, const QString& name, QString* out,
                            std::optional<int> bufferChars = std::nullopt);
    static long QueryDword(RegHive hive, const QString& path, const QString& name, quint32* out);

    // The sub-key at `index` in case-insensitive order; ERROR_NO_MORE_ITEMS past the last.
    static long EnumKey(RegHive hive, const QString& path, int index, QString* name);
    static QStringList SubKeys(RegHive hive, const QString& path);
    static QStringList ValueNames(RegHive hive, const QString& path);

    // When the store file is damaged, tells the user so at once (the file, why, and how to
    // recover; once, whatever was waiting to be said of the same file) and returns true; false
    // when the store is usable.
    static bool ShowDamage();

    // When the store file is damaged, renames it to "<file>.damaged" (or "<file>.damaged-2", ...)
    // so that the next change starts a new store, and gives that name in `movedTo`. ERROR_SUCCESS
    // when the store is usable afterwards (`movedTo` empty when it already was), ERROR_CANTWRITE
    // when the damaged file cannot be moved.
    static long SetAsideDamagedStore(QString* movedTo);

    // Marks a key so that every call on it or below it answers ERROR_ACCESS_DENIED, as a key
    // whose rights were taken away. For the failure cases a test cannot make otherwise.
    static long SetAccessDenied(RegHive hive, const QString& path, bool denied);
};

}  // namespace platform
