#pragma once

#include <cstdint>
#include <span>
#include <utility>

#include "ORK/publ/Storage/ORK_StorageTypes.h"

namespace ork {

class File_Aspect_Cached;

/// One page of a file in memory: plain text in the machine's byte order, zero past the file's end.
///
/// Its file owns it. A page that its file drops while it is pinned lives on, detached, until the
/// last pin goes, so a pointer to a pinned page's bytes never dangles.
struct PageHeader {
    /// The offset of a detached page; no position of any file falls into it.
    static constexpr std::uint64_t kDetached = std::uint64_t{1} << 63;

    bool IsPinned() const { return lockCount != 0 || holdCount != 0; }

    std::uint64_t offset = kDetached;
    File_Aspect_Cached* aspect = nullptr;
    std::uint32_t slot = 0;  ///< The page's place in its cache.
    std::uint32_t lockCount = 0;
    std::uint32_t holdCount = 0;
    bool isDirty = false;
    bool wasUsed = false;  ///< Asked for since eviction last looked at it.
    /// Held while another thread writes its bytes to the store: a pin first has the store finish that write.
    bool isWrittenBehind = false;
    std::uint8_t* bytes = nullptr;  ///< kPageSize of them.
};

/// What every page past the end of a file reads as.
alignas(16) inline constexpr std::uint8_t kZeroPage[kPageSize] = {};

/// Why a page is pinned. Either way it stays where it is.
enum class EPin : std::uint8_t {
    kLock,  ///< For one piece of work. A cache whose pages are all locked refuses more.
    kHold,  ///< As the current page of an open file. The cache grows when such pages crowd it.
};

/// How a read of a page goes on, which tells the cache whether reading ahead may pay.
enum class ERead : std::uint8_t {
    kInOrder,  ///< May continue a scan: a miss where the last read ended reads ahead of it.
    kAlone,    ///< A search's point read, which never starts a scan, wherever the last read ended.
};

/// Pins one page for as long as it refers to it.
class PageRef {
public:
    PageRef() = default;
    PageRef(PageRef&& ioOther) noexcept : mPage(std::exchange(ioOther.mPage, &sNoPage)), mPin(ioOther.mPin) {}
    PageRef& operator=(PageRef&& ioOther) noexcept {
        std::swap(mPage, ioOther.mPage);
        std::swap(mPin, ioOther.mPin);
        return *this;
    }
    ~PageRef() { Release(); }

    /// False for an empty reference, and after the file has dropped the page.
    bool IsAttached() const { return mPage->offset != PageHeader::kDetached; }

    std::uint64_t get_Offset() const { return mPage->offset; }
    std::uint8_t* get_Bytes() const { return mPage->bytes; }
    bool get_IsDirty() const { return mPage->isDirty; }

    /// Must precede every change of the bytes, and again after each flush. Each call counts as a change of
    /// the file, also on a page that is dirty already.
    void MarkDirty() {
        if (!mPage->isDirty) {
            MarkCleanPageDirty();
        } else {
            NoteChangeOfDirtyPage();
        }
    }

    void Release() noexcept {
        if (mPage != &sNoPage) {
            Unpin();
        }
    }

    /// Release, and where nobody then pins the page and it is clean, offers it to its cache as the first to
    /// take for a new page: for a reader that has read a page once and keeps what it learnt of it.
    void ReleaseAsRead() noexcept;
    /// Releases each of them, under one taking of the storage lock.
    static void ReleaseAll(std::span<PageRef> ioRefs) noexcept;

private:
    friend class File_Aspect_Cached;

    void MarkCleanPageDirty();
    void NoteChangeOfDirtyPage() noexcept;
    void Unpin() noexcept;

    /// Stands in for a null pointer, which spares the hot paths a test.
    static PageHeader sNoPage;

    PageHeader* mPage = &sNoPage;
    EPin mPin = EPin::kLock;
};

}  // namespace ork
