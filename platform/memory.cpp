#include "memory.h"

#include <cstdlib>  // defines __GLIBC__ where it is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace nimbrel {

void keep_freed_memory()
{
#if defined(__GLIBC__)
    // Blocks up to the largest the allocator allows come from the heap rather than from
    // mappings of their own, and the heap's top is given back only beyond 64 MB.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
#endif
}

void give_back_freed_memory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace nimbrel
