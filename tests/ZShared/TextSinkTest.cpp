#include "ZShared/Streams/TextSink.h"

#include <atomic>
#include <mutex>

#include "ZShared/Files/Location.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Threads/ThreadPool.h"

#include "tests/Support/ExpectError.h"
#include "tests/Support/FailingDisk.h"
#include "tests/Support/PoolStandIn.h"
#include "tests/Support/TempFolder.h"

namespace ork::test {
namespace {

/// Long enough that its last blocks are large and written on the pool.
constexpr std::size_t kLongText = TextSink::kWrittenAheadFrom + 5 * TextSink::kLargeBlockBytes / 2;

class TextSinkTest : public ::testing::Test {
protected:
    std::string WriteInPieces(std::string_view inEncoding, std::u16string_view inText, std::size_t inPiece,
                              EUnmappable inUnmappable = EUnmappable::kSubstitute) {
        TextSink sink(*mFolder.LocationOf("target"), inEncoding, inUnmappable);
        sink.WriteFileSignature();
        for (std::size_t at = 0; at < inText.size(); at += inPiece) {
            sink.Write(inText.substr(at, inPiece));
        }
        sink.Commit();
        return mFolder.ReadFile("target");
    }

    std::vector<std::string> ListFolder() const { return GetFileSystem().ListFolder(mFolder.PathOf()); }

    /// Writes the text to the target on a disk that fails its first change, then its second, and so on.
    void FailEachChangeInTurn(const std::string& inText);

    TempFolder mFolder;
};

TEST_F(TextSinkTest, WritesTheSignatureAndTheTextInTheEncoding) {
    struct Case {
        std::string_view encoding;
        EUnmappable unmappable;
        std::u16string_view text;
        std::string_view bytes;
    };
    using namespace std::string_view_literals;
    const Case cases[] = {
        {"", EUnmappable::kSubstitute, u"a\u00e9",
         "\xFF\xFE"
         "a\0\xE9\0"sv},
        {"utf16", EUnmappable::kSubstitute, u"a",
         "\xFF\xFE"
         "a\0"sv},
        {"UTF-16LE", EUnmappable::kSubstitute, u"a", "a\0"sv},
        {"UTF-16BE", EUnmappable::kSubstitute, u"a", "\0a"sv},
        {"utf-8", EUnmappable::kSubstitute, u"a\u00e9\U0001F600",
         "\xEF\xBB\xBF"
         "a\xC3\xA9\xF0\x9F\x98\x80"sv},
        {"ISO-8859-1", EUnmappable::kXmlReference, u"\u00e9\u0436\U0001F600", "\xE9&#1078;&#128512;"sv},
        {"ISO-8859-1", EUnmappable::kSubstitute, u"\u0436", "\x1A"sv},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.encoding);
        EXPECT_EQ(WriteInPieces(test.encoding, test.text, 1, test.unmappable), test.bytes);
    }
}

TEST_F(TextSinkTest, BlocksNeverCutACharacter) {
    std::u16string text;
    while (text.size() < 5 * TextSink::kBlockUnits) {
        text += u"x\U0001F600\u00e9;";
    }
    std::string expected = "\xEF\xBB\xBF";
    CreateConverter("UTF-8")->FromUnicode(text, expected);
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, TextSink::kBlockUnits - 1, text.size()}) {
        EXPECT_EQ(WriteInPieces("UTF-8", text, piece), expected) << piece;
    }
    // UTF-16, which goes to the file as it lies, in pieces smaller than a block and of a block or more.
    const std::string units(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    for (const std::size_t piece :
         {std::size_t{7}, TextSink::kBlockUnits, TextSink::kBlockUnits + 1, text.size()}) {
        EXPECT_EQ(WriteInPieces("UTF-16", text, piece), "\xFF\xFE" + units) << piece;
    }
}

// Past its first part a long file's blocks are written on the pool, or by the sink itself while the pool is
// busy; written by pieces or through the room it gives, the file must hold the whole text in its order.
TEST_F(TextSinkTest, ALongFileIsWholeWhetherThePoolWritesItOrIsBusy) {
    std::u16string text;
    while (text.size() < kLongText) {
        text += u"x\U0001F600\u00e9;" + std::u16string(static_cast<std::size_t>(text.size() % 37), u'a');
    }
    std::string utf8 = "\xEF\xBB\xBF";
    CreateConverter("UTF-8")->FromUnicode(text, utf8);
    const std::string utf16 =
        "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    for (const bool isHeld : {false, true}) {
        const StPoolStandIn pool(2, isHeld ? StPoolStandIn::EKind::kHeld : StPoolStandIn::EKind::kFree);
        EXPECT_EQ(WriteInPieces("UTF-8", text, 7), utf8) << isHeld;
        EXPECT_EQ(WriteInPieces("UTF-16", text, 1000), utf16) << isHeld;
        TextSink sink(*mFolder.LocationOf("target"), "");
        sink.WriteFileSignature();
        for (std::size_t at = 0; at < text.size(); at += 300) {
            const std::u16string_view piece = std::u16string_view(text).substr(at, 300);
            std::ranges::copy(piece, sink.Reserve(piece.size()));
            sink.Commit(piece.size());
        }
        sink.Commit();
        EXPECT_EQ(mFolder.ReadFile("target"), utf16) << isHeld;
    }
}

// A writer that hands over a whole block at a time goes straight to the file while the file is short, and
// must still reach the large blocks of the long part: else every block is a write of its own on its thread.
TEST_F(TextSinkTest, ALongFileWrittenABlockAtATimeGoesOnInLargeBlocks) {
    std::u16string text;
    while (text.size() < kLongText) {
        text += u"x\U0001F600\u00e9;" + std::u16string(static_cast<std::size_t>(text.size() % 37), u'a');
    }
    const std::string utf16 =
        "\xFF\xFE" + std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(char16_t));
    constexpr std::size_t kMostWrites =
        TextSink::kWrittenAheadFrom / (TextSink::kBlockUnits * sizeof(char16_t)) +
        2 * kLongText / TextSink::kLargeBlockBytes + 2;
    for (const bool isHeld : {false, true}) {
        const StPoolStandIn pool(2, isHeld ? StPoolStandIn::EKind::kHeld : StPoolStandIn::EKind::kFree);
        FailingDisk disk;
        EXPECT_EQ(WriteInPieces("UTF-16", text, TextSink::kBlockUnits + 5), utf16) << isHeld;
        EXPECT_LE(disk.CountCalls({EDiskCall::kWrite}), kMostWrites) << isHeld;
    }
}

TEST_F(TextSinkTest, TheTargetChangesOnlyWhenTheWholeTextIsThere) {
    mFolder.WriteFile("target", "old");
    {
        TextSink sink(*mFolder.LocationOf("target"), "UTF-8");
        sink.Write(std::u16string(3 * TextSink::kBlockUnits, u'n'));
        EXPECT_EQ(mFolder.ReadFile("target"), "old");
    }
    EXPECT_EQ(mFolder.ReadFile("target"), "old");
    EXPECT_EQ(ListFolder(), std::vector<std::string>{"target"});

    EXPECT_ERROR(ERR_INVALID_CHARACTER_SET, TextSink(*mFolder.LocationOf("other"), "no-such-encoding"));
    EXPECT_ERROR(ERR_INVALID_CHARACTER_SET, {
        TextSink sink(*mFolder.LocationOf("target"), "ISO-8859-1", EUnmappable::kRefuse);
        sink.Write(u"\u0436");
        sink.Commit();
    });
    EXPECT_EQ(ListFolder(), std::vector<std::string>{"target"});
    EXPECT_EQ(mFolder.ReadFile("target"), "old");
}

// Also when the failing write is one that the pool makes, or the one after it.
TEST_F(TextSinkTest, AFailingDiskLeavesTheTargetAsItWas) {
    const StPoolStandIn pool(2);
    for (const std::size_t length : {4 * TextSink::kBlockUnits, kLongText}) {
        FailEachChangeInTurn(std::string(length, 'z'));
    }
}

void TextSinkTest::FailEachChangeInTurn(const std::string& inText) {
    for (std::size_t call = 1;; ++call) {
        mFolder.WriteFile("target", "old");
        FailingDisk disk;
        disk.FailOnce(call, kChangingCalls, ERR_INSUFFICIENT_DISKSPACE);
        bool isCommitted = false;
        try {
            TextSink sink(*mFolder.LocationOf("target"), "UTF-8");
            sink.WriteAscii(inText);
            sink.Commit();
            isCommitted = true;
        } catch (const xException& error) {
            EXPECT_EQ(error.get_ErrorCode(), ERR_INSUFFICIENT_DISKSPACE);
        }
        if (!disk.get_HasFailed()) {
            EXPECT_TRUE(isCommitted);
            break;
        }
        // Only a sync of the folder comes after the rename, and the file is whole by then.
        const std::string held = mFolder.ReadFile("target");
        EXPECT_TRUE(held == "old" || (held == inText && !isCommitted)) << call;
        EXPECT_EQ(ListFolder(), std::vector<std::string>{"target"}) << call;
    }
}

/// Stands in for the disk and keeps no bytes: each file it makes only checks that its writes follow one
/// another and notes the ranges that its owner lets go of, with how much was written before each.
class LengthOnlyDisk final : public I_FileSystem {
public:
    struct Release {
        std::uint64_t position;
        std::uint64_t count;
        std::uint64_t written;
    };

    std::unique_ptr<I_OSFile> Open(const std::string&, EOpenMode) override {
        return std::make_unique<File>(*this);
    }
    void Remove(const std::string&) override {}
    void Rename(const std::string&, const std::string&) override {}
    void RemoveFolder(const std::string&) override {}
    void SyncFolder(const std::string&) override {}
    void CreateFolder(const std::string&) override {}
    std::vector<std::string> ListFolder(const std::string&) override { return {}; }
    EEntryKind GetEntryKind(const std::string&) override { return EEntryKind::kMissing; }
    std::uint64_t GetFileLength(const std::string&) override { return mLength; }
    bool IsRangeLockedElsewhere(const std::string&, std::uint64_t, std::uint64_t) override { return false; }

    std::uint64_t get_Length() const { return mLength; }
    const std::vector<Release>& get_Releases() const { return mReleases; }

private:
    class File final : public I_OSFile {
    public:
        explicit File(LengthOnlyDisk& ioDisk) : mDisk(ioDisk) {}
        std::size_t Read(void*, std::uint64_t, std::size_t) override { return 0; }
        void Write(const void*, std::uint64_t inPosition, std::size_t inCount) override {
            const std::lock_guard lock(mDisk.mMutex);
            EXPECT_EQ(inPosition, mDisk.mLength);
            mDisk.mLength = inPosition + inCount;
        }
        void ReleaseWritten(std::uint64_t inPosition, std::uint64_t inCount) noexcept override {
            const std::lock_guard lock(mDisk.mMutex);
            mDisk.mReleases.push_back({inPosition, inCount, mDisk.mLength});
        }
        std::uint64_t get_Length() const override { return mDisk.mLength; }
        void put_Length(std::uint64_t) override {}
        void Sync() override {}

    private:
        LengthOnlyDisk& mDisk;
    };

    std::mutex mMutex;
    std::uint64_t mLength = 0;
    std::vector<Release> mReleases;
    StFileSystemChanger mChanger{*this};
};

// A file longer than the part that a reader soon after finds in the system's file cache lets go of the rest a
// little behind its writes, in order, and never of the first part nor of what was not yet written.
TEST(TextSinkReleaseTest, ALongFileLetsGoOfWhatLiesWellBehindItsWritesPastItsFirstPart) {
    const StPoolStandIn pool(2);
    const std::u16string piece(TextSink::kBlockUnits + 11, u'r');
    constexpr std::uint64_t kLength = TextSink::kReleasedFrom + 5 * TextSink::kReleaseDistance;
    LengthOnlyDisk disk;
    {
        TextSink sink(*CreateDiskLocation("/nowhere/target"), "");
        while (sink.get_Length() < kLength) {
            sink.Write(piece);
        }
        sink.Commit();
    }
    const std::vector<LengthOnlyDisk::Release>& releases = disk.get_Releases();
    ASSERT_FALSE(releases.empty());
    std::uint64_t next = TextSink::kReleasedFrom;
    for (const LengthOnlyDisk::Release& release : releases) {
        EXPECT_EQ(release.position, next);
        EXPECT_GT(release.count, 0U);
        EXPECT_LE(release.position + release.count + TextSink::kReleaseDistance, release.written);
        next = release.position + release.count;
    }
    // All but about the last distance of the file, in steps of a few syncs.
    EXPECT_GE(next + 2 * TextSink::kReleaseDistance, disk.get_Length());
}

}  // namespace
}  // namespace ork::test
