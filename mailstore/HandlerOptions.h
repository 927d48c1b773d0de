#pragma once
// What a mail-store handler is given in place of the program's own dialog, message box, sleep,
// printer and mail-library seams. A field left empty keeps the program's behaviour; tests and tools
// fill the ones they replace.
#include "platform/mailapi/MailLibraryOptions.h"
#include "platform/system/MessageBox.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace mailstore {

struct HandlerOptions {
    // Shows the profile chooser with `names` and returns IDOK with the chosen name, or another
    // answer. Empty: the "Choose Profile..." dialog (GUI thread only).
    std::function<int(const QStringList& names, QString* chosen)> chooseProfile{};
    // Shows the handler's message boxes (and the profile manager's it makes), from any thread.
    // Empty: the process-wide way (platform::ShowMessage).
    platform::MessageHandler showMessage{};
    // The pause between two looks at the print output, in milliseconds. Empty: a real sleep.
    std::function<void(int ms)> pause{};
    // Prints a body file ("abc.rtf" with bRtf 1, "abc.txt" with 0) with the item's header block
    // to the default printer. Empty: the printer handed to SetRichTextPrinter does it.
    std::function<void(const QString& strFile, int bRtf)> printRichText{};
    // The seams of the handler's own mail library (its call hook, the print job sink).
    platform::mailapi::MailLibraryOptions library{};
};

}  // namespace mailstore
