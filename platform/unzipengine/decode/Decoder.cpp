#include "decode/Decoder.h"

#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>

#include "system/AllocationFaults.h"
#include "decode/CappedOutput.h"
#include "decode/CodecLibraries.h"
#include "directory/CentralDirectory.h"
#include "system/WholeInflate.h"
#include "decode/ChunkedInflate.h"
#include "decode/ParallelInflate.h"
#include "system/WorkerCount.h"
#include "decode/ParallelBZip2.h"
#include "decode/codecs/Deflate64.h"
#include "decode/codecs/Legacy.h"
#include "decode/codecs/Ppmd.h"

namespace crvx {

DecodeResult Damaged(std::string why) { return {DecodeStatus::Damaged, std::move(why)}; }

DecodeResult NoMemory() { return {DecodeStatus::NoMemory, kNoMemory}; }

DecodeResult BadDeflateData(const char* zlibMessage)
{
    return Damaged(std::string("bad deflate data") + (zlibMessage ? std::string(" (") + zlibMessage + ")" : ""));
}

static_assert(kLeastOffsetThreads == kParallelInflateLeast);

namespace {

// Largest dictionary a member may ask for; more than any real compressor uses.
constexpr uint64_t kMaxDictionary = 1ull << 30;
// Largest Zstandard window (zstd's own default limit, 128 MiB).
constexpr int kMaxZstdWindowLog = 27;
// A decoder's state beside its dictionary or window.
constexpr uint64_t kDecoderState = 4ull << 20;
// Deflated members up to this size are decoded whole, in one call.
constexpr uint64_t kWholeInflateMax = 4ull << 20;
// XZ streams of several blocks from this size on are decoded on several threads, each
// block with its own dictionary and buffers.
constexpr uint64_t kThreadedXzMin = 8ull << 20;
constexpr unsigned kMaxXzThreads = 16;
constexpr uint64_t kXzMemoryPerThread = 64ull << 20;
constexpr uint64_t kXzThreadedMemoryMost = 512ull << 20;

DecodeResult ReadFailed(const RawInput& in) { return {DecodeStatus::ReadFailed, in.Error()}; }

// A member whose library cannot be loaded is one this engine cannot unpack; the call goes on.
DecodeResult NoLibrary(std::string why) { return {DecodeStatus::Unsupported, std::move(why)}; }

// The libraries allocate through these, so that a test can make them run out of memory.
voidpf ZAlloc(voidpf, uInt items, uInt size) { return faults::LibraryAlloc(faults::Site::Inflate, items, size); }
void ZFree(voidpf, voidpf p) { faults::LibraryFree(p); }
void* BzAlloc(void*, int items, int size)
{
    return faults::LibraryAlloc(faults::Site::BZip2, static_cast<size_t>(items), static_cast<size_t>(size));
}
void BzFree(void*, void* p) { faults::LibraryFree(p); }
void* LzmaAlloc(void* site, size_t items, size_t size)
{
    return faults::LibraryAlloc(*static_cast<const faults::Site*>(site), items, size);
}
void LzmaFree(void*, void* p) { faults::LibraryFree(p); }
constexpr faults::Site kLzmaSite = faults::Site::Lzma, kXzThreadsSite = faults::Site::XzThreads;
const lzma_allocator kLzmaAllocator{&LzmaAlloc, &LzmaFree, const_cast<faults::Site*>(&kLzmaSite)};
const lzma_allocator kXzThreadsAllocator{&LzmaAlloc, &LzmaFree, const_cast<faults::Site*>(&kXzThreadsSite)};

// The outcome of a decoder that fed out through a callback: a stop there is out's to explain.
DecodeResult Settle(const DecodeResult& r, const CappedOutput& out)
{
    if (r.status == DecodeStatus::SinkStopped)
        return out.Stopped();
    if (r.status != DecodeStatus::Ok)
        return r;
    return out.Finish();
}

// The loop of every streaming library decoder: refill the input once the library has taken
// it all, let the library fill the output buffer (run), hand on what it made, then judge
// what the library said (nothing: go on). Input that ends while the library makes nothing
// more is a member cut short.
template <typename Stream, typename Run, typename Judge>
DecodeResult Pump(Stream& s, RawInput& in, DecodeBuffers& b, CappedOutput& out, Run run, Judge judge)
{
    bool inputEnded = false;
    for (;;) {
        if (s.avail_in == 0 && !inputEnded) {
            const long got = in.Read(b.in.data(), b.in.size());
            if (got < 0)
                return ReadFailed(in);
            inputEnded = got == 0;
            s.next_in = reinterpret_cast<decltype(s.next_in)>(b.in.data());
            s.avail_in = static_cast<decltype(s.avail_in)>(got);
        }
        s.next_out = reinterpret_cast<decltype(s.next_out)>(b.out.data());
        s.avail_out = static_cast<decltype(s.avail_out)>(b.out.size());
        const auto rc = run(inputEnded);
        const size_t produced = b.out.size() - s.avail_out;
        if (!out.Put(b.out.data(), produced))
            return out.Stopped();
        if (std::optional<DecodeResult> r = judge(rc))
            return std::move(*r);
        if (inputEnded && s.avail_in == 0 && produced == 0)
            return Damaged(kEndsEarly);
    }
}

DecodeResult DecodeStored(RawInput& in, DecodeBuffers& b, CappedOutput& out)
{
    for (;;) {
        long got = in.Read(b.out.data(), b.out.size());
        if (got < 0)
            return ReadFailed(in);
        if (got == 0)
            return out.Finish();
        if (!out.Put(b.out.data(), static_cast<size_t>(got)))
            return out.Stopped();
    }
}

// Reads the whole compressed member when it is no longer than limit; otherwise what was read
// stays in b.whole for the streaming decoder. True when all of it was read.
bool ReadWhole(RawInput& in, DecodeBuffers& b, size_t limit, size_t& have, bool& failed)
{
    have = 0;
    failed = false;
    for (;;) {
        if (b.wholeIn.size() - have < 64 * 1024)
            b.wholeIn.resize(std::max<size_t>(b.wholeIn.size() * 2, 256 * 1024));
        long got = in.Read(b.wholeIn.data() + have, std::min(b.wholeIn.size() - have, limit + 1 - have));
        if (got < 0) {
            failed = true;
            return false;
        }
        if (got == 0)
            return true;
        have += static_cast<size_t>(got);
        if (have > limit)
            return false;
    }
}

DecodeResult DecodeDeflate(RawInput& in, uint64_t expectedSize, DecodeBuffers& b, CappedOutput& out,
                           unsigned threads, OffsetOutput* atOffsets)
{
    size_t preRead = 0;
    if (atOffsets && threads >= kParallelInflateLeast && ParallelInflateThreads(expectedSize, ~uint64_t{0}) != 0) {
        // On several threads, each writing its pieces where they belong.
        return InflateParallel(in, expectedSize, threads, *atOffsets);
    }
    if (HaveWholeInflate() && expectedSize <= kWholeInflateMax) {
        // Deflate grows stored data by 5 bytes in 64 KiB: more input than that is not one
        // stream of this size, and the streaming decoder takes over with what was read.
        const size_t limit = static_cast<size_t>(expectedSize + expectedSize / 1024 + 1024);
        bool failed = false;
        if (ReadWhole(in, b, limit, preRead, failed)) {
            b.wholeOut.resize(static_cast<size_t>(expectedSize));
            WholeInflateResult r = InflateWhole(b.wholeIn.data(), preRead, b.wholeOut.data(), b.wholeOut.size());
            if (r.status == WholeInflateStatus::Damaged)
                return Damaged(r.message);
            if (r.status == WholeInflateStatus::Ok) {
                if (!out.Put(b.wholeOut.data(), b.wholeOut.size()))
                    return out.Stopped();
                return out.Finish();
            }
        }
        if (failed)
            return ReadFailed(in);
    } else if (HaveWholeInflate()) {
        // Larger ones in pieces of bounded size, still by the whole-buffer decoder.
        DecodeResult r =
            InflateInChunks(in, expectedSize, b.piece, [&](const uint8_t* p, size_t n) { return out.Put(p, n); });
        Bytes().swap(b.piece);  // a piece's worth is not kept for the members after it
        return Settle(r, out);
    }
    z_stream z{};
    z.zalloc = &ZAlloc;
    z.zfree = &ZFree;
    if (const int rc = inflateInit2(&z, -MAX_WBITS); rc != Z_OK)
        return rc == Z_MEM_ERROR ? NoMemory() : Damaged("cannot start inflating");
    std::unique_ptr<z_stream, int (*)(z_stream*)> guard(&z, inflateEnd);
    if (preRead > 0) {
        z.next_in = b.wholeIn.data();
        z.avail_in = static_cast<uInt>(preRead);
    }
    return Pump(
        z, in, b, out, [&](bool) { return inflate(&z, Z_NO_FLUSH); },
        [&](int rc) -> std::optional<DecodeResult> {
            if (rc == Z_STREAM_END)
                return out.Finish();
            if (rc == Z_MEM_ERROR)
                return NoMemory();
            if (rc == Z_DATA_ERROR || rc == Z_NEED_DICT)
                return BadDeflateData(z.msg);
            return std::nullopt;
        });
}

DecodeResult DecodeBZip2(RawInput& in, uint64_t expectedSize, DecodeBuffers& b, CappedOutput& out,
                         uint64_t memoryLimit, unsigned maxThreads)
{
    std::string why;
    const BZip2Functions* bz = LoadBZip2(&why);
    if (!bz)
        return NoLibrary(std::move(why));
    if (unsigned threads = std::min(BZip2Threads(expectedSize, memoryLimit), maxThreads); threads > 1) {
        DecodeResult r = DecodeBZip2Parallel(in, threads, [&](const uint8_t* p, size_t n) { return out.Put(p, n); });
        return Settle(r, out);
    }
    bz_stream s{};
    s.bzalloc = &BzAlloc;
    s.bzfree = &BzFree;
    if (const int rc = bz->decompressInit(&s, 0, 0); rc != BZ_OK)
        return rc == BZ_MEM_ERROR ? NoMemory() : Damaged("cannot start bzip2 decoding");
    std::unique_ptr<bz_stream, int (*)(bz_stream*)> guard(&s, bz->decompressEnd);
    return Pump(
        s, in, b, out, [&](bool) { return bz->decompress(&s); },
        [&](int rc) -> std::optional<DecodeResult> {
            if (rc == BZ_STREAM_END)
                return out.Finish();
            if (rc == BZ_MEM_ERROR)
                return NoMemory();
            if (rc != BZ_OK)
                return Damaged("bad bzip2 data");
            return std::nullopt;
        });
}

// Shared loop of the two liblzma formats.
DecodeResult RunLzma(const LzmaFunctions& lz, lzma_stream& s, RawInput& in, DecodeBuffers& b, CappedOutput& out,
                     bool stopWhenFull)
{
    return Pump(
        s, in, b, out, [&](bool inputEnded) { return lz.code(&s, inputEnded ? LZMA_FINISH : LZMA_RUN); },
        [&](lzma_ret rc) -> std::optional<DecodeResult> {
            if (rc == LZMA_STREAM_END || (stopWhenFull && out.Full()))
                return out.Finish();
            if (rc == LZMA_MEM_ERROR)
                return NoMemory();
            if (rc == LZMA_MEMLIMIT_ERROR)
                return Damaged(kTooMuchMemory);
            if (rc != LZMA_OK)
                return Damaged("bad LZMA/XZ data");
            return std::nullopt;
        });
}

unsigned XzThreads(uint64_t declaredSize)
{
    if (declaredSize < kThreadedXzMin)
        return 1;
    return std::min({UsableCpus(), kMaxXzThreads, static_cast<unsigned>(declaredSize >> 20)});
}

uint64_t XzThreadedMemory(uint64_t declaredSize)
{
    unsigned threads = XzThreads(declaredSize);
    return threads > 1 ? std::min(kXzThreadedMemoryMost, threads * kXzMemoryPerThread) : 0;
}

DecodeResult DecodeXz(RawInput& in, uint64_t expectedSize, DecodeBuffers& b, CappedOutput& out,
                      uint64_t memoryLimit, unsigned maxThreads)
{
    std::string why;
    const LzmaFunctions* lz = LoadLzma(&why);
    if (!lz)
        return NoLibrary(std::move(why));
    lzma_stream s = LZMA_STREAM_INIT;
    const uint64_t stop = std::min(kMaxDictionary + (64u << 20), memoryLimit);
    lzma_ret started = LZMA_MEM_ERROR;
    if (unsigned threads = std::min(XzThreads(expectedSize), maxThreads); threads > 1) {
        // Blocks that state their sizes are decoded on several threads within the
        // threading limit; any other stream, or a block too large for it, in one.
        lzma_mt mt{};
        mt.threads = threads;
        mt.timeout = 0;
        mt.memlimit_threading = std::min(memoryLimit, XzThreadedMemory(expectedSize));
        mt.memlimit_stop = stop;
        s.allocator = &kXzThreadsAllocator;
        started = lz->streamDecoderMt(&s, &mt);
    }
    if (started == LZMA_MEM_ERROR) {
        // Without memory (or threads) for several, one thread decodes it.
        lz->end(&s);
        s = LZMA_STREAM_INIT;
        s.allocator = &kLzmaAllocator;
        started = lz->streamDecoder(&s, stop, 0);
    }
    if (started == LZMA_MEM_ERROR)
        return NoMemory();
    if (started != LZMA_OK)
        return Damaged("cannot start XZ decoding");
    std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> guard(&s, lz->end);
    return RunLzma(*lz, s, in, b, out, false);
}

// ZIP's LZMA: a 4-byte header (version, length of the properties), the 5 properties
// bytes, then a raw LZMA1 stream, with or without an end marker.
DecodeResult DecodeLzma(RawInput& in, uint64_t expectedSize, DecodeBuffers& b, CappedOutput& out,
                        uint64_t memoryLimit)
{
    std::string why;
    const LzmaFunctions* lz = LoadLzma(&why);
    if (!lz)
        return NoLibrary(std::move(why));
    uint8_t header[9];
    size_t have = 0;
    while (have < sizeof header) {
        long got = in.Read(header + have, sizeof header - have);
        if (got < 0)
            return ReadFailed(in);
        if (got == 0)
            return Damaged("the LZMA header is cut short");
        have += static_cast<size_t>(got);
    }
    if (header[2] != 5 || header[3] != 0)
        return Damaged("unexpected LZMA properties");
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
    if (const lzma_ret rc = lz->propertiesDecode(&filters[0], nullptr, header + 4, 5); rc != LZMA_OK)
        return rc == LZMA_MEM_ERROR ? NoMemory() : Damaged("bad LZMA properties");
    std::unique_ptr<void, void (*)(void*)> options(filters[0].options, std::free);
    auto* lzmaOptions = static_cast<lzma_options_lzma*>(filters[0].options);
    // No match reaches further back than the member's own start: a dictionary larger than
    // the member is never needed, so a hostile one is not allocated.
    uint64_t needed = std::max<uint64_t>(expectedSize, LZMA_DICT_SIZE_MIN);
    if (lzmaOptions->dict_size > needed)
        lzmaOptions->dict_size = static_cast<uint32_t>(needed);
    if (lzmaOptions->dict_size > std::min(kMaxDictionary, memoryLimit))
        return Damaged(kTooMuchMemory);
    lzma_stream s = LZMA_STREAM_INIT;
    s.allocator = &kLzmaAllocator;
    if (const lzma_ret rc = lz->rawDecoder(&s, filters); rc != LZMA_OK)
        return rc == LZMA_MEM_ERROR ? NoMemory() : Damaged("cannot start LZMA decoding");
    std::unique_ptr<lzma_stream, void (*)(lzma_stream*)> guard(&s, lz->end);
    if (expectedSize == 0)
        return out.Finish();
    return RunLzma(*lz, s, in, b, out, true);
}

DecodeResult DecodeZstd(RawInput& in, DecodeBuffers& b, CappedOutput& out, uint64_t memoryLimit)
{
    std::string why;
    const ZstdFunctions* zs = LoadZstd(&why);
    if (!zs)
        return NoLibrary(std::move(why));
    // libzstd takes an allocator only through its experimental interface: the fault site
    // stands in for the stream's own allocation.
    std::unique_ptr<ZSTD_DStream, size_t (*)(ZSTD_DStream*)> ds(
        faults::AllocationFails(faults::Site::Zstd) ? nullptr : zs->createDStream(), zs->freeDStream);
    if (!ds)
        return NoMemory();
    int windowLog = kMaxZstdWindowLog;
    while (windowLog > 10 && (1ull << windowLog) > memoryLimit)
        --windowLog;
    if (zs->isError(zs->initDStream(ds.get())) ||
        zs->isError(zs->setParameter(ds.get(), ZSTD_d_windowLogMax, windowLog)))
        return Damaged("cannot start Zstandard decoding");
    size_t last = 1;
    ZSTD_inBuffer input{b.in.data(), 0, 0};
    for (;;) {
        if (input.pos == input.size) {
            long got = in.Read(b.in.data(), b.in.size());
            if (got < 0)
                return ReadFailed(in);
            if (got == 0) {
                if (last != 0)
                    return Damaged(kEndsEarly);
                return out.Finish();
            }
            input = ZSTD_inBuffer{b.in.data(), static_cast<size_t>(got), 0};
        }
        ZSTD_outBuffer output{b.out.data(), b.out.size(), 0};
        last = zs->decompressStream(ds.get(), &output, &input);
        if (zs->isError(last) && zs->getErrorCode(last) == ZSTD_error_memory_allocation)
            return NoMemory();
        if (zs->isError(last))
            return Damaged(std::string("bad Zstandard data (") + zs->getErrorName(last) + ")");
        if (!out.Put(b.out.data(), output.pos))
            return out.Stopped();
    }
}

// What one decode is given. The library drivers write through out; the engine's own codecs
// buffer their output in their own way (windows of history) and cap it with a CappedOutput
// of their own, so they take the sink.
struct DecodeCall {
    RawInput& in;
    uint64_t expectedSize;
    DecodeBuffers& buffers;
    CappedOutput& out;
    const OutputSink& sink;
    uint64_t memoryLimit;
    uint16_t flags;
    unsigned threads;  // the most the decoder may start
    OffsetOutput* atOffsets;
};

// Deflated members too large to be decoded whole go in pieces: two pieces' output, one
// decoded while a writer beside the decoder may hold the other.
uint64_t DeflateMemory(uint64_t declaredSize)
{
    return declaredSize > kWholeInflateMax ? ChunkedInflateMemory(declaredSize, 2) : 0;
}

// The dictionary or window fills only as output is produced, and output stops at the
// declared size: what the member declares bounds what it touches.
uint64_t LzmaMemory(uint64_t declaredSize) { return std::min(declaredSize, kMaxDictionary) + kDecoderState; }

uint64_t XzMemory(uint64_t declaredSize)
{
    return std::max(std::min(declaredSize, kMaxDictionary) + kDecoderState, XzThreadedMemory(declaredSize));
}

uint64_t ZstdMemory(uint64_t declaredSize)
{
    return std::min(declaredSize, uint64_t{1} << kMaxZstdWindowLog) + kDecoderState;
}

template <unsigned Factor>
DecodeResult Reduce(DecodeCall& c)
{
    return codecs::DecodeReduce(c.in, Factor, c.expectedSize, c.buffers, c.sink);
}

// Everything the engine knows about each method. A method without a decoder is named in
// the listing and refused when read; memory is what its decoder may touch beyond the fixed
// buffers (none: a small fixed state); expansion bounds what its packed bytes can make
// (none: not bounded here); threads, what its decoder would start beside the reading one.
struct Method {
    uint16_t number;
    const char* name;
    uint64_t (*memory)(uint64_t declaredSize);
    DecodeResult (*decode)(DecodeCall&);
    Expansion expansion = {};
    // Threads its decoder would start for such a member (none: it decodes on the reading one).
    unsigned (*threads)(uint64_t declaredSize, uint64_t memoryLimit) = nullptr;
    // The same when its output may be written at offsets, from several threads at once, and
    // the memory its decoder then touches with so many threads.
    unsigned (*offsetThreads)(uint64_t declaredSize, uint64_t memoryLimit) = nullptr;
    uint64_t (*offsetMemory)(unsigned threads) = nullptr;
};

// The most output one packed byte can make, with a margin. Deflate: 258 bytes from 2 bits.
// bzip2: a block makes at most 45.9 MB and takes at least 24 bytes. LZMA and XZ: a repeated
// match costs at least 0.3 bits for 273 bytes (about 7,100:1). Zstandard: an RLE block of 4
// bytes makes 128 KiB.
constexpr Expansion kDeflateExpansion{1032, 0};
constexpr Expansion kBZip2Expansion{1ull << 22, 46'000'000};  // beside one whole block cut short
constexpr Expansion kLzmaExpansion{1ull << 16, 0};

constexpr Method kMethods[] = {
    {MethodStored, "Stored", nullptr, [](DecodeCall& c) { return DecodeStored(c.in, c.buffers, c.out); }},
    {MethodShrunk, "Shrunk", nullptr,
     [](DecodeCall& c) { return codecs::DecodeShrink(c.in, c.expectedSize, c.buffers, c.sink); }},
    {MethodReduced1, "Reduced", nullptr, &Reduce<1>},
    {MethodReduced2, "Reduced", nullptr, &Reduce<2>},
    {MethodReduced3, "Reduced", nullptr, &Reduce<3>},
    {MethodReduced4, "Reduced", nullptr, &Reduce<4>},
    {MethodImploded, "Imploded", nullptr,
     [](DecodeCall& c) { return codecs::DecodeImplode(c.in, c.flags, c.expectedSize, c.buffers, c.sink); }},
    {MethodDeflated, "Deflated", &DeflateMemory,
     [](DecodeCall& c) {
         return DecodeDeflate(c.in, c.expectedSize, c.buffers, c.out, c.threads, c.atOffsets);
     },
     kDeflateExpansion, nullptr, &ParallelInflateThreads,
     [](unsigned threads) { return ParallelInflateMemory(threads); }},
    {MethodDeflate64, "Deflate64", nullptr,
     [](DecodeCall& c) { return codecs::DecodeDeflate64(c.in, c.expectedSize, c.buffers, c.sink); }},
    {MethodDclImploded, "PKWARE DCL Imploded", nullptr, nullptr},
    {MethodBZip2, "BZip2", &BZip2ThreadedMemory,
     [](DecodeCall& c) { return DecodeBZip2(c.in, c.expectedSize, c.buffers, c.out, c.memoryLimit, c.threads); },
     kBZip2Expansion, &BZip2Threads},
    {MethodLzma, "LZMA", &LzmaMemory,
     [](DecodeCall& c) { return DecodeLzma(c.in, c.expectedSize, c.buffers, c.out, c.memoryLimit); },
     kLzmaExpansion},
    {MethodCmpsc, "IBM z/OS CMPSC", nullptr, nullptr},
    {MethodTerse, "IBM TERSE", nullptr, nullptr},
    {MethodLz77, "IBM LZ77", nullptr, nullptr},
    {MethodZstd, "Zstandard", &ZstdMemory,
     [](DecodeCall& c) { return DecodeZstd(c.in, c.buffers, c.out, c.memoryLimit); }, kLzmaExpansion},
    {MethodMp3, "MP3", nullptr, nullptr},
    {MethodXz, "XZ", &XzMemory,
     [](DecodeCall& c) { return DecodeXz(c.in, c.expectedSize, c.buffers, c.out, c.memoryLimit, c.threads); },
     kLzmaExpansion, [](uint64_t declaredSize, uint64_t) { return XzThreads(declaredSize); }},
    {MethodJpeg, "JPEG", nullptr, nullptr},
    {MethodWavPack, "WavPack", nullptr, nullptr},
    {MethodPpmd, "PPMd", &codecs::PpmdMemory,
     [](DecodeCall& c) {
         return codecs::DecodePpmd(c.in, c.expectedSize, c.buffers, c.sink, c.memoryLimit);
     }},
    // Only in the central directory: the real method is in the AES extra field.
    {MethodAes, "AES", nullptr, nullptr},
};

const Method* FindMethod(uint16_t number)
{
    for (const Method& m : kMethods)
        if (m.number == number)
            return &m;
    return nullptr;
}

}  // namespace

bool IsSupportedMethod(uint16_t method)
{
    const Method* m = FindMethod(method);
    return m && m->decode;
}

const char* MethodName(uint16_t method)
{
    const Method* m = FindMethod(method);
    return m ? m->name : "Unknown";
}

std::string UnsupportedMethodMessage(uint16_t method)
{
    return std::string("it uses the compression method ") + MethodName(method) + " (" +
           std::to_string(method) + "), which this engine cannot unpack";
}

Expansion MaxExpansion(uint16_t method)
{
    const Method* m = FindMethod(method);
    return m ? m->expansion : Expansion{};
}

uint64_t DecoderMemory(uint16_t method, uint64_t declaredSize)
{
    const Method* m = FindMethod(method);
    return m && m->memory ? m->memory(declaredSize) : 0;
}

unsigned DecoderThreads(uint16_t method, uint64_t declaredSize, uint64_t memoryLimit)
{
    const Method* m = FindMethod(method);
    const unsigned n = m && m->threads ? m->threads(declaredSize, memoryLimit) : 1;
    return n > 1 ? n : 0;
}

unsigned OffsetDecoderThreads(uint16_t method, uint64_t declaredSize, uint64_t memoryLimit)
{
    const Method* m = FindMethod(method);
    return m && m->offsetThreads ? m->offsetThreads(declaredSize, memoryLimit) : 0;
}

uint64_t OffsetDecoderMemory(uint16_t method, unsigned threads)
{
    const Method* m = FindMethod(method);
    return m && m->offsetMemory && threads != 0 ? m->offsetMemory(threads) : 0;
}

DecodeResult Decode(uint16_t method, RawInput& in, uint64_t expectedSize, DecodeBuffers& buffers,
                    const OutputSink& sink, uint64_t memoryLimit, uint16_t flags, unsigned threads,
                    OffsetOutput* atOffsets)
{
    CappedOutput out(expectedSize, sink);
    DecodeCall call{in, expectedSize, buffers, out, sink, memoryLimit, flags, threads, atOffsets};
    // A lack of memory anywhere in a decoder is that, not damage.
    try {
        const Method* m = FindMethod(method);
        if (!m || !m->decode)
            return {DecodeStatus::Unsupported, UnsupportedMethodMessage(method)};
        return m->decode(call);
    } catch (const std::bad_alloc&) {
        return NoMemory();
    }
}

}  // namespace crvx
