/*
 * With libdeflate, a member is inflated in one call and the same library computes the CRC; without
 * it, inflating reports Unavailable and the CRC comes from zlib. Unavailable says nothing about
 * the data, and can occur even when HaveWholeInflate is true, if the decoder cannot be allocated.
 */
#include "system/WholeInflate.h"

#include <zlib.h>

#include <memory>

#ifdef CRVX_HAVE_LIBDEFLATE
#include <libdeflate.h>
#endif

namespace crvx {

#ifdef CRVX_HAVE_LIBDEFLATE

bool HaveWholeInflate() { return true; }

WholeInflateResult InflateWhole(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize)
{
    // One decoder per thread, kept: many small members would otherwise pay for its set-up.
    struct Free {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    thread_local std::unique_ptr<libdeflate_decompressor, Free> decoder(libdeflate_alloc_decompressor());
    if (!decoder)
        return {WholeInflateStatus::Unavailable, {}};
    size_t used = 0, produced = 0;
    libdeflate_result r = libdeflate_deflate_decompress_ex(decoder.get(), in, inSize, out, outSize, &used, &produced);
    if (r == LIBDEFLATE_INSUFFICIENT_SPACE)
        return {WholeInflateStatus::Damaged, "the data is longer than its header declares"};
    if (r != LIBDEFLATE_SUCCESS)
        return {WholeInflateStatus::Damaged, "bad deflate data"};
    // Because produced is asked for, a stream that ends early still counts as success, so the
    // length needs its own check.
    if (produced != outSize)
        return {WholeInflateStatus::Damaged, "the data is shorter than its header declares"};
    return {};
}

uint32_t Crc32(uint32_t crc, const uint8_t* p, size_t n) { return libdeflate_crc32(crc, p, n); }

#else

bool HaveWholeInflate() { return false; }

WholeInflateResult InflateWhole(const uint8_t*, size_t, uint8_t*, size_t)
{
    return {WholeInflateStatus::Unavailable, {}};
}

uint32_t Crc32(uint32_t crc, const uint8_t* p, size_t n)
{
    // crc32_z takes a size_t length, where crc32 would cut n to an unsigned int.
    return static_cast<uint32_t>(crc32_z(crc, p, n));
}

#endif

}  // namespace crvx
