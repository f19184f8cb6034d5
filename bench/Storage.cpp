// Times the storage layer against plain system calls on the same disk.
//
//     bench_Storage [MiB]

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "ORK/prot/Structure_Storage/DbStorage/ORK_DbStorage.h"
#include "ORK/prot/Structure_Storage/LogicalFile/ORK_LogicalFile.h"
#include "bench/Sql/Measuring.h"
#include "tests/Support/FailingDisk.h"
#include "tests/Support/TempFolder.h"

namespace ork {
namespace {

constexpr std::uint64_t kMiB = 1024 * 1024;
// Passed to every database here. The default transfer of 512 MiB is eight times this, so the pages
// read back cannot all have stayed in the cache.
constexpr std::uint64_t kCacheSize = 64 * kMiB;

/// Both sides move the data a page at a time.
constexpr std::uint32_t kChunkSize = kPageSize;

// Seconds for each direction; the time to write includes the commit.
struct Times {
    double write = 0;
    double read = 0;
};

// Nothing in main catches the exception, so a failed check ends the run before its figure is
// printed.
void Require(bool inCondition, const char* inWhat) {
    if (!inCondition) {
        throw std::runtime_error(inWhat);
    }
}

/// Writes chunks that each carry their offset, makes them durable, and reads them back.
template <class Write, class Commit, class Read>
Times TimeTransfers(std::uint64_t inSize, Write inWrite, Commit inCommit, Read inRead) {
    // Only the number at the front changes from chunk to chunk; the rest stays 'x'.
    std::vector<std::uint8_t> chunk(kChunkSize, 'x');
    Times times;
    times.write = bench::SecondsOf([&] {
        // Goes by whole chunks, so a size that is no multiple of kChunkSize would be rounded up.
        // main passes whole mebibytes.
        for (std::uint64_t offset = 0; offset < inSize; offset += kChunkSize) {
            StoreNumber<std::uint64_t>(chunk.data(), offset);
            Require(inWrite(chunk.data(), offset) == kChunkSize, "short write");
        }
        // Timed with the writes: without it the plain side would mostly measure copying into the
        // kernel's page cache.
        inCommit();
    });
    times.read = bench::SecondsOf([&] {
        for (std::uint64_t offset = 0; offset < inSize; offset += kChunkSize) {
            Require(inRead(chunk.data(), offset) == kChunkSize, "short read");
            // The buffer is reused and still holds the offset before this one, so a read that
            // claims success without filling it fails here too, as does a chunk from another
            // place.
            Require(LoadNumber<std::uint64_t>(chunk.data()) == offset, "wrong bytes");
        }
    });
    return times;
}

// The baseline. Nothing drops the kernel's page cache between the two passes, so the read may come
// from memory rather than from the disk.
Times TimePlainFile(std::uint64_t inSize) {
    const test::TempFolder folder;
    const int file = open(folder.PathOf("plain").c_str(), O_RDWR | O_CREAT, 0600);
    const Times times = TimeTransfers(
        inSize, [&](void* inBytes, off_t inOffset) { return pwrite(file, inBytes, kChunkSize, inOffset); },
        [&] { Require(fdatasync(file) == 0, "sync failed"); },
        [&](void* outBytes, off_t inOffset) { return pread(file, outBytes, kChunkSize, inOffset); });
    close(file);
    return times;
}

/// A new, journaled database with one file.
struct Database {
    // The order matters: storage needs its location before Create, and the volume that makes the
    // file is taken from the created storage.
    Database() {
        storage.put_Location(folder.LocationOf("bench"));
        storage.Create();
        file = CreateLogicalFile(storage.get_Volume(EVolumeRole::kData)->MakeFile(1));
        file->Create();
    }

    // Declared first and so destroyed last, after the file and the storage that live in it.
    test::TempFolder folder;
    DbStorage storage{EStorageType::kDisk, MakeCaches(kCacheSize)};
    smart_ptr<LogicalFile_Imp> file;
};

// The database is made before the stopwatch starts, so its creation is not part of the write time.
Times TimeDatabase(std::uint64_t inSize) {
    Database database;
    LogicalFile_Imp& file = *database.file;
    return TimeTransfers(
        inSize,
        [&](void* inBytes, std::uint64_t inOffset) { return file.Write(inBytes, inOffset, kChunkSize); },
        [&] { database.storage.Flush(); },
        [&](void* outBytes, std::uint64_t inOffset) { return file.Read(outBytes, inOffset, kChunkSize); });
}

void ReportTransfers(std::uint64_t inSize) {
    const Times plain = TimePlainFile(inSize);
    const Times ours = TimeDatabase(inSize);
    std::printf("write and commit  %6.3f s, plain %6.3f s, ratio %.2f\n", ours.write, plain.write,
                ours.write / plain.write);
    std::printf("read back         %6.3f s, plain %6.3f s, ratio %.2f\n", ours.read, plain.read,
                ours.read / plain.read);
}

// Commits once before counting, so that the calls for setting up the database and its first page
// stay out of the figure. The second commit overwrites the same four bytes with another value.
void ReportSyncs() {
    const test::FailingDisk disk;
    const test::DiskCalls syncs = {test::EDiskCall::kSync, test::EDiskCall::kSyncFolder};
    Database database;
    database.file->Write_ulong(0, 1);
    database.storage.Flush();

    const std::size_t before = disk.CountCalls(syncs);
    database.file->Write_ulong(0, 2);
    database.storage.Flush();
    std::printf("syncs for a commit of one page: %zu\n", disk.CountCalls(syncs) - before);
}

void ReportSlotAccess() {
    constexpr std::uint32_t kSlotCount = 1 << 20;
    // Odd, and so without a common factor with the power of two kSlotCount: the scattered pass
    // visits each slot exactly once.
    constexpr std::uint32_t kScatter = 611953;
    Database database;
    LogicalFile_Imp& file = *database.file;
    const auto report = [](const char* inName, auto inAccess) {
        const double seconds = bench::SecondsOf([&] {
            for (std::uint32_t slot = 0; slot < kSlotCount; ++slot) {
                inAccess(slot);
            }
        });
        // For example, 0.01 s in all is 1e7 ns over 1,048,576 slots, printed as 9.5 ns.
        std::printf("%-17s %6.1f ns for each 4-byte slot\n", inName, seconds * 1e9 / kSlotCount);
    };
    const auto read = [&](std::uint32_t inSlot) {
        Require(file.Read_ulong(inSlot * 4) == inSlot, "wrong slot");
    };

    // Must run first: both read passes expect each slot to hold its own number.
    report("append", [&](std::uint32_t inSlot) { file.Write_ulong(inSlot * 4, inSlot); });
    report("read in order", read);
    // The product wraps at 2^32, which is harmless because kSlotCount divides 2^32. Slot 1 goes to
    // 611953, and slot 2 to 1223906 - 1048576 = 175330.
    report("read scattered", [&](std::uint32_t inSlot) { read(inSlot * kScatter % kSlotCount); });
}

// Linux gives ru_maxrss in KiB. It is the peak of the whole process, so this report comes after
// the others to cover them.
void ReportMemory() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("peak memory: %ld MiB, with a cache of %d MiB\n", usage.ru_maxrss / 1024,
                static_cast<int>(kCacheSize / kMiB));
}

}  // namespace
}  // namespace ork

int main(int inArgumentCount, char** inArguments) {
    const std::uint64_t mebibytes = inArgumentCount > 1 ? std::strtoull(inArguments[1], nullptr, 10) : 512;
    ork::ReportTransfers(mebibytes * ork::kMiB);
    ork::ReportSyncs();
    ork::ReportSlotAccess();
    ork::ReportMemory();
}
