#pragma once
// libpff checks every block it reads against the block's checksum, a CRC-32 without its
// inversions that libfmapi (inside libpff) computes a byte at a time: a sixth of the time a
// folder's listing took. The program defines that function itself (PffChecksum.cpp), with
// zlib's CRC-32, which takes several bytes a step; libpff calls it through its procedure linkage
// table, and the link options in CMakeLists.txt export it. The sums are the same.
#include <cstddef>
#include <cstdint>

extern "C" {
// libfmapi's weak CRC-32 of `size` bytes from `initialValue` (1: done; -1: failed, with
// `error` set), as libpff calls it (its public header does not declare it).
int libfmapi_checksum_calculate_weak_crc32(uint32_t* crc32, const uint8_t* buffer, size_t size,
                                           uint32_t initialValue, intptr_t** error);
}

namespace platform::mailapi {

using PffChecksumFunction = decltype(&libfmapi_checksum_calculate_weak_crc32);

class PffChecksum {
public:
    // Whether libpff's calls reach the program's function (false when a build no longer links or
    // exports it, or the library binds its own calls).
    static bool Serves();
};

}  // namespace platform::mailapi
