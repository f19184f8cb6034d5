/*
 * Checks storages and their volumes from three sides: the exact bytes and files on disk, the
 * errors for misuse and damage, and long seeded runs compared with plain strings and maps. Most
 * tests create a storage, change embedded files through short-lived objects, then close or reopen
 * it so that the result has to come from the files. Tests of damage overwrite bytes while the
 * storage is closed and expect the fault to be reported when it is opened, diagnosed or read. The
 * model test repeats one kind of run for a list of layouts.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <map>

#include "ORK/prot/LowLevel/Volume/ORK_VolumeOnFile.h"
#include "ZShared/Streams/TextStreams.h"
#include "tests/Storage/StorageTest.h"

namespace ork::test {
namespace {

using namespace std::string_literals;
using VolumeTest = StorageTest;

// Packs one node of the segment map into 8 bytes: right link in bits 0 to 20, left link in 21 to
// 41, key in 42 to 62, colour in bit 63. Node(2, 3, 5, false) is 5 + (3 << 21) + (2 << 42). The
// fields are not masked, so a value over 21 bits would spill into the next one. The bytes come out
// in the order of the machine that runs the test.
std::string Node(std::uint32_t inKey, std::uint32_t inLeft, std::uint32_t inRight, bool inIsRed) {
    const std::uint64_t value =
        inRight | std::uint64_t{inLeft} << 21 | std::uint64_t{inKey} << 42 | std::uint64_t{inIsRed} << 63;
    return {reinterpret_cast<const char*>(&value), sizeof value};
}

// The largest value of a 21-bit link, which stands for no child.
constexpr std::uint32_t kNone = 0x1FFFFF;

TEST_F(VolumeTest, NewDatabaseHasTheDocumentedBytes) {
    CreateStorage({.segmentSize = kDefaultSegmentSize});
    // Closing brings cached pages to disk before the raw bytes are read.
    mStorage->Close();
    const std::string data = mFolder.ReadFile("db.dat");
    EXPECT_EQ(data.size(), 69632U);
    EXPECT_EQ(data.substr(0, 20), "\0\0\1\0\0\x80\0\0\1\0\0\0\1\0\0\0\2\0\0\0"s);
    EXPECT_EQ(data.substr(4096, 24),
              Node(0, 0, 0, false) + Node(1, kNone, kNone, true) + Node(0, 0, 0, false));
    EXPECT_EQ(data.substr(36864, 24), "\2\0\0\0\1\0\0\0\x18\0\0\0\0\0\0\0\0\0\0\0\1\0\0\0"s);
    EXPECT_EQ(mFolder.ReadFile("db.zdb").substr(1024, 80), "QUIL \0\x80\2\1\0\4\0"s + std::string(68, '\0'));

    CreateStorage({.isOtherByteOrder = true, .segmentSize = kDefaultSegmentSize});
    OpenFile(MakeFile(7))->Write_ulong(0, 0x01020304);
    mStorage->Close();
    const std::string swapped = mFolder.ReadFile("db.dat");
    EXPECT_EQ(swapped.substr(0, 20), "\xFF\xFF\0\0\0\0\x80\0\0\0\0\1\0\0\0\2\0\0\0\2"s);
    // A new database ends at 69632, so the first segment of file 7 starts there, and its number is
    // stored with the high byte first.
    EXPECT_EQ(swapped.substr(69632, 5), "\1\2\3\4\0"s);
    EXPECT_EQ(mFolder.ReadFile("db.zdb").substr(1028, 8), "\0 \2\x80\0\1\0\4"s);
}

TEST_F(VolumeTest, ThreeSegmentsFormABalancedTree) {
    CreateStorage();
    // One byte over two pages needs a third segment.
    OpenFile(MakeFile(7))->put_Length(2 * kPageSize + 1);
    mStorage->Close();
    // The map starts at 4096 with the node of segment 1, so the node of segment n is at 4096 + 8 *
    // (n - 1), and offset 16 belongs to segment 3. Key 2 in segment 4 is the black root, with the
    // red leaves 3 and 5 below it.
    EXPECT_EQ(mFolder.ReadFile("db.dat").substr(4096 + 16, 24),
              Node(1, kNone, kNone, true) + Node(2, 3, 5, false) + Node(3, kNone, kNone, true));
}

TEST_F(VolumeTest, EachModeHasItsFiles) {
    const std::string kFilesOfModes[] = {"zdb",     "zdb dat",     "zdb dat ind", "zdb dat blb ind",
                                         "zdb ind", "zdb blb ind", "zdb blb",     "zdb dat blb"};
    // Each name found gets a space in front, hence the space added to the expected list. The
    // extensions are tried in the order used in kFilesOfModes, and a journal left behind would
    // show up too.
    const auto listFiles = [this] {
        std::string list;
        for (const std::string extension : {"zdb", "dat", "blb", "ind", "zdb.journal"}) {
            list += mFolder.LocationOf("db." + extension)->get_Exists() ? " " + extension : "";
        }
        return list;
    };
    for (std::uint16_t mode = 0; mode <= 9; ++mode) {
        // Modes 0 and 9 lie outside 1 to 8 and are stored as mode 4.
        const std::uint16_t effective = mode == 0 || mode == 9 ? 4 : mode;
        CreateStorage({.mode = DbMode{mode}, .segmentSize = 10000});
        ReopenStorage();
        // The reopened storage is a new object that was told neither mode nor segment size, so
        // both come from the files. The size of 10000 was rounded up to 12288, three times 4096.
        EXPECT_EQ(mStorage->get_Mode(), DbMode{effective});
        EXPECT_EQ(mStorage->get_SegmentSize(), 12288U);
        EXPECT_ERROR(ERR_INTERNAL_EMBFILE_IS_OPENED, mStorage->ThrowOut());

        // The location is fetched while the storage is open, to check after Close that the
        // temporary file is gone.
        const smart_ptr<I_Location> temporary = mStorage->get_Volume(EVolumeRole::kTemporary)->get_Location();
        mStorage->Close();
        EXPECT_FALSE(temporary->get_Exists());
        EXPECT_EQ(listFiles(), " " + kFilesOfModes[effective - 1]);
        MakeStorage()->ThrowOut();
        EXPECT_EQ(listFiles(), "");
    }
}

TEST_F(VolumeTest, AnOpenedStorageMakesItsTemporaryVolumeWhenFirstAskedFor) {
    CreateStorage();
    ReopenStorage();
    // Making a file counts as setting its length.
    const auto countMade = [this] { return mDisk.CountCalls({EDiskCall::kSetLength}); };
    // Counted after reopening, so only what the request for the temporary volume makes is added.
    const std::size_t made = countMade();
    const smart_ptr<I_Location> temporary = mStorage->get_Volume(EVolumeRole::kTemporary)->get_Location();
    EXPECT_GT(countMade(), made);
    EXPECT_TRUE(temporary->get_Exists());
    WriteText(*OpenFile(MakeFile(7, EVolumeRole::kTemporary)), 0, "scratch");
    // A second file object reads what the first one wrote, so the text is held by the volume.
    EXPECT_EQ(ReadAll(*OpenFile(MakeFile(7, EVolumeRole::kTemporary))), "scratch");
    const std::size_t madeOnce = countMade();
    mStorage->get_Volume(EVolumeRole::kTemporary);
    EXPECT_EQ(countMade(), madeOnce);
    mStorage->Close();
    EXPECT_FALSE(temporary->get_Exists());
}

TEST_F(VolumeTest, EmbeddedFileLifeCycle) {
    CreateStorage();
    const smart_ptr<I_File> file = MakeFile(7);
    char byte = 0;
    EXPECT_ERROR(ERR_OS_FILE_NOT_OPEN, file->Write("x", 0, 1));
    EXPECT_ERROR(ERR_INTERNAL_EMBFILE_NOT_FOUND, file->Open());
    // A file that failed to open fails as its open did: it is missing, not merely closed.
    EXPECT_ERROR(ERR_INTERNAL_EMBFILE_NOT_FOUND, file->Write("x", 0, 1));
    EXPECT_ERROR(ERR_INTERNAL_EMBFILE_NOT_FOUND, file->Read(&byte, 0, 1));
    file->Create();
    EXPECT_ERROR(ERR_INTERNAL_EMBFILE_EOF, file->Read(&byte, 0, 1));
    file->Write("x", 0, 1);

    MakeFile(8)->Create();
    // Identity 8 is taken, so the rename is refused and the file stays 7; 9 is free and is
    // accepted.
    EXPECT_FALSE(QueryAs<I_File_Embedded>(file)->put_Identity(8));
    EXPECT_TRUE(QueryAs<I_File_Embedded>(file)->put_Identity(9));
    ReopenStorage();
    // Closing the storage also closed this file object, though the test still holds it.
    EXPECT_FALSE(file->get_IsOpen());
    EXPECT_FALSE(MakeFile(7)->get_Exists());
    EXPECT_EQ(ReadAll(*OpenFile(MakeFile(9))), "x");

    // Creating a file that exists empties it: the "x" read above is gone when the files are
    // visited.
    MakeFile(9)->Create();
    int count = 0;
    mStorage->get_Volume(EVolumeRole::kData)->ForEachStoredFile([&](I_File& inFile) {
        EXPECT_TRUE(inFile.get_IsEmpty());
        ++count;
    });
    // Files 8 and 9; the rename left nothing under 7.
    EXPECT_EQ(count, 2);

    // With this set, opening a missing file no longer throws as it did for file 7 above.
    mStorage->SetTolerateMissingRecords(true);
    EXPECT_NO_THROW(MakeFile(10)->Open());
}

// The volume finds a file by its identity in a table that removals and renames rearrange, and reuses the
// objects of removed files: a seeded run of both against a plain map, reopened after each round.
TEST_F(VolumeTest, FilesMadeRemovedAndRenamedAreFoundByTheirIdentity) {
    CreateStorage();
    Dice dice(7);
    std::map<std::uint64_t, std::string> model;
    // A few tables' worth of files, numbered as the kernel numbers them, so that slots are often shared.
    const auto pick = [&] { return std::uint64_t{dice.Below(6) + 1} << 32 | (dice.Below(48) + 1); };
    for (int round = 0; round < 4; ++round) {
        for (int step = 0; step < 500; ++step) {
            const std::uint64_t identity = pick();
            const bool exists = model.contains(identity);
            const std::uint32_t choice = dice.Below(3);
            if (choice == 0 && !exists) {
                // The text differs for each step, such as 2017 for step 17 of round 2, so a file
                // found under another's identity shows by its contents.
                model[identity] = std::to_string(round * 1000 + step);
                WriteText(*OpenFile(MakeFile(identity)), 0, model[identity]);
            } else if (choice == 1 && exists) {
                MakeFile(identity)->ThrowOut();
                model.erase(identity);
            } else if (choice == 2 && exists) {
                const std::uint64_t renamed = pick();
                // The pick may be the file's own identity. It then counts as taken, the rename is
                // expected to fail, and the model is not erased by mistake.
                const bool isFree = !model.contains(renamed);
                EXPECT_EQ(QueryAs<I_File_Embedded>(MakeFile(identity))->put_Identity(renamed), isFree);
                if (isFree) {
                    model[renamed] = model[identity];
                    model.erase(identity);
                }
            }
        }
        ReopenStorage();
        for (std::uint32_t table = 1; table <= 6; ++table) {
            for (std::uint32_t number = 1; number <= 48; ++number) {
                const std::uint64_t identity = std::uint64_t{table} << 32 | number;
                const auto found = model.find(identity);
                // Missing identities are checked as well, so a removed or renamed file that can
                // still be found fails the test.
                ASSERT_EQ(MakeFile(identity)->get_Exists(), found != model.end()) << identity;
                if (found != model.end()) {
                    EXPECT_EQ(ReadAll(*OpenFile(MakeFile(identity))), found->second) << identity;
                }
            }
        }
    }
}

TEST_F(VolumeTest, ReusedSegmentsKeepNothingOfTheirFormerFile) {
    CreateStorage({.segmentSize = kDefaultSegmentSize});
    WriteText(*OpenFile(MakeFile(7)), 0, std::string(kDefaultSegmentSize, '#'));
    OpenFile(MakeFile(8));
    // Puts the marks on disk before the file goes; otherwise they might never leave the cache and
    // the search below would prove nothing.
    mStorage->Flush();
    MakeFile(7)->ThrowOut();
    // Writes just three bytes at 5000, so whatever else the segment held would remain unless it is
    // cleared on reuse.
    WriteText(*OpenFile(MakeFile(9)), 5000, "new");
    mStorage->Close();
    EXPECT_EQ(mFolder.ReadFile("db.dat").find('#'), std::string::npos);
}

TEST_F(VolumeTest, MapGrowthAndCompactionMoveTheTableOfFiles) {
    CreateStorage();
    constexpr std::uint32_t kFileCount = 1100;
    for (std::uint32_t identity = 1; identity <= kFileCount; ++identity) {
        OpenFile(MakeFile(identity))->Write_ulong(0, identity);
    }
    ReopenStorage();
    // Removing each odd identity leaves holes all through the volume for Compact to close.
    for (std::uint32_t identity = 1; identity <= kFileCount; identity += 2) {
        MakeFile(identity)->ThrowOut();
    }
    mStorage->Compact();
    ReopenStorage();

    EXPECT_TRUE(mStorage->Diagnose(nullptr, EVerboseLevel::kNone));
    for (std::uint32_t identity = 2; identity <= kFileCount; identity += 2) {
        ASSERT_EQ(OpenFile(MakeFile(identity))->Read_ulong(0), identity);
    }
    // One page for the header, three for the map and seven for the table of files. With one page
    // for each of the 550 files left, the volume must have 561 pages.
    constexpr std::uint32_t kHeaderMapAndTablePages = 1 + 3 + 7;
    EXPECT_EQ(mFolder.ReadFile("db.dat").size(), (kHeaderMapAndTablePages + kFileCount / 2) * kPageSize);
}

TEST_F(VolumeTest, ACommitCutsAFreedTailThatTheNextGrowthThenFillsAgain) {
    // Megabytes freed at the end of a volume, whose cut the index volume leaves to a thread, and written
    // again at once by a file that grows into them.
    constexpr std::size_t kMiB = 1 << 20;
    CreateStorage();
    for (const auto& [role, name] :
         {std::pair{EVolumeRole::kIndex, "db.ind"}, {EVolumeRole::kData, "db.dat"}}) {
        const auto first = OpenFile(MakeFile(7, role));
        WriteText(*first, 0, "first");
        // Comes after file 7, so that its six megabytes lie at the end of the volume.
        OpenFile(MakeFile(8, role))->put_Length(6 * kMiB);
        mStorage->Flush();
        const std::uint64_t grown = GetFileSystem().GetFileLength(mFolder.PathOf(name));

        MakeFile(8, role)->ThrowOut();
        mStorage->Flush();
        const std::string later(kMiB, 'l');
        // Starts far past the five bytes of file 7, so the gap up to 1 MiB must read as zeros even
        // where it takes over freed space.
        WriteText(*first, kMiB, later);
        mStorage->Flush();
        ReopenStorage();
        // Compared inside EXPECT_TRUE, so that a failure does not print megabytes.
        EXPECT_TRUE(ReadAll(*OpenFile(MakeFile(7, role))) == "first" + std::string(kMiB - 5, '\0') + later);
        const std::uint64_t length = GetFileSystem().GetFileLength(mFolder.PathOf(name));
        // The file needs 2 MiB now, against more than 6 MiB before: the upper bound shows that the
        // tail was cut, the lower one that the cut did not take what was written after it.
        EXPECT_LT(length, grown - kMiB) << name;
        EXPECT_GE(length, 2 * kMiB) << name;
        EXPECT_TRUE(mStorage->Diagnose(nullptr, EVerboseLevel::kNone)) << name;
    }
}

TEST_F(VolumeTest, RefusesToOutgrowItsMap) {
    CreateStorage();
    const auto file = OpenFile(MakeFile(7));
    const std::uint64_t size = mStorage->get_Size();
    // 2097151 - 4000 = 2093151 segments would fit the 21-bit numbers by themselves, but the map
    // takes segments too. At 8 bytes a node it needs about 4089 pages of 4096, more than the 4000
    // left.
    EXPECT_ERROR(ERR_SEGMENT_LIMIT, file->put_Length(std::uint64_t{kNone - 4000} * kPageSize));
    // The refused growth must leave both the file and the volume as they were.
    EXPECT_EQ(file->get_Length(), 0U);
    EXPECT_EQ(mStorage->get_Size(), size);
}

TEST_F(VolumeTest, SegmentsOfAnOddSizeStillWork) {
    const auto volume =
        MakeRef<VolumeOnFile>(EVolumeRole::kData, CreateFileA(mFolder.LocationOf("odd")), mCache);
    volume->put_SegmentSize(5000);
    volume->Create();
    EXPECT_ERROR(ERR_OS_FILE_OPEN, volume->Open());
    // 70001 is 14 segments of 5000 and one byte, so the last segment is almost empty.
    const std::string contents[] = {Dice(1).Bytes(70001), Dice(2).Bytes(70001)};
    // Steps of 3000 make some writes cross a segment's end, as the one from 3000 to 5999 does at
    // 5000. Taking turns makes both files grow side by side. The last piece has only 1001 bytes,
    // which substr cuts by itself.
    for (std::size_t offset = 0; offset < contents[0].size(); offset += 3000) {
        WriteText(*OpenFile(volume->MakeFile(1)), offset, contents[0].substr(offset, 3000));
        WriteText(*OpenFile(volume->MakeFile(2)), offset, contents[1].substr(offset, 3000));
    }
    volume->Close();
    EXPECT_ERROR(ERR_OS_FILE_NOT_OPEN, volume->Close());
    volume->Open();
    EXPECT_TRUE(ReadAll(*OpenFile(volume->MakeFile(1))) == contents[0]);
    EXPECT_TRUE(ReadAll(*OpenFile(volume->MakeFile(2))) == contents[1]);
}

TEST_F(VolumeTest, OneWriterAtATimeAndReadersChangeNothing) {
    CreateStorage();
    WriteText(*OpenFile(MakeFile(7)), 0, "text");
    // Another object at the same location meets the lock that mStorage holds, whether it opens,
    // creates or removes.
    EXPECT_ERROR(ERR_OS_FILE_BUSY, MakeStorage()->Open());
    EXPECT_ERROR(ERR_OS_FILE_BUSY, MakeStorage()->Create());
    EXPECT_ERROR(ERR_OS_FILE_BUSY, MakeStorage()->ThrowOut());
    mStorage->Close();

    mStorage->put_IsReadOnly(true);
    mStorage->Open();
    const auto file = OpenFile(MakeFile(7));
    EXPECT_ERROR(ERR_OS_FILE_READ_ONLY, WriteText(*file, 0, "next"));
    EXPECT_ERROR(ERR_OS_FILE_READ_ONLY, file->put_Length(0));
    EXPECT_ERROR(ERR_OS_FILE_READ_ONLY, MakeFile(8)->Create());
    EXPECT_EQ(ReadAll(*file), "text");
    // Asked this way, a read-only storage hands out the temporary volume in place of the index
    // volume.
    EXPECT_EQ(mStorage->get_Volume(EVolumeRole::kIndex, true)->get_VolumeNumber(), EVolumeRole::kTemporary);

    // Changed while the storage is open: the journal is on again, and the file object opened for
    // reading can now write.
    mStorage->put_IsReadOnly(false);
    EXPECT_TRUE(mStorage->get_Journaled());
    WriteText(*file, 0, "next");
}

/// The lock that keeps out a second writer is the system's, so it holds between processes too.
TEST_F(VolumeTest, ASecondProcessMayNotOpenForWriting) {
    CreateStorage();
    WriteText(*OpenFile(MakeFile(7)), 0, "text");
    mStorage->Flush();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // The child reports through its exit code: 0 when refused as busy, 1 when the open
        // succeeded, 2 for another error of the kernel.
        int code = 1;
        try {
            MakeStorage()->Open();
        } catch (const xException& error) {
            code = error.get_ErrorCode() == ERR_OS_FILE_BUSY ? 0 : 2;
        }
        // Ends the child without running destructors or exit handlers, so it neither closes its
        // copy of the parent's storage nor goes on with the test run.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code means something only if the child ended normally and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(*OpenFile(MakeFile(7))), "text");
}

TEST_F(VolumeTest, ForeignFilesAndBadHeadersAreRefused) {
    CreateStorage({.mode = DbMode::kDscDatBlbInd});
    mStorage->Close();
    const std::string sound = mFolder.ReadFile("db.zdb");
    const auto patched = [&](std::size_t inOffset, const std::string& inBytes) {
        // Works on a copy of the sound bytes, so each case carries its own damage alone. Patches
        // with zero bytes need the s suffix, as a plain literal would end at the first zero.
        return std::string(sound).replace(inOffset, inBytes.size(), inBytes);
    };
    for (const std::string& bytes : {""s, "short"s, Dice().Bytes(20000), sound.substr(0, 9000),
                                     patched(1024, "QUIZ"), patched(4, "\0\0\0\0"s), patched(8, "\0\0\0\0"s),
                                     patched(8, "\xFF\xFF\xFF\x7F"), patched(16, "\x09"),
                                     // The node of the table of files' one segment, in the map.
                                     patched(4096 + 8, std::string(8, '\0'))}) {
        mFolder.WriteFile("db.zdb", bytes);
        EXPECT_ERROR(ERR_OS_FILE_NOT_QUILLFERN_DATABASE, mStorage->Open());
        // A failed open must leave the storage closed, since the next case opens the same object.
        EXPECT_FALSE(mStorage->get_IsOpen());
    }
}

TEST_F(VolumeTest, DiagnosisNamesTheDamageInATree) {
    CreateStorage();
    OpenFile(MakeFile(7))->put_Length(3 * kPageSize);
    // Each case replaces the node of segment 3, the red leaf with key 1 below segment 4. In turn
    // it becomes black while its sibling stays red, links back to its parent, links to itself, and
    // is blank.
    const std::pair<std::string, const char*> kCases[] = {
        {Node(1, kNone, kNone, false), "File {7}: the tree corrupted: balance violated."},
        {Node(1, 4, kNone, true), "File {7}: "},
        {Node(1, 3, kNone, false), "File {7}: "},
        {Node(0, 0, 0, false), "0 node found"},
    };
    for (const auto& [node, message] : kCases) {
        mStorage->Close();
        Patch("db.dat", 4096 + 16, node);
        // Opening the storage succeeds despite the damage; the tree of file 7 is examined by
        // Diagnose or when the file is opened.
        mStorage->Open();
        String report;
        String_Stream stream(report);
        EXPECT_FALSE(mStorage->Diagnose(&stream, EVerboseLevel::kHigh));
        EXPECT_NE(report.toUtf8().find(message), std::string::npos) << report;
    }
    // The blank node of the last case is still in place.
    EXPECT_ERROR(ERR_INTERNAL_SEGMENTMAP_CORRUPTED, MakeFile(7)->Open());
}

TEST_F(VolumeTest, ATreeWithMoreNodesThanItsFileHasSegmentsIsRefused) {
    // File 7 has segments 3 to 5 under keys 1 to 3, and file 8 segment 6; linked below file 7's last node
    // with the next key, segment 6 makes a sound tree of one node more than file 7 counts.
    CreateStorage();
    OpenFile(MakeFile(7))->put_Length(3 * kPageSize);
    OpenFile(MakeFile(8))->put_Length(kPageSize);
    mStorage->Close();
    // The patch refers to segments by number, so their places are checked first: these four nodes
    // are those of segments 3 to 6.
    ASSERT_EQ(mFolder.ReadFile("db.dat").substr(4096 + 16, 32),
              Node(1, kNone, kNone, true) + Node(2, 3, 5, false) + Node(3, kNone, kNone, true) +
                  Node(1, kNone, kNone, true));
    Patch("db.dat", 4096 + 32, Node(3, kNone, 6, false) + Node(4, kNone, kNone, true));
    mStorage->Open();
    EXPECT_ERROR(ERR_INTERNAL_SEGMENTMAP_CORRUPTED, MakeFile(7)->Open());
}

/// Random writes, cuts, removals, compactions and reopenings against strings.
class EmbeddedModelTest : public StorageTest, public ::testing::WithParamInterface<Layout> {
protected:
    static constexpr std::uint32_t kFileCount = 6;

    // Opens or creates the file when first needed and keeps the object, so that later steps work
    // on a file that stays open. Identities start at 1. The role is the number modulo 4, so files
    // 0 and 4 share a volume, as do 1 and 5.
    smart_ptr<LogicalFile_Imp>& FileOf(std::uint32_t inNumber) {
        if (!mFiles[inNumber]) {
            mFiles[inNumber] = OpenFile(MakeFile(inNumber + 1, static_cast<EVolumeRole>(inNumber % 4)));
        }
        return mFiles[inNumber];
    }

    void ChangeFile(std::uint32_t inNumber) {
        std::string& model = mModels[inNumber];
        // Of 20 values, 0 removes the file, 1 to 4 set a new length, and the rest write: up to 10
        // bytes for 5 to 11, up to 20000 from 12 on.
        const std::uint32_t action = mDice.Below(20);
        if (action == 0) {
            FileOf(inNumber)->ThrowOut();
            // The next FileOf then creates the file anew, empty like the cleared model.
            mFiles[inNumber] = nullptr;
            model.clear();
        } else if (action < 5) {
            // The string grows with zeros, so a lengthened file must read as zeros there.
            model.resize(mDice.Below(300000));
            FileOf(inNumber)->put_Length(model.size());
        } else {
            // May lie up to 5999 bytes past the end; the model fills the gap with zeros before the
            // bytes are put in.
            const std::size_t offset = mDice.Below(model.size() + 6000);
            const std::string bytes = mDice.Bytes(1 + mDice.Below(action < 12 ? 10 : 20000));
            model.resize(std::max(model.size(), offset + bytes.size()));
            model.replace(offset, bytes.size(), bytes);
            WriteText(*FileOf(inNumber), offset, bytes);
        }
    }

    // Seeded by the mode alone, so the disk and memory layouts of one mode go through the same
    // steps.
    Dice mDice{static_cast<std::uint32_t>(GetParam().mode)};
    std::string mModels[kFileCount];
    smart_ptr<LogicalFile_Imp> mFiles[kFileCount];
};

TEST_P(EmbeddedModelTest, AgreesWithStrings) {
    CreateStorage(GetParam());
    for (int round = 0; round < 30; ++round) {
        for (int step = 0; step < 20; ++step) {
            ChangeFile(mDice.Below(kFileCount));
        }
        if (mDice.Below(3) == 0) {
            // The files stay open here, so their objects must cope with segments that move.
            mStorage->Compact();
        }
        if (mDice.Below(3) == 0) {
            ReopenStorage();
            // These objects belong to the storage before it was closed; FileOf makes new ones when
            // asked.
            std::ranges::fill(mFiles, nullptr);
        }
        ASSERT_TRUE(mStorage->Diagnose(nullptr, EVerboseLevel::kNone)) << "round " << round;
        ASSERT_TRUE(mCache->Diagnose());
        for (std::uint32_t number = 0; number < kFileCount; ++number) {
            // FileOf creates a file that was removed or not yet used, which matches its empty
            // model.
            ASSERT_TRUE(ReadAll(*FileOf(number)) == mModels[number]) << "round " << round;
        }
    }
}

std::vector<Layout> ListLayouts() {
    std::vector<Layout> layouts;
    for (std::uint16_t mode = 1; mode <= 8; ++mode) {
        // The comparison with isInMemory flips both settings, so each mode runs with each of them
        // on and off. Mode 3 on disk is neither swapped nor encrypted, and in memory it is both;
        // mode 4 is the reverse.
        for (const bool isInMemory : {false, true}) {
            layouts.push_back({.mode = DbMode{mode},
                               .type = isInMemory ? EStorageType::kRAM : EStorageType::kDisk,
                               .isOtherByteOrder = (mode % 2 == 0) != isInMemory,
                               .isEncrypted = (mode / 2 % 2 == 0) != isInMemory,
                               .segmentSize = mode % 3 == 0 ? kDefaultSegmentSize : kPageSize});
        }
    }
    return layouts;
}

INSTANTIATE_TEST_SUITE_P(Layouts, EmbeddedModelTest, ::testing::ValuesIn(ListLayouts()),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
