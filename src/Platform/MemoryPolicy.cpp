#include "Platform/MemoryPolicy.h"

#include <malloc.h>

#include <mutex>

namespace {

std::mutex policyMutex;
bool policyHolds = false;
int scratchUnderWay = 0;

void setLargeBlocks(long bytes)
{
#if defined(__GLIBC__)
    // A fixed threshold also stops glibc from raising it after the first
    // large free, which is what kept grabs in the heap.
    mallopt(M_MMAP_THRESHOLD, int(bytes));
    // Free memory at the top of the heap goes back once it passes this.
    mallopt(M_TRIM_THRESHOLD, int(bytes));
#endif
}

}  // namespace

void MemoryPolicy::returnLargeBlocksToSystem()
{
    std::scoped_lock lock(policyMutex);
    policyHolds = true;
    if (scratchUnderWay == 0)
        setLargeBlocks(largeBlockBytes);
}

MemoryPolicy::ScratchWork::ScratchWork()
{
    std::scoped_lock lock(policyMutex);
    if (scratchUnderWay++ == 0 && policyHolds)
        setLargeBlocks(scratchBlockBytes);
}

MemoryPolicy::ScratchWork::~ScratchWork()
{
    std::scoped_lock lock(policyMutex);
    if (--scratchUnderWay > 0)
        return;
    if (policyHolds)
        setLargeBlocks(largeBlockBytes);
#if defined(__GLIBC__)
    // Every arena's free pages, not only the top of the main heap's: glibc
    // keeps what the work's threads freed in their own arenas otherwise.
    malloc_trim(0);
#endif
}
