#pragma once

// How the process's allocator treats large blocks.
namespace MemoryPolicy {

// Blocks from this size on are mapped on their own and handed back to the
// system when freed. Captures are megabytes each; glibc would otherwise keep
// a freed screen grab in its heap (its threshold only grows), so a pinned
// capture would cost its frame again in memory the process no longer uses.
constexpr long largeBlockBytes = 1024 * 1024;

// Call first thing in main(), before any thread or large allocation.
void returnLargeBlocksToSystem();

}  // namespace MemoryPolicy
