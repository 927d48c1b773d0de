#include "platform/mailapi/PffChecksum.h"
#include "platform/mailapi/PffTreeFunctions.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using platform::mailapi::PffChecksum;
using platform::mailapi::PffChecksumFunction;

TEST(PffChecksum, LibpffsCallsReachTheProgramsChecksum)
{
    EXPECT_TRUE(PffChecksum::Serves());
}

// The program's checksum gives libfmapi's own sums: of blocks of the sizes a store holds (its
// header's 471 bytes, a page, a data block), from any start in memory, from a start value, and of
// nothing. A mismatch would make every block of every store unreadable.
TEST(PffChecksum, SameSumsAsLibfmapisOwn)
{
    const auto libfmapisOwn = platform::mailapi::LibpffsOwn<PffChecksumFunction>(
        "libfmapi_checksum_calculate_weak_crc32");
    ASSERT_NE(libfmapisOwn, nullptr);
    std::vector<uint8_t> bytes(8200);
    QRandomGenerator random(24);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random.bounded(256));
    const struct {
        size_t offset;
        size_t size;
        uint32_t initial;
    } kCases[] = {
        {0, 0, 0},           {0, 1, 0}, {3, 471, 0}, {0, 512, 0}, {1, 8176, 0}, {7, 8192, 0}, {5, 1000, 0x12345678u},
        {0, 64, 0xFFFFFFFFu}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", size " << c.size);
        uint32_t own = 1;
        uint32_t theirs = 2;
        ASSERT_EQ(libfmapi_checksum_calculate_weak_crc32(&own, bytes.data() + c.offset, c.size, c.initial, nullptr), 1);
        ASSERT_EQ(libfmapisOwn(&theirs, bytes.data() + c.offset, c.size, c.initial, nullptr), 1);
        EXPECT_EQ(own, theirs);
    }
    // A call without a place for the sum fails, as libfmapi's own does.
    EXPECT_EQ(libfmapi_checksum_calculate_weak_crc32(nullptr, bytes.data(), 4, 0, nullptr), -1);
}
