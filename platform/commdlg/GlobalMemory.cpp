// Memory handles as the dialog records carry them: a handle names a block of its own, so a
// stale or foreign handle is recognised and refused instead of being dereferenced.
#include "platform/commdlg/CommDlg.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {
struct Block {
    std::unique_ptr<unsigned char[]> pBytes;
    size_t lSize = 0;
    unsigned lLocks = 0;
};

struct Blocks {
    std::mutex lock;
    std::map<uintptr_t, Block> live;
    uintptr_t lNext = 0x10000;
};

Blocks& Table()
{
    static Blocks t;
    return t;
}

uintptr_t Key(HGLOBAL h) { return reinterpret_cast<uintptr_t>(h); }
} // namespace

extern "C" HGLOBAL GlobalAlloc(UINT uFlags, size_t dwBytes)
{
    Block b;
    b.lSize = dwBytes;
    // One byte at least, so that even an empty block has an address to lock.
    b.pBytes.reset(new (std::nothrow) unsigned char[dwBytes ? dwBytes : 1]);
    if (!b.pBytes)
        return nullptr;
    if (uFlags & GMEM_ZEROINIT)
        std::memset(b.pBytes.get(), 0, dwBytes ? dwBytes : 1);
    Blocks& t = Table();
    std::lock_guard g(t.lock);
    const uintptr_t k = t.lNext;
    t.lNext += 8;
    t.live.emplace(k, std::move(b));
    return reinterpret_cast<HGLOBAL>(k);
}

extern "C" void* GlobalLock(HGLOBAL hMem)
{
    Blocks& t = Table();
    std::lock_guard g(t.lock);
    auto it = t.live.find(Key(hMem));
    if (it == t.live.end())
        return nullptr;
    ++it->second.lLocks;
    return it->second.pBytes.get();
}

extern "C" BOOL GlobalUnlock(HGLOBAL hMem)
{
    Blocks& t = Table();
    std::lock_guard g(t.lock);
    auto it = t.live.find(Key(hMem));
    if (it == t.live.end() || it->second.lLocks == 0)
        return 0;
    return --it->second.lLocks > 0 ? 1 : 0;
}

extern "C" size_t GlobalSize(HGLOBAL hMem)
{
    Blocks& t = Table();
    std::lock_guard g(t.lock);
    auto it = t.live.find(Key(hMem));
    return it == t.live.end() ? 0 : it->second.lSize;
}

extern "C" HGLOBAL GlobalFree(HGLOBAL hMem)
{
    Blocks& t = Table();
    std::lock_guard g(t.lock);
    return t.live.erase(Key(hMem)) ? nullptr : hMem;
}
