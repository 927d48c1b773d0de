#pragma once
// What the printer engine reads of the conversion run under way: whether the user has asked it
// to stop and what it covers. The printer engine owns this interface; the program's run state
// (shell's RunState) implements it and is handed to the engine with each job. Any thread.

// ConversionScope
enum ConversionScope : int { Items = 0, Folders = 1 };

namespace pdfprinter {

class PrintRunState {
public:
    virtual ~PrintRunState() = default;
    // True once the conversion view's stop request is set.
    virtual bool ConversionStopRequested() const = 0;
    // ConversionScope of the run: Items or Folders.
    virtual int Scope() const = 0;
};

}  // namespace pdfprinter
