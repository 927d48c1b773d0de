// pagevane-bench [--encrypt] [--items] [--limit N] [--layouts N] [--companions N] [--floor] PST
//                [FOLDER]
// pagevane-bench --list-only PST [FOLDER]
// pagevane-bench --walk-phases PST [FOLDER]
// pagevane-bench --window-only PST FOLDER
// pagevane-bench --profiles N [PST]   (the profile chooser with N profiles, see BenchChooser.h)
//
// Converts the items of a PST the way the window does when the user checks folders and chooses
// Convert: the mail-store handler opens the store, the conversion run (ConversionWorker) goes
// through the folder rows with the window's services (EngineServices: the printer engine, the
// spooler, the port monitor, the companion and Ghostscript) into a temporary destination. Before
// that, each folder is listed into a plain list and timed, as the item list does on a click.
//
// Prints the listing time per folder, items per second, milliseconds per item (median and 95th
// percentile), the CPU time per item of all processes (this one, and every companion and other
// process it started), the cores used (CPU time over wall time), and the peak memory of each
// kind of process, with the program's own after the first 100 items and at the end. FOLDER is a
// folder path with "\" between folders; without it every folder is converted.
//
// --items: the listed items are selected and converted as Convert Selected Items does (item
// scope), instead of their folders.
//
// --floor: after the run, one persistent Ghostscript re-writes the run's own PDFs (decrypted)
// with the companion's options (FloorRun.h); its wall and CPU time per item are printed, and the
// run's against them.
//
// --list-only converts nothing: it lists each folder into a plain list ("listing FOLDER: N items
// in M ms") and then through the real folder tree, item list and preview, offscreen, by a click
// on the folder's label ("listing FOLDER in the window: N items in M ms", with the GUI thread's
// CPU time).
//
// --window-only PST FOLDER lists FOLDER only in the window, with nothing opened before it in the
// process, as the user meets it after opening the store.
//
// --walk-phases converts nothing either: it walks each folder's items straight from the store and
// prints where the time goes (BenchWalkPhases.h).
//
// A folder that cannot be read (a damaged store) is named with the reason, and the others go on.
#include "bench/BenchChooser.h"
#include "bench/BenchList.h"
#include "bench/BenchWalkPhases.h"
#include "bench/BenchWindowListing.h"
#include "bench/FloorRun.h"
#include "bench/ProcessUsage.h"

#include "conversion/ConversionTexts.h"
#include "conversion/ConversionWorker.h"
#include "conversion/EngineServices.h"
#include "mailstore/CZorlaOutlookHandler.h"
#include "mailstore/ListColumns.h"
#include "pdfprinter/EngineNames.h"
#include "pdfprinter/PrintJob.h"
#include "platform/dispatch/DispatchFailure.h"
#include "platform/mailapi/PffStore.h"
#include "platform/mailapi/ItemPrint.h"
#include "platform/registry/Registry.h"
#include "platform/setup/SetupStep.h"
#include "platform/spooler/Spooler.h"
#include "platform/system/GuiThreadCall.h"
#include "platform/system/MessageBox.h"
#include "platform/system/SystemPaths.h"
#include "platform/webpage/MailPageEngine.h"
#include "shell/RunState.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kEarlyItems = 100;
const QString kOpenPassword = QStringLiteral("bench-open");
constexpr std::size_t kReportEvery = 250;  // a line on the way, to show whether memory grows

struct Arguments {
    bool encrypt = false;
    bool listOnly = false;
    bool walkPhases = false;
    bool windowOnly = false;
    bool floor = false;
    bool items = false;  // item scope: the listed items, not their folders
    int limit = 0;       // 0: every item
    int layouts = 0;     // items laid out at once; 0: the program's default
    int companions = 0;  // jobs converted at once; 0: the program's default
    QString pst;
    QString folder;
    bool ok = false;
};

struct FolderInfo {
    QString path;
    int items = 0;
    QString entryId;  // how the folder is found again, as the folder tree finds it
};

QTextStream& Out();

// A message box would wait for a user: its text goes to the output and OK is the answer.
platform::MessageHandler LoggedMessages()
{
    return [](const platform::MessageRequest& request) {
        Out() << "message: " << request.text << "\n";
        return static_cast<int>(platform::IDOK);
    };
}

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

Arguments ParseArguments(const QStringList& args)
{
    Arguments parsed;
    QStringList positional;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--encrypt")) {
            parsed.encrypt = true;
        } else if (args[i] == QLatin1String("--list-only")) {
            parsed.listOnly = true;
        } else if (args[i] == QLatin1String("--walk-phases")) {
            parsed.walkPhases = true;
        } else if (args[i] == QLatin1String("--window-only")) {
            parsed.windowOnly = true;
        } else if (args[i] == QLatin1String("--floor")) {
            parsed.floor = true;
        } else if (args[i] == QLatin1String("--items")) {
            parsed.items = true;
        } else if (args[i] == QLatin1String("--limit") && i + 1 < args.size()) {
            parsed.limit = args[++i].toInt();
        } else if (args[i] == QLatin1String("--layouts") && i + 1 < args.size()) {
            parsed.layouts = args[++i].toInt();
        } else if (args[i] == QLatin1String("--companions") && i + 1 < args.size()) {
            parsed.companions = args[++i].toInt();
        } else if (args[i].startsWith(QLatin1String("--"))) {
            return parsed;
        } else {
            positional << args[i];
        }
    }
    if (positional.isEmpty() || positional.size() > 2 || parsed.limit < 0
        || (parsed.windowOnly && positional.size() != 2))
        return parsed;
    parsed.pst = QFileInfo(positional[0]).absoluteFilePath();
    parsed.folder = positional.value(1);
    parsed.ok = true;
    return parsed;
}

// A value of /proc/self/status in kB ("VmHWM", "VmRSS"), -1 when not there.
long StatusKb(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

QString Mb(long kb)
{
    return QString::number(static_cast<double>(kb) / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

// The reason a store's object gave for a failed read.
QString FailureText(const std::exception& e)
{
    if (const auto* failure = dynamic_cast<const platform::dispatch::DispatchFailure*>(&e);
        failure != nullptr && failure->HasDescription())
        return failure->Description();
    return QString::fromLocal8Bit(e.what());
}

void ReportUnreadFolder(const QString& path, const std::exception& e)
{
    Out() << "folder " << path << " cannot be read: " << FailureText(e) << "\n";
    Out().flush();
}

// Every folder below `folder`; one that cannot be read is named and passed over (#17), as the
// folder tree does.
void CollectFolders(platform::mailapi::FolderSource& folder, const QString& path,
                    std::vector<FolderInfo>& folders)
{
    int count = 0;
    try {
        count = folder.FolderCount();
    } catch (const std::exception& e) {
        ReportUnreadFolder(path.isEmpty() ? QStringLiteral("\\") : path, e);
        return;
    }
    for (int i = 0; i < count; ++i) {
        std::shared_ptr<platform::mailapi::FolderSource> child;
        QString childPath;
        try {
            child = folder.Folder(i);
            const QString name = child->Name();
            childPath = path.isEmpty() ? name : path + QLatin1Char('\\') + name;
        } catch (const std::exception& e) {
            ReportUnreadFolder(QStringLiteral("%1 (sub-folder %2)")
                                   .arg(path.isEmpty() ? QStringLiteral("\\") : path)
                                   .arg(i + 1),
                               e);
            continue;
        }
        int items = 0;
        QString entryId;
        try {
            entryId = child->EntryId();
            items = child->MessageCount();
        } catch (const std::exception& e) {
            ReportUnreadFolder(childPath, e);
        }
        folders.push_back({childPath, items, entryId});
        CollectFolders(*child, childPath, folders);
    }
}

// The folders to convert: FOLDER, or every folder that holds items.
std::vector<FolderInfo> ChooseFolders(const Arguments& args)
{
    std::vector<FolderInfo> all;
    try {
        auto store = platform::mailapi::PffStore::Open(args.pst);
        if (store)
            CollectFolders(*store->RootFolder(), QString(), all);
    } catch (const std::exception& e) {
        ReportUnreadFolder(QStringLiteral("\\"), e);
    }
    std::vector<FolderInfo> chosen;
    for (const FolderInfo& folder : all) {
        if (args.folder.isEmpty() ? folder.items > 0 : folder.path == args.folder)
            chosen.push_back(folder);
    }
    return chosen;
}

// Lists one folder as the item list does and prints the time; the rows' EntryIDs are added to
// `entryIds`. Returns the rows listed.
int TimeListing(CZorlaOutlookHandler& handler, const FolderInfo& info, QStringList* entryIds)
{
    const QString& path = info.path;
    BenchList list;
    QElapsedTimer timer;
    timer.start();
    COleDispatchDriver folder;
    if (info.entryId.isEmpty())
        handler.SelectFolderByPath(path + QLatin1Char('\\'), folder);
    else
        handler.SelectFolderByEntryId(info.entryId, folder);
    if (folder.IsEmpty()) {
        Out() << "listing " << path << ": folder not found\n";
        return 0;
    }
    if (handler.FillItemList(folder, &list, path + QLatin1Char('\\')) == 0)
        Out() << "listing " << path << ": ended by a failed read\n";
    const qint64 ms = timer.elapsed();
    Out() << "listing " << path << ": " << list.GetItemCount() << " items in " << ms << " ms\n";
    Out().flush();
    for (int row = 0; row < list.GetItemCount(); ++row)
        *entryIds << list.GetItemText(row, ColEntryID);
    return list.GetItemCount();
}

double Percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1)
                                                + 0.5);
    return values[std::min(index, values.size() - 1)];
}

// What the run measures while it goes.
struct RunMeasure {
    QElapsedTimer clock;
    qint64 lastMark = 0;
    std::vector<double> itemMs;
    long hwmEarlyKb = -1;
    int limit = 0;
    bench::ProcessUsage usage;
};

constexpr std::size_t kSampleEvery = 10;  // items between two looks at the processes' memory

QString Ms(double ms)
{
    return QString::number(ms, 'f', 1) + QStringLiteral(" ms");
}

// The CPU, cores and memory lines of the run: all its processes.
void PrintUsage(const RunMeasure& measure, double seconds, std::size_t items)
{
    const double self = measure.usage.SelfCpuMs();
    const double children = measure.usage.ChildrenCpuMs();
    const double perItem = items > 0 ? (self + children) / static_cast<double>(items) : 0;
    Out() << "wall per item: " << Ms(items > 0 ? seconds * 1e3 / static_cast<double>(items) : 0)
          << "\n";
    Out() << "CPU per item (all processes): " << Ms(perItem) << " (this program "
          << Ms(items > 0 ? self / static_cast<double>(items) : 0) << ", the processes it started "
          << Ms(items > 0 ? children / static_cast<double>(items) : 0) << ")\n";
    QStringList kinds;
    for (const auto& [name, ms] : measure.usage.ChildCpuMsByKind())
        kinds << name + QLatin1Char(' ') + Ms(items > 0 ? ms / static_cast<double>(items) : 0);
    Out() << "CPU per item by process started, as last sampled: "
          << kinds.join(QStringLiteral(", ")) << "\n";
    Out() << "cores used (CPU / wall): "
          << QString::number(seconds > 0 ? (self + children) / (seconds * 1e3) : 0, 'f', 2) << "\n";
    QStringList peaks;
    for (const auto& [name, kb] : measure.usage.PeakKb())
        peaks << name + QLatin1Char(' ') + Mb(kb);
    Out() << "peak memory by process: " << peaks.join(QStringLiteral(", "))
          << " (largest ended child " << Mb(bench::ProcessUsage::EndedChildPeakKb()) << ")\n";
}

// The run's dated folders' PDFs.
QStringList RunPdfs(const QString& destination)
{
    QStringList pdfs;
    for (const QFileInfo& dated :
         QDir(destination).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        for (const QFileInfo& pdf :
             QDir(dated.filePath()).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            pdfs << pdf.filePath();
    }
    return pdfs;
}

void PrintFloor(const QStringList& pdfs, const QString& password, const QString& scratch,
                const pdfprinter::PrintJob& job, double runWallMs, double runCpuMs,
                std::size_t runItems)
{
    const bench::FloorResult floor = bench::RunFloor(pdfs, password, scratch, job);
    if (floor.items == 0) {
        Out() << "floor: none (" << floor.problem << ")\n";
        return;
    }
    const double wall = floor.wallMs / floor.items;
    const double cpu = floor.cpuMs / floor.items;
    const double runWall = runItems > 0 ? runWallMs / static_cast<double>(runItems) : 0;
    const double runCpu = runItems > 0 ? runCpuMs / static_cast<double>(runItems) : 0;
    Out() << "floor: one persistent Ghostscript re-wrote " << floor.items << " PDFs ("
          << floor.failed << " failed): wall per item " << Ms(wall) << ", CPU per item " << Ms(cpu)
          << "\n";
    Out() << "run against the floor: wall " << QString::number(runWall / wall, 'f', 2)
          << " times, CPU " << QString::number(runCpu / cpu, 'f', 2) << " times\n";
}

conversion::RunOptions MakeOptions(const Arguments& args, const std::vector<FolderInfo>& folders,
                                   const QStringList& selected, const QString& destination)
{
    conversion::RunOptions options;
    for (const FolderInfo& folder : folders)
        options.keys << folder.path;
    options.scope = Folders;
    if (args.items) {
        options.keys = selected;
        options.scope = Items;
    }
    options.destination = destination;
    if (args.encrypt) {
        // Both passwords, printing allowed and nothing else.
        options.encrypt = true;
        options.allowPrint = true;
        options.allowCopy = false;
        options.allowModify = false;
        options.allowAnnotate = false;
        options.ownerPassword = QStringLiteral("bench-permissions");
        options.userPassword = kOpenPassword;
    }
    return options;
}

int CountFiles(const QString& folder, const QString& pattern)
{
    int count = 0;
    for (const QFileInfo& dated : QDir(folder).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot))
        count += static_cast<int>(QDir(dated.filePath()).entryList({pattern}, QDir::Files).size());
    return count;
}

// The failed items per folder, with the first few subjects.
void PrintFailures(const TextMultiMap& failed)
{
    constexpr int kShown = 3;
    for (auto it = failed.begin(); it != failed.end(); it = failed.upper_bound(it->first)) {
        const auto range = failed.equal_range(it->first);
        QStringList subjects;
        for (auto one = range.first; one != range.second && subjects.size() < kShown; ++one)
            subjects << QLatin1Char('"') + one->second + QLatin1Char('"');
        Out() << "failed in " << it->first << ": " << std::distance(range.first, range.second)
              << " items, e.g. " << subjects.join(QStringLiteral(", ")) << "\n";
    }
}

int RunConversion(CZorlaOutlookHandler& handler, RunState& state, const Arguments& args,
                  const std::vector<FolderInfo>& folders, const QStringList& selected,
                  const QString& destination)
{
    std::atomic<int> stop{0};
    state.m_pConversionStop = &stop;
    state.m_nScope = args.items ? Items : Folders;
    conversion::EngineServices services(
        handler, state, [] { return nullptr; }, LoggedMessages());
    services.SetMonitorNames();

    RunMeasure measure;
    measure.limit = args.limit;
    BenchList rows;
    // Folder rows only: selected items are the worker's keys alone.
    if (!args.items) {
        for (const FolderInfo& folder : folders) {
            const int row = rows.InsertItem(rows.GetItemCount(), folder.path);
            rows.SetItemText(row, FolderStatus, QStringLiteral("Pending."));
            rows.SetRowKey(row, folder.entryId);
        }
    }
    // A folder's item ends with its progress cell, a selected item with its row's status.
    const auto itemEnded = [&] {
        const qint64 now = measure.clock.nsecsElapsed();
        measure.itemMs.push_back(static_cast<double>(now - measure.lastMark) / 1e6);
        measure.lastMark = now;
        const std::size_t done = measure.itemMs.size();
        if (done == kEarlyItems)
            measure.hwmEarlyKb = StatusKb("VmHWM");
        if (done % kSampleEvery == 0)
            measure.usage.Sample();
        if (done % kReportEvery == 0) {
            const double seconds = static_cast<double>(now) / 1e9;
            Out() << "after " << done
                  << " items: " << QString::number(static_cast<double>(done) / seconds, 'f', 2)
                  << " items/s, VmHWM " << Mb(StatusKb("VmHWM")) << ", largest companion VmRSS "
                  << Mb(bench::ProcessUsage::LargestRunningKb(QStringLiteral("zirir"))) << "\n";
            Out().flush();
        }
        if (measure.limit > 0 && measure.itemMs.size() >= static_cast<std::size_t>(measure.limit))
            stop = 1;
    };
    rows.onText = [&](int, int column, const QString&) {
        if (column == FolderProgress)
            itemEnded();
    };

    ConversionWorker run(MakeOptions(args, folders, selected, destination), services.Printer(),
                         services.Mail(), stop, state);
    run.SetFolderList(&rows);
    QObject::connect(&run, &ConversionWorker::RowStatusChanged, [&](int, const QString& status) {
        // A folder starts or ends: its first item is timed from here.
        if (!args.items)
            measure.lastMark = measure.clock.nsecsElapsed();
        else if (status == conversion::kStatusDone || status == conversion::kStatusFailed)
            itemEnded();
    });
    measure.usage = bench::ProcessUsage();
    measure.clock.start();
    // On a thread of its own, as the conversion view starts it: the GUI thread stays free for
    // the page printer, which lays out each item there.
    const std::unique_ptr<QThread> worker(platform::MakeThread([&run] { run.Run(); }));
    worker->start();
    platform::WaitForThread(worker.get());
    const double seconds = static_cast<double>(measure.clock.nsecsElapsed()) / 1e9;
    measure.usage.Sample();
    state.m_pConversionStop = nullptr;

    const auto items = static_cast<int>(measure.itemMs.size());
    const int converted = static_cast<int>(state.m_Converted.Get().size());
    const int failed = static_cast<int>(state.m_Failed.Get().size());
    Out() << "converted: " << converted << " of " << items << " items (" << failed << " failed)"
          << (stop != 0 && args.limit > 0 ? QStringLiteral(", stopped at --limit") : QString())
          << "\n";
    PrintFailures(state.m_FailedItems.Get());
    Out() << "PDFs on disk: " << CountFiles(destination, QStringLiteral("*.pdf")) << "\n";
    Out() << "run time: " << QString::number(seconds, 'f', 1) << " s\n";
    Out() << "items per second: " << QString::number(seconds > 0 ? items / seconds : 0, 'f', 2)
          << "\n";
    Out() << "ms per item: median " << QString::number(Percentile(measure.itemMs, 0.5), 'f', 0)
          << ", 95th percentile " << QString::number(Percentile(measure.itemMs, 0.95), 'f', 0)
          << "\n";
    Out() << "VmHWM after " << kEarlyItems << " items: "
          << (measure.hwmEarlyKb < 0 ? QStringLiteral("(fewer items)") : Mb(measure.hwmEarlyKb))
          << "\n";
    Out() << "VmHWM after all items: " << Mb(StatusKb("VmHWM")) << "\n";
    PrintUsage(measure, seconds, measure.itemMs.size());
    Out() << "items laid out at once: at most " << platform::mailapi::TakeMostItemLayoutsAtOnce()
          << "\n";
    if (args.floor) {
        const double cpu = measure.usage.SelfCpuMs() + measure.usage.ChildrenCpuMs();
        PrintFloor(RunPdfs(destination), args.encrypt ? kOpenPassword : QString(),
                   destination + QStringLiteral("-floor"), services.Job(), seconds * 1e3, cpu,
                   measure.itemMs.size());
    }
    return failed == 0 ? 0 : 1;
}

void SetItemLayouts(int layouts)
{
    const QString key = platform::mailapi::kPrintSettingsKey;
    platform::Registry::CreateKey(platform::RegHive::CurrentUser, key);
    platform::Registry::SetDword(platform::RegHive::CurrentUser, key,
                                 platform::mailapi::kItemLayoutsValue,
                                 static_cast<quint32>(layouts));
}

void SetCompanions(int companions)
{
    const QString key = platform::Spooler::DespoolJobsKey();
    platform::Registry::CreateKey(platform::RegHive::LocalMachine, key);
    platform::Registry::SetDword(platform::RegHive::LocalMachine, key,
                                 platform::Spooler::kDespoolJobsValue,
                                 static_cast<quint32>(companions));
}

bool PrepareSystem(const QString& root)
{
    qputenv("PAGEVANE_SYSTEM_ROOT", QFile::encodeName(root));
    g_bIs64BitOS = platform::NativeIs64Bit();
    const platform::SetupStep::Result setup = platform::SetupStep::Run();
    if (!setup.ok) {
        Out() << "setup failed: " << setup.errors.join(QLatin1Char('\n')) << "\n";
        return false;
    }
    QFile settings(GetConfigFilePath());
    return settings.exists() || settings.open(QIODevice::WriteOnly);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::webpage::MailPageEngine::PrepareBeforeApplication();
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 3 && arguments.size() <= 4
        && arguments[1] == QLatin1String("--profiles"))
        return bench::RunChooserBench(arguments[2].toInt(), arguments.value(3));
    const Arguments args = ParseArguments(QCoreApplication::arguments());
    if (!args.ok) {
        std::fputs(
            "usage: pagevane-bench [--encrypt] [--items] [--limit N] [--layouts N] "
            "[--companions N] [--floor] PST [FOLDER]\n"
            "       pagevane-bench --list-only PST [FOLDER]\n"
            "       pagevane-bench --walk-phases PST [FOLDER]\n"
            "       pagevane-bench --window-only PST FOLDER\n"
            "       pagevane-bench --profiles N [PST]\n",
            stderr);
        return 2;
    }
    // The mail-store handler is handed none: its boxes go the same way.
    platform::SetMessageHandler(LoggedMessages());
    QTemporaryDir root;
    if (!root.isValid() || !PrepareSystem(root.path()))
        return 1;
    if (args.layouts > 0)
        SetItemLayouts(args.layouts);
    if (args.companions > 0)
        SetCompanions(args.companions);
    // PAGEVANE_BENCH_KEEP set: the system root and the output stay, for a look at the PDFs.
    if (qEnvironmentVariableIsSet("PAGEVANE_BENCH_KEEP")) {
        root.setAutoRemove(false);
        Out() << "kept: " << root.path() << "\n";
    }
    if (args.windowOnly)
        return bench::ListInWindow(args.pst, {args.folder});
    const std::vector<FolderInfo> folders = ChooseFolders(args);
    if (folders.empty()) {
        Out() << "no folder with items to convert in " << args.pst << "\n";
        return 1;
    }
    Out() << "store: " << args.pst
          << (args.encrypt ? QStringLiteral(" (encryption on)") : QString()) << "\n";
    if (args.walkPhases) {
        std::vector<bench::WalkFolder> walked;
        for (const FolderInfo& folder : folders)
            walked.push_back({folder.path, folder.entryId});
        Out().flush();
        return bench::WalkPhases(args.pst, walked);
    }

    RunState state;
    CZorlaOutlookHandler handler(&state);
    if (handler.OpenPstFile(args.pst) != 1) {
        Out() << "the store cannot be opened\n";
        return 1;
    }
    QStringList paths;
    QStringList items;
    for (const FolderInfo& folder : folders) {
        paths << folder.path;
        try {
            TimeListing(handler, folder, &items);
        } catch (const std::exception& e) {
            ReportUnreadFolder(folder.path, e);
        }
    }
    Out() << "VmHWM after listing: " << Mb(StatusKb("VmHWM")) << "\n";
    Out().flush();
    if (args.listOnly) {
        handler.CloseSession();
        return bench::ListInWindow(args.pst, paths);
    }

    const QString destination = root.path() + QStringLiteral("/out");
    QDir().mkpath(destination);
    int result = 1;
    try {
        result = RunConversion(handler, state, args, folders, items, destination);
    } catch (const std::exception& e) {
        Out() << "the run ended on a failed read: " << FailureText(e) << "\n";
    }
    handler.CloseSession();
    return result;
}
