#pragma once
// The conversion view's services in the program: the run's rows come from the folder tree's
// mail-store handler, its jobs go through the printer engine (InitParams, PrintPdfAuto and the
// settings record g_ConversionSettings), and the engine hands every row to the same handler
// (PrintItem in item scope, ConvertFolderItems in folder scope). The run's mail side is the
// handler itself.
//
// Threads: the row fills run on the view's fill thread, the printer and mail sides on the run's
// worker thread, SetMonitorNames and PurgePrinterQueue on the GUI thread. The handler guards its
// own state; the run's job (m_job) is used only by the one running worker.
#include "conversion/ConversionServices.h"
#include "mailstore/CZorlaOutlookHandler.h"
#include "mailstore/ItemStarters.h"
#include "mailstore/TreeControl.h"
#include "pdfprinter/PrintJob.h"
#include "pdfprinter/PrintRunState.h"
#include "pdfprinter/StatusWindow.h"

#include <exception>
#include <functional>
#include <future>
#include <map>
#include <memory>

namespace conversion {

class EngineServices : public ConversionServices,
                       private RunPrinterSide,
                       private pdfprinter::StatusWindow {
public:
    // `handler`: the folder tree's handler, which outlives this object; its rich-text route is
    // set to conversion::RichEditBodyPrinter here. `run`: the main window's
    // run state (stop request and scope of each job), which outlives it too. `tree`: the folder
    // tree whose checked folders become rows (asked for at every folder fill; may give null).
    // `showMessage`: shows the engine's boxes (the run's jobs and the Stop button's purge).
    EngineServices(CZorlaOutlookHandler& handler, const pdfprinter::PrintRunState& run,
                   std::function<TreeControl*()> tree, platform::MessageHandler showMessage);
    ~EngineServices() override;
    EngineServices(const EngineServices&) = delete;
    EngineServices& operator=(const EngineServices&) = delete;

    // ConversionServices
    void FillFolderRows(ListControl& list) override;
    void FillItemRows(ListControl& list, const TextMultiMap& selectedItems) override;
    RunPrinterSide& Printer() override { return *this; }
    mailstore::RunMailSide& Mail() override { return m_handler; }
    void SetMonitorNames() override;
    void PurgePrinterQueue() override;

    // The job of the row set up last (the benchmark runs Ghostscript with its options). Read
    // once the run's worker has ended.
    const pdfprinter::PrintJob& Job() const { return m_job; }

private:
    // RunPrinterSide
    void BeginRun(const RunOptions& options) override;
    int InitParams(int index) override;
    int PrintPdfAuto(int index) override;
    QString OutputFile() const override;
    void EndRun() override;
    int KeysInFlight() const override;
    KeyStart StartKey(int index) override;
    int FinishKey(int index, QString* output) override;
    void EndKey(int index) override;
    // pdfprinter::StatusWindow
    void SendConversionStatus(const QString& text) override;

    CZorlaOutlookHandler& m_handler;
    const pdfprinter::PrintRunState& m_run;
    std::function<TreeControl*()> m_tree;
    const platform::MessageHandler m_showMessage;
    // The job of the row set up last (InitParams; worker thread only).
    pdfprinter::PrintJob m_job;
    // Item scope, keys in flight. A key's print is started on a thread of the starters, so that
    // several items are laid out side by side as in folder scope; the worker waits for that
    // start before it finishes or lets go of the key.
    struct KeyPrint {
        CZorlaOutlookHandler::PendingPrint print;  // written by the start, read after `started`
        std::exception_ptr failure;                // likewise
        std::promise<void> startEnded;
        std::shared_future<void> started = startEnded.get_future().share();
    };
    // Waits for the start of `key`, then lets go of its print.
    void EndKeyPrint(KeyPrint& key);
    // The run's jobs, each key's print and the starters (the map and the pointers are the
    // worker's only). The starters go first: their starts use the jobs.
    std::unique_ptr<pdfprinter::ItemJobs> m_itemJobs;
    std::map<int, std::shared_ptr<KeyPrint>> m_keyPrints;
    std::unique_ptr<mailstore::ItemStarters> m_starters;
};

}  // namespace conversion
