#pragma once

// How the process's allocator treats large blocks.
namespace MemoryPolicy {

// Blocks from this size on are mapped on their own and handed back to the
// system when freed. Captures are megabytes each; glibc would otherwise keep
// a freed screen grab in its heap (its threshold only grows), so a pinned
// capture would cost its frame again in memory the process no longer uses.
constexpr long largeBlockBytes = 1024 * 1024;

// While a ScratchWork is under way, blocks up to this size (glibc's
// largest threshold) come from the heap and are reused there.
constexpr long scratchBlockBytes = 32 * 1024 * 1024;

// Call first thing in main(), before any thread or large allocation. The
// program is built with a copy of this file of its own: the application
// library calls it again, so that its ScratchWork knows the policy holds.
void returnLargeBlocksToSystem();

// Work that allocates and frees large blocks by the hundred (reading a page
// of text: Tesseract's page-sized pictures and the network's scratch space,
// each thread's own). Under the policy every such block was a fresh mapping
// that the kernel filled with zeros page by page and took back at its free:
// a 1920x1080 page of text cost some 40,000 page faults and a tenth of the
// recognition's processor time more than with the allocator's defaults, most
// of it in the kernel and in the first write to each page. While one is
// under way the heap keeps and reuses them; once the last one ends, the
// policy holds again. Where the policy was never asked for (the tests, the
// benchmarks), the thresholds stay as they are. Either way, once the last
// one ends, what the heap and every thread's arena kept of it goes back to
// the system, after the work's own objects have gone where it is the first
// object of its scope.
class ScratchWork {
public:
    ScratchWork();
    ~ScratchWork();
    ScratchWork(const ScratchWork&) = delete;
    ScratchWork& operator=(const ScratchWork&) = delete;
};

}  // namespace MemoryPolicy
