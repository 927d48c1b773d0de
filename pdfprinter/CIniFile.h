#pragma once
// A settings file of named sections holding name=value keys ("cfg" in the working folder). One
// object is at once the open file and its parsed content, kept in file order.
//
// File format: 8-bit text (ISO 8859-1, one byte per character, no byte-order mark), lines ended
// by CR LF when written; LF alone also ends a line on reading. "[name]" starts a section,
// "name=value" is a key of the latest section; anything else is ignored.
//
// Opens are exclusive: while one object holds a file, every other open of it (by another object
// of this process or by another process using this class) fails. Names compare after trimming
// white space, without regard to the case of A-Z.
//
// Errors: a failed open shows "Missing configuration setting file please re-install the
// software." and leaves the object closed; Create and Save raise CFileException; Load raises
// CFileException on a read error or a key before any section ("Key could not be created").
// An object shows its messages through the handler it is made with. An object is used by one
// thread at a time.
#include "platform/system/MessageBox.h"

#include <QString>

#include <memory>
#include <vector>

class CIniFile {
public:
    class CIniSection {
    public:
        class CIniKey {
        public:
            explicit CIniKey(CIniSection* section) : m_pSection(section) {}
            // False, changing nothing, when another key of the same section has that name.
            bool SetName(const QString& name);
            void SetValue(const QString& value) { m_strValue = value; }
            QString GetName() const { return m_strName; }
            QString GetValue() const { return m_strValue; }

        private:
            QString m_strName;
            QString m_strValue;
            CIniSection* m_pSection = nullptr;  // not owned
        };

        explicit CIniSection(CIniFile* file) : m_pIniFile(file) {}
        CIniSection(const CIniSection&) = delete;
        CIniSection& operator=(const CIniSection&) = delete;

        CIniKey* FindKey(const QString& name) const;
        // The found key, or a new empty key of that name appended at the end.
        CIniKey* GetKey(const QString& name);
        // The key's value, or an empty text when there is no such key.
        QString GetKeyValue(const QString& name) const;
        // False, changing nothing, when another section of the same file has that name.
        bool SetName(const QString& name);
        QString GetName() const { return m_strName; }
        // The keys in file order (owned by the section).
        const std::vector<std::unique_ptr<CIniKey>>& Keys() const { return m_Keys; }

    private:
        CIniFile* m_pIniFile = nullptr;  // not owned
        QString m_strName;
        std::vector<std::unique_ptr<CIniKey>> m_Keys;
    };

    // `showMessage`: shows the messages of failed opens and loads.
    explicit CIniFile(platform::MessageHandler showMessage = {});
    // Opens `path` for reading only and loads it; on failure shows the message and stays closed.
    CIniFile(const QString& path, platform::MessageHandler showMessage);
    CIniFile(const CIniFile&) = delete;
    CIniFile& operator=(const CIniFile&) = delete;
    virtual ~CIniFile();

    virtual void Close();
    virtual void OpenReadOnly(const QString& path);
    virtual void OpenReadWrite(const QString& path);
    // Opens `path` for reading and writing, creating it or emptying it. Raises CFileException.
    virtual void Create(const QString& path);
    // Writes every section and key. Without a path into the object's own file, else into a new
    // file at `path`. Does nothing on an object opened for reading only. Raises CFileException;
    // the file written to keeps its old content when the save fails.
    virtual void Save(const QString& path = {});
    // Drops all sections and parses the file from its current position to its end.
    virtual void Load();

    void RemoveAll();
    CIniSection* FindSection(const QString& name) const;
    // The found section, or a new section of that name appended at the end.
    CIniSection* GetSection(const QString& name);
    // The sections in file order (owned by the file).
    const std::vector<std::unique_ptr<CIniSection>>& Sections() const { return m_Sections; }

    bool IsOpen() const { return m_fd >= 0; }
    bool IsReadOnly() const { return m_bReadOnly; }
    QString GetFilePath() const { return m_strFileName; }

    // A settings file whose content does not load (a key line before any section: random bytes,
    // a file of another kind) is moved aside as "<path>.damaged" ("<path>.damaged-2", ... when
    // that name is taken) for its owner to look at, so that a new one can take its place. No
    // message. The path it was moved to; empty when it loads, cannot be opened or moved.
    static QString SetAsideDamaged(const QString& path);
    // Name comparison of sections and keys: trimmed, case folded for A-Z only.
    static bool NamesEqual(const QString& a, const QString& b);

private:
    enum class OpenMode { ReadOnly, ReadWrite, CreateOrEmpty };

    // Opens and locks `path`; the errno of the failure, or 0.
    int OpenFile(const QString& path, OpenMode mode);
    // Opens with the failed-open message, then loads.
    void OpenAndLoad(const QString& path, OpenMode mode);
    void LoadReportingFailure();
    void ReleaseFile();
    QByteArray Serialize() const;

    bool m_bReadOnly = false;
    std::vector<std::unique_ptr<CIniSection>> m_Sections;

    int m_fd = -1;
    QString m_strFileName;
    const platform::MessageHandler m_showMessage;
};
