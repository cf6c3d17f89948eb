#pragma once
// The loops over every sweep point run once per acquisition on the GUI
// thread. Where the toolchain can select code by processor at load time,
// build them twice, for the baseline x86-64 and for AVX2, and let the
// loader pick; elsewhere they are built once as usual.

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__gnu_linux__)
#define VELTOR_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#define VELTOR_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define VELTOR_VECTOR_CLONES
#define VELTOR_ALWAYS_INLINE inline
#endif
