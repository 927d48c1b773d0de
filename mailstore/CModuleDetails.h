#pragma once
// What the program learns about one running process from its executable (its first module).
#include <QString>

#include <cstdint>

class CModuleDetails {
public:
    std::uint32_t m_dwProcessId = 0;
    // No module handles here: the process identifier again, for the reader's orientation.
    std::uintptr_t m_hModule = 0;
    QString m_strNameUpper;  // the base name, upper-cased: the only field the readiness check reads
    QString m_strPathUpper;
    QString m_strName;
    std::uint32_t m_nFileSize = 0;  // low 32 bits
    std::int64_t m_tModified = 0;   // seconds since 1970
    // The executable carries no version translation table here: both stay 0.
    std::uint16_t m_wLanguage = 0;
    std::uint16_t m_wCodePage = 0;
    std::uint32_t m_dwLastError = 0;
};
