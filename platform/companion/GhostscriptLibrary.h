#pragma once
// Ghostscript's library interface, loaded at run time (dlopen of the library the argument file
// names) so that only Ghostscript's shared library is needed, not its headers.

#include <QString>

namespace platform::companion {

class GhostscriptLibrary {
public:
    // The codes and numbers of the interface used here.
    static constexpr int kArgEncodingUtf8 = 1;
    static constexpr int kErrorQuit = -101;  // "quit" ends a successful run
    static constexpr int kPermitFileReading = 0;
    static constexpr int kPermitFileWriting = 1;

    // False, with a line on standard error, when the library or one of its functions is missing.
    // Adding and removing permitted paths is optional (older libraries lack it): see
    // CanPermitPaths. Loading the same library again does nothing.
    bool Load(const QString& path);
    // What the last Load found wrong, as it wrote it to standard error.
    QString Problem() const { return m_problem; }
    bool CanPermitPaths() const
    {
        return addControlPath != nullptr && removeControlPath != nullptr;
    }

    int (*newInstance)(void**, void*) = nullptr;
    void (*deleteInstance)(void*) = nullptr;
    int (*setArgEncoding)(void*, int) = nullptr;
    int (*initWithArgs)(void*, int, char**) = nullptr;
    int (*runString)(void*, const char*, int, int*) = nullptr;
    int (*addControlPath)(void*, int, const char*) = nullptr;
    int (*removeControlPath)(void*, int, const char*) = nullptr;
    int (*setStdio)(void*, int (*)(void*, char*, int), int (*)(void*, const char*, int),
                    int (*)(void*, const char*, int)) = nullptr;
    int (*exit)(void*) = nullptr;

private:
    void* m_handle = nullptr;
    QString m_path;  // of the library loaded
    QString m_problem;
};

}  // namespace platform::companion
