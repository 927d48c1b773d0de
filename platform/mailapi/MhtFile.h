#pragma once
// Saving an item's content as an MHT file (the item's "save as file" with the MHT type).
#include "platform/mailformat/MailContent.h"

namespace platform::mailapi {

// Throws DispatchFailure with a description when the file cannot be written.
void SaveMhtFile(const mailformat::MailContent& content, const QString& path);

}  // namespace platform::mailapi
