/*
 * Runs disk files, memory files and the file system calls beneath them through reads, writes,
 * cuts, syncs, locks and simulated power cuts. The longer tests make every change twice, once
 * through the file and once on a plain byte string, and then compare contents and lengths, so the
 * string decides what is right. Random steps come from generators with fixed seeds, which makes a
 * failing run repeatable. The later tests put a failing or forgetful disk under the same calls to
 * see which changes last and which errors come back.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "ZShared/Files/DatabaseFileNames.h"
#include "ZShared/Files/DatabaseFileSwitch.h"
#include "ZShared/Files/File_RAM.h"
#include "ZShared/Platform/FileSystem.h"
#include "ZShared/Streams/TextStreams.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/ForgetfulDisk.h"
#include "tests/Support/TempFolder.h"

namespace ork::test {
namespace {

// GoogleTest makes a new fixture object for every test, so no test meets the files that another
// one left in its folder.
class FilesTest : public ::testing::Test {
protected:
    // Two calls with the same name give two separate objects on one path. The locking tests rely
    // on this to set a writer against another opener.
    smart_ptr<I_File> MakeFile(std::string_view inName = "file") {
        return CreateFileA(mFolder.LocationOf(inName));
    }

    // The count is narrowed to 32 bits, so the bytes of one call must stay below 4 GiB.
    static void Write(I_File& ioFile, std::uint64_t inPosition, std::string_view inBytes) {
        ioFile.Write(inBytes.data(), inPosition, static_cast<std::uint32_t>(inBytes.size()));
    }

    // Returns as many bytes as the file says it delivered, so a read that crosses the end gives a
    // shorter string. The question marks make a byte that was counted but never filled in stand
    // out.
    static std::string Read(I_File& ioFile, std::uint64_t inPosition, std::uint32_t inCount) {
        std::string bytes(inCount, '?');
        bytes.resize(ioFile.Read(bytes.data(), inPosition, inCount));
        return bytes;
    }

    // Applies 1500 random steps to the file and to a string, and compares the lengths after each
    // one. Growing the string fills it with zero bytes, so the file must also show zeros in the
    // gap left by a write or a new length past its end. A failed ASSERT leaves this helper but not
    // the test that called it.
    static void CheckAgainstModel(I_File& ioFile) {
        std::mt19937 random(1);
        std::string model;
        ioFile.Create();
        for (int step = 0; step < 1500; ++step) {
            const std::size_t position = random() % 30'000;
            const std::uint32_t count = 1 + random() % 9000;
            switch (random() % 6) {
                case 0:
                    ioFile.put_Length(position);
                    model.resize(position);
                    break;
                case 1:
                    ioFile.Close();
                    // The length must be right while the file is closed, too.
                    ASSERT_EQ(ioFile.get_Length(), model.size());
                    ioFile.Open();
                    break;
                case 2: {
                    const std::string bytes(count, static_cast<char>('a' + step % 26));
                    Write(ioFile, position, bytes);
                    model.resize(std::max(model.size(), position + count));
                    model.replace(position, count, bytes);
                    break;
                }
                case 3: {
                    // Pieces so small and many that the system takes them in several calls.
                    const std::string bytes(count, static_cast<char>('A' + step % 26));
                    std::vector<std::span<const std::uint8_t>> pieces;
                    // A piece may be empty, as the draw runs from 0 to 15, and the loop still ends
                    // because later draws move the start on. At 7.5 bytes a piece on average, 9000
                    // bytes make about 1200 pieces.
                    for (std::size_t start = 0; start < count;) {
                        const std::size_t size = std::min<std::size_t>(random() % 16, count - start);
                        pieces.emplace_back(reinterpret_cast<const std::uint8_t*>(bytes.data()) + start,
                                            size);
                        start += size;
                    }
                    ASSERT_EQ(ioFile.WriteGathered(pieces, position), count);
                    model.resize(std::max(model.size(), position + count));
                    model.replace(position, count, bytes);
                    break;
                }
                default:
                    // Two draws in six end here. The start is held to the model's size because
                    // substr throws beyond it, and a read from there must give nothing. With 100
                    // bytes in the model, a read of 50 from position 80 gives 20 on both sides.
                    ASSERT_EQ(Read(ioFile, position, count),
                              model.substr(std::min(position, model.size()), count));
            }
            ASSERT_EQ(ioFile.get_Length(), model.size());
        }
        ioFile.ThrowOut();
        EXPECT_FALSE(ioFile.get_Exists());
        EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, ioFile.Open());
    }

    TempFolder mFolder;
};

TEST_F(FilesTest, DiskAndMemoryFilesAgreeWithAByteString) {
    CheckAgainstModel(*MakeFile());
    CheckAgainstModel(*MakeRef<File_RAM>());
}

TEST_F(FilesTest, WritesKeepTheirOrderWhileSyncsRunAhead) {
    // Enough hinted megabytes that syncs run on a thread of their own, some of them asked for, with lengths
    // changed beside them.
    const auto file = MakeFile();
    file->Create();
    std::string model;
    for (int step = 0; step < 30; ++step) {
        const std::string bytes(1024 * 1024, static_cast<char>('a' + step % 26));
        // Steps 6, 13, 20 and 27 overwrite a MiB from the middle on, and the others append, so
        // later bytes must win over earlier ones whose sync may still be under way.
        const std::uint64_t position = step % 7 == 6 ? model.size() / 2 : model.size();
        Write(*file, position, bytes);
        file->StartSync(position, bytes.size());
        if (step % 5 == 2) {
            file->SyncAhead();
        }
        model.resize(std::max<std::size_t>(model.size(), position + bytes.size()));
        model.replace(position, bytes.size(), bytes);
        if (step % 10 == 9) {
            // Steps 9, 19 and 29 cut the last 4096 bytes off just after their sync was hinted. The
            // 26 appended MiB therefore end as 26 MiB less 12288 bytes.
            file->put_Length(model.size() - 4096);
            model.resize(model.size() - 4096);
            file->Sync();
        }
    }
    file->Close();
    file->Open();
    // Asking for one byte more than the model holds also shows a file that is too long. Comparing
    // inside EXPECT_TRUE keeps megabytes of text out of the failure message.
    EXPECT_TRUE(Read(*file, 0, static_cast<std::uint32_t>(model.size() + 1)) == model);
}

TEST_F(FilesTest, CutsLeftBehindKeepTheirPlaceAmongTheCalls) {
    // Cuts of megabytes, which the system finishes on a thread of the file's own, among writes past the new
    // end, growths, hints, syncs and reopens; after each cut another thread reads what stays while it runs.
    constexpr std::uint32_t kMiB = 1 << 20;
    std::mt19937 random(11);
    const auto file = MakeFile();
    file->Create();
    std::string model;
    const auto randomBytes = [&](std::size_t inCount) {
        std::string bytes(inCount, '\0');
        std::ranges::generate(bytes, [&] { return static_cast<char>('a' + random() % 26); });
        return bytes;
    };
    for (int step = 0; step < 120; ++step) {
        switch (random() % 7) {
            case 0:
            case 1: {
                // Above 2 MiB, the cut takes away more than 1 MiB: from 5 MiB it lands somewhere
                // below 4 MiB. For smaller files any length will do, and the added 1 keeps the
                // divisor from being zero when the file is empty.
                const std::uint64_t cut = model.size() > 2 * kMiB ? random() % (model.size() - kMiB)
                                                                  : random() % (model.size() + 1);
                file->CutBehind(cut);
                model.resize(cut);
                if (random() % 2 != 0) {
                    // Straight after the cut, where it would land if it did not wait for the cut.
                    const std::string bytes = randomBytes(4096 + random() % kMiB);
                    Write(*file, cut, bytes);
                    model += bytes;
                    break;
                }
                const std::uint32_t kept = std::min<std::uint32_t>(static_cast<std::uint32_t>(cut), 3 * kMiB);
                std::string aside(kept, '?');
                // The read goes through ReadAside on a second thread while the cut may still be
                // running. Joining at once means that the string and the generator are never used
                // by two threads at the same time.
                std::thread reader([&] { aside.resize(file->ReadAside(aside.data(), 0, kept)); });
                reader.join();
                ASSERT_TRUE(aside == model.substr(0, kept)) << step;
                break;
            }
            case 2: {
                const std::uint64_t length = model.size() + random() % (2 * kMiB);
                file->put_Length(length);
                // The growth can cover positions that held letters before a cut. They must read as
                // zeros now, and old letters there would mean that the cut came too late or not at
                // all.
                model.resize(length, '\0');
                break;
            }
            case 3: {
                // The position can lie up to a MiB past the end, which leaves a gap of zeros
                // before the new bytes.
                const std::size_t position = random() % (model.size() + kMiB);
                const std::string bytes = randomBytes(1 + random() % (3 * kMiB));
                Write(*file, position, bytes);
                file->StartSync(position, bytes.size());
                model.resize(std::max(model.size(), position + bytes.size()), '\0');
                model.replace(position, bytes.size(), bytes);
                break;
            }
            case 4: random() % 2 ? file->Sync() : file->SyncAhead(); break;
            case 5:
                file->Close();
                ASSERT_EQ(file->get_Length(), model.size());
                file->Open();
                break;
            default: {
                // The added 1 lets the read start exactly at the end, where substr gives an empty
                // string instead of throwing.
                const std::size_t position = random() % (model.size() + 1);
                ASSERT_TRUE(Read(*file, position, 2 * kMiB) == model.substr(position, 2 * kMiB)) << step;
            }
        }
        // The length has to count a cut as done as soon as CutBehind has returned, even if the
        // system is still working on it.
        ASSERT_EQ(file->get_Length(), model.size());
    }
    file->Close();
    // With the file closed, its length is asked of the file system by path, past anything that the
    // file object remembers.
    EXPECT_EQ(GetFileSystem().GetFileLength(mFolder.PathOf("file")), model.size());
    EXPECT_TRUE(mFolder.ReadFile("file") == model);
}

TEST_F(FilesTest, ACutThatFailsBehindShowsAtTheNextSync) {
    // A file sealed against shrinking refuses every cut, the long ones on their thread.
    const int sealed = ::memfd_create("sealed", MFD_ALLOW_SEALING);
    ASSERT_NE(sealed, -1);
    const std::string bytes(3 << 20, 'x');
    ASSERT_EQ(::pwrite(sealed, bytes.data(), bytes.size(), 0), static_cast<ssize_t>(bytes.size()));
    ASSERT_EQ(::fcntl(sealed, F_ADD_SEALS, F_SEAL_SHRINK), 0);
    // Opening this path gives a new handle on the same sealed memory, so each round starts with a
    // file object that has seen no failure yet.
    const std::string path = "/proc/self/fd/" + std::to_string(sealed);
    for (const std::uint64_t cut : {std::uint64_t{1} << 20, bytes.size() - 4096}) {
        const std::unique_ptr<I_OSFile> file = GetFileSystem().Open(path, EOpenMode::kReadWrite);
        // Of the 3 MiB, the first cut would drop 2 MiB and is left to the thread: the call
        // returns, the length stays whole, and the error comes out of Sync. The second would drop
        // 4096 bytes and is made within the call, which therefore reports the error itself and
        // leaves nothing for Sync to report.
        if (cut < bytes.size() / 2) {
            file->CutBehind(cut);
            EXPECT_EQ(file->get_Length(), bytes.size());
            EXPECT_ERROR(ERR_OS_FILE, file->Sync());
        } else {
            EXPECT_ERROR(ERR_OS_FILE, file->CutBehind(cut));
            file->Sync();
        }
    }
    ::close(sealed);
}

TEST_F(FilesTest, ACopyHasEveryByteOfItsSource) {
    // Lengths about the copy's blocks of a MiB and past the megabytes that the disk may fall behind it, where
    // the written blocks start being released from the system's file cache.
    constexpr std::size_t kMiB = 1 << 20;
    std::mt19937 random(7);
    int copy = 0;
    for (const std::size_t length :
         {std::size_t{0}, std::size_t{1}, kMiB - 1, kMiB, 8 * kMiB + 1, 9 * kMiB, 19 * kMiB + 4095}) {
        std::string bytes(length, '\0');
        // Random bytes make a block that was swapped, repeated or shifted visible, which a run of
        // one letter would hide.
        std::ranges::generate(bytes, [&] { return static_cast<char>(random()); });
        mFolder.WriteFile("source", bytes);
        const std::string target = "copy" + std::to_string(++copy);
        CopyWholeFile(mFolder.PathOf("source"), mFolder.PathOf(target));
        EXPECT_TRUE(mFolder.ReadFile(target) == bytes) << length;
    }
}

TEST_F(FilesTest, RoomReservedAheadAndPagesLetGoOfLeaveTheLengthAndTheBytes) {
    // What a copy reserves for its whole length must not show before the copy writes it, nor after a copy
    // that stopped short; and pages that leave the system's file cache come back from the disk as they were.
    constexpr std::uint64_t kMiB = 1 << 20;
    const std::unique_ptr<I_OSFile> file =
        GetFileSystem().Open(mFolder.PathOf("reserved"), EOpenMode::kCreate);
    file->Write("kept", 0, 4);
    // The 3 MiB are reserved behind a length of 4. The write at 2 MiB then moves the length to
    // 2097155, and the reserved gap before it must read as zeros.
    file->ReserveRoom(3 * kMiB);
    EXPECT_EQ(file->get_Length(), 4u);
    file->Write("far", 2 * kMiB, 3);
    file->Sync();
    std::string expected(2 * kMiB + 3, '\0');
    expected.replace(0, 4, "kept");
    expected.replace(2 * kMiB, 3, "far");
    EXPECT_TRUE(mFolder.ReadFile("reserved") == expected);
    file->ReleaseWritten(0, kMiB);
    // The range reaches past the end of the file, which must change neither the length nor the
    // bytes.
    file->ReleaseRead(0, 3 * kMiB);
    EXPECT_EQ(file->get_Length(), 2 * kMiB + 3);
    EXPECT_TRUE(mFolder.ReadFile("reserved") == expected);
}

TEST_F(FilesTest, PositionsHave64Bits) {
    // At 5 GiB the position does not fit into 32 bits; cut down to them, it would land at 1 GiB.
    constexpr std::uint64_t kFar = 5ull << 30;
    const auto file = MakeFile();
    file->Create();
    Write(*file, kFar, "far");
    // Ten bytes are asked for and four exist: the last zero of the gap and the three letters. The
    // explicit length is needed because the literal starts with a zero byte.
    EXPECT_EQ(Read(*file, kFar - 1, 10), std::string("\0far", 4));
    // Five bytes from the last 64-bit position would wrap round to an end of 4, so the write must
    // be refused instead of touching the start of the file.
    EXPECT_ERROR(ERR_OS_FILE_EOF, Write(*file, ~0ull, "wraps"));
}

TEST_F(FilesTest, PagesOfAMemoryFileStayInPlace) {
    File_RAM file;
    file.Create();
    file.put_Length(16);
    std::byte* page = file.GetPageDataFromPos(0);
    // The byte lies beyond the length of 16 but within the page. It must still be there once the
    // file has grown over it, and the pointer must stay valid through that growth.
    page[4095] = std::byte{'x'};
    Write(file, 1'000'000, "grown");
    EXPECT_EQ(file.GetPageDataFromPos(0), page);
    EXPECT_EQ(Read(file, 4095, 1), "x");
}

TEST_F(FilesTest, OnlyOneWriterAtATime) {
    const auto writer = MakeFile();
    const auto other = MakeFile();
    writer->Create();
    Write(*writer, 0, "kept");
    EXPECT_ERROR(ERR_OS_FILE_BUSY, other->Open());
    // The refusal has to come before the file is emptied, as the read below still finds the bytes.
    EXPECT_ERROR(ERR_OS_FILE_BUSY, other->Create());

    other->put_IsReadOnly(true);
    other->Open();
    EXPECT_EQ(Read(*other, 0, 10), "kept");
    EXPECT_ERROR(ERR_OS_FILE_READ_ONLY, Write(*other, 0, "x"));
    // Leaving read-only mode asks for the writer's lock, so it fails while the other object holds
    // it. Once that one is closed, the same call succeeds and the file can be written without
    // being opened again.
    EXPECT_ERROR(ERR_OS_FILE_BUSY, other->put_IsReadOnly(false));

    writer->Close();
    EXPECT_ERROR(ERR_OS_FILE_NOT_OPEN, Write(*writer, 0, "x"));
    other->put_IsReadOnly(false);
    Write(*other, 0, "s");
    EXPECT_EQ(mFolder.ReadFile("file"), "sept");
}

TEST_F(FilesTest, AWriterLocksOutOtherProcesses) {
    const std::string path = mFolder.PathOf("file");
    int hold[2] = {-1, -1};
    int report[2] = {-1, -1};
    // The child calls the system directly: it is another program as far as the lock can tell. With the pipes
    // open, it says that it holds the lock and keeps it until they are closed.
    const auto lockInAnotherProcess = [&] {
        const pid_t child = ::fork();
        if (child == 0) {
            // A flock lock belongs to the open file description. The child opens the path itself
            // because a descriptor inherited through fork would share the parent's lock and never
            // conflict with it.
            const int descriptor = ::open(path.c_str(), O_RDWR);
            const bool locked = descriptor != -1 && ::flock(descriptor, LOCK_EX | LOCK_NB) == 0;
            if (locked && hold[0] != -1) {
                // The child closes its own copy of the writing end first; otherwise its read would
                // never see the end of the pipe when the parent closes the other copies. It leaves
                // through _exit, so the parent's exit handlers do not run in it.
                char signal = 'l';
                ::close(hold[1]);
                (void)!::write(report[1], &signal, 1);
                (void)!::read(hold[0], &signal, 1);
            }
            ::_exit(locked ? 0 : 1);
        }
        return child;
    };
    const auto succeeds = [](pid_t inChild) {
        int status = 0;
        return ::waitpid(inChild, &status, 0) == inChild && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };

    const auto file = MakeFile();
    file->Create();
    EXPECT_FALSE(succeeds(lockInAnotherProcess()));
    file->Close();
    EXPECT_TRUE(succeeds(lockInAnotherProcess()));

    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t holder = lockInAnotherProcess();
    char signal = 0;
    // The read waits for the child's byte, so the lock is held by the time Open is tried.
    ASSERT_EQ(::read(report[0], &signal, 1), 1);
    EXPECT_ERROR(ERR_OS_FILE_BUSY, file->Open());
    EXPECT_ERROR(ERR_OS_FILE_BUSY, file->Create());
    file->put_IsReadOnly(true);
    file->Open();
    file->Close();
    for (const int end : {hold[0], hold[1], report[0], report[1]}) {
        ::close(end);
    }
    // Waiting for the child to end makes sure that its lock is gone before the file is opened for
    // writing.
    EXPECT_TRUE(succeeds(holder));
    file->put_IsReadOnly(false);
    file->Open();
}

TEST_F(FilesTest, PathsThatAreNoFilesAreRefused) {
    mFolder.WriteFile("file", "kept");
    EXPECT_ERROR(ERR_OS_FILE, MakeFile("")->Open());
    // As a C string the name would end at the zero byte and mean the existing file, which Create
    // would then empty. The last check sees that it did not.
    EXPECT_ERROR(ERR_OS_FILE, MakeFile(std::string("file\0.zdb", 9))->Create());
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, MakeFile("missing/file")->Create());
    EXPECT_ERROR(ERR_OS_FOLDER_NOT_FOUND, ListDirectory(*mFolder.LocationOf("missing")));
    EXPECT_FALSE(MakeFile("missing/file")->get_Exists());
    EXPECT_FALSE(MakeFile("file/below")->get_Exists());
    ASSERT_EQ(::symlink("loop", mFolder.PathOf("loop").c_str()), 0);
    // The link points to itself, so the system cannot tell whether there is a file. That is an
    // error and not a plain no, unlike a missing folder or a file in a folder's place.
    EXPECT_ERROR(ERR_OS_FILE, MakeFile("loop")->get_Exists());
    EXPECT_EQ(mFolder.ReadFile("file"), "kept");
}

TEST_F(FilesTest, TemporaryFilesAreUniqueAndPrivate) {
    const auto file = CreateFileA(I_Disk_Location::GetTempFile("db.tmp"));
    EXPECT_NE(file->get_Path(), I_Disk_Location::GetTempFile("db.tmp")->get_Path());
    file->Create();
    // Creating a file that is already open through the same object must work as well.
    file->Create();
    struct stat status {};
    ASSERT_EQ(::stat(file->get_Path().toUtf8().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    file->ThrowOut();
}

TEST_F(FilesTest, LocationsAndDatabaseNames) {
    const struct {
        const char *path, *parent, *main, *data;
    } cases[] = {
        {"/a.b/sales.zdb", "/a.b", "sales.zdb", "sales.dat"},
        {"/sales", "/", "sales.zdb", "sales.dat"},
        {"a//sales.2024.db/", "a", "sales.2024.db", "sales.2024.dat"},
        {"sales.dat", ".", "sales.dat", "sales.dat.dat"},
    };
    // A name without an extension gets .zdb, and the data file swaps just the last extension, so
    // sales.2024.db gives sales.2024.dat. A main file called sales.dat keeps its whole name before
    // the added .dat, as the two would otherwise be one file.
    for (const auto& test : cases) {
        EXPECT_EQ(CreateDiskLocation(test.path)->get_Parent()->get_Path(), test.parent);
        EXPECT_EQ(MakeDbFileNames(test.path).main, test.main);
        EXPECT_EQ(MakeDbFileNames(test.path).data, test.data);
        EXPECT_EQ(MakeDbFileNames(test.path).journal, String(test.main) + ".journal");
        // The paths of the files are the names joined to the folder as its location joins them.
        const smart_ptr<I_Location> folder = CreateDiskLocation(test.path)->get_Parent();
        const std::array paths = MakeDbFilePaths(test.path);
        EXPECT_EQ(paths[0], folder->get_Child(test.main)->get_Path().toUtf8());
        EXPECT_EQ(paths[1], folder->get_Child(test.data)->get_Path().toUtf8());
    }
}

TEST_F(FilesTest, TextStreamsWriteUtf8AtTheEnd) {
    *CreateTextStream(mFolder.LocationOf("text")) << u"é " << -1 << ' ' << 2.5 << '\n';
    // The first stream was a temporary that is gone by now, and its line must be kept: the second
    // stream adds its text after it, indented by one level of four spaces.
    const auto stream = CreateTextStreamOnFile(CreateOrOpenTextFile(mFolder.LocationOf("text")));
    const StIndent indent(*stream);
    stream->WriteIndent() << String("more");
    stream->Flush();
    EXPECT_EQ(mFolder.ReadFile("text"), "é -1 2.5\n    more");
}

TEST_F(FilesTest, AnIdleSyncIsFreeAndAFailedOneStaysFailed) {
    FailingDisk disk;
    const auto file = MakeFile();
    file->Create();
    file->Sync();
    file->Sync();
    // The second Sync finds nothing new and makes no call. The folder is synced once as well,
    // since a new file's name is kept in its folder.
    EXPECT_EQ(disk.CountCalls({EDiskCall::kSync}), 1u);
    EXPECT_EQ(disk.CountCalls({EDiskCall::kSyncFolder}), 1u);

    Write(*file, 0, "data");
    disk.FailOnce(1, {EDiskCall::kSync});
    EXPECT_ERROR(ERR_OS_FILE, file->Sync());
    // The disk fails a single time, so this second error comes from the file itself. After a
    // failed sync the system may have dropped the unwritten bytes, and a later success would
    // wrongly vouch for them.
    EXPECT_ERROR(ERR_OS_FILE, file->Sync());
}

TEST_F(FilesTest, OnlyWhatWasSyncedIsSureToSurviveAPowerCut) {
    const std::string oldBytes(4096, 'o');
    const std::string newBytes(4096, 'n');
    ForgetfulDisk disk;
    for (const ELoss loss : kAllLosses) {
        const auto file = MakeFile();
        file->Create();
        Write(*file, 0, oldBytes + oldBytes);
        file->Sync();
        Write(*file, 4096, newBytes);
        file->Flush();
        // The power goes at the sync that would have secured the second block. The first block was
        // synced before and must be whole after every kind of loss.
        disk.CutPowerAt(1);
        EXPECT_ERROR(ERR_OS_FILE, file->Sync());
        disk.Restart(loss, 1);

        const std::string bytes = mFolder.ReadFile("file");
        const std::string second = bytes.substr(4096);
        EXPECT_EQ(bytes.substr(0, 4096), oldBytes);
        // A torn write leaves the block neither wholly old nor wholly new. The two checks below
        // read as "if nothing was lost, it is new" and "if everything was lost, it is old".
        EXPECT_EQ(second != oldBytes && second != newBytes, loss == ELoss::kTorn);
        EXPECT_TRUE(loss != ELoss::kNothing || second == newBytes);
        EXPECT_TRUE(loss != ELoss::kEverything || second == oldBytes);
    }
    MakeFile("unsynced")->Create();
    disk.Restart(ELoss::kEverything);
    EXPECT_FALSE(MakeFile("unsynced")->get_Exists());
}

TEST_F(FilesTest, ARenameSurvivesAPowerCutWholeOrNotAtAll) {
    ForgetfulDisk disk;
    for (std::uint32_t seed = 0; seed < 16; ++seed) {
        for (const ELoss loss : kAllLosses) {
            mFolder.WriteFile("target", "old");
            mFolder.WriteFile("new", "new");
            GetFileSystem().Rename(mFolder.PathOf("new"), mFolder.PathOf("target"));
            disk.CutPowerAt(1);
            disk.Restart(loss, seed);
            // Whether the source name still exists tells if the rename survived, and the target
            // must agree with it: new bytes without the old name, or old bytes beside it.
            const bool isRenamed = !MakeFile("new")->get_Exists();
            EXPECT_EQ(mFolder.ReadFile("target"), isRenamed ? "new" : "old");
            EXPECT_TRUE(loss != ELoss::kNothing || isRenamed);
            EXPECT_TRUE(loss != ELoss::kEverything || !isRenamed);
        }
    }
    mFolder.WriteFile("new", "new");
    GetFileSystem().Rename(mFolder.PathOf("new"), mFolder.PathOf("target"));
    // Syncing the folder makes the rename last, so even a restart that loses everything unsynced
    // must keep it.
    GetFileSystem().SyncFolder(mFolder.PathOf());
    disk.Restart(ELoss::kEverything);
    EXPECT_EQ(mFolder.ReadFile("target"), "new");
    EXPECT_ERROR(ERR_OS_FILE_NOT_FOUND, GetFileSystem().Rename(mFolder.PathOf("new"), mFolder.PathOf("x")));
}

}  // namespace
}  // namespace ork::test
