#pragma once

#include <cstddef>

namespace ork {

/// The memory that the system can map in one piece: one page fault, and one entry in the address cache.
inline constexpr std::size_t kHugePageSize = 2 * 1024 * 1024;

/// inSize bytes, a multiple of kHugePageSize, aligned to that size and straight from the system, which is
/// asked to map them in huge pages. Throws std::bad_alloc.
void* AllocateHugePages(std::size_t inSize);

/// The same in small pages, each mapped at its first touch, for a block of which little may ever be used.
void* AllocateHugeAlignedPages(std::size_t inSize);

/// Gives back a block of either kind.
void FreeHugePages(void* inBlock, std::size_t inSize) noexcept;

/// Address space for inSize bytes, a multiple of kHugePageSize, aligned to that size and mapped in huge pages
/// as it is touched; the system sets no memory aside for it until then. For a pool that hands out blocks of
/// it and takes them back without changing the process's mappings. Give it back with FreeHugePages. Throws
/// std::bad_alloc.
void* ReserveHugePages(std::size_t inSize);

/// Has the system take back the memory behind the whole pages of a block that stays mapped: the block reads
/// as zeros after, and holds memory again only where it is next touched.
void DiscardMemory(void* inBlock, std::size_t inSize) noexcept;

/// A block as AllocateHugePages gives, but its bytes unset: it may be one that the process kept, mapped
/// already, from the blocks given back to it (LargeBlockPool).
void* TakeLargeBlock(std::size_t inSize);

/// Gives back a block from TakeLargeBlock, for use again.
void GiveBackLargeBlock(void* inBlock, std::size_t inSize) noexcept;

/// Tells the system that all of a block is about to be used, so that it may map the block in huge pages.
void PreferHugePages(void* inBlock, std::size_t inSize) noexcept;

/// Has the system back the whole pages of a block with memory now, as its first writes would, so that
/// another thread can bear that cost. The bytes stay as they are; where the system cannot, nothing happens.
void PopulateMemory(void* inBlock, std::size_t inSize) noexcept;

/// The same for a block that no other thread uses meanwhile, through writes that leave each byte as it is.
/// Each fault then holds up only the thread that meets it, where the advice holds the process's map of its
/// memory against every change of mappings until the whole block is backed, which takes milliseconds a huge
/// page where the host has taken the memory back.
void FaultInMemory(void* ioBlock, std::size_t inSize) noexcept;

/// While one lives, blocks are not advised for huge pages: AllocateHugePages and PreferHugePages map them
/// in small pages, which the system need not make by moving other memory aside. Blocks advised before stay.
class StSmallPages {
public:
    StSmallPages() noexcept;
    ~StSmallPages();
    StSmallPages(const StSmallPages&) = delete;
    StSmallPages& operator=(const StSmallPages&) = delete;
};

/// Sets the bytes to zero in a way that the compiler may not leave out, for a secret that is about to die.
void WipeMemory(void* ioBlock, std::size_t inSize) noexcept;

}  // namespace ork
