#pragma once
// What a conversion run needs from the mail store: each item's file title, its attachments saved
// beside its PDF, and the handing over of the run itself (a folder conversion saves each item
// through it). The mail store owns this interface and the mail-store handler implements it, so
// the run is handed the handler; tests hand the run fakes. Every call is made on the run's worker
// thread.
#include "mailstore/ConvertedFileSink.h"

#include <QString>

namespace mailstore {

class RunMailSide {
public:
    virtual ~RunMailSide() = default;
    // The item's subject as a file title ("No Subject" when empty, empty when not found).
    virtual QString GetItemFileTitle(const QString& entryId) = 0;
    // Saves the item's attachments into the run's current attachment folder: 1 saved, 0 item not
    // found or nothing attached, -1 stopped, kAttachmentsNotSaved an attachment could not be
    // saved, not even as "Unknown" (nothing of the item's attachments is left then).
    virtual int SaveItemAttachments(const QString& entryId) = 0;
    // Why the last SaveItemAttachments gave kAttachmentsNotSaved: the system's reason ("No space
    // left on device"), or empty when it is not known.
    virtual QString AttachmentError() const { return {}; }
    // The run begins (`run` is the run) or ends (null).
    virtual void SetConvertedFileSink(ConvertedFileSink* run) { static_cast<void>(run); }
};

}  // namespace mailstore
