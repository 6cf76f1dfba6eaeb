// Places where the engine's allocations can be made to fail on purpose, so that tests see a
// lack of memory reported as one (never as damage) without starving the whole process.
// Nothing in the engine arms them; an unarmed check is one relaxed atomic load.
#pragma once

#include <cstddef>

namespace crvx::faults {

enum class Site : unsigned {
    Inflate,        // zlib's streaming inflater
    BZip2,          // bzip2 on the caller's thread (the serial decoder, and blocks the
                    // parallel one decodes there)
    BZip2Piece,     // a block decoded into memory by the parallel bzip2 decoder
    Lzma,           // liblzma, LZMA and single-threaded XZ
    XzThreads,      // liblzma's threaded XZ decoder
    Zstd,           // the Zstandard stream
    Staging,        // a member's staged file and its bookkeeping
    DeferredLinks,  // the links kept for the end of a call
    Threads,        // starting a thread (workers, background writers, bzip2 block decoders,
                    // decryption ahead)
    Cipher,         // the cipher library's AES and HMAC contexts, made and keyed
    Count
};

// Whether the allocation about to be made at site is to fail (counts it down when armed
// for a number of failures).
bool AllocationFails(Site site);

// Tests only: after `after` more that succeed, the next `count` allocations at site fail
// (a negative count: all of them until disarmed); 0 disarms it.
void FailAllocations(Site site, int count, int after = 0);
void DisarmAllocationFailures();

// Throws what std::thread throws when the system has no thread to give, when Threads is armed.
void BeforeThreadStart();

// Allocators for the compression libraries that honour the sites above.
void* LibraryAlloc(Site site, size_t count, size_t size);
void LibraryFree(void* p);

}  // namespace crvx::faults
