#include "conversion/EngineServices.h"

#include "conversion/RichEditBodyPrinter.h"
#include "mailstore/CZorlaOutlookHandler.h"
#include "pdfprinter/ConversionSettings.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/PrintJob.h"
#include "pdfprinter/PrinterInstall.h"

#include <QLoggingCategory>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcConversion)

namespace conversion {

EngineServices::EngineServices(CZorlaOutlookHandler& handler, const pdfprinter::PrintRunState& run,
                               std::function<TreeControl*()> tree)
    : m_handler(handler), m_run(run), m_tree(std::move(tree))
{
    // The handler's rich-text route prints through this layer's rich-text holder.
    m_handler.SetRichTextPrinter(std::make_shared<RichEditBodyPrinter>());
}

EngineServices::~EngineServices() = default;

void EngineServices::FillFolderRows(ListControl& list)
{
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
    ::PurgePrinterQueue();
}

void EngineServices::BeginRun(const RunOptions& options)
{
    // The previous run's record goes; this one stays until the next run starts.
    auto settings = std::make_unique<ConversionSettings>();
    settings->ppszItems = options.keys;
    settings->nItems = static_cast<int>(options.keys.size());
    settings->pszOutputFolder = options.destination;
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
    if (settings == nullptr || index < 0 || index >= settings->nItems)
        return 0;
    settings->nCurrent = index;
    settings->pszCurrentItem = settings->ppszItems.at(index);
    return ::InitParams(this);
}

int EngineServices::PrintPdfAuto(int index)
{
    return ::PrintPdfAuto(index, this, this, &m_run);
}

QString EngineServices::OutputFile() const
{
    return g_strGsOutputFile;
}

void EngineServices::EndRun()
{
    pdfprinter::RemoveJobFiles();
}

QString EngineServices::GetItemFileTitle(const QString& entryId)
{
    return m_handler.GetItemFileTitle(entryId);
}

int EngineServices::SaveItemAttachments(const QString& entryId)
{
    return m_handler.SaveItemAttachments(entryId);
}

QString EngineServices::AttachmentError()
{
    return m_handler.AttachmentError();
}

void EngineServices::AttachRun(mailstore::ConvertedFileSink* run)
{
    m_handler.SetConvertedFileSink(run);
}

int EngineServices::ConvertFolderItems(int nRow, pdfprinter::ItemJobs& jobs)
{
    return m_handler.ConvertFolderItems(nRow, jobs);
}

int EngineServices::PrintItem(const QString& entryId, pdfprinter::StatusWindow* /*parent*/)
{
    return m_handler.PrintItem(entryId, 0);
}

void EngineServices::SendConversionStatus(const QString& text)
{
    // The engine's texts are kept in the log, like the run's own outcome texts.
    qCInfo(lcConversion) << text;
}

}  // namespace conversion
