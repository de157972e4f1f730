#pragma once

/// How the process allocates memory for large documents.
///
/// Qt's text layout takes a fresh block of tens of megabytes for each layout
/// of a very long paragraph, and the C library hands a block that large
/// straight back to the system when it is freed. On the next keystroke the
/// system has to map and zero it again, which is more than half of what a
/// keystroke in a one-megabyte paragraph costs. Blocks up to a limit are
/// therefore taken from the heap and kept there for reuse; closing a
/// document gives what is free back.
namespace allocator {

/// Blocks up to this size come from the heap and stay there when freed.
inline constexpr int kKeptBlock = 256 << 20;

/// Sets the policy above. Call once at start, before documents are loaded.
void keepLargeBlocks();

/// Returns the heap's free memory to the system, e.g. once a document window
/// has been closed.
void releaseFreeMemory();

} // namespace allocator
