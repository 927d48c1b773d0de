#pragma once
// Ghostscript's library interface, loaded at run time (dlopen of the library the argument file
// names) so that only Ghostscript's shared library is needed, not its headers.

class QString;

namespace platform::companion {

class GhostscriptLibrary {
public:
    // The codes and numbers of the interface used here.
    static constexpr int kArgEncodingUtf8 = 1;
    static constexpr int kErrorQuit = -101;  // "quit" ends a successful run
    static constexpr int kPermitFileWriting = 1;

    // False, with a line on standard error, when the library or one of its functions is missing.
    // Adding permitted paths is optional (older libraries lack it): see CanPermitPaths.
    bool Load(const QString& path);
    bool CanPermitPaths() const { return addControlPath != nullptr; }

    int (*newInstance)(void**, void*) = nullptr;
    void (*deleteInstance)(void*) = nullptr;
    int (*setArgEncoding)(void*, int) = nullptr;
    int (*initWithArgs)(void*, int, char**) = nullptr;
    int (*runString)(void*, const char*, int, int*) = nullptr;
    int (*addControlPath)(void*, int, const char*) = nullptr;
    int (*exit)(void*) = nullptr;

private:
    void* m_handle = nullptr;
};

}  // namespace platform::companion
