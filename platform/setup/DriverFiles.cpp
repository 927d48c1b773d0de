/*
 * Supplies a fixed list of driver file names, the bytes each one should hold and the two spool
 * folders they go to, then writes them so that a repeated run changes nothing. Place walks Names,
 * asks Content for each name, compares the result with what is already on disk and rewrites only a
 * file that differs. Names and Content must stay in step: Content gives an empty array for a name
 * it does not know, and Place would write that as an empty file.
 */
#include "platform/setup/DriverFiles.h"

#include "platform/system/SystemPaths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace platform {
namespace {

// A minimal PostScript printer description: colour, Letter and A4, 600 dpi, the base fonts.
const char kPpd[] =
    "*PPD-Adobe: \"4.3\"\n"
    "*% Printer description of the Pagevane virtual PostScript printer.\n"
    "*FormatVersion: \"4.3\"\n"
    "*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n"
    "*PCFileName: \"OEM.PPD\"\n"
    "*Manufacturer: \"Pagevane\"\n"
    "*Product: \"(Pagevane PDF)\"\n"
    "*ModelName: \"Pagevane PDF\"\n"
    "*ShortNickName: \"Pagevane PDF\"\n"
    "*NickName: \"Pagevane PDF\"\n"
    "*PSVersion: \"(3010.000) 0\"\n"
    "*LanguageLevel: \"3\"\n"
    "*ColorDevice: True\n"
    "*DefaultColorSpace: RGB\n"
    "*FileSystem: False\n"
    "*Throughput: \"1\"\n"
    "*TTRasterizer: Type42\n"
    "*OpenUI *PageSize: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: Letter\n"
    "*PageSize Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*PageSize A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n"
    "*OpenUI *PageRegion: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageRegion\n"
    "*DefaultPageRegion: Letter\n"
    "*PageRegion Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*PageRegion A4: \"<</PageSize[595 842]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n"
    "*DefaultImageableArea: Letter\n"
    "*ImageableArea Letter: \"0 0 612 792\"\n"
    "*ImageableArea A4: \"0 0 595 842\"\n"
    "*DefaultPaperDimension: Letter\n"
    "*PaperDimension Letter: \"612 792\"\n"
    "*PaperDimension A4: \"595 842\"\n"
    "*DefaultResolution: 600dpi\n"
    "*DefaultFont: Courier\n"
    "*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
    "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\n"
    "*Font Times-Roman: Standard \"(001.007S)\" Standard ROM\n"
    "*Font Symbol: Special \"(001.007S)\" Special ROM\n"
    "*% End of the printer description\n";

// Builds the text of each file other than oem.ppd: one fixed sentence with `role` spliced in and a
// trailing newline, so the four files differ only in that phrase.
QByteArray StandIn(const char* role)
{
    return QByteArray("Pagevane stand-in for the PostScript driver's ") + role
           + ". The virtual printer hands its jobs to Ghostscript; nothing reads this file.\n";
}

}  // namespace

QStringList DriverFiles::Names()
{
    // Place writes the files in this order. The mixed case is significant, because Content matches
    // names exactly.
    return {QStringLiteral("oem.ppd"), QStringLiteral("ps5ui.dll"), QStringLiteral("PSCRIPT5.DLL"),
            QStringLiteral("PSCRIPT.HLP"), QStringLiteral("PSCRIPT.NTF")};
}

QByteArray DriverFiles::Content(const QString& name)
{
    // The match is case-sensitive, so "OEM.PPD" or any other name not listed here falls through to
    // the empty result below.
    if (name == QStringLiteral("oem.ppd"))
        return QByteArray(kPpd);
    if (name == QStringLiteral("ps5ui.dll"))
        return StandIn("user-interface module");
    if (name == QStringLiteral("PSCRIPT5.DLL"))
        return StandIn("rendering module");
    if (name == QStringLiteral("PSCRIPT.HLP"))
        return StandIn("help file");
    if (name == QStringLiteral("PSCRIPT.NTF"))
        return StandIn("font metrics file");
    return {};
}

QStringList DriverFiles::Folders()
{
    // The trailing slash lets both folder names be appended as they are.
    const QString spool = SystemFolder() + QStringLiteral("/spool/");
    return {spool + QStringLiteral("CPSTmp64"), spool + QStringLiteral("CPSTmp")};
}

bool DriverFiles::Place(const QString& folder, QString* error)
{
    // Stores the reason only when the caller passed somewhere to keep it, and always yields false,
    // so each failure below is a single return.
    auto fail = [error](const QString& why) {
        if (error != nullptr)
            *error = why;
        return false;
    };
    // mkpath also succeeds when the folder already exists, so a second run passes this step.
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create the folder %1.").arg(folder));
    for (const QString& name : Names()) {
        const QString path = folder + QLatin1Char('/') + name;
        const QByteArray content = Content(name);
        QFile existing(path);
        // A file whose bytes already match is skipped, which leaves it untouched on a rerun. A
        // file that cannot be opened, whether missing or unreadable, is simply written.
        if (existing.open(QIODevice::ReadOnly) && existing.readAll() == content)
            continue;
        QSaveFile file(path);
        // QSaveFile writes to a temporary file and renames it only on commit, so a short write or
        // a failed commit leaves the old file in place. The loop stops at the first failure, and
        // the names after it are not attempted.
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size()
            || !file.commit())
            return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    }
    return true;
}

}  // namespace platform
