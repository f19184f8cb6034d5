#include <algorithm>

#include "ORK/prot/LowLevel/Cache/ORK_Cache.h"
#include "ORK/prot/LowLevel/Cache/ORK_PageStore.h"
#include "ORK/prot/LowLevel/Files/ORK_File_Paged.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

/// Gives pages to a file that has none. Changes reach that file at Flush and Close.
class File_Buffered final : private PageStore, public File_Paged {
public:
    explicit File_Buffered(smart_ptr<I_File> inFile)
        : File_Paged(*this, MakeRef<Cache>(kCacheSize)), mFile(std::move(inFile)) {
        StartOver();
    }

    bool get_Exists() const override { return mFile->get_Exists(); }
    bool get_IsOpen() const override { return mFile->get_IsOpen(); }
    bool get_IsReadOnly() const override { return mFile->get_IsReadOnly(); }
    std::uint64_t get_Length() const override {
        return get_IsOpen() ? mPages.get_Length() : mFile->get_Length();
    }

    void put_IsReadOnly(bool inReadOnly) override {
        mPages.Flush();
        mFile->put_IsReadOnly(inReadOnly);
    }

    void Create() override {
        mFile->Create();
        StartOver();
    }

    void Open() override {
        mPages.Flush();
        if (!get_IsOpen()) {
            mFile->Open();
        }
        StartOver();
    }

    void Close() override {
        mPages.Flush();
        mFile->Close();
        StartOver();
    }

    void ThrowOut() override {
        mFile->ThrowOut();
        StartOver();
    }

    void Flush() override {
        mPages.Flush();
        mFile->Flush();
    }

private:
    static constexpr std::uint64_t kCacheSize = 256 * 1024;

    void StartOver() { mPages.Reset(get_IsOpen() ? mFile->get_Length() : 0); }

    void CheckReadable() const override {
        if (!get_IsOpen()) {
            throw xOSFileError(ERR_OS_FILE_NOT_OPEN, mFile->get_Path());
        }
    }

    void CheckWritable() const override {
        CheckReadable();
        if (get_IsReadOnly()) {
            throw xOSFileError(ERR_OS_FILE_READ_ONLY, mFile->get_Path());
        }
    }

    void ReserveStored(std::uint64_t) override {}
    void CutStored(std::uint64_t inLength) override { mFile->put_Length(inLength); }

    void ReadStored(std::span<std::uint8_t> outBytes, std::uint64_t inOffset) override {
        const std::uint32_t count =
            mFile->Read(outBytes.data(), inOffset, static_cast<std::uint32_t>(outBytes.size()));
        std::ranges::fill(outBytes.subspan(count), 0);
    }

    void AdviseReading(std::uint64_t inOffset, std::uint64_t inSize) noexcept override {
        mFile->AdviseReading(inOffset, inSize);
    }

    void PrepareWrite(std::uint64_t, std::uint64_t, std::uint64_t) override {}

    void WriteStored(std::span<const std::uint8_t> inBytes, std::uint64_t inOffset) override {
        const auto count = std::min<std::uint64_t>(inBytes.size(), mPages.get_Length() - inOffset);
        mFile->Write(inBytes.data(), inOffset, static_cast<std::uint32_t>(count));
    }

    const smart_ptr<I_File> mFile;
};

}  // namespace

smart_ptr<File_Paged> MakePaged(smart_ptr<I_File> inFile) {
    if (auto paged = DynamicCast<File_Paged>(inFile)) {
        return paged;
    }
    return MakeRef<File_Buffered>(std::move(inFile));
}

}  // namespace ork
