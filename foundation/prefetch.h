// Asking the processor for a cache line ahead of its use, for passes over many records that the
// cache no longer holds (the rows of a large grid, a storage pool's freed blocks). Header-only and
// not exported. Written as the instruction itself: the compiler's own prefetch built-in yields
// nothing for the base 32-bit processor this code is built for, and every processor the platform
// runs on has the instruction (it is a hint: it never faults, whatever the address).
#ifndef QW_FOUNDATION_PREFETCH_H
#define QW_FOUNDATION_PREFETCH_H

namespace qw {

inline void prefetch(const void* at)
{
#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(at)));
#else
    (void)at;
#endif
}

}  // namespace qw

#endif
