/*
 * Holds the engine's name globals and builds its file paths. SetMonitorNames fills the names from
 * g_bIs64BitOS, so that flag must be set before SetMonitorNames runs. The path helpers join the
 * working folder with the fixed file names.
 */
#include "pdfprinter/EngineNames.h"

#include "pdfprinter/EngineTexts.h"
#include "platform/system/SystemPaths.h"

// Until start-up sets this, SetMonitorNames picks the 32-bit names.
bool g_bIs64BitOS = false;

QString g_pszMonitorName;
QString g_pszMonitorDll;
QString g_pszEnvironment;
QString g_pszUninstaller;
QString g_pszUninstallKey;

void SetMonitorNames()
{
    TraceLine("SetMonitorNames");
    g_pszMonitorName = QStringLiteral("Trevin");
    g_pszUninstallKey = QStringLiteral("Dorvak Port Monitor");
    if (g_bIs64BitOS) {
        g_pszMonitorDll = QStringLiteral("quisk64.so");
        g_pszEnvironment = QStringLiteral("Windows x64");
        g_pszUninstaller = QStringLiteral("unquisk64.so");
    } else {
        g_pszMonitorDll = QStringLiteral("quisk.so");
        g_pszEnvironment = QStringLiteral("Windows NT x86");
        g_pszUninstaller = QStringLiteral("unquisk");
    }
}

QString GetConfigFilePath()
{
    return platform::WorkingFolder() + QLatin1Char('/') + pdfprinter::kConfigFileName;
}

QString GetArgFilePath()
{
    return platform::WorkingFolder() + QLatin1Char('/') + pdfprinter::kArgFileName;
}

QString GetModuleFolder()
{
    return platform::ProgramFolder();
}

void TraceLine(const char* where)
{
    Q_UNUSED(where);
}
