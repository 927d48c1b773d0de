#pragma once
// Where the mail-store handler hands what a folder conversion has printed: the conversion run
// names and copies each finished PDF and gives the folder for the item's attachments. The mail
// store owns this interface; the conversion run (ConversionWorker) implements it and is handed
// to the handler for the length of the run. Every call is made on the run's worker thread.
#include <QString>

class ListControl;

namespace mailstore {

class ConvertedFileSink {
public:
    virtual ~ConvertedFileSink() = default;
    // The folder list of a folder-scope run (one row per folder); may be null.
    virtual ListControl* FolderList() const = 0;
    // The key of row `row` as the run was given it (a folder path in folder scope).
    virtual QString RunKey(int row) const = 0;
    // Names and copies the finished PDF `tempPdf` of item `key`. 0 saved, -1 not saved.
    virtual int SaveConvertedFile(const QString& tempPdf, const QString& unused,
                                  const QString& key) = 0;
    // The attachment folder of the item being saved.
    virtual QString GetAttachmentFolder() const = 0;
};

// SaveItemAttachments: an attachment could not be saved; the item has failed.
constexpr int kAttachmentsNotSaved = -2;

}  // namespace mailstore
