// A byte buffer whose new bytes are left as they are instead of being zeroed: a large buffer
// then costs no page of memory until it is written, which a call with a few small members
// would otherwise pay for in page faults on every buffer it sets up.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

namespace crvx {

template <class T>
struct UninitialisedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <class U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept
    {
    }
    // resize(n) and vector(n) construct with no arguments: default-initialise (no zeroing).
    template <class U>
    void construct(U* p) noexcept(noexcept(::new (static_cast<void*>(p)) U))
    {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args)
    {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

// Readers write every byte before they read it.
using Bytes = std::vector<uint8_t, UninitialisedAllocator<uint8_t>>;

}  // namespace crvx
