#include "pixels/cpu_targets.h"

#if __has_include(<hwy/detect_targets.h>)
#include <hwy/detect_targets.h>

#if HWY_ARCH_X86
#include <cpuid.h>
#elif HWY_ARCH_ARM_A64 && defined(__linux__)
#include <sys/auxv.h>
#include <sys/prctl.h>
#endif

namespace px {

namespace {

#if HWY_ARCH_X86

constexpr bool has(uint32_t reg, int bit)
{
    return (reg >> bit) & 1;
}

// The state registers the operating system saves on a switch (XCR0): without its saving the
// wide registers, code that uses them would see them change under it.
uint64_t saved_state()
{
    uint32_t low = 0, high = 0;
    asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t(high) << 32) | low;
}

// Each target needs every feature its code is compiled with (Highway's HWY_TARGET_STR for it)
// and those of the targets below it.
int64_t x86_targets()
{
    int64_t targets = 0;
    uint32_t a = 0, b = 0, c1 = 0, d1 = 0;
    if (!__get_cpuid(1, &a, &b, &c1, &d1))
        return 0;
    uint32_t b7 = 0, c7 = 0, d7 = 0;
    if (unsigned(__get_cpuid_max(0, nullptr)) >= 7u)
        __cpuid_count(7, 0, a, b7, c7, d7);
    uint32_t c81 = 0, d81 = 0;
    if (unsigned(__get_cpuid_max(0x80000000u, nullptr)) >= 0x80000001u)
        __cpuid(0x80000001u, a, b, c81, d81);

    const bool ssse3 = has(d1, 25) && has(d1, 26) && has(c1, 0) && has(c1, 9); // SSE, SSE2, SSE3, SSSE3
    if (!ssse3)
        return targets;
    targets |= HWY_SSSE3;
    // SSE4.1, SSE4.2, PCLMULQDQ, AES
    const bool sse4 = has(c1, 19) && has(c1, 20) && has(c1, 1) && has(c1, 25);
    if (!sse4)
        return targets;
    targets |= HWY_SSE4;

    const bool os_saves_avx = has(c1, 27) && (saved_state() & 0x6) == 0x6; // OSXSAVE; SSE and AVX state
    // AVX, AVX2, BMI1, BMI2, FMA, F16C, LZCNT
    const bool avx2 = has(c1, 28) && has(b7, 5) && has(b7, 3) && has(b7, 8) && has(c1, 12) && has(c1, 29)
        && has(c81, 5);
    if (!avx2 || !os_saves_avx)
        return targets;
    targets |= HWY_AVX2;

    const bool os_saves_avx512 = (saved_state() & 0xE0) == 0xE0; // opmasks and both halves of the ZMM file
    // AVX512F, AVX512VL, AVX512DQ, AVX512BW
    const bool avx3 = has(b7, 16) && has(b7, 31) && has(b7, 17) && has(b7, 30);
    if (!avx3 || !os_saves_avx512)
        return targets;
    targets |= HWY_AVX3;
    // AVX512VNNI, VPCLMULQDQ, AVX512VBMI, AVX512VBMI2, VAES, AVX512VPOPCNTDQ, AVX512BITALG
    const bool avx3_dl = has(c7, 11) && has(c7, 10) && has(c7, 1) && has(c7, 6) && has(c7, 9) && has(c7, 14)
        && has(c7, 12);
    if (avx3_dl)
        targets |= HWY_AVX3_DL;
    return targets;
}

#endif

}

int64_t processor_targets()
{
    int64_t targets = HWY_STATIC_TARGET | HWY_EMU128 | HWY_SCALAR;
#if HWY_ARCH_X86
    targets |= x86_targets();
#elif HWY_ARCH_ARM_A64 && defined(__linux__)
    // The fixed-width SVE sets also need the vector length they are built for.
    const unsigned long hwcap = getauxval(AT_HWCAP), hwcap2 = getauxval(AT_HWCAP2);
    if ((hwcap & HWCAP_ASIMD) && (hwcap & HWCAP_AES))
        targets |= HWY_NEON;
    if (hwcap & HWCAP_SVE) {
        const int bytes = prctl(PR_SVE_GET_VL) & PR_SVE_VL_LEN_MASK;
        targets |= HWY_SVE | (bytes == 32 ? HWY_SVE_256 : 0);
        if (hwcap2 & HWCAP2_SVE2)
            targets |= HWY_SVE2 | (bytes == 16 ? HWY_SVE2_128 : 0);
    }
#endif
    return targets;
}

bool fast_string_moves()
{
#if HWY_ARCH_X86
    static const bool fast = [] {
        uint32_t a = 0, b7 = 0, c7 = 0, d7 = 0;
        if (unsigned(__get_cpuid_max(0, nullptr)) < 7u)
            return false;
        __cpuid_count(7, 0, a, b7, c7, d7);
        return has(b7, 9); // ERMS
    }();
    return fast;
#else
    return false;
#endif
}

}

#else

namespace px {

int64_t processor_targets()
{
    return 0;
}

bool fast_string_moves()
{
    return false;
}

}

#endif
