#include "conversion/ConversionWorker.h"

#include "conversion/ConversionTexts.h"
#include "mailstore/OutputNaming.h"
#include "mailstore/PathHelpers.h"
#include "platform/system/FileWrites.h"
#include "platform/system/MessageBox.h"
#include "shell/RunState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QThread>

#include <cerrno>
#include <deque>
#include <cstring>
#include <exception>

Q_LOGGING_CATEGORY(lcConversion, "pagevane.conversion")

using namespace conversion;

namespace {

// The text after the last "\" (folder paths) or "/".
QString NameOfKey(const QString& key)
{
    const qsizetype cut = std::max(key.lastIndexOf(QLatin1Char('\\')),
                                   key.lastIndexOf(QLatin1Char('/')));
    return key.mid(cut + 1);
}

bool Exists(const QString& path)
{
    return QFileInfo::exists(path);
}

}  // namespace

ConversionWorker::ConversionWorker(RunOptions options, RunPrinterSide& printer,
                                   mailstore::RunMailSide& mail, std::atomic<int>& stop,
                                   RunState& state, platform::MessageHandler showMessage)
    : m_options(std::move(options)),
      m_printer(printer),
      m_mail(mail),
      m_stop(stop),
      m_state(state),
      m_showMessage(std::move(showMessage)),
      m_outputNames(Exists)
{
    m_copyFile = [this](const QString& from, const QString& to) {
        m_nCopyError = platform::CopyToNewFile(from, to);
        return m_nCopyError == 0;
    };
}

ConversionWorker::~ConversionWorker() = default;

QString ConversionWorker::RunKey(int row) const
{
    return m_options.keys.value(row);
}

QString ConversionWorker::GetAttachmentFolder() const
{
    return m_strAttachmentFolder;
}

void ConversionWorker::BuildOutputFolderName()
{
    m_printer.BeginRun(m_options);
    m_strRecordFolder = m_options.destination;
    m_strOutputFolder = OutputFolderName(m_options.destination, m_clock());
}

int ConversionWorker::Run()
{
    m_mail.SetConvertedFileSink(this);
    BuildOutputFolderName();
    m_state.m_Converted.Set({});
    m_state.m_Failed.Set({});
    m_state.m_FailedItems.Set({});
    m_state.m_strFirstFailure.Set({});

    const bool itemScope = m_options.scope == Items;
    const int inFlight = itemScope ? m_printer.KeysInFlight() : 1;
    if (inFlight > 1) {
        ConvertKeysAhead(inFlight);
    } else {
        for (int i = 0; i < m_options.keys.size(); ++i) {
            m_nCurrent = i;
            emit RowStatusChanged(i, kStatusConverting);
            const auto failuresBefore = m_state.m_Failed.Get().size();
            if (!EndOfKey(i, ConvertItemGuarded(i), failuresBefore))
                break;
        }
    }
    m_printer.EndRun();
    const bool stopped = StopRequested();
    m_state.m_nStatusText = EndOfRunStatus(stopped);
    m_mail.SetConvertedFileSink(nullptr);
    emit RunEnded(stopped);
    return 1;
}

bool ConversionWorker::EndOfKey(int index, int result, qsizetype failuresBefore)
{
    const bool itemScope = m_options.scope == Items;
    // A folder whose items did not all make it is not shown as done.
    if (result == 0 && !itemScope && m_state.m_Failed.Get().size() != failuresBefore)
        result = -1;
    if (result == 0) {
        emit RowStatusChanged(index, kStatusDone);
        if (itemScope) {
            m_state.m_Converted.With([](QStringList& list) { list << kConvertedMark; });
            emit RowDestinationChanged(index, m_strLastPdf);
        }
        return true;
    }
    if (StopRequested()) {
        emit RowStatusChanged(index, kStatusStopped);
        RemoveTemporaryOutput();
        return false;
    }
    emit RowStatusChanged(index, kStatusFailed);
    RecordFailure(index, failuresBefore);
    RemoveTemporaryOutput();
    return true;
}

// The keys are printed up to `inFlight` ahead of the one being saved, while earlier ones
// convert; each is finished (its output awaited, saved, its row and the records written) in its
// turn, so that the rows, the names and the counts are those of one key at a time: a row shows
// "Converting..." while it is the one being finished. Stop finishes the key in turn and lets go
// of the ones printed ahead, whose rows stay "Pending.".
void ConversionWorker::ConvertKeysAhead(int inFlight)
{
    std::deque<std::pair<int, RunPrinterSide::KeyStart>> started;
    const auto finishOldest = [&]() {
        const auto [index, start] = started.front();
        started.pop_front();
        m_nCurrent = index;
        emit RowStatusChanged(index, kStatusConverting);
        const auto failuresBefore = m_state.m_Failed.Get().size();
        const int result = FinishKeyGuarded(index, start);
        m_printer.EndKey(index);
        return EndOfKey(index, result, failuresBefore);
    };
    const auto letGo = [&]() {
        for (const auto& [index, start] : started)
            m_printer.EndKey(index);
    };
    for (int i = 0; i < m_options.keys.size(); ++i) {
        // A stop is seen by the key in turn, as it would be while that key printed.
        if (StopRequested() && !started.empty()) {
            finishOldest();
            return letGo();
        }
        RunPrinterSide::KeyStart start = RunPrinterSide::KeyStart::NotReady;
        try {
            start = m_printer.StartKey(i);
        } catch (const std::exception& e) {
            qCWarning(lcConversion) << "conversion of row" << i << "failed:" << e.what();
        }
        started.emplace_back(i, start);
        if (started.size() >= static_cast<std::size_t>(inFlight) && !finishOldest())
            return letGo();
    }
    while (!started.empty()) {
        if (!finishOldest())
            return letGo();
    }
}

// Waits for the output of key `index` and saves it: 0 saved, -1 failed or stopped, as
// ConvertItem gives it.
int ConversionWorker::FinishKeyGuarded(int index, RunPrinterSide::KeyStart start)
{
    const QString name = NameOfKey(m_options.keys.value(index));
    try {
        if (start == RunPrinterSide::KeyStart::NotReady
            || start == RunPrinterSide::KeyStart::Stopped)
            return -1;
        QString output;
        const int printed = start == RunPrinterSide::KeyStart::Printing
                                ? m_printer.FinishKey(index, &output)
                                : 0;
        if (printed != 1) {
            ReportFailure(name, QStringLiteral("Conversion failed."));
            return -1;
        }
        return SaveConvertedFile(output, QString(), QString());
    } catch (const std::exception& e) {
        qCWarning(lcConversion) << "conversion of row" << index << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcConversion) << "conversion of row" << index << "failed";
    }
    return -1;
}

void ConversionWorker::RecordFailure(int index, qsizetype failuresBefore)
{
    const QString key = m_options.keys.value(index);
    if (m_options.scope == Items) {
        m_state.m_Failed.With([](QStringList& list) { list << kFailedMark; });
        const QString title = m_mail.GetItemFileTitle(key);
        const QString folder = m_state.m_strCurrentFolder.Get();
        m_state.m_FailedItems.With([&](TextMultiMap& map) { map.emplace(folder, title); });
        return;
    }
    // A folder that failed before any of its items was counted is counted once itself, so the
    // results dialog never shows no failure beside a failed row.
    if (m_state.m_Failed.Get().size() == failuresBefore) {
        m_state.m_Failed.With([&](QStringList& list) { list << key; });
        m_state.m_FailedItems.With(
            [&](TextMultiMap& map) { map.emplace(key + QLatin1Char('\\'), QString()); });
    }
}

int ConversionWorker::ConvertItemGuarded(int index)
{
    // One item's exception fails that item, not the run.
    try {
        return ConvertItem(index);
    } catch (const std::exception& e) {
        qCWarning(lcConversion) << "conversion of row" << index << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcConversion) << "conversion of row" << index << "failed";
    }
    return -1;
}

int ConversionWorker::ConvertItem(int index)
{
    const QString name = NameOfKey(m_options.keys.value(index));
    if (m_printer.InitParams(index) == 0)
        return -1;
    if (StopRequested())
        return -1;
    const int printed = m_printer.PrintPdfAuto(index);
    if (printed == 0) {
        ReportFailure(name, QStringLiteral("Conversion failed."));
        return -1;
    }
    if (printed != 1)
        return -1;
    if (m_options.scope == Folders)
        return 0;
    return SaveConvertedFile(m_printer.OutputFile(), QString(), QString());
}

int ConversionWorker::SaveConvertedFile(const QString& tempPdf, const QString& /*unused*/,
                                        const QString& key)
{
    if (StopRequested())
        return -1;
    const QString itemKey = m_options.scope == Items ? m_options.keys.value(m_nCurrent) : key;
    const QString name = NameOfKey(itemKey);

    bool found = false;
    for (int attempt = 0; attempt < 103 && !found; ++attempt)
        found = QFileInfo(tempPdf).isFile();
    if (!found) {
        ReportFailure(name, QStringLiteral("Unknown error."));
        return -1;
    }
    if (!QFileInfo(m_strRecordFolder).isDir()) {
        ReportFailure(name, QStringLiteral("Invalid output directory path."));
        return -1;
    }
    // One level, below an existing destination; an existing folder is fine, a file is not. The
    // reason is mkdir's own: a read-only destination said "No such file or directory" when a
    // later look-up had replaced it (#15).
    if (!QFileInfo(m_strOutputFolder).isDir()) {
        if (const int error = platform::CreateFolder(m_strOutputFolder); error != 0) {
            ReportFailure(name, ErrorText(error));
            return -1;
        }
    }
    m_strRecordFolder = m_strOutputFolder;

    m_strItemTitle = ItemTitle(m_mail.GetItemFileTitle(name));
    const OutputNames names = m_outputNames.Choose(m_strOutputFolder, m_strItemTitle);
    m_strAttachmentFolder = names.attachmentFolder;

    // The PDF first, then the attachments: a failed item leaves nothing behind, so that a second
    // run makes it once (#15). An item whose PDF cannot be saved saves no attachments; one whose
    // attachments cannot all be saved takes back its PDF (the mail side takes back its files).
    QString saved;
    m_nCopyError = 0;
    if (m_copyFile(tempPdf, names.pdfPath))
        saved = names.pdfPath;
    else if (!CopyToFreeName(tempPdf, kUnknownTitle, &saved)) {
        platform::ShowMessage(m_showMessage, kMsgUnknown, platform::MB_OK);
        ReportFailure(name, m_nCopyError != 0 ? ErrorText(m_nCopyError) : QString());
        return -1;
    }
    if (m_mail.SaveItemAttachments(name) == kAttachmentsNotSaved) {
        QFile::remove(saved);
        ReportFailure(name, m_mail.AttachmentError());
        return -1;
    }
    m_strLastPdf = saved;
    emit ConversionStatus(QStringLiteral("File saves as: ") + saved);
    return 0;
}

bool ConversionWorker::CopyToFreeName(const QString& tempPdf, const QString& title, QString* saved)
{
    const OutputNames names = m_outputNames.Choose(m_strOutputFolder, title);
    if (!m_copyFile(tempPdf, names.pdfPath))
        return false;
    *saved = names.pdfPath;
    return true;
}

void ConversionWorker::ReportFailure(const QString& name, const QString& reason)
{
    if (reason.isEmpty())
        return;
    emit ConversionStatus(name + QStringLiteral(": ") + reason);
    m_state.KeepFirstFailure(reason);
}

int ConversionWorker::EndOfRunStatus(bool stopped) const
{
    if (stopped)
        return Stopped;
    if (m_state.m_Failed.Get().isEmpty())
        return Done;
    // A run whose rows all failed is not "Done." (#15); the pane says why.
    return m_state.m_Converted.Get().isEmpty() ? Failed : DoneWithFailures;
}

void ConversionWorker::RemoveTemporaryOutput()
{
    // Deleted again while it is still there, for at most about a second: a file the converter
    // still holds must not stall the run for good.
    const QString output = m_printer.OutputFile();
    for (int attempt = 0; attempt < 50 && QFileInfo::exists(output); ++attempt) {
        if (!QFile::remove(output))
            QThread::msleep(20);
    }
}
