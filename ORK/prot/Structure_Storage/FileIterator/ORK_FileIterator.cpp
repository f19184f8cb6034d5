/*
 * Gives sequential reading and writing over a file, in one of three ways that CreateFileIterator
 * picks by the file's type. The base class keeps the position, clips reads to the length and moves
 * on after each transfer, while the derived classes replace only the transfer itself through
 * DoRead and DoWrite. For a file neither paged nor in memory, written bytes may wait in a window,
 * so a writer has to call Flush before it drops the iterator or lets others read the file.
 */
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "ORK/prot/LowLevel/Cache/ORK_PageCursor.h"
#include "ORK/prot/LowLevel/Files/ORK_File_Paged.h"
#include "ORK/publ/Storage/ORK_I_FileIterator.h"
#include "ZShared/Files/File_RAM.h"

namespace ork {

namespace {

/// Every call goes straight to the file, which suits a file in memory. The base of the other kinds.
class FileIterator_imp : public I_FileIterator {
public:
    explicit FileIterator_imp(smart_ptr<I_File> inFile) : mFile(std::move(inFile)) {}

    smart_ptr<I_FileIterator> Clone() override {
        // The copy works on the file with a window of its own, so bytes still waiting in this one
        // have to reach the file first.
        Flush();
        smart_ptr<I_FileIterator> copy = CreateFileIterator(mFile);
        copy->put_Pos(mPosition);
        return copy;
    }

    smart_ptr<I_File> get_File() const final { return mFile; }
    std::uint64_t get_Length() const override { return mFile->get_Length(); }
    std::uint64_t get_Pos() const final { return mPosition; }
    void put_Pos(std::uint64_t inPosition) final { mPosition = inPosition; }
    void Flush() override { mFile->Flush(); }
    void OnSetLength(std::uint64_t) override {}

    std::uint32_t Read(void* outBytes, std::uint32_t inLength) final {
        const std::uint64_t length = get_Length();
        // A position past the end gives 0 instead of wrapping round. With a length of 100, a read
        // of 20 at 90 has a rest of 10 and returns 10, and one at 120 returns 0.
        const std::uint64_t rest = length - std::min(length, mPosition);
        const auto count = static_cast<std::uint32_t>(std::min<std::uint64_t>(inLength, rest));
        DoRead({static_cast<std::uint8_t*>(outBytes), count});
        mPosition += count;
        return count;
    }

    std::uint32_t Write(const void* inBytes, std::uint32_t inLength) final {
        // The position moves only after the transfer, so an exception from DoWrite leaves it where
        // it was.
        DoWrite({static_cast<const std::uint8_t*>(inBytes), inLength});
        mPosition += inLength;
        return inLength;
    }

    void ScanItems(std::uint32_t inItemSize, std::uint32_t inFirstItem, const ItemVisitor& inVisit) final {
        if (inItemSize == 0 || inFirstItem == 0) {
            return;
        }
        std::vector<std::uint8_t> item(inItemSize);
        // Items count from 1: item 3 of 16 bytes starts at 32. The product is taken in 64 bits, as
        // it may pass 4 GB. A shorter piece at the end of the file stops the scan unvisited, and
        // each visit sees the same buffer, overwritten by the next read.
        mPosition = std::uint64_t{inFirstItem - 1} * inItemSize;
        for (std::uint32_t number = inFirstItem; Read(item.data(), inItemSize) == inItemSize; ++number) {
            inVisit(number, item.data());
        }
    }

protected:
    /// Both work at the position and leave it alone. A read lies within the file.
    virtual void DoRead(std::span<std::uint8_t> outBytes) {
        mFile->Read(outBytes.data(), mPosition, static_cast<std::uint32_t>(outBytes.size()));
    }
    virtual void DoWrite(std::span<const std::uint8_t> inBytes) {
        mFile->Write(inBytes.data(), mPosition, static_cast<std::uint32_t>(inBytes.size()));
    }

    const smart_ptr<I_File> mFile;
    std::uint64_t mPosition = 0;
};

/// Copies directly to and from the pages of a paged file.
class FileIterator_Cached final : public FileIterator_imp {
public:
    explicit FileIterator_Cached(const smart_ptr<File_Paged>& inFile)
        : FileIterator_imp(inFile), mCursor(inFile->get_Pages()) {}

private:
    void DoRead(std::span<std::uint8_t> outBytes) override {
        mCursor.Read(outBytes.data(), mPosition, static_cast<std::uint32_t>(outBytes.size()));
    }
    void DoWrite(std::span<const std::uint8_t> inBytes) override {
        mCursor.Write(inBytes.data(), mPosition, static_cast<std::uint32_t>(inBytes.size()));
    }

    PageCursor mCursor;
};

/// Passes small transfers through a window of one page that moves with the position.
class FileIterator_NotCached final : public FileIterator_imp {
public:
    using FileIterator_imp::FileIterator_imp;

    std::uint64_t get_Length() const override {
        // A dirty window may reach past the end of the file: one at 8192 with 100 valid bytes
        // makes the length at least 8292. Without this, Read would clip away bytes just written.
        return std::max(mFile->get_Length(), mIsDirty ? mStart + mValidCount : 0);
    }

    void Flush() override {
        CloseWindow();
        mFile->Flush();
    }

    void OnSetLength(std::uint64_t inLength) override {
        // Cuts the window to the new length, or closing it would write the cut bytes back and grow
        // the file again. With a window at 8192, a length of 8292 keeps at most 100 bytes, and one
        // of 8000 keeps none, so nothing is written.
        mValidCount = std::min<std::uint64_t>(mValidCount, inLength - std::min(inLength, mStart));
        CloseWindow();
    }

private:
    static constexpr std::uint64_t kNoWindow = UINT64_MAX;

    void DoRead(std::span<std::uint8_t> outBytes) override {
        if (outBytes.size() > kPageSize) {
            // The file is read directly here, so changes waiting in the window must be in it
            // first.
            CloseWindow();
            return FileIterator_imp::DoRead(outBytes);
        }
        for (std::size_t done = 0; done < outBytes.size();) {
            const auto piece = MoveWindowTo(mPosition + done, outBytes.size() - done);
            std::ranges::copy(piece, &outBytes[done]);
            done += piece.size();
        }
    }

    void DoWrite(std::span<const std::uint8_t> inBytes) override {
        if (inBytes.size() > kPageSize) {
            // Besides writing out what waits, this drops the window, whose copy of the page could
            // be outdated by the direct write.
            CloseWindow();
            return FileIterator_imp::DoWrite(inBytes);
        }
        for (std::size_t done = 0; done < inBytes.size();) {
            // At most two pieces are needed, as the transfer is no longer than a page but may
            // cross from one into the next.
            const auto piece = MoveWindowTo(mPosition + done, inBytes.size() - done);
            std::copy_n(&inBytes[done], piece.size(), piece.data());
            done += piece.size();
            // The valid part only grows, so a write in the middle of a page keeps the bytes behind
            // it.
            mValidCount = std::max<std::size_t>(mValidCount, mPosition + done - mStart);
            mIsDirty = true;
        }
    }

    /// Answers the window's bytes from inPosition on, at most inMaxCount of them.
    std::span<std::uint8_t> MoveWindowTo(std::uint64_t inPosition, std::size_t inMaxCount) {
        const std::uint64_t start = StartOfPage(inPosition);
        if (start != mStart) {
            CloseWindow();
            mValidCount = mFile->Read(mWindow.data(), start, kPageSize);
            // A write may start past the valid bytes, and the gap is then written out with it. If
            // 10 bytes were read and 5 are written at 20, 25 become valid and bytes 10 to 19 must
            // be zeros, not remains of another page.
            std::fill(mWindow.begin() + mValidCount, mWindow.end(), 0);
            // Set only once the page has been read, so that a failed read leaves no window that
            // passes for loaded.
            mStart = start;
        }
        const auto rest = std::span(mWindow).subspan(inPosition - start);
        return rest.first(std::min(rest.size(), inMaxCount));
    }

    void CloseWindow() {
        if (mIsDirty && mValidCount != 0) {
            mFile->Write(mWindow.data(), mStart, static_cast<std::uint32_t>(mValidCount));
        }
        // Reached only if the write succeeded; after a failed one the window stays dirty and can
        // be written again.
        mIsDirty = false;
        mStart = kNoWindow;
    }

    std::array<std::uint8_t, kPageSize> mWindow;
    std::uint64_t mStart = kNoWindow;
    std::size_t mValidCount = 0;
    bool mIsDirty = false;
};

struct Signature {
    std::u16string_view encoding;
    std::string_view bytes;
};

using namespace std::string_view_literals;

constexpr auto kUtf16Mark = "\xFF\xFE"sv;
// The sv suffix matters here: a view made from a plain literal would end before the first zero
// byte.
constexpr auto kUtf32Mark = "\xFF\xFE\0\0"sv;
constexpr auto kUtf8Mark = "\xEF\xBB\xBF"sv;
constexpr auto kUtf7Mark = "+/v8-"sv;

constexpr Signature kSignatures[] = {
    {u"", kUtf16Mark},         {u"UTF-16", kUtf16Mark},     {u"UTF16", kUtf16Mark},
    {u"UTF-32", kUtf32Mark},   {u"UTF32", kUtf32Mark},      {u"UTF-8", kUtf8Mark},
    {u"UTF8", kUtf8Mark},      {u"UTF-7", kUtf7Mark},       {u"UTF7", kUtf7Mark},
    {u"SCSU", "\x0E\xFE\xFF"}, {u"BOCU-1", "\xFB\xEE\x28"}, {u"UTF-EBCDIC", "\xDD\x73\x66\x73"},
};

}  // namespace

smart_ptr<I_FileIterator> CreateFileIterator(smart_ptr<I_File> inFile) {
    if (const auto paged = DynamicCast<File_Paged>(inFile)) {
        return MakeRef<FileIterator_Cached>(paged);
    }
    if (DynamicCast<File_RAM>(inFile)) {
        return MakeRef<FileIterator_imp>(std::move(inFile));
    }
    return MakeRef<FileIterator_NotCached>(std::move(inFile));
}

// Writes at the iterator's current position, so the caller places it at the start of the file. The
// name is matched without regard to case; an unknown one writes nothing and gives 0.
std::uint32_t WriteFileSignature(const String& inEncoding, I_FileIterator& ioIterator) {
    for (const auto& [encoding, bytes] : kSignatures) {
        if (inEncoding.caseCompare(encoding) == 0) {
            const std::uint32_t count =
                ioIterator.Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            ioIterator.Flush();
            return count;
        }
    }
    return 0;
}

}  // namespace ork
