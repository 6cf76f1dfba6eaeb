/*
 * Fills one table of function pointers per compression library by looking its symbols up by name
 * at run time. Each loader keeps its library in a function-local static, built on the first call
 * from a soname and the binder that fills the table. Decoders then call through the table they get
 * back.
 */
#include "decode/CodecLibraries.h"

#include <string>

#include "system/SharedLibrary.h"

namespace crvx {

namespace {

// The file names (sonames) of the libraries the build was made against, from CMake.
constexpr char kLzma[] = CRVX_LIBLZMA_SONAME;
constexpr char kZstd[] = CRVX_LIBZSTD_SONAME;
constexpr char kBZip2[] = CRVX_LIBBZ2_SONAME;

bool BindLzma(LibraryBinder& b, LzmaFunctions& f)
{
    // The chain stops at the first name that fails to bind, so true means every lookup succeeded.
    return b.Bind("lzma_code", f.code) && b.Bind("lzma_end", f.end) &&
           b.Bind("lzma_properties_decode", f.propertiesDecode) && b.Bind("lzma_raw_decoder", f.rawDecoder) &&
           b.Bind("lzma_stream_decoder", f.streamDecoder) && b.Bind("lzma_stream_decoder_mt", f.streamDecoderMt);
}

bool BindZstd(LibraryBinder& b, ZstdFunctions& f)
{
    // The compiler cannot check a string against its field's type: a mismatched pair would call
    // one function with another's signature.
    return b.Bind("ZSTD_createDStream", f.createDStream) && b.Bind("ZSTD_freeDStream", f.freeDStream) &&
           b.Bind("ZSTD_initDStream", f.initDStream) && b.Bind("ZSTD_DCtx_setParameter", f.setParameter) &&
           b.Bind("ZSTD_decompressStream", f.decompressStream) && b.Bind("ZSTD_isError", f.isError) &&
           b.Bind("ZSTD_getErrorCode", f.getErrorCode) && b.Bind("ZSTD_getErrorName", f.getErrorName);
}

bool BindBZip2(LibraryBinder& b, BZip2Functions& f)
{
    // The end function is as necessary as the others: the decoder makes it the stream's deleter
    // once init succeeds.
    return b.Bind("BZ2_bzDecompressInit", f.decompressInit) && b.Bind("BZ2_bzDecompress", f.decompress) &&
           b.Bind("BZ2_bzDecompressEnd", f.decompressEnd);
}

}  // namespace

const LzmaFunctions* LoadLzma(std::string* why)
{
    // C++ runs this initialiser once, even when threads arrive together.
    static const LoadedLibrary<LzmaFunctions> lib("the XZ library", kLzma, &BindLzma);
    return lib.Get(why);
}

const ZstdFunctions* LoadZstd(std::string* why)
{
    static const LoadedLibrary<ZstdFunctions> lib("the Zstandard library", kZstd, &BindZstd);
    return lib.Get(why);
}

const BZip2Functions* LoadBZip2(std::string* why)
{
    static const LoadedLibrary<BZip2Functions> lib("the bzip2 library", kBZip2, &BindBZip2);
    return lib.Get(why);
}

}  // namespace crvx
