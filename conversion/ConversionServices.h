#pragma once
// Everything the conversion view needs from the rest of the program for a run: filling its rows
// from the folder tree or the selected items, the printer and mail-store sides of the run, and
// the engine's names and queue purge. The program uses adapters over the real mail-store handler
// and printer engine (EngineServices); tests hand the view fakes.
#include "conversion/RunSides.h"
#include "shell/RunState.h"

class ListControl;

namespace conversion {

class ConversionServices {
public:
    virtual ~ConversionServices() = default;
    // Row fills; run on a fill thread, writing through the list (which carries each call to the
    // GUI thread). One "Pending." row per checked folder, or per selected item.
    virtual void FillFolderRows(ListControl& list) = 0;
    virtual void FillItemRows(ListControl& list, const TextMultiMap& selectedItems) = 0;
    // The run's two sides; used on the run's worker thread.
    virtual RunPrinterSide& Printer() = 0;
    virtual mailstore::RunMailSide& Mail() = 0;
    // GUI thread, before the worker starts.
    virtual void SetMonitorNames() = 0;
    // GUI thread, on a confirmed Stop, possibly while the worker prints.
    virtual void PurgePrinterQueue() = 0;
};

}  // namespace conversion
