#include "crypto/ZipCrypto.h"

#include <zlib.h>

namespace crvx {

namespace {

const z_crc_t* CrcTable()
{
    static const z_crc_t* const table = get_crc_table();
    return table;
}

inline uint32_t CrcStep(const z_crc_t* table, uint32_t crc, uint8_t b)
{
    return table[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

}  // namespace

ZipCrypto::ZipCrypto(std::string_view password)
{
    for (char c : password)
        Update(static_cast<uint8_t>(c));
}

void ZipCrypto::Update(uint8_t plain)
{
    const z_crc_t* table = CrcTable();
    m_k0 = CrcStep(table, m_k0, plain);
    m_k1 = (m_k1 + (m_k0 & 0xFF)) * 134775813u + 1;
    m_k2 = CrcStep(table, m_k2, static_cast<uint8_t>(m_k1 >> 24));
}

bool ZipCrypto::OpenHeader(const uint8_t* header, uint8_t check)
{
    uint8_t plain[kHeaderSize];
    Decrypt(header, plain, kHeaderSize);
    return plain[kHeaderSize - 1] == check;
}

void ZipCrypto::Decrypt(const uint8_t* in, uint8_t* out, size_t n)
{
    const z_crc_t* table = CrcTable();
    // Keys in locals: the loop is one long chain of dependent steps.
    uint32_t k0 = m_k0, k1 = m_k1, k2 = m_k2;
    for (size_t i = 0; i < n; ++i) {
        // Unsigned: the product of two 16-bit values overflows an int.
        const uint32_t t = (k2 & 0xFFFF) | 2;
        const uint8_t plain = in[i] ^ static_cast<uint8_t>((t * (t ^ 1)) >> 8);
        out[i] = plain;
        k0 = CrcStep(table, k0, plain);
        k1 = (k1 + (k0 & 0xFF)) * 134775813u + 1;
        k2 = CrcStep(table, k2, static_cast<uint8_t>(k1 >> 24));
    }
    m_k0 = k0;
    m_k1 = k1;
    m_k2 = k2;
}

}  // namespace crvx
