/*
 * On glibc, sets how large blocks are kept in the heap and gives free memory back; elsewhere both
 * do nothing.
 */
#include "system/allocator.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace allocator {

void keepLargeBlocks()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kKeptBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptBlock);
#endif
}

void releaseFreeMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace allocator
