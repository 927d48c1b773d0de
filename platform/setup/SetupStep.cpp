/*
 * Prepares the system root in a fixed order and gathers what happened into one Result. Run refuses
 * a root containing a line break, creates the working folder and moves a damaged registry store
 * aside; a failure in any of these ends the run. Registering Ghostscript and placing the driver
 * files each record their errors and carry on, so one Result can hold several errors. Registry
 * values and files are written only when they differ, which is what makes a rerun change nothing.
 */
#include "platform/setup/SetupStep.h"

#include "platform/registry/Registry.h"
#include "platform/setup/DriverFiles.h"
#include "platform/setup/GhostscriptLocator.h"
#include "platform/system/SystemPaths.h"

namespace platform {
namespace {

// Value names under the Ghostscript version key.
const QString kGsDll = QStringLiteral("GS_DLL");
const QString kGsLib = QStringLiteral("GS_LIB");

// Sets a text value only when it differs, so a second run leaves the store as it is.
long SetStringOnce(const QString& key, const QString& name, const QString& value)
{
    QString current;
    // If the query fails for any reason, such as a missing value, the value is written.
    if (Registry::QueryString(RegHive::LocalMachine, key, name, &current) == ERROR_SUCCESS
        && current == value)
        return ERROR_SUCCESS;
    return Registry::SetString(RegHive::LocalMachine, key, name, value);
}

// The argument file of every print job holds these paths one per line: a line break would cut
// a path in two, so such a path is refused here, once, and never reaches a job (#14).
bool HasLineBreak(const QString& text)
{
    // NUL is refused as well, since it would end a C string early.
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))
           || text.contains(QChar(u'\0'));
}

}  // namespace

QString SetupStep::GhostscriptKey(const QString& version)
{
    // For example, version "10.02.1" gives SOFTWARE\GPL Ghostscript\10.02.1.
    return QStringLiteral("SOFTWARE\\GPL Ghostscript\\") + version;
}

SetupStep::Result SetupStep::Run()
{
    Result result;
    // This is checked before anything is created, so a refused root leaves the disk untouched.
    if (HasLineBreak(SystemRoot())) {
        result.ok = false;
        result.errors
            << QStringLiteral(
                   "The system root %1 contains a line break; choose a folder without one.")
                   .arg(SystemRoot());
        return result;
    }
    if (!CreateWorkingFolder()) {
        result.ok = false;
        result.errors << QStringLiteral("Cannot create the system root %1 and its working folder.")
                             .arg(SystemRoot());
        return result;
    }
    result.done << QStringLiteral("System root: %1").arg(SystemRoot());
    // Registering Ghostscript needs a usable store. When the store cannot be repaired, the driver
    // files are skipped as well.
    if (!RepairRegistry(result))
        return result;
    RegisterGhostscript(result);
    PlaceDriverFiles(result);
    return result;
}

bool SetupStep::RepairRegistry(Result& result)
{
    QString movedTo;
    // movedTo stays empty when there was nothing to move aside.
    if (Registry::SetAsideDamagedStore(&movedTo) != ERROR_SUCCESS) {
        result.ok = false;
        result.errors << QStringLiteral(
                             "The registry file %1 is damaged and cannot be moved aside.")
                             .arg(Registry::StorePath());
        return false;
    }
    if (!movedTo.isEmpty())
        result.done
            << QStringLiteral("Damaged registry file kept as %1; a new one is made").arg(movedTo);
    return true;
}

void SetupStep::RegisterGhostscript(Result& result)
{
    QString why;
    const auto gs = GhostscriptLocator::Find(&why);
    if (!gs) {
        result.ok = false;
        result.errors << why;
        return;
    }
    // These are exactly the paths that get stored, so they are checked here rather than in each
    // job.
    if (HasLineBreak(gs->libraryPath) || HasLineBreak(gs->libFolders)) {
        result.ok = false;
        result.errors << QStringLiteral("The Ghostscript paths %1 and %2 contain a line break.")
                             .arg(gs->libraryPath, gs->libFolders);
        return;
    }
    const QString key = GhostscriptKey(gs->version);
    // && short-circuits: a failed CreateKey skips both writes, and a failed GS_DLL skips GS_LIB.
    const bool stored = Registry::CreateKey(RegHive::LocalMachine, key) == ERROR_SUCCESS
                        && SetStringOnce(key, kGsDll, gs->libraryPath) == ERROR_SUCCESS
                        && SetStringOnce(key, kGsLib, gs->libFolders) == ERROR_SUCCESS;
    if (!stored) {
        result.ok = false;
        result.errors
            << QStringLiteral("Cannot register Ghostscript in %1.").arg(Registry::StorePath());
        return;
    }
    result.done << QStringLiteral("Ghostscript %1: %2").arg(gs->version, gs->libraryPath);
}

void SetupStep::PlaceDriverFiles(Result& result)
{
    // Each folder is handled on its own: a failure in the first is recorded and the second is
    // still tried.
    for (const QString& folder : DriverFiles::Folders()) {
        QString why;
        if (!DriverFiles::Place(folder, &why)) {
            result.ok = false;
            result.errors << why;
            continue;
        }
        result.done << QStringLiteral("Driver files: %1").arg(folder);
    }
}

}  // namespace platform
