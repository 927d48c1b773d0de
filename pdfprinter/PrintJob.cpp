/*
 * Prepares a conversion row on the virtual printer and hands it to the mail-store side. First the
 * printer and the settings file are checked, and reinstalled when they are not usable. InitParams
 * must run first: it fills the PrintJob from the conversion settings, sets the row's output path
 * and points the printer at the row's argument file. PrintPdfAuto then rewrites that file, one
 * Ghostscript argument per line as ArgumentLines builds them, and makes the virtual printer the
 * default. After that it prints either one item through the row's own job, or a folder through
 * jobs of their own. The rest of the code reads the printer's device data into two byte blocks and
 * deletes leftover job files.
 */
#include "pdfprinter/PrintJob.h"

#include "pdfprinter/CFileException.h"
#include "pdfprinter/CIniFile.h"
#include "pdfprinter/ConversionSettings.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/EngineTexts.h"
#include "pdfprinter/GhostscriptPaths.h"
#include "pdfprinter/ItemJobs.h"
#include "pdfprinter/JobHandoff.h"
#include "pdfprinter/PrintRunState.h"
#include "pdfprinter/PrinterInstall.h"
#include "platform/registry/Registry.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/MessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::Spooler;

namespace {

constexpr quint32 kDefaultPrinterChars = 260;
constexpr int kDevModeSize = 220;

// The argument file ends every argument with CRLF, so a CR or LF inside a value would start an
// extra argument. A NUL is refused together with them.
bool HasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n'))
           || text.contains(QChar(u'\0'));
}

// Values that would add arguments are refused before anything is written: a password or a path
// is never silently changed. The security page and the setup refuse them first, once; this is
// the last guard.
bool ArgumentValuesAreSafe(const QString& gsPath, const QString& gsLib, const QString& outputFile,
                           const pdfprinter::PrintJob& job)
{
    // Passwords are checked only when encrypting, since ArgumentLines writes none otherwise.
    if (job.g_bEncrypt) {
        for (const QString& password : {job.g_strUserPassword, job.g_strOwnerPassword}) {
            if (HasLineBreak(password)) {
                platform::ShowMessage(job.showMessage, pdfprinter::kMsgPasswordLineBreak,
                                      platform::MB_OK | platform::MB_ICONSTOP);
                return false;
            }
        }
    }
    for (const QString& path : {gsPath, gsLib, outputFile}) {
        if (HasLineBreak(path)) {
            platform::ShowMessage(job.showMessage, pdfprinter::kMsgPathLineBreak,
                                  platform::MB_OK | platform::MB_ICONSTOP);
            return false;
        }
    }
    return true;
}

// "Cannot write arguments." with the file and the system's reason for `osError` (a full disk
// said nothing of its cause).
void ShowCannotWriteArgs(const platform::MessageHandler& showMessage, const QString& path,
                         int osError)
{
    const CFileException failure(CFileException::OsErrorToCause(osError), osError, path);
    platform::ShowMessage(
        showMessage,
        pdfprinter::TextWithReason(pdfprinter::kMsgCannotWriteArgs, failure.ErrorMessage()),
        platform::MB_OK | platform::MB_ICONSTOP);
}

// Writes `bytes` to the argument file, readable by its owner only; a failure is told through
// `showMessage`.
bool WriteOwnerOnlyFile(const QString& path, const QByteArray& bytes,
                        const platform::MessageHandler& showMessage)
{
    const QByteArray name = QFile::encodeName(path);
    // The mode passed to open applies only when the file is created. An existing file keeps its
    // old mode until fchmod below sets it to owner read and write.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                          S_IRUSR | S_IWUSR);
    if (fd < 0) {
        ShowCannotWriteArgs(showMessage, path, errno);
        return false;
    }
    ::flock(fd, LOCK_EX);  // no one else uses the file while it is written
    int failure = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
    qsizetype done = 0;
    // Short writes are handled by going on from `done`. A write of zero bytes is treated as a full
    // disk (ENOSPC), so the loop cannot spin.
    while (failure == 0 && done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done,
                                      static_cast<size_t>(bytes.size() - done));
        if (wrote < 0)
            failure = errno;
        else if (wrote == 0)
            failure = ENOSPC;
        else
            done += wrote;
    }
    // close always runs, but its error is kept only when nothing failed before, so the first cause
    // is the one reported.
    if (::close(fd) != 0 && failure == 0)
        failure = errno;
    if (failure != 0)
        ShowCannotWriteArgs(showMessage, path, failure);
    return failure == 0;
}

// Each UTF-16 unit goes little-endian at byte offset + 2·i. No terminator is written; it comes
// from the zero-filled block, and the caller must have made room for the text.
void PutUtf16(QByteArray* block, qsizetype offset, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        qToLittleEndian<quint16>(text[i].unicode(), block->data() + offset + 2 * i);
}

QByteArray DevModeBlock(const platform::DevMode& mode)
{
    constexpr quint32 kFieldsOrientationPaper = 0x1 | 0x2;
    // The block is zero-filled and is 220 bytes plus dmDriverExtra long, so the driver-extra bytes
    // and every field not set below stay zero.
    QByteArray block(kDevModeSize + mode.dmDriverExtra, '\0');
    // The name is cut to 31 units, at most 62 bytes, so bytes 62 and 63 stay zero as its
    // terminator.
    PutUtf16(&block, 0, mode.dmDeviceName.left(31));
    qToLittleEndian<quint16>(0x0401, block.data() + 64);  // dmSpecVersion
    qToLittleEndian<quint16>(kDevModeSize, block.data() + 68);
    qToLittleEndian<quint16>(mode.dmDriverExtra, block.data() + 70);
    qToLittleEndian<quint32>(kFieldsOrientationPaper, block.data() + 72);
    qToLittleEndian<qint16>(mode.dmOrientation, block.data() + 76);
    qToLittleEndian<qint16>(mode.dmPaperSize, block.data() + 78);
    return block;
}

QByteArray DevNamesBlock(const QString& driver, const QString& device, const QString& port)
{
    // Offsets count 16-bit characters from the start of the block, after a header of 4 characters
    // (8 bytes). For example, driver "ab", device "c" and port "d" give offsets 4, 7 and 9. The
    // block is 8 + (2+1+1+3)·2 = 22 bytes, and each string is followed by a zero character.
    const auto length = [](const QString& text) { return static_cast<quint16>(text.size()); };
    const quint16 driverOffset = 4;
    const quint16 deviceOffset = static_cast<quint16>(length(driver) + 5);
    const quint16 portOffset = static_cast<quint16>(length(driver) + length(device) + 6);
    QByteArray block(8 + (driver.size() + device.size() + port.size() + 3) * 2, '\0');
    qToLittleEndian<quint16>(driverOffset, block.data());
    qToLittleEndian<quint16>(deviceOffset, block.data() + 2);
    qToLittleEndian<quint16>(portOffset, block.data() + 4);
    // The fourth header word stays zero.
    qToLittleEndian<quint16>(0, block.data() + 6);
    PutUtf16(&block, 2 * driverOffset, driver);
    PutUtf16(&block, 2 * deviceOffset, device);
    PutUtf16(&block, 2 * portOffset, port);
    return block;
}

// A printer installed as direct by an earlier version despools one job at a time; it is made a
// queued printer, as the installation makes it now. A printer this user may not change stays.
void QueuePrinterJobs()
{
    platform::PrinterHandle handle = 0;
    // Changing the attributes needs full access. When that is refused, the printer is left as it
    // is.
    if (!Spooler::OpenPrinter(pdfprinter::kPrinterName, &handle, platform::PRINTER_ALL_ACCESS))
        return;
    platform::PrinterInfo2 info;
    if (Spooler::GetPrinter(handle, &info)
        && (info.Attributes & platform::PRINTER_ATTRIBUTE_DIRECT) != 0) {
        // Only the direct bit is cleared and the queued bit set; the printer's other attributes
        // are written back unchanged.
        info.Attributes = (info.Attributes & ~quint32{platform::PRINTER_ATTRIBUTE_DIRECT})
                          | platform::PRINTER_ATTRIBUTE_QUEUED;
        Spooler::SetPrinter(handle, info);
    }
    Spooler::ClosePrinter(handle);
}

}  // namespace

namespace pdfprinter {

quint32 PermissionWord(bool allowPrint, bool allowModify, bool allowCopy, bool allowAnnotate)
{
    // For example, allowing print only gives 0xFFFC with 0x8, 0x10 and 0x20 cleared, which is
    // 0xFFC4 (65476).
    quint32 word = allowPrint ? 0xFFFC : 0xFFF8;
    if (!allowModify)
        word &= ~0x8u;
    if (!allowCopy)
        word &= ~0x10u;
    if (!allowAnnotate)
        word &= ~0x20u;
    return word;
}

void ReadGhostscriptPaths(QString* gsPath, QString* gsLib,
                          const platform::MessageHandler& showMessage)
{
    // When the settings file does not open, or has no such section, `gsPath` and `gsLib` keep the
    // values they had.
    CIniFile cfg(GetConfigFilePath(), showMessage);
    if (!cfg.IsOpen())
        return;
    if (const CIniFile::CIniSection* section = cfg.FindSection(pdfprinter::kSectionName)) {
        *gsPath = section->GetKeyValue(pdfprinter::kGsPathKey);
        *gsLib = section->GetKeyValue(pdfprinter::kGsLibKey);
    }
    cfg.Close();
}

bool WriteArgumentFile(const QString& path, const QString& outputFile, const QString& gsPath,
                       const QString& gsLib, const PrintJob& job)
{
    // The values are checked before any byte is written, so a refusal leaves the file as it was.
    if (!ArgumentValuesAreSafe(gsPath, gsLib, outputFile, job))
        return false;
    // UTF-8, as the paths of this system are; the companion reads it so (#14).
    QByteArray bytes;
    // Each argument becomes its own UTF-8 line ending in CRLF.
    for (const QString& line : ArgumentLines(gsPath, gsLib, outputFile, job))
        bytes += line.toUtf8() + "\r\n";
    return WriteOwnerOnlyFile(path, bytes, job.showMessage);
}

void RemoveOutputFiles(const QString& outputFile)
{
    const QFileInfo output(outputFile);
    QFile::remove(outputFile);
    // Sibling files, hidden and system ones too, are deleted as well. For example, "temp" also
    // removes "temp.x".
    const QStringList left = output.dir().entryList({output.fileName() + QStringLiteral(".*")},
                                                    QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : left)
        QFile::remove(output.dir().filePath(name));
}

QStringList ArgumentLines(const QString& gsPath, const QString& gsLib, const QString& outputFile,
                          const PrintJob& job)
{
    // The Ghostscript library path comes first and "-" last. `gsLib` is the include option line
    // stored in the settings file, written as it stands.
    QStringList lines{gsPath,
                      QStringLiteral("PS2PDF"),
                      QStringLiteral("-dNOPAUSE"),
                      QStringLiteral("-dBATCH"),
                      QStringLiteral("-dSAFER"),
                      QStringLiteral("-sDEVICE=pdfwrite"),
                      QStringLiteral("-sOutputFile=") + outputFile,
                      gsLib,
                      QStringLiteral("-r600"),
                      QStringLiteral("-dAutoRotatePages=/PageByPage")};
    if (job.g_bEncrypt) {
        // Permissions are written only with an owner password. Without one, the user password also
        // serves as the owner password: user "u" and no owner give -sOwnerPassword=u and
        // -sUserPassword=u, with no -dPermissions.
        if (!job.g_strOwnerPassword.isEmpty())
            lines << QStringLiteral("-dPermissions=") + job.g_strPermissions;
        lines << QStringLiteral("-sOwnerPassword=")
                     + (job.g_strOwnerPassword.isEmpty() ? job.g_strUserPassword
                                                         : job.g_strOwnerPassword);
        if (!job.g_strUserPassword.isEmpty())
            lines << QStringLiteral("-sUserPassword=") + job.g_strUserPassword;
        lines << QStringLiteral("-dEncryptionR=3");
    }
    lines << QStringLiteral("-dCompatibilityLevel=1.4")
          << QStringLiteral("-dPDFSETTINGS=/prepress");
    // The run's page size: every page is fitted to it, whatever size the job's pages have.
    if (!job.g_strPaperSize.isEmpty()) {
        // The size is lowercased, so "Letter" gives -sPAPERSIZE=letter.
        lines << QStringLiteral("-sPAPERSIZE=") + job.g_strPaperSize.toLower()
              << QStringLiteral("-dFIXEDMEDIA") << QStringLiteral("-dPDFFitPage")
              << QStringLiteral("-dPSFitPage");
    }
    lines << QStringLiteral("-");
    return lines;
}

QString OutputFilePath()
{
    return QFileInfo(GetArgFilePath()).path() + QLatin1Char('/') + kOutputFileName;
}

// Deletes the row's own files and every file matching the name patterns of jobs of their own,
// whatever their numbers.
void RemoveJobFiles()
{
    const QFileInfo output(OutputFilePath());
    const QDir folder = output.dir();
    QFile::remove(GetArgFilePath());
    RemoveOutputFiles(output.filePath());
    const QStringList own = folder.entryList(
        {kArgFilePrefix + QStringLiteral("*.txt"), output.fileName() + QStringLiteral("-*")},
        QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : own)
        QFile::remove(folder.filePath(name));
}

}  // namespace pdfprinter

int CheckPrinter(const platform::MessageHandler& showMessage)
{
    TraceLine("CheckPrinter");
    platform::PrinterHandle handle = 0;
    // Read access is enough to prove that the printer exists.
    if (Spooler::OpenPrinter(pdfprinter::kPrinterName, &handle, platform::PRINTER_READ)) {
        Spooler::ClosePrinter(handle);
        return 1;
    }
    const long error = Spooler::LastError();
    // Access denied means the printer is there but this user may not read it, so it counts as
    // present.
    if (error == platform::ERROR_ACCESS_DENIED)
        return 1;
    if (error == platform::RPC_S_SERVER_UNAVAILABLE)
        platform::ShowMessage(showMessage, pdfprinter::kMsgSpoolerStopped, platform::MB_OK);
    return 0;
}

int InitPrinter(const pdfprinter::PrintJob& job)
{
    TraceLine("InitPrinter");
    // A missing printer is only installed; the settings file is not checked on this path.
    if (CheckPrinter(job.showMessage) == 0)
        return InstallPrinter(job.showMessage);
    // With the printer and the settings both usable, a printer still set to despool directly is
    // switched to queued jobs.
    if (CheckConfig(job.showMessage) == 1) {
        QueuePrinterJobs();
        return 1;
    }
    platform::ShowMessage(job.showMessage, pdfprinter::kMsgNotInstalledProperly,
                          platform::MB_OK | platform::MB_ICONEXCLAMATION);
    // The settings file is deleted and recreated empty before reinstalling. If it cannot be
    // created, the printer is not removed and 0 is returned.
    QFile::remove(GetConfigFilePath());
    try {
        CIniFile cfg(job.showMessage);
        cfg.Create(GetConfigFilePath());
        cfg.Close();
    } catch (const CFileException&) {
        platform::ShowMessage(job.showMessage, pdfprinter::kMsgNeedAdminRights,
                              platform::MB_OK | platform::MB_ICONSTOP);
        return 0;
    }
    if (ForceRemovePrinter(job) == 0)
        return 0;
    return InstallPrinter(job.showMessage);
}

int InitParams(pdfprinter::StatusWindow* hWnd, pdfprinter::PrintJob* job)
{
    TraceLine("InitParams");
    // The status window is stored even when InitPrinter then fails.
    job->g_hStatusWnd = hWnd;
    if (InitPrinter(*job) == 0)
        return 0;
    const ConversionSettings* settings = g_ConversionSettings.get();
    if (settings == nullptr)
        return 0;
    job->g_strJobItem = settings->pszCurrentItem;
    job->g_strGsOutputFile = pdfprinter::OutputFilePath();
    // The jobs printed from now on go by the row's argument file (a job of its own chooses its
    // own).
    pdfprinter::ItemJobs::SelectOnPrinter({GetArgFilePath(), job->g_strGsOutputFile});
    // Any paper size other than PaperLetter gives A4.
    job->g_strPaperSize = settings->nPaperSize == PaperLetter ? QStringLiteral("Letter")
                                                              : QStringLiteral("A4");
    if (settings->bEncrypt) {
        // The permission word is stored as a decimal string, for example "65476".
        job->g_strPermissions = QString::number(
            pdfprinter::PermissionWord(settings->bAllowPrint != 0, settings->bAllowModify != 0,
                                       settings->bAllowCopy != 0, settings->bAllowAnnotate != 0));
        job->g_strUserPassword = settings->pszUserPassword;
        job->g_strOwnerPassword = settings->pszOwnerPassword;
        job->g_bEncrypt = 1;
    } else {
        // When not encrypting, earlier passwords and permissions are kept, but ArgumentLines
        // ignores them because g_bEncrypt is 0.
        job->g_bEncrypt = 0;
    }
    return 1;
}

int WriteArgs(const pdfprinter::PrintJob& job)
{
    TraceLine("WriteArgs");
    QString gsPath;
    QString gsLib;
    // The paths are read afresh on every call, so a change made by InitGsPaths since the last call
    // is used.
    pdfprinter::ReadGhostscriptPaths(&gsPath, &gsLib, job.showMessage);
    return pdfprinter::WriteArgumentFile(GetArgFilePath(), job.g_strGsOutputFile, gsPath, gsLib,
                                         job)
               ? 1
               : 0;
}

int PrintPdfAutoSetUp(const pdfprinter::PrintRunState* run, const pdfprinter::PrintJob& job)
{
    // A stop request returns -1 before anything is touched, and PrintPdfAuto passes that value on.
    if (run != nullptr && run->ConversionStopRequested())
        return -1;
    // The old file is deleted first, so a failed write leaves no outdated argument file for the
    // printer to use.
    QFile::remove(GetArgFilePath());
    if (WriteArgs(job) == 0) {
        QFile::remove(GetArgFilePath());
        return 0;
    }
    QString current;
    // If the default printer cannot be read, it is left unchanged.
    if (Spooler::GetDefaultPrinter(&current, kDefaultPrinterChars)
        && current != pdfprinter::kPrinterName)
        Spooler::SetDefaultPrinter(pdfprinter::kPrinterName);
    return 1;
}

int PrintPdfAuto(int nRow, pdfprinter::JobHandoff* pHandler, const pdfprinter::PrintRunState* run,
                 const pdfprinter::PrintJob& job)
{
    TraceLine("PrintPdfAuto");
    if (const int ready = PrintPdfAutoSetUp(run, job); ready != 1)
        return ready;
    if (pHandler == nullptr)
        return 0;
    // Without a run state, the row is treated as item scope.
    const bool items = run == nullptr || run->Scope() == Items;
    if (items) {
        // The key is the text after the last backslash: "A\B\C" gives "C", and text with no
        // backslash is used whole.
        const QString key = job.g_strJobItem.section(QLatin1Char('\\'), -1);
        return pHandler->PrintItem(key, 0, job) == 1 ? 1 : 0;
    }
    // Each item of the folder gets a job of its own, so that several convert at once.
    const std::unique_ptr<pdfprinter::ItemJobs> jobs = pdfprinter::ItemJobs::OwnJobs(job);
    // Any result from the handler other than 1 becomes 0. The jobs object is destroyed when this
    // returns.
    return pHandler->ConvertFolderItems(nRow, *jobs) == 1 ? 1 : 0;
}

bool GetPrinterDevSettings(QByteArray* phDevNames, QByteArray* phDevMode,
                           const platform::MessageHandler& showMessage)
{
    TraceLine("GetPrinterDevSettings");
    if (phDevNames == nullptr || phDevMode == nullptr)
        return false;
    platform::PrinterHandle handle = 0;
    if (!Spooler::OpenPrinter(pdfprinter::kPrinterName, &handle, platform::PRINTER_ACCESS_USE)) {
        // The spooler's text for its last error is shown.
        platform::ShowMessage(showMessage, Spooler::ErrorMessage(Spooler::LastError()),
                              platform::MB_OK | platform::MB_ICONEXCLAMATION);
        return false;
    }
    platform::PrinterInfo2 info;
    const bool read = Spooler::GetPrinter(handle, &info);
    // The handle is closed before the result is checked, so it is closed either way; on failure
    // the output blocks are left untouched.
    Spooler::ClosePrinter(handle);
    if (!read)
        return false;
    *phDevMode = DevModeBlock(info.devMode);
    *phDevNames = DevNamesBlock(info.pDriverName, info.pPrinterName, info.pPortName);
    return true;
}
