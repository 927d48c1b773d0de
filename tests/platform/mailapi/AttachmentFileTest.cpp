// Saving an attachment's bytes on a disk that is full: the save fails with the system's reason
// and leaves no file under the attachment's name (#15: Qt's QSaveFile renamed an empty file into
// place when only its final flush failed). The full disk is a real file size limit.
#include "platform/mailapi/AttachmentFile.h"

#include "platform/dispatch/DispatchFailure.h"
#include "common/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

TEST(AttachmentFile, AFullDiskLeavesNoFileAndSaysWhy)
{
    // Small enough to sit in a write buffer, and larger than one.
    for (const qsizetype size : {qsizetype{100}, qsizetype{100000}}) {
        SCOPED_TRACE(size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.txt"));
        QString reason;
        {
            testing_support::FileSizeLimit full(10);
            try {
                platform::mailapi::WriteWholeFile(path, QByteArray(size, 'a'));
            } catch (const platform::dispatch::DispatchFailure& failure) {
                reason = failure.Description();
            }
        }
        EXPECT_EQ(reason, qt_error_string(EFBIG));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{});
    }
}

}  // namespace
