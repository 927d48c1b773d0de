/*
 * Connects the conversion view's run to the mail-store handler and the printer engine. BeginRun
 * replaces the global settings record g_ConversionSettings with the run's options. Each row then
 * goes through InitParams, which points the record at the row's key and sets up m_job. In item
 * scope, StartKey sets the printer up, creates the run's item jobs and starters on first use, and
 * starts the item's print on a starter thread. FinishKey waits for that start and finishes the
 * print, EndKey or EndRun let it go, and EndRun also drops the starters, the jobs and the job
 * files.
 */
#include "conversion/EngineServices.h"

#include "conversion/RichEditBodyPrinter.h"
#include "mailstore/CZorlaOutlookHandler.h"
#include "pdfprinter/ConversionSettings.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/ItemJobs.h"
#include "pdfprinter/PrintJob.h"
#include "pdfprinter/PrinterInstall.h"
#include "platform/mailapi/ItemPrint.h"

#include <QLoggingCategory>

#include <algorithm>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcConversion)

namespace conversion {

EngineServices::EngineServices(CZorlaOutlookHandler& handler, const pdfprinter::PrintRunState& run,
                               std::function<TreeControl*()> tree,
                               platform::MessageHandler showMessage)
    : m_handler(handler),
      m_run(run),
      m_tree(std::move(tree)),
      m_showMessage(std::move(showMessage))
{
    // The job carries the same message route, so boxes the engine shows for a job go where this
    // object's boxes go.
    m_job.showMessage = m_showMessage;
    // The handler's rich-text route prints through this layer's rich-text holder.
    m_handler.SetRichTextPrinter(std::make_shared<RichEditBodyPrinter>());
}

EngineServices::~EngineServices() = default;

void EngineServices::FillFolderRows(ListControl& list)
{
    // Having no getter, or a getter that gives a null tree, produces no folder rows.
    TreeControl* tree = m_tree ? m_tree() : nullptr;
    if (tree == nullptr)
        return;
    m_handler.AddCheckedFoldersToConversionList(&list, tree->GetRootItem(), tree);
}

void EngineServices::FillItemRows(ListControl& list, const TextMultiMap& selectedItems)
{
    // In the order of the selection map; an item that is gone is reported and left out.
    for (const auto& entry : selectedItems)
        m_handler.AddItemToConversionList(&list, entry.second);
}

void EngineServices::SetMonitorNames()
{
    ::SetMonitorNames();
}

void EngineServices::PurgePrinterQueue()
{
    ::PurgePrinterQueue(m_showMessage);
    // The item being laid out for its job goes too.
    platform::mailapi::CancelItemPrints();
}

void EngineServices::BeginRun(const RunOptions& options)
{
    // The previous run's record goes; this one stays until the next run starts.
    auto settings = std::make_unique<ConversionSettings>();
    settings->ppszItems = options.keys;
    settings->nItems = static_cast<int>(options.keys.size());
    settings->pszOutputFolder = options.destination;
    // Only 1 selects Letter; 0, 2 or any other value gives A4.
    settings->nPaperSize = options.paperSize == 1 ? PaperLetter : PaperA4;
    settings->bEncrypt = options.encrypt ? 1 : 0;
    settings->bAllowPrint = options.allowPrint ? 1 : 0;
    settings->bAllowCopy = options.allowCopy ? 1 : 0;
    settings->bAllowModify = options.allowModify ? 1 : 0;
    settings->bAllowAnnotate = options.allowAnnotate ? 1 : 0;
    settings->pszOwnerPassword = options.ownerPassword;
    settings->pszUserPassword = options.userPassword;
    g_ConversionSettings = std::move(settings);
}

int EngineServices::InitParams(int index)
{
    ConversionSettings* settings = g_ConversionSettings.get();
    // Gives 0 when there is no record or the index lies outside the keys. With 3 keys, index 3 or
    // -1 gives 0 and leaves nCurrent as it was.
    if (settings == nullptr || index < 0 || index >= settings->nItems)
        return 0;
    settings->nCurrent = index;
    settings->pszCurrentItem = settings->ppszItems.at(index);
    return ::InitParams(this, &m_job);
}

int EngineServices::PrintPdfAuto(int index)
{
    return ::PrintPdfAuto(index, &m_handler, &m_run, m_job);
}

QString EngineServices::OutputFile() const
{
    return m_job.g_strGsOutputFile;
}

void EngineServices::EndRun()
{
    // Each key still in flight is waited for and let go before the map is cleared.
    for (auto& [index, key] : m_keyPrints)
        EndKeyPrint(*key);
    m_keyPrints.clear();
    // The starters are reset before the jobs, because their starts use the jobs.
    m_starters.reset();
    m_itemJobs.reset();
    pdfprinter::RemoveJobFiles();
}

int EngineServices::KeysInFlight() const
{
    return pdfprinter::ItemJobs::OwnJobsCapacity();
}

RunPrinterSide::KeyStart EngineServices::StartKey(int index)
{
    if (InitParams(index) == 0)
        return KeyStart::NotReady;
    if (m_run.ConversionStopRequested())
        return KeyStart::Stopped;
    const int ready = ::PrintPdfAutoSetUp(&m_run, m_job);
    // 1 means ready; a negative result is a stop, and 0 or any other value counts as a failed
    // print.
    if (ready != 1)
        return ready < 0 ? KeyStart::Stopped : KeyStart::PrintFailed;
    // Made once the printer is installed: the jobs take the settings file's paths.
    if (!m_itemJobs) {
        m_itemJobs = pdfprinter::ItemJobs::OwnJobs(m_job);
        m_starters = std::make_unique<mailstore::ItemStarters>(
            std::min(platform::mailapi::ItemLayouts(), m_itemJobs->Capacity()));
    }
    auto key = std::make_shared<KeyPrint>();
    m_keyPrints[index] = key;
    // The entry id is the text after the last backslash of the job item, so "a\b\c" gives "c" and
    // a text without a backslash is used whole. The capture also holds the KeyPrint.
    m_starters->Start([this, key, entryId = m_job.g_strJobItem.section(QLatin1Char('\\'), -1)] {
        try {
            key->print = m_handler.StartPrintItem(entryId, 0, *m_itemJobs);
        } catch (...) {
            // An exception is kept here and rethrown by FinishKey on the worker thread.
            key->failure = std::current_exception();
        }
        // Set on both paths, so a wait on `started` returns whether the start threw or not.
        key->startEnded.set_value();
    });
    return KeyStart::Printing;
}

int EngineServices::FinishKey(int index, QString* output)
{
    const auto found = m_keyPrints.find(index);
    // Gives 0 for an index with no start, or before any jobs exist.
    if (found == m_keyPrints.end() || !m_itemJobs)
        return 0;
    KeyPrint& key = *found->second;
    key.started.wait();
    if (key.failure)
        std::rethrow_exception(key.failure);
    // The entry stays in the map after finishing; EndKey or EndRun lets its print go.
    const int result = m_handler.FinishPrintItem(key.print, *m_itemJobs);
    if (output != nullptr)
        *output = key.print.job.outputFile;
    return result;
}

void EngineServices::EndKey(int index)
{
    const auto found = m_keyPrints.find(index);
    if (found == m_keyPrints.end())
        return;
    EndKeyPrint(*found->second);
    m_keyPrints.erase(found);
}

void EngineServices::EndKeyPrint(KeyPrint& key)
{
    key.started.wait();
    // A start that failed has no print to let go of.
    if (m_itemJobs && !key.failure)
        m_handler.EndPrintItem(key.print, *m_itemJobs);
}

void EngineServices::SendConversionStatus(const QString& text)
{
    // The engine's texts are kept in the log, like the run's own outcome texts.
    qCInfo(lcConversion) << text;
}

}  // namespace conversion
