#include "pdfprinter/GhostscriptPaths.h"

#include "pdfprinter/CFileException.h"
#include "pdfprinter/CIniFile.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/EngineTexts.h"
#include "platform/registry/Registry.h"
#include "platform/system/MessageBox.h"

#include <QFileInfo>
#include <QLoggingCategory>

using platform::RegHive;
using platform::Registry;

Q_LOGGING_CATEGORY(lcGhostscriptPaths, "pagevane.pdfprinter.ghostscript")

namespace {

constexpr int kVersionNameChars = 20;  // the version's name with its terminator
constexpr int kGsDllChars = 130;       // 260 bytes
constexpr int kGsLibChars = 390;       // 780 bytes

struct GhostscriptVersion {
    QString gsDll;
    QString gsLib;
};

// The first registered key that opens; "" when none does.
QString OpenGhostscriptKey()
{
    for (const QString& key : pdfprinter::kGhostscriptKeys) {
        if (Registry::OpenKey(RegHive::LocalMachine, key) == platform::ERROR_SUCCESS)
            return key;
    }
    return {};
}

// The version names of `key` whose first character is a digit, in enumeration order. The first
// enumeration that fails ends the list, also for a name too long for its buffer.
QStringList VersionNames(const QString& key)
{
    QStringList names;
    for (int index = 0;; ++index) {
        QString name;
        if (Registry::EnumKey(RegHive::LocalMachine, key, index, &name) != platform::ERROR_SUCCESS)
            break;
        if (name.size() >= kVersionNameChars)
            break;
        if (!name.isEmpty() && name.front() >= QLatin1Char('0') && name.front() <= QLatin1Char('9'))
            names << name;
    }
    return names;
}

bool ReadVersion(const QString& path, GhostscriptVersion* version)
{
    if (Registry::OpenKey(RegHive::LocalMachine, path) != platform::ERROR_SUCCESS)
        return false;
    if (Registry::QueryString(RegHive::LocalMachine, path, QStringLiteral("GS_DLL"),
                              &version->gsDll, kGsDllChars)
        != platform::ERROR_SUCCESS)
        return false;
    if (Registry::QueryString(RegHive::LocalMachine, path, QStringLiteral("GS_LIB"),
                              &version->gsLib, kGsLibChars)
        != platform::ERROR_SUCCESS)
        return false;
    return QFileInfo::exists(version->gsDll);
}

bool FindGhostscript(GhostscriptVersion* chosen)
{
    const QString key = OpenGhostscriptKey();
    if (key.isEmpty())
        return false;
    for (const QString& name : VersionNames(key)) {
        GhostscriptVersion version;
        if (ReadVersion(key + QLatin1Char('\\') + name, &version)) {
            *chosen = version;
            return true;
        }
    }
    return false;
}

bool ConfigHoldsLibrary(const CIniFile& cfg, const QString& gsDll)
{
    const CIniFile::CIniSection* section = cfg.FindSection(pdfprinter::kSectionName);
    if (section == nullptr)
        return false;
    const CIniFile::CIniSection::CIniKey* key = section->FindKey(pdfprinter::kGsPathKey);
    return key != nullptr && key->GetValue() == gsDll;
}

// Re-creates the settings file with the paths of `version`.
int WriteConfig(const GhostscriptVersion& version, const platform::MessageHandler& showMessage)
{
    CIniFile cfg(showMessage);
    try {
        cfg.Create(GetConfigFilePath());
        CIniFile::CIniSection* section = cfg.GetSection(pdfprinter::kSectionName);
        section->GetKey(pdfprinter::kGsPathKey)->SetValue(version.gsDll);
        if (!version.gsLib.isEmpty())
            section->GetKey(pdfprinter::kGsLibKey)
                ->SetValue(pdfprinter::GsLibIncludeOption(version.gsLib));
        cfg.Save();
    } catch (const CFileException& error) {
        // Also a path the 8-bit settings file cannot hold: better reported than half written.
        // The file and the system's reason follow the text (#23: a full disk gave no reason).
        platform::ShowMessage(
            showMessage,
            pdfprinter::TextWithReason(pdfprinter::kMsgCannotCreateConfig, error.ErrorMessage()),
            platform::MB_OK | platform::MB_ICONSTOP);
        return -1;
    }
    cfg.Close();
    return 1;
}

}  // namespace

namespace pdfprinter {

QString GsLibIncludeOption(const QString& gsLib)
{
    QString option = QStringLiteral("-I\"");
    for (qsizetype i = 0; i < gsLib.size(); ++i) {
        if (i > 0 && gsLib[i] == QLatin1Char(';'))
            option += QStringLiteral("\";\"");
        else
            option += gsLib[i];
    }
    return option + QStringLiteral("\";");
}

}  // namespace pdfprinter

int InitGsPaths(const platform::MessageHandler& showMessage)
{
    TraceLine("InitGsPaths");
    GhostscriptVersion version;
    if (!FindGhostscript(&version)) {
        // A damaged registry hides an installed Ghostscript: say so at every convert command
        // instead of asking for an installation (#14), once, though reading the registry has
        // queued the same report (#23).
        return Registry::ShowDamage() ? -1 : 0;
    }
    // A settings file whose content is damaged stayed unreadable for good: every convert command
    // said "Cannot read configuration file." and asked for Ghostscript. It is kept beside as
    // "cfg.damaged" and made anew, as a missing one is (#17).
    if (const QString movedTo = CIniFile::SetAsideDamaged(GetConfigFilePath());
        !movedTo.isEmpty()) {
        qCWarning(lcGhostscriptPaths) << "the damaged settings file was moved to" << movedTo;
        return WriteConfig(version, showMessage);
    }
    {
        CIniFile cfg(GetConfigFilePath(), showMessage);
        if (!cfg.IsOpen()) {
            platform::ShowMessage(showMessage, pdfprinter::kMsgCannotReadConfig,
                                  platform::MB_OK | platform::MB_ICONSTOP);
            return -1;
        }
        if (ConfigHoldsLibrary(cfg, version.gsDll)) {
            cfg.Close();
            return 1;
        }
        cfg.Close();
    }
    return WriteConfig(version, showMessage);
}

int CheckConfig(const platform::MessageHandler& showMessage)
{
    TraceLine("CheckConfig");
    CIniFile cfg(GetConfigFilePath(), showMessage);
    if (!cfg.IsOpen())
        return 0;
    const CIniFile::CIniSection* section = cfg.FindSection(pdfprinter::kSectionName);
    if (section == nullptr)
        return 0;
    const QString gsPath = section->GetKeyValue(pdfprinter::kGsPathKey);
    if (gsPath.isEmpty() || !QFileInfo::exists(gsPath))
        return 0;
    const long opened = Registry::OpenKey(RegHive::LocalMachine, pdfprinter::kPortSettingsKey);
    if (opened != platform::ERROR_SUCCESS && opened != platform::ERROR_ACCESS_DENIED)
        return 0;
    cfg.Close();
    return 1;
}
