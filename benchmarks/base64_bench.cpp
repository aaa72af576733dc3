// Base64 encoding and decoding against OpenSSL's block functions, libsodium
// and memcpy of the same SIZE bytes. SIZE is the number of binary bytes on both
// sides (the text is 4/3 of it); every coder allocates its output in the loop
// as the library does.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <openssl/evp.h>
#include <sodium.h>
#include <string>
#include <sys/mman.h>
#include <vector>

#include <zvutil/base64.h>

namespace {

// Fills n bytes from a xorshift generator with a fixed seed, so every run and every coder gets the
// same input; each byte takes the top 8 bits of the 32-bit state.
std::vector<uint8_t> random_bytes(size_t n)
{
    std::vector<uint8_t> bytes(n);
    uint32_t x = 2463534242u;
    for (auto &b : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        b = static_cast<uint8_t>(x >> 24);
    }
    return bytes;
}

std::string text_of(const std::vector<uint8_t> &bytes)
{
    // EVP_EncodeBlock writes a NUL after the text, hence the extra byte: 8 bytes become 12
    // characters in a 13-byte buffer, and the resize to the returned count drops the NUL.
    std::string text(zv_util_to_base64_size(bytes.size()) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char *>(text.data()), bytes.data(),
                            static_cast<int>(bytes.size()));
    text.resize(static_cast<size_t>(n));
    return text;
}

void finish(benchmark::State &state)
{
    // Throughput counts the binary bytes for both directions, so 1000 iterations at SIZE 64 report
    // 64000 bytes whether the loop encoded or decoded.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_EncodeOurs(benchmark::State &state)
{
    auto bytes = random_bytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        char *text;
        uint32_t length;
        if (zv_util_base64_encode(bytes.data(), bytes.size(), &text, &length) != ZV_OK)
            state.SkipWithError("zv_util_base64_encode failed");
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
    finish(state);
}

void BM_EncodeOpenSSL(benchmark::State &state)
{
    auto bytes = random_bytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {  // the block function adds a NUL
        auto *text = static_cast<unsigned char *>(std::malloc(zv_util_to_base64_size(bytes.size()) + 1));
        EVP_EncodeBlock(text, bytes.data(), static_cast<int>(bytes.size()));
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
    finish(state);
}

void BM_EncodeSodium(benchmark::State &state)
{
    auto bytes = random_bytes(static_cast<size_t>(state.range(0)));
    // The libsodium length macro already includes room for its terminating NUL, so no extra byte
    // is added here.
    size_t room = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    for (auto _ : state) {
        auto *text = static_cast<char *>(std::malloc(room));
        sodium_bin2base64(text, room, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
        benchmark::DoNotOptimize(text);
        std::free(text);
    }
    finish(state);
}

void BM_DecodeOurs(benchmark::State &state)
{
    // All three decoders read the same padded text made by OpenSSL, so their inputs differ in
    // nothing but the call.
    std::string text = text_of(random_bytes(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        uint8_t *bytes;
        uint32_t length;
        if (zv_util_base64_decode(text.data(), text.size(), &bytes, &length) != ZV_OK)
            state.SkipWithError("zv_util_base64_decode failed");
        benchmark::DoNotOptimize(bytes);
        std::free(bytes);
    }
    finish(state);
}

void BM_DecodeOpenSSL(benchmark::State &state)
{
    std::string text = text_of(random_bytes(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        // EVP_DecodeBlock writes three bytes for every four characters, padding included: for SIZE
        // 8 the 12 characters need 9 bytes, one more than SIZE.
        auto *bytes = static_cast<unsigned char *>(std::malloc((text.size() + 3) / 4 * 3));
        if (EVP_DecodeBlock(bytes, reinterpret_cast<const unsigned char *>(text.data()),
                            static_cast<int>(text.size())) < 0)
            state.SkipWithError("EVP_DecodeBlock failed");
        benchmark::DoNotOptimize(bytes);
        std::free(bytes);
    }
    finish(state);
}

void BM_DecodeSodium(benchmark::State &state)
{
    std::string text = text_of(random_bytes(static_cast<size_t>(state.range(0))));
    // The same bound as for OpenSSL, computed once since the text does not change between
    // iterations.
    size_t room = (text.size() + 3) / 4 * 3;
    for (auto _ : state) {
        auto *bytes = static_cast<unsigned char *>(std::malloc(room));
        size_t length;
        if (sodium_base642bin(bytes, room, text.data(), text.size(), nullptr, &length, nullptr,
                              sodium_base64_VARIANT_ORIGINAL) != 0)
            state.SkipWithError("sodium_base642bin failed");
        benchmark::DoNotOptimize(bytes);
        std::free(bytes);
    }
    finish(state);
}

// The bound for either direction: a copy of the binary bytes into a new block,
// allocated as the library allocates its output (a large one 2 MiB aligned
// and rounded, in huge pages), and into a block allocated and touched once
// before the loop.
void BM_Memcpy(benchmark::State &state)
{
    auto bytes = random_bytes(static_cast<size_t>(state.range(0)));
    // Large blocks are aligned to 2 MiB and their size rounded up to a multiple of it, because
    // aligned_alloc takes a size that is a multiple of the alignment.
    constexpr size_t huge = size_t{2} << 20;
    const size_t rounded = (bytes.size() + huge - 1) & ~(huge - 1);
    // The threshold is 4 Mi times sizeof(long), 32 MiB with an 8-byte long; of the sizes below
    // only 64 MiB reaches it, and 64 MiB is already a multiple of 2 MiB, so nothing is added by
    // the rounding.
    const bool large = bytes.size() >= (size_t{4} << 20) * sizeof(long);
    for (auto _ : state) {
        auto *copy = static_cast<uint8_t *>(large ? std::aligned_alloc(huge, rounded)
                                                  : std::malloc(bytes.size()));
        if (large)
            madvise(copy, rounded, MADV_HUGEPAGE);
        std::memcpy(copy, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(copy);
        std::free(copy);
    }
    finish(state);
}

void BM_MemcpyWarm(benchmark::State &state)
{
    auto bytes = random_bytes(static_cast<size_t>(state.range(0)));
    std::vector<uint8_t> copy(bytes.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), bytes.data(), bytes.size());
        // The destination is reused and never read, so this barrier keeps each copy from being
        // dropped as a dead store.
        benchmark::ClobberMemory();
    }
    finish(state);
}

// The part of a small call that is the allocator's: malloc and free of the
// output block alone (the text when encoding, the bytes when decoding).
void BM_MallocFree(benchmark::State &state, bool text)
{
    // The text length for SIZE bytes; decoding outputs a quarter less, e.g. SIZE 8 gives 12
    // characters and a 9-byte block.
    const size_t bytes = zv_util_to_base64_size(static_cast<uint32_t>(state.range(0)));
    const size_t size = text ? bytes : bytes / 4 * 3;
    for (auto _ : state) {
        void *block = std::malloc(size);
        benchmark::DoNotOptimize(block);
        std::free(block);
    }
    finish(state);
}

void sizes(benchmark::internal::Benchmark *b)
{
    // Sizes from 8 bytes to 64 MiB, so both the call overhead and the memory-bound large inputs
    // are measured.
    for (int64_t size : {8, 64, 1 << 10, 4 << 10, 1 << 20, 64 << 20})
        b->Arg(size);
}

void small_sizes(benchmark::internal::Benchmark *b)
{
    // Only the small sizes, where the allocator's share of a call is large enough to matter.
    for (int64_t size : {8, 64, 1 << 10, 4 << 10})
        b->Arg(size);
}

// libsodium must be initialized before its coder runs; doing it in a static initializer finishes
// it before any benchmark starts.
[[maybe_unused]] const int sodium_ready = sodium_init();

BENCHMARK(BM_EncodeOurs)->Name("base64_encode/zvutil")->Apply(sizes);
BENCHMARK(BM_EncodeOpenSSL)->Name("base64_encode/openssl")->Apply(sizes);
BENCHMARK(BM_EncodeSodium)->Name("base64_encode/libsodium")->Apply(sizes);
// The memcpy bounds are registered under both directions, so each group of results carries its own
// reference rows.
BENCHMARK(BM_Memcpy)->Name("base64_encode/memcpy")->Apply(sizes);
BENCHMARK(BM_MemcpyWarm)->Name("base64_encode/memcpy_warm")->Apply(sizes);
// The captured flag selects the text block when measuring encoding and the byte block when
// measuring decoding.
BENCHMARK_CAPTURE(BM_MallocFree, text, true)->Name("base64_encode/malloc_free")->Apply(small_sizes);
BENCHMARK(BM_DecodeOurs)->Name("base64_decode/zvutil")->Apply(sizes);
BENCHMARK(BM_DecodeOpenSSL)->Name("base64_decode/openssl")->Apply(sizes);
BENCHMARK(BM_DecodeSodium)->Name("base64_decode/libsodium")->Apply(sizes);
BENCHMARK(BM_Memcpy)->Name("base64_decode/memcpy")->Apply(sizes);
BENCHMARK(BM_MemcpyWarm)->Name("base64_decode/memcpy_warm")->Apply(sizes);
BENCHMARK_CAPTURE(BM_MallocFree, bytes, false)->Name("base64_decode/malloc_free")->Apply(small_sizes);

}  // namespace
