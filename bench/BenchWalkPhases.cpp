/*
 * Times how a folder read straight from the store spends its time. WalkPhases opens the store once
 * and hands each folder to WalkOne. WalkOne finds the folder by entry ID and times the item count,
 * the first item and the remaining items with one restarted clock. TakeItem opens one item and
 * adds its row-value reads to a running total. An item whose read throws is counted as unread, and
 * any other failure ends only that folder's line.
 */
#include "bench/BenchWalkPhases.h"

#include "platform/mailapi/PffStore.h"

#include <QElapsedTimer>
#include <QTextStream>

#include <exception>
#include <memory>

namespace bench {
namespace {

using platform::mailapi::FolderSource;
using platform::mailapi::ItemField;
using platform::mailapi::MessageSource;

QTextStream& Out()
{
    static QTextStream out(stdout);
    return out;
}

// What a row of the item list reads from its item.
void ReadRowValues(MessageSource& message)
{
    // The values are thrown away: only the time of reading them matters.
    for (const ItemField field : {ItemField::MessageClass, ItemField::SenderName,
                                  ItemField::Subject, ItemField::To, ItemField::Cc, ItemField::Bcc,
                                  ItemField::Created, ItemField::Modified, ItemField::EntryId})
        message.Field(field);
    message.AttachmentCount();
}

// Opens item `index` and, when `rowValues`, reads its row's values; false when it cannot be read.
bool TakeItem(FolderSource& folder, int index, bool rowValues, double* rowMs)
{
    try {
        const std::shared_ptr<MessageSource> message = folder.Message(index);
        if (rowValues) {
            QElapsedTimer clock;
            clock.start();
            ReadRowValues(*message);
            *rowMs += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

QString Ms(double ms)
{
    return QString::number(ms, 'f', 0) + QStringLiteral(" ms");
}

void WalkOne(platform::mailapi::StoreSource& store, const WalkFolder& walked)
{
    const QString& path = walked.path;
    const std::shared_ptr<FolderSource> folder = store.FindFolder(walked.entryId);
    if (!folder) {
        Out() << "walk of " << path << ": folder not found\n";
        return;
    }
    QElapsedTimer clock;
    clock.start();
    const int count = folder->MessageCount();
    const double tableMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    int unread = 0;
    double rowMs = 0;
    clock.restart();
    // The first item is timed alone and without row values, because opening it sets off the pass
    // over the folder's children.
    if (count > 0 && !TakeItem(*folder, 0, false, &rowMs))
        ++unread;
    const double firstMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    for (int index = 1; index < count; ++index) {
        if (!TakeItem(*folder, index, true, &rowMs))
            ++unread;
    }
    // Row-value time was taken inside the loop, so subtracting it leaves only the cost of opening
    // the items.
    const double othersMs = static_cast<double>(clock.nsecsElapsed()) / 1e6 - rowMs;
    // Microseconds per item over the count-1 items after the first: 2000 items and 999.5 ms give
    // 500 us each. With 0 or 1 items it stays 0.
    const double each = count > 1 ? othersMs * 1000.0 / (count - 1) : 0;
    Out() << "walk of " << path << ": " << count << " items (" << unread
          << " unread): contents table " << Ms(tableMs) << ", children pass and first item "
          << Ms(firstMs) << ", other items opened " << Ms(othersMs) << " ("
          << QString::number(each, 'f', 0) << " us each), their row values " << Ms(rowMs) << "\n";
    Out().flush();
}

}  // namespace

int WalkPhases(const QString& pst, const std::vector<WalkFolder>& folders)
{
    try {
        const auto store = platform::mailapi::PffStore::Open(pst);
        if (!store) {
            Out() << "the store cannot be opened\n";
            return 1;
        }
        for (const WalkFolder& folder : folders) {
            try {
                WalkOne(*store, folder);
            } catch (const std::exception& e) {
                Out() << "walk of " << folder.path
                      << ": ended on a failed read: " << QString::fromLocal8Bit(e.what()) << "\n";
            }
        }
    } catch (const std::exception& e) {
        Out() << "the store cannot be opened: " << QString::fromLocal8Bit(e.what()) << "\n";
        return 1;
    }
    return 0;
}

}  // namespace bench
