// crypto_bench: the cipher layer's stages on their own, under Google Benchmark: key
// derivation per member (what many small AES members cost), AES-CTR, HMAC-SHA1 and
// ZipCrypto throughput (what one large member costs per stage), and the decryption
// pipeline, which should run at the pace of its slowest stage.
//
//   build/bin/crypto_bench
#include "crypto/DecryptingInput.h"
#include "crypto/WinZipAes.h"
#include "crypto/ZipCrypto.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace crvx;

constexpr size_t kBytes = 64u << 20;

std::vector<uint8_t>& Data()
{
    static std::vector<uint8_t> data = [] {
        std::vector<uint8_t> d(kBytes);
        uint32_t x = 1;
        for (auto& b : d) {
            x = x * 1103515245u + 12345u;
            b = static_cast<uint8_t>(x >> 16);
        }
        return d;
    }();
    return data;
}

// One member's keys: PBKDF2-HMAC-SHA1, 1000 rounds, AES-256 (66 bytes of output). Threads
// derive at once as the readers do: nothing may be shared between them.
void BM_DeriveAes256Keys(benchmark::State& state)
{
    Pbkdf2Sha1 kdf;
    uint8_t salt[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    AesKeys keys;
    for (auto _ : state) {
        ++salt[0];
        if (!DeriveAesKeys(kdf, "corvex-bench", salt, 32, keys))
            state.SkipWithError("derivation failed");
        benchmark::DoNotOptimize(keys.verifier[0]);
    }
}

void BM_AesCtr256(benchmark::State& state)
{
    WinZipAesCtr ctr;
    uint8_t key[32] = {7};
    ctr.Init(key, sizeof key);
    std::vector<uint8_t> out(1u << 20);
    for (auto _ : state)
        for (size_t at = 0; at < kBytes; at += out.size())
            ctr.Apply(Data().data() + at, out.data(), out.size());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_HmacSha1(benchmark::State& state)
{
    HmacSha1 mac;
    uint8_t key[32] = {7}, code[HmacSha1::kSize];
    for (auto _ : state) {
        mac.Init(key, sizeof key);
        mac.Update(Data().data(), kBytes);
        mac.Final(code);
        benchmark::DoNotOptimize(code[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

void BM_ZipCrypto(benchmark::State& state)
{
    std::vector<uint8_t> out(1u << 20);
    for (auto _ : state) {
        ZipCrypto keys("corvex-bench");
        for (size_t at = 0; at < kBytes; at += out.size())
            keys.Decrypt(Data().data() + at, out.data(), out.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

class MemoryInput : public RawInput {
public:
    long Read(uint8_t* p, size_t n) override
    {
        n = std::min(n, kBytes - m_at);
        std::memcpy(p, Data().data() + m_at, n);
        m_at += n;
        return static_cast<long>(n);
    }
    std::string Error() const override { return {}; }

private:
    size_t m_at = 0;
};

// AES-CTR and HMAC together through the decryption layer, read as a decoder reads.
void BM_AesPipeline(benchmark::State& state)
{
    WinZipAesCtr ctr;
    HmacSha1 mac;
    uint8_t key[32] = {7}, code[HmacSha1::kSize];
    std::vector<uint8_t> buffer(256 * 1024);
    for (auto _ : state) {
        ctr.Init(key, sizeof key);
        mac.Init(key, sizeof key);
        MemoryInput raw;
        auto in = DecryptingInput::For(
            raw, kBytes, [&](const uint8_t* from, uint8_t* to, size_t n) { return ctr.Apply(from, to, n); },
            [&](const uint8_t* p, size_t n) { return mac.Update(p, n); });
        while (in->Read(buffer.data(), buffer.size()) > 0) {
        }
        in->Drain();
        mac.Final(code);
        benchmark::DoNotOptimize(code[0]);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

BENCHMARK(BM_DeriveAes256Keys)->Unit(benchmark::kMicrosecond)->ThreadRange(1, 8)->UseRealTime();
BENCHMARK(BM_AesCtr256)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HmacSha1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZipCrypto)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AesPipeline)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
