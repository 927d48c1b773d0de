#pragma once
// Registers the mail library's creatable objects with the dispatch factory:
// "Redemption.RDOSession", "ProfMan.Profiles", "ProfMan.PropertyBag", and the empty holders
// "Redemption.RDOFolder" and "Redemption.IRDOAttachment". Only the first call registers, so a
// test may put its own factories in place afterwards. Thread-safe.
namespace platform::mailapi {

void RegisterMailLibrary();

}  // namespace platform::mailapi
