// Processor features for the vector fast paths, detected once. The library's
// baseline stays i686 (x86-64 on the 64-bit build); a fast path is compiled
// with a per-function target attribute and taken only when features() has its
// bit.
#pragma once

#include <atomic>
#include <cstdint>

#include "internal.h"

// Compiles one function for the named processor features, e.g. ZV_TARGET("avx2").
#define ZV_TARGET(features) __attribute__((target(features)))

namespace zv::cpu {

enum : uint32_t {
    kSSE2 = 1u << 0,
    kSSSE3 = 1u << 1,
    kAVX2 = 1u << 2,
    // AVX-512 F, BW and VBMI together; only the 64-bit build has these paths.
    kAVX512VBMI = 1u << 3,
};

// The usable features, or kUnknown before the first query; read inline so a
// kernel's dispatch costs one load.
inline constexpr uint32_t kUnknown = 1u << 31;
ZV_INTERNAL extern std::atomic<uint32_t> usable;

// Detects the features on the first query and caches them in |usable|.
ZV_INTERNAL uint32_t detect_usable();

// The usable features: what the processor and the kernel support, less any
// that restrict() has taken away.
inline uint32_t features()
{
    uint32_t found = usable.load(std::memory_order_relaxed);
    return found != kUnknown ? found : detect_usable();
}

// Tests only: keep just the features in |mask| (0 forces every scalar path);
// restrict(~0u) brings back everything detected.
ZV_INTERNAL void restrict(uint32_t mask);

inline bool has(uint32_t feature) { return (features() & feature) == feature; }

}  // namespace zv::cpu
