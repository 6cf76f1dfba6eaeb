// The compression libraries of the less common methods (liblzma for LZMA and XZ, libzstd,
// libbz2), loaded the first time a member needs one (system/SharedLibrary.h): a call whose
// members are stored or deflated never maps or relocates them. zlib and libdeflate stay linked,
// as every deflated member needs them. Each Load* is safe from any thread; null, with the
// reason in *why (when given), when the library cannot be loaded, and that member is then
// one this engine cannot unpack.
#pragma once

#include <bzlib.h>
#include <lzma.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <string>

namespace crvx {

struct LzmaFunctions {
    decltype(&::lzma_code) code;
    decltype(&::lzma_end) end;
    decltype(&::lzma_properties_decode) propertiesDecode;
    decltype(&::lzma_raw_decoder) rawDecoder;
    decltype(&::lzma_stream_decoder) streamDecoder;
    decltype(&::lzma_stream_decoder_mt) streamDecoderMt;
};
const LzmaFunctions* LoadLzma(std::string* why = nullptr);

struct ZstdFunctions {
    decltype(&::ZSTD_createDStream) createDStream;
    decltype(&::ZSTD_freeDStream) freeDStream;
    decltype(&::ZSTD_initDStream) initDStream;
    decltype(&::ZSTD_DCtx_setParameter) setParameter;
    decltype(&::ZSTD_decompressStream) decompressStream;
    decltype(&::ZSTD_isError) isError;
    decltype(&::ZSTD_getErrorCode) getErrorCode;
    decltype(&::ZSTD_getErrorName) getErrorName;
};
const ZstdFunctions* LoadZstd(std::string* why = nullptr);

struct BZip2Functions {
    decltype(&::BZ2_bzDecompressInit) decompressInit;
    decltype(&::BZ2_bzDecompress) decompress;
    decltype(&::BZ2_bzDecompressEnd) decompressEnd;
};
const BZip2Functions* LoadBZip2(std::string* why = nullptr);

}  // namespace crvx
