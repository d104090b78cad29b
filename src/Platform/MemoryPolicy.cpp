#include "Platform/MemoryPolicy.h"

#include <malloc.h>

void MemoryPolicy::returnLargeBlocksToSystem()
{
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from raising it after the first
    // large free, which is what kept grabs in the heap.
    mallopt(M_MMAP_THRESHOLD, int(largeBlockBytes));
    // Free memory at the top of the heap goes back once it passes this.
    mallopt(M_TRIM_THRESHOLD, int(largeBlockBytes));
#endif
}
