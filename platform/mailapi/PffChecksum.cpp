#include "platform/mailapi/PffChecksum.h"

#include "platform/mailapi/PffTreeFunctions.h"

#include <zlib.h>

#include <limits>

extern "C" {

// zlib's CRC-32 inverts the sum before and after; the weak one does not.
__attribute__((visibility("default"))) int
libfmapi_checksum_calculate_weak_crc32(uint32_t* crc32, const uint8_t* buffer, size_t size,
                                       uint32_t initialValue, intptr_t** error)
{
    if (crc32 == nullptr || buffer == nullptr
        || size > static_cast<size_t>(std::numeric_limits<ptrdiff_t>::max())) {
        // libfmapi's own sets the error it reports.
        static const auto libfmapiOwn =
            platform::mailapi::LibpffsOwn<platform::mailapi::PffChecksumFunction>(
                "libfmapi_checksum_calculate_weak_crc32");
        return libfmapiOwn != nullptr ? libfmapiOwn(crc32, buffer, size, initialValue, error) : -1;
    }
    const uLong sum = crc32_z(~static_cast<uLong>(initialValue) & 0xFFFFFFFFul, buffer, size);
    *crc32 = ~static_cast<uint32_t>(sum);
    return 1;
}

}  // extern "C"

namespace platform::mailapi {

bool PffChecksum::Serves()
{
    return ProgramsOwnServes("libfmapi_checksum_calculate_weak_crc32",
                             reinterpret_cast<void*>(&libfmapi_checksum_calculate_weak_crc32));
}

}  // namespace platform::mailapi
