/*
 * Drives the real browser panes the way a user would. It loads a store into the folder tree, then
 * for each path finds the tree item, scrolls it into view and clicks its label. For each click it
 * measures wall time and GUI thread CPU until the queued events are drained. Folders are matched
 * by their full path, depth first. A path that matches nothing prints "folder not found" and the
 * remaining paths still run.
 */
#include "bench/BenchWindowListing.h"

#include "tests/common/BrowserPanes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTextStream>

#include <ctime>

namespace bench {
namespace {

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

// CPU time of the calling thread, in milliseconds.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // Seconds and nanoseconds are combined: 2 s and 500,000,000 ns give 2500 ms.
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

HTREEITEM FindFolder(const CTreeviewfolders& tree, HTREEITEM parent, const QString& path)
{
    const TreeControl& folders = *tree.m_pTree;
    for (HTREEITEM child = folders.GetChildItem(parent); child != TVI_NONE;
         child = folders.GetNextSiblingItem(child)) {
        if (tree.GetFolderPathFromTree(child) == path)
            return child;
        if (const HTREEITEM found = FindFolder(tree, child, path); found != TVI_NONE)
            return found;
    }
    return TVI_NONE;
}

void ListOne(BrowserPanes& browser, const QString& path)
{
    CTreeviewfolders& tree = *browser.tree;
    const HTREEITEM item = FindFolder(tree, tree.m_pTree->GetRootItem(), path);
    if (item == TVI_NONE) {
        Out() << "listing " << path << " in the window: folder not found\n";
        return;
    }
    // Scrolling and processing the resulting events before the clocks start keeps that work out of
    // the timing and puts the label on screen for the click.
    tree.scrollTo(tree.IndexFromItem(item));
    QCoreApplication::processEvents();
    const double cpuStart = ThreadCpuMs();
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.LabelRect(item).center());
    // Whatever the click left queued for the window (the last rows, the preview, the repaint).
    QCoreApplication::processEvents();
    const qint64 ms = clock.elapsed();
    const double cpu = ThreadCpuMs() - cpuStart;
    Out() << "listing " << path << " in the window: " << browser.list->GetListCtrl()->rowCount()
          << " items in " << ms << " ms (GUI thread CPU " << QString::number(cpu, 'f', 0)
          << " ms)\n";
    Out().flush();
}

}  // namespace

int ListInWindow(const QString& pst, const QStringList& folderPaths)
{
    BrowserPanes browser;
    browser.Show();
    const double cpuStart = ThreadCpuMs();
    QElapsedTimer clock;
    clock.start();
    browser.tree->LoadStore(pst, false);
    // LoadStore returns nothing, so an empty tree is taken to mean the store did not open.
    if (browser.tree->m_pTree->GetRootItem() == TVI_NONE) {
        Out() << "the store cannot be opened in the window\n";
        return 1;
    }
    Out() << "store opened in the window in " << clock.elapsed() << " ms (GUI thread CPU "
          << QString::number(ThreadCpuMs() - cpuStart, 'f', 0) << " ms)\n";
    for (const QString& path : folderPaths)
        ListOne(browser, path);
    return 0;
}

}  // namespace bench
