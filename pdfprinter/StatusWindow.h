#pragma once
// The window that receives the engine's status texts (the conversion view). SendConversionStatus
// is called on the conversion worker thread and returns once the text has been taken in.
#include <QString>

namespace pdfprinter {

class StatusWindow {
public:
    virtual ~StatusWindow() = default;
    virtual void SendConversionStatus(const QString& text) = 0;
};

}  // namespace pdfprinter
