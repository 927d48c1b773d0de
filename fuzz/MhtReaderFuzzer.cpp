// Feeds arbitrary bytes to the MHT reader, as the preview does with a saved item, and shows
// the result in a mail document (see tests/common/FormatReads.h).
#include "tests/common/FormatReads.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ReadMht(fuzz::InputBytes(data, size));
    return 0;
}
