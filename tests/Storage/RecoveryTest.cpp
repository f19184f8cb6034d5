#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "ORK/prot/Structure_Storage/Journal/ORK_RollbackJournal.h"
#include "ORK/prot/Structure_Storage/Journal/ORK_RollbackJournalFormat.h"
#include "ZShared/Codecs/Digests.h"
#include "tests/Storage/StorageTest.h"
#include "tests/Support/ForgetfulDisk.h"
#include "tests/Support/PoolStandIn.h"
#include "tests/Support/VolumeDamage.h"

namespace ork::test {
namespace {

using namespace std::string_literals;
class JournalTest : public StorageTest {
protected:
    /// Leaves a change of three pages written into the volumes but not committed, with the journal that
    /// undoes it beside them, as a crash before the commit leaves them.
    void LeaveAChangeUncommitted() {
        CreateStorage();
        WriteText(*OpenFile(MakeFile(7)), 0, std::string(3 * kPageSize, 'o'));
        mStorage->Flush();
        WriteText(*OpenFile(MakeFile(7)), 0, std::string(3 * kPageSize, 'n'));
        mStorage->FlushVolumes();
        mStorage->CloseWithoutCommit();
    }

    /// A volume of its own, made anew with inBytes and synced, beside no journal.
    smart_ptr<I_File> MakeVolume(const std::string& inBytes) {
        std::filesystem::remove(mFolder.PathOf("db.zdb.journal"));
        smart_ptr<I_File> volume = CreateFileA(mFolder.LocationOf("volume"));
        volume->Create();
        volume->Write(inBytes.data(), 0, static_cast<std::uint32_t>(inBytes.size()));
        volume->Sync();
        return volume;
    }

    /// Restarts ioDisk after the power cut, rolls the volume back from the journal beside the database and
    /// expects it to hold inBytes.
    void ExpectRolledBackTo(ForgetfulDisk& ioDisk, std::uint32_t inSeed, smart_ptr<I_File>& ioVolume,
                            const std::string& inBytes) {
        ioVolume = nullptr;
        ioDisk.Restart(ELoss::kReordered, inSeed);
        ioVolume = CreateFileA(mFolder.LocationOf("volume"));
        ioVolume->Open();
        RollbackJournal(*mFolder.LocationOf("db.zdb"), false).Rollback({ioVolume.get(), nullptr, nullptr});
        std::string bytes(inBytes.size(), '?');
        ioVolume->Read(bytes.data(), 0, static_cast<std::uint32_t>(bytes.size()));
        EXPECT_TRUE(bytes == inBytes);
        ioVolume->Close();
    }
};

TEST_F(JournalTest, HoldsOldImagesInTheDocumentedForm) {
    CreateStorage();
    const auto file = OpenFile(MakeFile(7));
    WriteText(*file, 0, "old");
    mStorage->Flush();
    // A committed journal keeps its room, and nothing there that the next commit could mistake for its own.
    const std::string idle = mFolder.ReadFile("db.zdb.journal");
    ASSERT_EQ(idle.size(), RollbackJournal::kRoomLength);
    EXPECT_EQ(idle.substr(0, 36), "journal\0\x10"s + std::string(23, '\0') + "d\0b\0"s);
    EXPECT_EQ(LoadNumber<std::uint64_t>(&idle[4088]), CRC32(idle.data(), 4088));
    EXPECT_EQ(idle.substr(kPageSize, kPageSize), std::string(kPageSize, '\0'));

    for (const char* text : {"new", "two"}) {
        WriteText(*file, 0, text);
        mStorage->FlushVolumes();
    }
    const std::string busy = mFolder.ReadFile("db.zdb.journal");
    ASSERT_EQ(busy.size(), RollbackJournal::kRoomLength);
    EXPECT_EQ(busy.substr(7, 25), "\0\x30\0\0\0\0\0\0\1\0\0\0\0\0\0\0\1\0\x10\0\0\0\0\0\0"s);
    EXPECT_EQ(busy[4096], 's');
    EXPECT_EQ(busy.substr(4096 + 36, 10), "\0\2\0\0\0\0\1\0\0\x40"s);
    EXPECT_EQ(LoadNumber<std::uint32_t>(&busy[4096 + 62]), CRC32(&busy[8192], kPageSize));
    EXPECT_EQ(busy.substr(8192, 4), "old\0"s);
}

TEST_F(JournalTest, ACommitCostsThreeSyncsAndAnIdleOneNone) {
    CreateStorage();
    const auto file = OpenFile(MakeFile(7));
    WriteText(*file, 0, "old");
    mStorage->Flush();
    const auto countSyncs = [this] { return mDisk.CountCalls({EDiskCall::kSync, EDiskCall::kSyncFolder}); };
    const std::size_t before = countSyncs();
    WriteText(*file, 0, "longer");
    file->Flush();
    mStorage->Flush();
    mStorage->Flush();
    EXPECT_EQ(countSyncs() - before, 3U);
}

TEST_F(JournalTest, ASyncHandedOnLetsOnlyAVolumeWithoutImagesGoFirst) {
    // The sync may be handed on only where the header on the disk says in use already. While it runs, a
    // volume that keeps no images is written at once, and any other waits for it.
    const StPoolStandIn pool(1, StPoolStandIn::EKind::kHeld);
    const smart_ptr<I_File> volume = CreateFileA(mFolder.LocationOf("volume"));
    volume->Create();
    const std::string page(kPageSize, 'o');
    volume->Write(page.data(), 0, kPageSize);
    volume->Write(page.data(), kPageSize, kPageSize);
    RollbackJournal journal(*mFolder.LocationOf("db.zdb"), false);
    const auto countSyncs = [this] { return mDisk.CountCalls({EDiskCall::kSync}); };

    journal.OpenForWrite(false);
    journal.SavePages(EVolumeRole::kMain, *volume, 0, kPageSize);
    EXPECT_FALSE(journal.StartFlush());
    journal.Flush(EVolumeRole::kMain);

    journal.SavePages(EVolumeRole::kMain, *volume, kPageSize, kPageSize);
    ASSERT_TRUE(journal.StartFlush());
    const std::size_t before = countSyncs();
    journal.Flush(EVolumeRole::kIndex);
    EXPECT_EQ(countSyncs(), before);
    journal.Flush(EVolumeRole::kMain);
    EXPECT_EQ(countSyncs(), before + 1);
    journal.EndFlush();
    EXPECT_EQ(countSyncs(), before + 1);

    journal.Reset();
    journal.SavePages(EVolumeRole::kMain, *volume, 0, kPageSize);
    EXPECT_FALSE(journal.StartFlush());
    journal.Flush(EVolumeRole::kMain);
    journal.Reset();
}

// A commit cuts a journal of at most 256 KiB back to its room once its header is on the disk, and a cut that
// fails leaves the commit whole. The blocks past the room then stay the earlier commit's, and sound: a later
// commit that writes its service pages over them must sync them before its header takes them in, as over the
// blocks that a long journal keeps, whatever a power cut then loses.
TEST_F(JournalTest, BlocksThatAFailedCutLeavesAreSyncedBeforeTheHeaderTakesThemIn) {
    constexpr std::uint64_t kPageCount = 20;
    const auto pages = [](char inByte) { return std::string(kPageCount * kPageSize, inByte); };
    const std::string journalPath = mFolder.PathOf("db.zdb.journal");
    ForgetfulDisk disk;
    for (std::uint32_t seed = 1; seed <= 12 && !HasFailure(); ++seed) {
        bool wasCut = true;
        for (std::size_t call = 1; wasCut && !HasFailure(); ++call) {
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", call " << call);
            smart_ptr<I_File> volume = MakeVolume(pages('a'));
            {
                RollbackJournal journal(*mFolder.LocationOf("db.zdb"), false);
                journal.OpenForWrite(true);
                disk.SyncFolder(mFolder.PathOf());
                // Each sync ends a service page, so that sound ones lie past the room.
                const auto journalEachPage = [&] {
                    for (std::uint64_t page = 0; page < kPageCount; ++page) {
                        journal.SavePages(EVolumeRole::kMain, *volume, page * kPageSize, kPageSize);
                        journal.Flush();
                    }
                };
                journalEachPage();
                ASSERT_GT(std::filesystem::file_size(journalPath), RollbackJournal::kRoomLength);
                volume->Write(pages('b').data(), 0, static_cast<std::uint32_t>(kPageCount * kPageSize));
                volume->Sync();
                disk.FailOnce(1, {EDiskCall::kSetLength});
                journal.Reset();
                ASSERT_TRUE(disk.get_HasFailed());
                ASSERT_GT(std::filesystem::file_size(journalPath), RollbackJournal::kRoomLength);

                // The next commit journals the same pages, and the power goes before it writes any.
                disk.CutPowerAt(call);
                try {
                    journalEachPage();
                } catch (const xOSFileError&) {
                    // Left as the power cut left it.
                }
                wasCut = disk.get_HasFailed();
            }
            ExpectRolledBackTo(disk, seed, volume, pages('b'));
        }
    }
}

// A journal that an earlier run left behind keeps the blocks of its last commit, sound: a long one its later
// service pages, and one whose header a crash amid the commit's sync tore its first too. The new journal made
// in its place must not take any of them in with its own header, whatever a power cut then loses.
TEST_F(JournalTest, BlocksOfAJournalLeftBehindAreNeverTakenInByTheNewOne) {
    constexpr std::uint64_t kSize = (2 * RollbackJournalServicePage::kMaxEntryCount + 10) * kPageSize;
    const auto pages = [](char inByte) { return std::string(kSize, inByte); };
    const std::string journalPath = mFolder.PathOf("db.zdb.journal");
    ForgetfulDisk disk;
    for (const bool isHeaderTorn : {false, true}) {
        for (std::uint32_t seed = 1; seed <= 32 && !HasFailure(); ++seed) {
            bool wasCut = true;
            for (std::size_t call = 1; wasCut && !HasFailure(); ++call) {
                SCOPED_TRACE(::testing::Message()
                             << (isHeaderTorn ? "torn, " : "") << "seed " << seed << ", call " << call);
                smart_ptr<I_File> volume = MakeVolume(pages('a'));
                {
                    RollbackJournal left(*mFolder.LocationOf("db.zdb"), false);
                    left.OpenForWrite(true);
                    disk.SyncFolder(mFolder.PathOf());
                    left.SavePages(EVolumeRole::kMain, *volume, 0, kSize);
                    left.Flush();
                    volume->Write(pages('b').data(), 0, static_cast<std::uint32_t>(kSize));
                    volume->Sync();
                    if (isHeaderTorn) {
                        left.FinishSyncAhead();
                    } else {
                        left.Reset();
                    }
                }
                if (isHeaderTorn) {
                    const std::string torn(512, 't');
                    const smart_ptr<I_File> file = CreateFileA(mFolder.LocationOf("db.zdb.journal"));
                    file->Open();
                    file->Write(torn.data(), 0, static_cast<std::uint32_t>(torn.size()));
                    file->Sync();
                }
                ASSERT_GT(std::filesystem::file_size(journalPath), RollbackJournal::kMaxCutLength);
                // The next run's first commit journals the same pages, and the power goes before it writes
                // any.
                {
                    RollbackJournal journal(*mFolder.LocationOf("db.zdb"), false);
                    disk.CutPowerAt(call);
                    try {
                        journal.OpenForWrite(false);
                        // A torn header needs no more than the first service page to be met.
                        journal.SavePages(EVolumeRole::kMain, *volume, 0,
                                          isHeaderTorn ? 10 * kPageSize : kSize);
                        journal.Flush();
                    } catch (const xOSFileError&) {
                        // Left as the power cut left it.
                    }
                    wasCut = disk.get_HasFailed();
                }
                ExpectRolledBackTo(disk, seed, volume, pages('b'));
            }
        }
    }
}

TEST_F(JournalTest, AStorageThatIsOnlyReadSyncsNothing) {
    CreateStorage();
    WriteText(*OpenFile(MakeFile(7)), 0, "old");
    mStorage->Close();
    const auto countSyncs = [this] { return mDisk.CountCalls({EDiskCall::kSync, EDiskCall::kSyncFolder}); };
    const std::size_t before = countSyncs();
    for (int run = 0; run < 2; ++run) {
        mStorage = MakeStorage();
        mStorage->Open();
        EXPECT_EQ(ReadAll(*OpenFile(MakeFile(7))), "old");
        mStorage->Flush();
        mStorage->Close();
    }
    EXPECT_EQ(countSyncs(), before);
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("db.zdb.journal")));
}

TEST_F(JournalTest, IsMadeAtTheFirstChangeOfASessionAndUndoesIt) {
    CreateStorage();
    WriteText(*OpenFile(MakeFile(7)), 0, "old");
    ReopenStorage();
    const std::string journal = mFolder.PathOf("db.zdb.journal");
    EXPECT_EQ(ReadAll(*OpenFile(MakeFile(7))), "old");
    mStorage->Flush();
    EXPECT_FALSE(std::filesystem::exists(journal));

    WriteText(*OpenFile(MakeFile(7)), 0, "new");
    mStorage->FlushVolumes();
    EXPECT_TRUE(std::filesystem::exists(journal));
    mStorage->CloseWithoutCommit();
    mStorage = MakeStorage();
    mStorage->Open();
    EXPECT_TRUE(mStorage->get_IsRolledBack());
    EXPECT_EQ(ReadAll(*OpenFile(MakeFile(7))), "old");
}

TEST_F(JournalTest, PagesFarApartInALargeVolumeAreEachUndone) {
    // Runs of pages at the same places of three of the stretches in which the journal keeps its marks of the
    // pages that it has saved, the first of them changed twice: a mark taken for another stretch's would
    // leave a page without its image.
    constexpr std::uint64_t kMiB = 1 << 20;
    constexpr std::uint64_t kRun = 64 * kPageSize;
    const std::uint64_t starts[] = {0, 128 * kMiB, 256 * kMiB};
    CreateStorage({.segmentSize = kDefaultSegmentSize});
    OpenFile(MakeFile(7))->put_Length(256 * kMiB + kRun);
    const auto fill = [&](char inByte) {
        for (const std::uint64_t start : starts) {
            WriteText(*OpenFile(MakeFile(7)), start, std::string(kRun, inByte));
            mStorage->FlushVolumes();
        }
    };
    fill('o');
    mStorage->Flush();
    fill('n');
    fill('t');
    mStorage->CloseWithoutCommit();
    mStorage = MakeStorage();
    mStorage->Open();
    EXPECT_TRUE(mStorage->get_IsRolledBack());
    const auto file = OpenFile(MakeFile(7));
    for (const std::uint64_t start : starts) {
        std::string bytes(kRun, '?');
        file->Read(bytes.data(), start, static_cast<std::uint32_t>(kRun));
        EXPECT_TRUE(bytes == std::string(kRun, 'o')) << start;
    }
}

TEST_F(JournalTest, AFirstChangeWhereNoFileMayBeMadeIsWrittenWithoutOne) {
    CreateStorage();
    WriteText(*OpenFile(MakeFile(7)), 0, "old");
    ReopenStorage();
    // Making a file counts as setting its length, and this change sets no other.
    mDisk.FailFrom(1, {EDiskCall::kSetLength}, ERR_OS_FILE_READ_ONLY);
    WriteText(*OpenFile(MakeFile(7)), 0, "new");
    mStorage->FlushVolumes();
    // Without a journal, a close that does not commit keeps what was written whole.
    mStorage->CloseWithoutCommit();
    EXPECT_TRUE(mDisk.get_HasFailed());
    mDisk.StopFailing();
    EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("db.zdb.journal")));

    mStorage = MakeStorage();
    mStorage->Open();
    EXPECT_FALSE(mStorage->get_IsRolledBack());
    EXPECT_EQ(ReadAll(*OpenFile(MakeFile(7))), "new");
}

// A damaged index volume is emptied before its new header is written, and only a journal on the disk that
// says that it is in use has the open after a crash in between make it anew. Where no journal can be made,
// as in a folder that takes no new file or on a full disk, the renewal fails before it touches the volume,
// whether the session had switched the journal off or not, and goes ahead once one can.
TEST_F(JournalTest, ADamagedIndexVolumeIsMadeAnewOnlyWhereAJournalCanBeMade) {
    struct Case {
        bool isJournaled;
        ErrorCode failure;
        ErrorCode error;
    };
    constexpr Case kCases[] = {{true, ERR_OS_FILE_READ_ONLY, ERR_DB_ERROR},
                               {false, ERR_OS_FILE_READ_ONLY, ERR_DB_ERROR},
                               {false, ERR_INSUFFICIENT_DISKSPACE, ERR_INSUFFICIENT_DISKSPACE}};
    for (const auto& [isJournaled, failure, error] : kCases) {
        SCOPED_TRACE(testing::Message() << "journaled " << isJournaled << ", " << ErrorName(failure));
        CreateStorage();
        mStorage->Close();
        AddOrphanSegment(mFolder, "db.ind");
        const std::string damaged = mFolder.ReadFile("db.ind");
        mStorage = MakeStorage();
        mStorage->Open();
        mStorage->put_Journaled(isJournaled);
        // Making a file counts as setting its length.
        mDisk.FailOnceIn("db.zdb.journal", 1, {EDiskCall::kSetLength}, failure);
        EXPECT_ERROR(error, mStorage->RenewDamagedIndexVolume());
        EXPECT_TRUE(mDisk.get_HasFailed());
        EXPECT_FALSE(std::filesystem::exists(mFolder.PathOf("db.zdb.journal")));
        EXPECT_TRUE(mFolder.ReadFile("db.ind") == damaged);
        EXPECT_FALSE(mStorage->Diagnose(nullptr, EVerboseLevel::kNone));

        mStorage->Flush();
        EXPECT_TRUE(mStorage->RenewDamagedIndexVolume());
        mStorage->Flush();
        ReopenStorage();
        EXPECT_TRUE(mStorage->Diagnose(nullptr, EVerboseLevel::kNone));
        mStorage->Close();
    }
}

TEST_F(JournalTest, AnInterruptedRunIsRememberedUntilACommit) {
    CreateStorage();
    WriteText(*OpenFile(MakeFile(7, EVolumeRole::kIndex)), 0, "old");
    mStorage->Flush();
    WriteText(*OpenFile(MakeFile(7, EVolumeRole::kIndex)), 0, "new");
    mStorage->CloseWithoutCommit();

    const smart_ptr<DbStorage> reader = MakeStorage();
    reader->put_IsReadOnly(true);
    EXPECT_ERROR(ERR_OS_FILE_BUSY, reader->Open());
    const std::string journal = mFolder.ReadFile("db.zdb.journal");
    for (int attempt = 0; attempt < 2; ++attempt) {
        mStorage->CloseWithoutCommit();
        EXPECT_TRUE(mStorage->HasPendingRollback());
        // An open that is given up before the database has been read, as one refused for its schema is,
        // leaves the journal that it recovered from for the next.
        EXPECT_TRUE(mFolder.ReadFile("db.zdb.journal") == journal) << attempt;
        mStorage->Open();
        EXPECT_TRUE(mStorage->get_IsRolledBack());
        EXPECT_FALSE(MakeFile(7, EVolumeRole::kIndex)->get_Exists());
    }
    mStorage->ReplaceRecoveredJournal();
    EXPECT_FALSE(mFolder.ReadFile("db.zdb.journal") == journal);
    ReopenStorage();
    EXPECT_FALSE(mStorage->get_IsRolledBack());
}

/// The bytes of every file in the folder, by name.
std::map<std::string, std::string> ReadFolder(const TempFolder& inFolder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(inFolder.PathOf())) {
        files[entry.path().filename()] = inFolder.ReadFile(entry.path().filename().string());
    }
    return files;
}

TEST_F(JournalTest, AnOpenRefusedForAVolumeThatTheRecoveryCannotMendWritesNothing) {
    LeaveAChangeUncommitted();
    // The main volume keeps its headers, but its map and table of files are cut off, and the journal holds
    // no image of them.
    mFolder.WriteFile("db.zdb", mFolder.ReadFile("db.zdb").substr(0, 2 * 1024));
    const std::map<std::string, std::string> damaged = ReadFolder(mFolder);

    mStorage = MakeStorage();
    EXPECT_ERROR(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, mStorage->Open());
    // The user's next try, or a tool that salvages what it can, finds every file as it was.
    EXPECT_TRUE(ReadFolder(mFolder) == damaged);
}

// A volume only grows while its changes are journaled. A length before them that damage to the journal, with
// its checksum made right again, made longer than the volume is ends the recovery there, as any entry that is
// not sound does, rather than grow the volume to it.
TEST_F(JournalTest, ALengthLongerThanItsVolumeEndsTheRecovery) {
    LeaveAChangeUncommitted();
    std::string journal = mFolder.ReadFile("db.zdb.journal");
    JournalBlock block;
    journal.copy(reinterpret_cast<char*>(block.data()), kPageSize, kPageSize);
    RollbackJournalServicePage page = RollbackJournalServicePage::Load(block, false);
    const auto length =
        std::ranges::find(page.entries, RBJ_PageDesc::EKind::kVolumeLength, &RBJ_PageDesc::kind);
    ASSERT_NE(length, page.entries.end());
    length->volumeOffset = std::uint64_t{1} << 50;
    block = page.Store(false);
    journal.replace(kPageSize, kPageSize, reinterpret_cast<const char*>(block.data()), kPageSize);
    mFolder.WriteFile("db.zdb.journal", journal);
    const auto lengths = [&] {
        std::map<std::string, std::size_t> lengths;
        for (const auto& [name, bytes] : ReadFolder(mFolder)) {
            lengths[name] = bytes.size();
        }
        return lengths;
    };
    const std::map<std::string, std::size_t> before = lengths();

    mStorage = MakeStorage();
    mStorage->Open();
    EXPECT_EQ(lengths(), before);
}

// A change of more pages than one batch of the journal lists: the batches are written on the kernel's
// workers while the next fills. A power cut or a failed call at any moment, there too, must leave the old
// pages or the new ones, all of them.
class JournalBatchesTest : public StorageTest {
protected:
    // More full batches than are written at once, so that a batch waits for a place.
    static constexpr std::uint64_t kPageCount = 9 * RollbackJournalServicePage::kMaxEntryCount + 20;

    JournalBatchesTest() { mCache = MakeRef<Cache>(2 * kPageCount * kPageSize); }

    static std::string PagesOf(char inFirst) {
        std::string bytes;
        for (std::uint64_t page = 0; page < kPageCount; ++page) {
            bytes.append(kPageSize, static_cast<char>(inFirst + page % 26));
        }
        return bytes;
    }

    void StartOver() {
        CreateStorage();
        WriteText(*OpenFile(MakeFile(7)), 0, PagesOf('a'));
        mStorage->Flush();
    }

    /// Rewrites every page and flushes, until the disk fails.
    void ChangeAll() {
        try {
            WriteText(*OpenFile(MakeFile(7)), 0, PagesOf('A'));
            mStorage->Flush();
        } catch (const xOSFileError&) {
            // Left as the failure left it.
        }
    }

    void ExpectOldOrNew() {
        const std::string pages = ReadAll(*OpenFile(MakeFile(7)));
        EXPECT_TRUE(pages == PagesOf('a') || pages == PagesOf('A'));
    }
};

TEST_F(JournalBatchesTest, APowerCutAtEveryCallLeavesTheOldPagesOrTheNew) {
    ForgetfulDisk disk;
    for (const ELoss loss : kAllLosses) {
        std::size_t call = 1;
        for (bool wasCut = true; wasCut && !HasFailure(); ++call) {
            SCOPED_TRACE(::testing::Message() << "loss " << static_cast<int>(loss) << ", call " << call);
            StartOver();
            disk.CutPowerAt(call);
            ChangeAll();
            wasCut = disk.get_HasFailed();
            disk.CutPowerAt(1);
            mStorage = MakeStorage();
            disk.Restart(loss, static_cast<std::uint32_t>(call));
            mStorage->Open();
            ExpectOldOrNew();
            mStorage->Close();
        }
        EXPECT_GT(call, 8U);
    }
}

TEST_F(JournalBatchesTest, AFailedCallAnywhereLeavesAChangeThatCanBeUndone) {
    std::size_t call = 1;
    for (bool hasFailed = true; hasFailed && !HasFailure(); ++call) {
        SCOPED_TRACE(call);
        StartOver();
        mDisk.FailOnce(call, kChangingCalls);
        // The volumes take the new pages, and the next open must undo them from the journal.
        try {
            WriteText(*OpenFile(MakeFile(7)), 0, PagesOf('A'));
            mStorage->FlushVolumes();
        } catch (const xOSFileError&) {
            // Left as the failure left it.
        }
        hasFailed = mDisk.get_HasFailed();
        try {
            mStorage->CloseWithoutCommit();
        } catch (const xOSFileError&) {
            EXPECT_FALSE(mStorage->get_IsOpen());
        }
        mStorage = MakeStorage();
        mStorage->Open();
        EXPECT_EQ(ReadAll(*OpenFile(MakeFile(7))), PagesOf('a'));
        mStorage->Close();
    }
    EXPECT_GT(call, 8U);
}

/// A disk that takes the journal's batches slowly, and counts each write of the journal's header made while
/// a batch was still being written: that header would take in images that a crash could leave unwritten.
class SlowBatchesDisk final : public FailingDisk {
public:
    void HoldBatches() { mIsHolding = true; }
    std::size_t get_HeldWrites() const { return mHeldWrites; }
    std::size_t get_HeadersAheadOfBatches() const { return mHeadersAhead; }

private:
    static bool IsJournal(const std::string& inPath) { return inPath.ends_with(".journal"); }

    void OnAboutToWrite(const std::string& inPath, std::uint64_t inPosition, std::uint64_t inCount) override {
        if (!mIsHolding || !IsJournal(inPath) || inPosition == 0) {
            return;
        }
        mBytesInWriting += inCount;
        ++mHeldWrites;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    void OnWritten(const std::string& inPath, std::uint64_t inPosition, std::string_view inBytes) override {
        if (!mIsHolding || !IsJournal(inPath)) {
            return;
        }
        if (inPosition == 0) {
            mHeadersAhead += mBytesInWriting != 0 ? 1 : 0;
        } else {
            mBytesInWriting -= inBytes.size();
        }
    }

    std::atomic<bool> mIsHolding = false;
    std::atomic<std::uint64_t> mBytesInWriting = 0;
    std::atomic<std::size_t> mHeldWrites = 0;
    std::atomic<std::size_t> mHeadersAhead = 0;
};

// A large UPDATE hands the journal's header and sync to a thread of their own while it goes on to its
// indexes, and the batches of images may still be in writing then.
TEST_F(JournalBatchesTest, AHeaderWrittenAheadWaitsForTheBatchesStillInWriting) {
    SlowBatchesDisk disk;
    StartOver();
    disk.HoldBatches();
    const auto file = OpenFile(MakeFile(7));
    WriteText(*file, 0, PagesOf('A'));
    mStorage->WriteChangesAhead();
    mStorage->Flush();
    file->Close();
    EXPECT_GT(disk.get_HeldWrites(), 2 * 9U);
    EXPECT_EQ(disk.get_HeadersAheadOfBatches(), 0U);
    ReopenStorage();
    EXPECT_EQ(ReadAll(*OpenFile(MakeFile(7))), PagesOf('A'));
}

/// The stored files by identity, and under identity 0 the header's schema version.
using State = std::map<std::uint32_t, std::string>;

/// A workload of several commits that writes, cuts, regrows, removes and compacts, through a
/// cache so small that pages reach the volumes long before each commit.
class RecoveryTest : public StorageTest, public ::testing::WithParamInterface<Layout> {
protected:
    static constexpr std::uint32_t kFileCount = 4;
    static constexpr std::uint32_t kIndexFile = 3;

    RecoveryTest() { mCache = MakeRef<Cache>(8 * kPageSize); }

    smart_ptr<I_File> FileOf(std::uint32_t inIdentity) {
        return MakeFile(inIdentity, static_cast<EVolumeRole>(inIdentity % kFileCount));
    }

    void ChangeFile(std::uint32_t inIdentity, Dice& ioDice) {
        const auto file = OpenFile(FileOf(inIdentity));
        std::string& model = mInProgress[inIdentity];
        if (ioDice.Below(6) == 0) {
            file->ThrowOut();
            mInProgress.erase(inIdentity);
            return;
        }
        model.resize(ioDice.Below(model.size() + 1));
        file->put_Length(model.size());
        const std::string bytes = ioDice.Bytes(ioDice.Below(50000));
        WriteText(*file, model.size(), bytes);
        model += bytes;
        file->Close();
    }

    void RunWorkloadUntilFailure() {
        try {
            Dice dice;
            for (std::uint16_t commit = 2; commit <= 4; ++commit) {
                for (int step = 0; step < 4; ++step) {
                    ChangeFile(1 + dice.Below(kFileCount), dice);
                }
                mStorage->Compact();
                mStorage->get_Header().put_SchemaVersion(commit);
                mInProgress[0] = std::to_string(commit);
                mStorage->Flush();
                mCommitted = mInProgress;
            }
            mStorage->Close();
        } catch (const xOSFileError&) {
            // The power is gone.
        }
    }

    void StartOver() {
        CreateStorage(GetParam());
        mCommitted = mInProgress = {{0, "1"}};
    }

    State ReadState() {
        State state = {{0, std::to_string(mStorage->get_Header().get_SchemaVersion())}};
        for (std::uint32_t identity = 1; identity <= kFileCount; ++identity) {
            if (FileOf(identity)->get_Exists()) {
                state[identity] = ReadAll(*OpenFile(FileOf(identity)));
            }
        }
        return state;
    }

    /// An open that rolled back makes the index volume anew, without the file that it held.
    void ForgetIndexFileIfRolledBack() {
        if (mStorage->get_IsRolledBack() && mStorage->get_Mode() == kDefaultDbMode) {
            mCommitted.erase(kIndexFile);
            mInProgress.erase(kIndexFile);
        }
    }

    void ExpectOneCommitWhole() {
        mStorage->Open();
        EXPECT_TRUE(mStorage->Diagnose(nullptr, EVerboseLevel::kNone));
        ForgetIndexFileIfRolledBack();
        const State state = ReadState();
        EXPECT_TRUE(state == mCommitted || state == mInProgress);
        mStorage->Close();
    }

    /// Cuts the power at one call of the workload. False when the workload ended before it.
    bool InterruptWorkload(ForgetfulDisk& ioDisk, std::size_t inCall, ELoss inLoss) {
        StartOver();
        ioDisk.CutPowerAt(inCall);
        RunWorkloadUntilFailure();
        const bool wasCut = ioDisk.get_HasFailed();
        PowerOff(ioDisk, inLoss, static_cast<std::uint32_t>(inCall));
        return wasCut;
    }

    void PowerOff(ForgetfulDisk& ioDisk, ELoss inLoss, std::uint32_t inSeed) {
        // The old storage must not get a chance to close cleanly.
        ioDisk.CutPowerAt(1);
        mStorage = MakeStorage();
        ioDisk.Restart(inLoss, inSeed);
    }

    State mCommitted;
    State mInProgress;
};

TEST_P(RecoveryTest, PowerCutAtEveryCall) {
    ForgetfulDisk disk;
    for (const ELoss loss : kAllLosses) {
        std::size_t call = 1;
        for (bool wasCut = true; wasCut && !HasFailure(); ++call) {
            SCOPED_TRACE(::testing::Message() << "loss " << static_cast<int>(loss) << ", call " << call);
            wasCut = InterruptWorkload(disk, call, loss);
            ExpectOneCommitWhole();
        }
        EXPECT_GT(call, 50U);
    }
}

// Also at the calls of the close, which puts a journal of its own in place of the one rolled back and
// commits. The last case leaves the index volume a file that the recovering open drops, and keeps the commit
// of the close.
TEST_P(RecoveryTest, SecondPowerCutAtEveryCallOfTheRecovery) {
    struct Case {
        std::size_t firstCut;
        ELoss firstLoss;
        ELoss secondLoss;
    };
    constexpr Case kCases[] = {{45, ELoss::kTorn, ELoss::kTorn},
                               {70, ELoss::kTorn, ELoss::kTorn},
                               {74, ELoss::kNothing, ELoss::kNothing}};
    ForgetfulDisk disk;
    for (const auto& [firstCut, firstLoss, secondLoss] : kCases) {
        bool wasCut = true;
        for (std::uint32_t call = 1; wasCut && !HasFailure(); ++call) {
            SCOPED_TRACE(::testing::Message() << "calls " << firstCut << " and " << call);
            ASSERT_TRUE(InterruptWorkload(disk, firstCut, firstLoss));
            disk.CutPowerAt(call);
            try {
                mStorage->Open();
                // A close that commits leaves the next open nothing to roll back.
                ForgetIndexFileIfRolledBack();
                mStorage->Close();
            } catch (const xOSFileError&) {
                EXPECT_FALSE(mStorage->get_IsOpen());
            }
            wasCut = disk.get_HasFailed();
            PowerOff(disk, secondLoss, call);
            ExpectOneCommitWhole();
        }
    }
}

TEST_P(RecoveryTest, ACommitThatFailedToReadOrWriteCanBeRepeated) {
    ForgetfulDisk disk;
    bool hasFailed = true;
    for (std::uint32_t call = 1; hasFailed && !HasFailure(); ++call) {
        SCOPED_TRACE(call);
        StartOver();
        std::vector<smart_ptr<LogicalFile_Imp>> files;
        for (const char* text : {"old", "new"}) {
            for (std::uint32_t identity = 1; identity <= kFileCount; ++identity) {
                files.push_back(OpenFile(FileOf(identity)));
                WriteText(*files.back(), 0, mInProgress[identity] = text);
            }
            if (text == "old"s) {
                mStorage->Flush();
            }
        }
        disk.FailOnce(call, {EDiskCall::kRead, EDiskCall::kWrite, EDiskCall::kSetLength});
        try {
            mStorage->Flush();
        } catch (const xOSFileError&) {
            mStorage->Flush();
        }
        hasFailed = disk.get_HasFailed();
        mCommitted = mInProgress;
        PowerOff(disk, ELoss::kEverything, call);
        ExpectOneCommitWhole();
    }
}

TEST_P(RecoveryTest, NoSyncIsTrustedAfterOneHasFailed) {
    ForgetfulDisk disk;
    for (std::uint32_t call = 1; call <= 3; ++call) {
        SCOPED_TRACE(call);
        StartOver();
        WriteText(*OpenFile(FileOf(1)), 0, mInProgress[1] = "new");
        mStorage->get_Header().put_SchemaVersion(2);
        mInProgress[0] = "2";
        disk.FailOnce(call, {EDiskCall::kSync});
        EXPECT_ERROR(ERR_OS_FILE, mStorage->Flush());
        EXPECT_ERROR(ERR_OS_FILE, mStorage->Flush());
        PowerOff(disk, ELoss::kTorn, call);
        ExpectOneCommitWhole();
    }
}

TEST_P(RecoveryTest, AFailedSyncOfAnyOfTheVolumesThatACommitSyncsSideBySideFailsIt) {
    // A commit that changed several volumes syncs them at once, one on the calling thread and the others on
    // the kernel's threads. Whichever fails, the commit must say so and keep the journal in use: otherwise a
    // power cut would keep the other volumes' changes without that one's.
    ForgetfulDisk disk;
    for (const char* volume : {"db.zdb", "db.dat", "db.blb", "db.ind"}) {
        std::uint32_t call = 1;
        for (bool hasFailed = true; hasFailed && !HasFailure(); ++call) {
            for (const ELoss loss : kAllLosses) {
                SCOPED_TRACE(::testing::Message()
                             << volume << ", sync " << call << ", loss " << static_cast<int>(loss));
                StartOver();
                for (std::uint32_t identity = 1; identity <= kFileCount; ++identity) {
                    WriteText(*OpenFile(FileOf(identity)), 0, mInProgress[identity] = "new");
                }
                mStorage->get_Header().put_SchemaVersion(2);
                mInProgress[0] = "2";
                disk.FailOnceIn(volume, call, {EDiskCall::kSync});
                hasFailed = false;
                try {
                    mStorage->Flush();
                } catch (const xException& error) {
                    EXPECT_EQ(error.get_ErrorCode(), ERR_OS_FILE);
                    hasFailed = true;
                }
                EXPECT_EQ(hasFailed, disk.get_HasFailed());
                if (hasFailed) {
                    EXPECT_ERROR(ERR_OS_FILE, mStorage->Flush());
                } else {
                    mCommitted = mInProgress;
                }
                PowerOff(disk, loss, call);
                ExpectOneCommitWhole();
            }
        }
        // Each volume of the layout takes part in the commit.
        EXPECT_EQ(call > 2, std::filesystem::exists(mFolder.PathOf(volume)));
    }
}

TEST_P(RecoveryTest, BlocksThatAJournalKeepsThroughACommitAreNeverWrittenBack) {
    // Commits that fit the room that every journal keeps, commits whose journal (a header, a service page
    // and the images) outgrows the room and is cut back to it by the commit, and commits that journal more
    // than a commit cuts away, in two service pages.
    const std::uint64_t cutBack = 40 * kPageSize;
    ASSERT_GT(cutBack, RollbackJournal::kRoomLength);
    ASSERT_LE(cutBack + 2 * kPageSize, RollbackJournal::kMaxCutLength);
    const std::uint64_t longer = (RollbackJournalServicePage::kMaxEntryCount + 20) * kPageSize;
    ASSERT_GT(longer, RollbackJournal::kMaxCutLength);
    for (const std::uint64_t size : {std::uint64_t{3} * kPageSize, cutBack, longer}) {
        // With room for all pages, the journal is written only when a commit asks for it.
        mCache = MakeRef<Cache>(4 * size);
        ForgetfulDisk disk;
        bool wasCut = true;
        for (std::uint32_t call = 1; wasCut && !HasFailure(); ++call) {
            // Which unsynced writes survive is drawn: several draws for each moment of the cut.
            for (std::uint32_t seed = 0; seed < 16 && !HasFailure(); ++seed) {
                SCOPED_TRACE(::testing::Message() << size << " bytes, call " << call << ", seed " << seed);
                StartOver();
                for (const char letter : {'a', 'b'}) {
                    WriteText(*OpenFile(FileOf(1)), 0, mInProgress[1] = std::string(size, letter));
                    mStorage->Flush();
                }
                ASSERT_GE(std::filesystem::file_size(mFolder.PathOf("db.zdb.journal")),
                          size > RollbackJournal::kMaxCutLength ? size : RollbackJournal::kRoomLength);
                mCommitted = mInProgress;
                disk.CutPowerAt(call);
                try {
                    WriteText(*OpenFile(FileOf(1)), 0, mInProgress[1] = std::string(size, 'c'));
                    mStorage->Flush();
                } catch (const xOSFileError&) {
                    // The power is gone.
                }
                wasCut = disk.get_HasFailed();
                PowerOff(disk, ELoss::kReordered, seed);
                ExpectOneCommitWhole();
            }
        }
    }
}

/// Two files that grow in turns by more than the volume writes behind their ends at a time, in a cache that
/// holds all their pages, so that only that writing reaches the volume before the files close.
class WriteBehindTest : public RecoveryTest {
protected:
    static constexpr std::size_t kGrowth = 5 * 1024 * 1024;

    WriteBehindTest() { mCache = MakeRef<Cache>(4 * kGrowth); }

    /// Returns the open files, whose pages a close would write.
    std::vector<smart_ptr<LogicalFile_Imp>> GrowInTurns() {
        std::vector<smart_ptr<LogicalFile_Imp>> files{OpenFile(FileOf(1)), OpenFile(FileOf(5))};
        Dice dice;
        for (std::size_t offset = 0; offset < kGrowth; offset += kPageSize) {
            for (std::size_t i = 0; i < files.size(); ++i) {
                const std::string bytes = dice.Bytes(kPageSize);
                WriteText(*files[i], offset, bytes);
                mGrown[i] += bytes;
            }
        }
        return files;
    }

    void StartOver() {
        RecoveryTest::StartOver();
        WriteText(*OpenFile(FileOf(1)), 0, mInProgress[1] = "old");
        mStorage->Flush();
        mCommitted = mInProgress;
        mGrown = {};
    }

    bool get_WritesBehind() const { return !GetParam().isEncrypted && !GetParam().isOtherByteOrder; }

    std::array<std::string, 2> mGrown;
};

TEST_P(WriteBehindTest, APowerCutBeforeTheCommitUndoesWhatWasWrittenBehind) {
    ForgetfulDisk disk;
    bool wasCut = true;
    for (std::uint32_t call = 1; wasCut && !HasFailure(); ++call) {
        SCOPED_TRACE(call);
        StartOver();
        const std::size_t before = disk.CountCalls({EDiskCall::kWrite});
        disk.CutPowerAt(call);
        {
            std::vector<smart_ptr<LogicalFile_Imp>> files;
            try {
                files = GrowInTurns();
            } catch (const xOSFileError&) {
                // The power is gone.
            }
            wasCut = disk.get_HasFailed();
            if (!wasCut) {
                EXPECT_EQ(disk.CountCalls({EDiskCall::kWrite}) > before, get_WritesBehind());
            }
            // Before the files can close.
            disk.CutPowerAt(1);
        }
        PowerOff(disk, kAllLosses[call % std::size(kAllLosses)], call);
        mInProgress = mCommitted;
        ExpectOneCommitWhole();
    }
}

TEST_P(WriteBehindTest, AFailedWriteBehindIsMetAgainByTheFlushWhichCanBeRepeated) {
    FailingDisk disk;
    std::size_t repeated = 0;
    for (std::uint32_t call = 1; !HasFailure(); ++call) {
        SCOPED_TRACE(call);
        StartOver();
        disk.FailFrom(call, {EDiskCall::kWrite});
        bool hasGrown = true;
        {
            std::vector<smart_ptr<LogicalFile_Imp>> files;
            try {
                files = GrowInTurns();
            } catch (const xOSFileError&) {
                // A write of the journal, which fails the change as any failure outside a flush.
                hasGrown = false;
            }
            if (!disk.get_HasFailed()) {
                disk.StopFailing();
                break;
            }
            if (hasGrown) {
                EXPECT_THROW(mStorage->Flush(), xOSFileError);
                disk.StopFailing();
                mStorage->Flush();
                ++repeated;
            }
            disk.StopFailing();
        }
        if (hasGrown) {
            ReopenStorage();
            EXPECT_TRUE(ReadAll(*OpenFile(FileOf(1))) == mGrown[0]);
            EXPECT_TRUE(ReadAll(*OpenFile(FileOf(5))) == mGrown[1]);
        }
    }
    EXPECT_EQ(repeated > 0, get_WritesBehind());
}

// Pieces large enough that the map of the volume need not grow, which writes too.
INSTANTIATE_TEST_SUITE_P(Layouts, WriteBehindTest,
                         ::testing::Values(Layout{.segmentSize = 8 * kPageSize},
                                           Layout{.mode = DbMode::kDscDatBlbInd,
                                                  .isOtherByteOrder = true,
                                                  .isEncrypted = true,
                                                  .segmentSize = 8 * kPageSize}),
                         ::testing::PrintToStringParamName());

INSTANTIATE_TEST_SUITE_P(Layouts, RecoveryTest,
                         ::testing::Values(Layout{}, Layout{.mode = DbMode::kDscDatBlbInd,
                                                            .isOtherByteOrder = true,
                                                            .isEncrypted = true}),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
