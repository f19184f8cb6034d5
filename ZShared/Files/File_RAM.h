#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

#include "ZShared/Files/File.h"

namespace ork {

/// A file in memory. It keeps its bytes while closed, until it is thrown out or destroyed.
/// Pages are allocated when first written and never move.
class File_RAM final : public File {
public:
    static constexpr std::size_t kPageSize = 4096;

    bool get_Exists() const override { return mExists; }

    /// The writable memory of the byte at a position, which runs on to the end of its page and stays
    /// valid until the file is cut below that page. The position may lie past the end of the file,
    /// whose length does not change.
    std::byte* GetPageDataFromPos(std::uint64_t inPosition) {
        const std::size_t index = inPosition / kPageSize;
        Page& page = HasPageAt(inPosition) ? *mPages[index] : AllocatePage(index);
        return page.data() + inPosition % kPageSize;
    }

private:
    using Page = std::array<std::byte, kPageSize>;

    void DoCreate() override;
    void DoOpen() override;
    void DoClose() override;
    void DoThrowOut() override;
    std::uint64_t DoGetLengthOfClosed() const override { return mClosedLength; }
    std::uint64_t DoGetLengthOfOpened() const override { return mClosedLength; }
    void DoPutLength(std::uint64_t inLength) override;
    std::uint32_t DoRead(void* outBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;
    void DoWrite(const void* inBuffer, std::uint64_t inPosition, std::uint32_t inCount) override;

    bool HasPageAt(std::uint64_t inPosition) const {
        const std::size_t index = inPosition / kPageSize;
        return index < mPages.size() && mPages[index];
    }

    Page& AllocatePage(std::size_t inIndex);

    std::vector<std::unique_ptr<Page>> mPages;
    std::uint64_t mClosedLength = 0;
    bool mExists = false;
};

}  // namespace ork
