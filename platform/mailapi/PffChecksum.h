#pragma once
// libpff checks every block it reads against the block's checksum, a CRC-32 without its
// inversions that libfmapi (inside libpff) computes a byte at a time: a sixth of the time a
// folder's listing took. The program defines that function itself (PffChecksum.cpp), with
// zlib's CRC-32, which takes several bytes a step; libpff calls it through its procedure linkage
// table, and the link options in CMakeLists.txt export it. The sums are the same.
namespace platform::mailapi {

class PffChecksum {
public:
    // Whether libpff's calls reach the program's function (false when a build no longer links or
    // exports it, or the library binds its own calls).
    static bool Serves();
};

}  // namespace platform::mailapi
