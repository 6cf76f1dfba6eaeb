// Traditional PKWARE encryption ("ZipCrypto"): a stream cipher of three 32-bit keys stirred
// by CRC-32 steps. Weak, but still what most archives with a password use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace crvx {

class ZipCrypto {
public:
    // The 12 bytes in front of the data; the last one, decrypted, is the check byte.
    static constexpr size_t kHeaderSize = 12;

    explicit ZipCrypto(std::string_view password);

    // Decrypts the header; true when its check byte equals check (the CRC's high byte, or
    // the DOS time's high byte for members with a data descriptor). A wrong password passes
    // once in 256 tries: the data's CRC must decide then.
    bool OpenHeader(const uint8_t* header, uint8_t check);

    // Decrypts n bytes from in to out (which may be the same buffer).
    void Decrypt(const uint8_t* in, uint8_t* out, size_t n);

private:
    void Update(uint8_t plain);

    uint32_t m_k0 = 0x12345678u;
    uint32_t m_k1 = 0x23456789u;
    uint32_t m_k2 = 0x34567890u;
};

}  // namespace crvx
