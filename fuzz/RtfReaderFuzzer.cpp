// Feeds arbitrary bytes to the RTF decompressor and the RTF reader (tests/common/FormatReads.h).
#include "tests/common/FormatReads.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzz::StartGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::ReadRtfInput(fuzz::InputBytes(data, size));
    return 0;
}
