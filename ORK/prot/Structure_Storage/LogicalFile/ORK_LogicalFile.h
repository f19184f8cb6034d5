#pragma once

#include <algorithm>
#include <cstdint>
#include <span>

#include "ORK/prot/LowLevel/Cache/ORK_PageBatchReader.h"
#include "ORK/prot/LowLevel/Cache/ORK_PageCursor.h"
#include "ORK/publ/Storage/ORK_I_LogicalFile.h"
#include "ZShared/Objects/ByteOrder.h"

namespace ork {

class File_Paged;

/// The logical file, and the base of every structured kind of file. It serves one thread at a
/// time. Hold it by this class on hot paths: access to the page last used is then inline.
class LogicalFile_Imp : public I_LogicalFile {
public:
    /// Neither creates nor opens inFile. A file that is neither embedded nor from
    /// CreateMemoryFile gets a small cache of its own, which Flush and Close write out.
    explicit LogicalFile_Imp(smart_ptr<I_File> inFile);
    ~LogicalFile_Imp() override;

    bool get_Exists() const override;
    bool get_IsOpen() const override;
    bool get_IsReadOnly() const override;
    void put_IsReadOnly(bool inReadOnly) override;
    std::uint64_t get_Size() const override;
    void Create() override;
    void Open() override;
    void Close() override;
    void Flush() override;
    void ThrowOut() override;

    std::uint64_t get_Length() const final {
        // A closed file has no length in its pages, so only a length of 0 needs asking for.
        const std::uint64_t length = mPages.get_Length();
        return length != 0 ? length : AskForLength();
    }
    void put_Length(std::uint64_t inLength) final;
    bool get_IsEmpty() const override { return get_Length() == 0; }
    smart_ptr<I_File> get_FileStorage() const final { return mFileStorage; }
    bool get_NeedByteSwap() const final { return mNeedByteSwap; }

    std::uint32_t Read(void* outBytes, std::uint64_t inOffset, std::uint32_t inLength) final {
        CursorFor(inOffset).Read(outBytes, inOffset, inLength);
        return inLength;
    }
    std::uint32_t Write(const void* inBytes, std::uint64_t inOffset, std::uint32_t inLength) final {
        CursorFor(inOffset).Write(inBytes, inOffset, inLength);
        return inLength;
    }
    void FillBy(std::uint64_t inOffset, std::uint64_t inLength, std::uint8_t inValue) final;

    /// An integer or floating-point number, kept in the file's byte order.
    template <class T>
    T ReadNumber(std::uint64_t inOffset) {
        std::uint8_t bytes[sizeof(T)];
        CursorFor(inOffset).Read(bytes, inOffset, sizeof(T));
        return LoadNumber<T>(bytes, mNeedByteSwap);
    }
    template <class T>
    void WriteNumber(std::uint64_t inOffset, T inValue) {
        std::uint8_t bytes[sizeof(T)];
        StoreNumber<T>(bytes, inValue, mNeedByteSwap);
        CursorFor(inOffset).Write(bytes, inOffset, sizeof(T));
    }
    /// Writes the numbers one after another from inOffset, as WriteNumber would each, in one write.
    template <class T, std::size_t N>
    void WriteNumberRun(std::uint64_t inOffset, const T (&inValues)[N]) {
        std::uint8_t bytes[sizeof(T) * N];
        for (std::size_t i = 0; i < N; ++i) {
            StoreNumber<T>(bytes + i * sizeof(T), inValues[i], mNeedByteSwap);
        }
        CursorFor(inOffset).Write(bytes, inOffset, sizeof bytes);
    }
    /// Writes inValues[i] at inOffsetOf(i) for each i in turn, as WriteNumber would, taking the page of a run
    /// of numbers that lie in it once.
    template <class T, class OffsetOf>
    void WriteNumbers(std::span<const T> inValues, const OffsetOf& inOffsetOf) {
        for (std::size_t first = 0; first < inValues.size();) {
            std::uint64_t low = inOffsetOf(first);
            std::uint64_t high = low + sizeof(T);
            const std::uint64_t page = StartOfPage(low);
            if (StartOfPage(high - 1) != page) {
                WriteNumber(low, inValues[first++]);
                continue;
            }
            std::size_t end = first + 1;
            for (; end < inValues.size(); ++end) {
                const std::uint64_t offset = inOffsetOf(end);
                if (StartOfPage(offset) != page || StartOfPage(offset + sizeof(T) - 1) != page) {
                    break;
                }
                low = std::min(low, offset);
                high = std::max(high, offset + sizeof(T));
            }
            const std::span<std::uint8_t> bytes = CursorFor(low).EditWithinPage(low, high);
            for (; first < end; ++first) {
                StoreNumber<T>(bytes.data() + (inOffsetOf(first) - low), inValues[first], mNeedByteSwap);
            }
        }
    }

    std::uint8_t Read_uchar(std::uint64_t inOffset) { return ReadNumber<std::uint8_t>(inOffset); }
    std::uint16_t Read_ushort(std::uint64_t inOffset) { return ReadNumber<std::uint16_t>(inOffset); }
    std::uint32_t Read_ulong(std::uint64_t inOffset) { return ReadNumber<std::uint32_t>(inOffset); }
    std::uint64_t Read_ullong(std::uint64_t inOffset) { return ReadNumber<std::uint64_t>(inOffset); }
    void Write_uchar(std::uint64_t inOffset, std::uint8_t inValue) { WriteNumber(inOffset, inValue); }
    void Write_ushort(std::uint64_t inOffset, std::uint16_t inValue) { WriteNumber(inOffset, inValue); }
    void Write_ulong(std::uint64_t inOffset, std::uint32_t inValue) { WriteNumber(inOffset, inValue); }
    void Write_ullong(std::uint64_t inOffset, std::uint64_t inValue) { WriteNumber(inOffset, inValue); }

    /// The stored bytes from inOffset to the end of its page, in place, for a scan to loop over.
    /// They are zeros past the end of the file, and valid until this object's next use.
    std::span<const std::uint8_t> ViewBytes(std::uint64_t inOffset) {
        return CursorFor(inOffset).View(inOffset);
    }

    /// For a loop over records that may lie on any pages.
    PageBatchReader BeginBatch() { return PageBatchReader(mPages); }
    /// Grows with every change of the bytes or the length and with every reload, so that what a reader
    /// learnt of the bytes holds while it stays the same.
    std::uint64_t get_ChangeCount() const { return mPages.get_ChangeCount(); }

    /// Pins the page that holds the byte at inOffset, which must be in the file.
    PageRef PinPage(std::uint64_t inOffset, EPin inPin = EPin::kLock);
    /// Pins the pages that hold the bytes at inOffsets, one into each of outPins; where many are missing,
    /// they are read on several threads at once; see File_Aspect_Cached::PinManyForRead for inOnPinned.
    void PinPages(std::span<const std::uint64_t> inOffsets, std::span<PageRef> outPins,
                  EPin inPin = EPin::kLock,
                  const std::function<void(std::size_t inPinned)>* inOnPinned = nullptr) {
        mPages.PinManyForRead(inOffsets, outPins, inPin, inOnPinned);
    }
    /// See File_Aspect_Cached::PlacePagesAside and EndPagesAside.
    bool PlacePagesAside(std::span<const std::uint64_t> inOffsets, std::span<std::uint64_t> outPositions,
                         AsideRead& outRead) {
        return mPages.PlacePagesAside(inOffsets, outPositions, outRead);
    }
    bool EndPagesAside(const AsideRead& inRead, std::uint64_t inCount) {
        return mPages.EndPagesAside(inRead, inCount);
    }
    /// Has the kernel's threads read the whole file into the cache while this one goes on, for a read of
    /// all of it to come; see File_Aspect_Cached::ReadWholeAhead.
    void ReadWholeAhead() { mPages.ReadWholeAhead(); }
    /// Whether the cache could hold every page of the file at once, and as much again of others.
    bool get_FitsCacheTwice() const { return mPages.get_FitsCacheTwice(); }
    /// Whether the cache could hold so many bytes of the file's pages at once, and as much again of others.
    bool FitsCacheTwice(std::uint64_t inBytes) const { return mPages.FitsCacheTwice(inBytes); }
    /// Whether the file is longer than the whole cache.
    bool get_IsLargerThanCache() const { return mPages.get_IsLargerThanCache(); }

protected:
    /// Called when the file's content is replaced or goes out of reach: what a derived class
    /// remembers of it is void.
    virtual void ForgetContent() {}

    File_Aspect_Cached& get_Pages() const { return mPages; }

private:
    std::uint64_t AskForLength() const;
    void StartOver();

    // A file's header lies in its first page and often changes with each record written elsewhere,
    // so that page keeps a cursor of its own instead of taking turns with the record's page.
    PageCursor& CursorFor(std::uint64_t inOffset) { return inOffset < kPageSize ? mHeadCursor : mCursor; }

    const smart_ptr<I_File> mFileStorage;
    const smart_ptr<File_Paged> mFile;
    File_Aspect_Cached& mPages;
    PageCursor mHeadCursor;
    PageCursor mCursor;
    bool mNeedByteSwap = false;
};

/// Null for a null file.
smart_ptr<LogicalFile_Imp> CreateLogicalFile(smart_ptr<I_File> inFile);

}  // namespace ork
