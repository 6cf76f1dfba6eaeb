// Decoded bytes on their way to the sink, counted and capped: a member can never produce more
// than it declared, and one that produced less is told apart from one that was stopped.
#pragma once

#include <cstdint>

#include "decode/Stream.h"

namespace crvx {

inline constexpr char kLongerThanDeclared[] = "the data is longer than its header declares";
inline constexpr char kShorterThanDeclared[] = "the data is shorter than its header declares";

class CappedOutput {
public:
    CappedOutput(uint64_t expected, const OutputSink& sink) : m_expected(expected), m_sink(sink) {}
    uint64_t Total() const { return m_total; }
    uint64_t Left() const { return m_expected - m_total; }
    bool Full() const { return m_total == m_expected; }
    // False when the data overran the declared size or the sink stopped; Stopped() tells which.
    bool Put(const uint8_t* p, size_t n)
    {
        if (n > m_expected - m_total) {
            m_overran = true;
            return false;
        }
        m_total += n;
        return n == 0 || m_sink(p, n);
    }
    // The outcome once the data ended.
    DecodeResult Finish() const
    {
        if (!Full())
            return Damaged(kShorterThanDeclared);
        return {};
    }
    // The outcome after Put refused.
    DecodeResult Stopped() const
    {
        if (m_overran)
            return Damaged(kLongerThanDeclared);
        return {DecodeStatus::SinkStopped, {}};
    }

private:
    uint64_t m_expected;
    uint64_t m_total = 0;
    bool m_overran = false;
    const OutputSink& m_sink;
};

}  // namespace crvx
