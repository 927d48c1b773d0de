/*
 * Checks a store file's password against the checksum the file records. The checksum is a
 * table-driven CRC-32 over the password's 8-bit bytes, and the prompt is asked again until a
 * password matches or the user cancels.
 */
#include "platform/mailapi/StorePassword.h"

#include "platform/mailapi/Codepage.h"

#include <array>

namespace platform::mailapi {

namespace {

std::array<quint32, 256> MakeCrcTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 value = i;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        table[i] = value;
    }
    return table;
}

quint32 StoreCrc(const QByteArray& bytes)
{
    static const std::array<quint32, 256> kTable = MakeCrcTable();
    // Starts at 0 and is not inverted at the end, so an empty password gives 0.
    quint32 crc = 0;
    for (const char byte : bytes)
        crc = kTable[(crc ^ static_cast<quint8>(byte)) & 0xFF] ^ (crc >> 8);
    return crc;
}

}  // namespace

quint32 PasswordChecksum(const QString& password)
{
    return StoreCrc(EncodeString8(password, DefaultCodepage()));
}

bool ConfirmStorePassword(const QString& path, quint32 checksum, const PasswordHandler& prompt)
{
    if (!prompt)
        return false;
    // Attempts count from 1 so the prompt can tell a retry. There is no limit: only a cancel ends
    // a series of wrong passwords.
    for (int attempt = 1;; ++attempt) {
        const std::optional<QString> password = prompt(PasswordRequest{path, attempt});
        if (!password.has_value())
            return false;
        if (PasswordChecksum(*password) == checksum)
            return true;
    }
}

}  // namespace platform::mailapi
