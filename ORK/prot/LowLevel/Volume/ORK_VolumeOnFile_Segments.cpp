// How a volume places its embedded files in segments.

#include <algorithm>

#include "ORK/prot/LowLevel/Cache/ORK_File_Aspect_Cached.h"
#include "ORK/prot/LowLevel/Cache/ORK_StorageLock.h"
#include "ORK/prot/LowLevel/Volume/ORK_File_Embedded_OnFile.h"
#include "ORK/prot/LowLevel/Volume/ORK_VolumeOnFile.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {

// Segment n begins at kPageSize + (n - 1) * segmentSize: segment 1 lies right behind the header
// page, segment 3 two segment sizes further on. The number must be at least 1. CountUsedSegments
// passes n + 1 to get the end of segment n.
std::uint64_t VolumeOnFile::BeginOfSegment(std::uint64_t inSegment) const {
    return kPageSize + (inSegment - 1) * mHeader.segmentSize;
}

// Rounds up, but an empty file still counts one segment. With segments of 1000 bytes, lengths 0
// and 1000 need 1 and length 1001 needs 2. LoadSegments relies on this when it takes an empty list
// as one not loaded yet.
std::uint64_t VolumeOnFile::CountSegmentsFor(std::uint64_t inLength) const {
    return inLength == 0 ? 1 : (inLength - 1) / mHeader.segmentSize + 1;
}

std::uint32_t VolumeOnFile::get_SegmentsPerMapSegment() const {
    return mHeader.segmentSize / SegmentMapFile::kNodeSize;
}

// The highest segment number that the map has a node for, its own segments included: 2 map
// segments of 100 nodes each describe segments 1 to 200.
std::uint32_t VolumeOnFile::get_MapCapacity() const {
    return std::min(mHeader.mapSegmentCount * get_SegmentsPerMapSegment(), kMaxSegmentCount);
}

void VolumeOnFile::CountUsedSegments() {
    // The map occupies segments 1 to mapSegmentCount, so the first that a file can hold is the one
    // behind them.
    mFreeHint = mHeader.mapSegmentCount + 1;
    const SegmentMapFile::Usage usage = mMap.get_File().CountUsed(mFreeHint, get_MapCapacity());
    mUsedCount = usage.count;
    mSegmentCount = usage.count != 0 ? usage.last : mHeader.mapSegmentCount;
    // The last used segment has to lie wholly inside the file. A volume without used segments
    // skips the test, as its file may not have reached its full length.
    if (mUsedCount != 0 && get_File().get_Length() < BeginOfSegment(mSegmentCount + 1)) {
        ThrowNotADatabase(get_File());
    }
}

// Files

StoredFile& VolumeOnFile::CreateFile(std::uint64_t inIdentity) {
    CheckWritable();
    // Identity 0 and an identity that already has a record are refused before anything is changed.
    if (inIdentity == 0 || mFiles.FindRecord(inIdentity)) {
        ThrowInternalError(ERR_INTERNAL_ERROR, "the identity of an embedded file is reserved");
    }
    StoredFile& file = mFiles.AddRecord(inIdentity);
    // Should the file's first segment or the longer table find no room, the segments go back first
    // and then the record, because freeing them works through the record.
    StOnExit undo([&] {
        FreeSegments(file, 0);
        mFiles.RemoveRecord(file);
    });
    // Length 0 still reserves one segment, so a new file has a place in the map from the start.
    Reserve(file, 0);
    // The table of files is itself an embedded file. Its length is set after AddRecord, so that it
    // includes the new record, and this may allocate segments in turn.
    put_FileLength(mFiles.get_OwnFile(), mFiles.get_Length());
    undo.Dismiss();
    return file;
}

void VolumeOnFile::DeleteFile(StoredFile& ioFile) {
    CheckWritable();
    // FreeSegments works from the list in memory. If it were not loaded it would look empty, and
    // the file's segments would stay used in the map with no record to own them.
    LoadSegments(ioFile);
    // The loop counts on Unbind to take the object out of users. Each object is marked closed
    // before it loses its file.
    while (!ioFile.users.empty()) {
        ioFile.users.back()->mIsOpen = false;
        ioFile.users.back()->Unbind();
    }
    FreeSegments(ioFile, 0);
    mFiles.RemoveRecord(ioFile);
    put_FileLength(mFiles.get_OwnFile(), mFiles.get_Length());
}

void VolumeOnFile::ThrowMapDamaged(const char* inFault) const {
    throw xInternalError(ERR_INTERNAL_SEGMENTMAP_CORRUPTED,
                         "in \"" + get_File().get_Path() + "\", " + inFault);
}

void VolumeOnFile::LoadSegments(StoredFile& ioFile) const {
    // The list is read from the map at first need and kept in step with it from then on by
    // Reserve, FreeSegments and MoveSegment.
    if (!ioFile.segments.empty()) {
        return;
    }
    // More segments than the length needs are accepted, fewer are not: with segments of 1000
    // bytes, a length of 2500 needs 3, so a record that names 2 is damaged.
    if (CountSegmentsFor(ioFile.record.length) > ioFile.record.segmentCount) {
        ThrowMapDamaged("an embedded file is longer than its segments");
    }
    ioFile.segments = mMap.ListSegments(ioFile.record, mHeader.mapSegmentCount + 1, mSegmentCount);
}

std::vector<VolumeOnFile::FileSegments> VolumeOnFile::ListSegmentsOf(std::uint32_t inOwner) const {
    const StStorageLock lock;
    std::vector<FileSegments> files;
    for (StoredFile* file : mFiles.get_Records()) {
        // The cast keeps the low 32 bits of the identity: 0x0000000500000007 belongs to owner 7.
        // Empty places and the table's own file are passed over.
        if (file && file != &mFiles.get_OwnFile() &&
            static_cast<std::uint32_t>(file->record.identity) == inOwner) {
            LoadSegments(*file);
            // The numbers are copied, so the caller can use them after the lock is released,
            // though a later move makes them outdated.
            files.push_back({file->record.identity, {file->segments.begin(), file->segments.end()}});
        }
    }
    return files;
}

void VolumeOnFile::Reserve(StoredFile& ioFile, std::uint64_t inLength) {
    // Adds segments but takes none away. The file's list must be loaded, or segments that it
    // already has would be allocated again.
    const std::uint64_t needed = CountSegmentsFor(inLength);
    if (needed <= ioFile.segments.size()) {
        return;
    }
    // Tested for all the segments at once, so that running into the limit leaves the file as it
    // was.
    CheckRoomFor(needed - ioFile.segments.size());
    mFiles.Touch(ioFile);
    while (ioFile.segments.size() < needed) {
        const std::uint32_t segment = AllocateSegment();
        // Until this call the segment still counts as free in the map, and AllocateSegment would
        // return it again. Map, list and counts advance together, so a failure in a later round
        // leaves them in agreement.
        mMap.AppendSegment(ioFile.record, segment);
        ioFile.segments.push_back(segment);
        // A segment that begins inside the present file may hold bytes of an earlier use, whereas
        // one past its end holds none yet. The last segment added decides.
        ioFile.hasStaleTail = BeginOfSegment(segment) < get_File().get_Length();
        // The segment may fill a gap below the last used one, hence the maximum.
        mSegmentCount = std::max(mSegmentCount, segment);
        ++mUsedCount;
        ++mSegmentsSinceWriteBehind;
    }
}

void VolumeOnFile::put_FileLength(StoredFile& ioFile, std::uint64_t inLength) {
    mFiles.Touch(ioFile);
    // At most one of the two calls changes the number of segments. From 2500 to 800 bytes with
    // segments of 1000, Reserve does nothing and FreeSegments keeps 1. The length is set last, so
    // a failed Reserve leaves the old one.
    Reserve(ioFile, inLength);
    FreeSegments(ioFile, static_cast<std::uint32_t>(CountSegmentsFor(inLength)));
    ioFile.record.length = inLength;
}

// Data

template <class Visit>
void VolumeOnFile::ForEachExtent(const StoredFile& inFile, std::uint64_t inOffset, std::uint64_t inSize,
                                 Visit inVisit) const {
    const std::uint64_t segmentSize = mHeader.segmentSize;
    const SegmentList& segments = inFile.segments;
    // The range is cut at the end of the file's segments, not at its length. Callers that need the
    // whole range have to add up the sizes they are given.
    const std::uint64_t end = std::min(inOffset + inSize, segments.size() * segmentSize);

    for (std::uint64_t start = inOffset; start < end;) {
        const std::size_t first = start / segmentSize;
        std::size_t next = first + 1;
        // Segments that are neighbours in the volume join into one extent. With segments 5, 6 and
        // 9 of 1000 bytes, offset 500 and size 2200, the visits are 1500 bytes from 500 into
        // segment 5, then 700 from the start of segment 9.
        while (next * segmentSize < end && segments[next] == segments[next - 1] + 1) {
            ++next;
        }
        const std::uint64_t size = std::min(end, next * segmentSize) - start;
        inVisit(start - inOffset, BeginOfSegment(segments[first]) + start % segmentSize, size);
        start += size;
    }
}

void VolumeOnFile::ReadData(const StoredFile& inFile, std::span<std::uint8_t> outBytes,
                            std::uint64_t inOffset) const {
    // Bytes of outBytes that lie past the file's segments are left as they were.
    ForEachExtent(inFile, inOffset, outBytes.size(), [&](auto inPlace, auto inVolumeOffset, auto inSize) {
        mFile.Read(outBytes.subspan(inPlace, inSize), inVolumeOffset);
    });
}

void VolumeOnFile::AdviseReading(const StoredFile& inFile, std::uint64_t inOffset,
                                 std::uint64_t inSize) const noexcept {
    ForEachExtent(inFile, inOffset, inSize, [this](auto, auto inVolumeOffset, auto inExtentSize) {
        mFile.AdviseReading(inVolumeOffset, inExtentSize);
    });
}

bool VolumeOnFile::PlanReadAside(const StoredFile& inFile, std::uint64_t inOffset, std::uint64_t inSize,
                                 AsideRead& outRead) const {
    if (!get_File().get_CanReadAside()) {
        return false;
    }
    outRead.extents.clear();
    std::uint64_t covered = 0;
    ForEachExtent(inFile, inOffset, inSize, [&](auto inPlace, auto inVolumeOffset, auto inExtentSize) {
        outRead.extents.push_back({inPlace, inVolumeOffset, inExtentSize});
        covered += inExtentSize;
    });
    // A range that runs past the segments gives no plan, though outRead then holds the extents
    // found so far.
    if (covered != inSize) {
        return false;
    }
    outRead.file = &get_File();
    // The count of moves marks the plan, so that one made before a segment moved can be told from
    // the present layout.
    outRead.layout = mMoveCount;
    return true;
}

void VolumeOnFile::PrepareWrite(const StoredFile& inFile, std::uint64_t inOffset, std::uint64_t inSize) {
    ForEachExtent(inFile, inOffset, inSize, [this](auto, auto inVolumeOffset, auto inExtentSize) {
        mFile.PrepareWrite(inVolumeOffset, inExtentSize);
    });
}

std::optional<std::uint64_t> VolumeOnFile::FindWholePage(const StoredFile& inFile,
                                                         std::uint64_t inOffset) const {
    std::optional<std::uint64_t> found;
    std::size_t extentCount = 0;
    ForEachExtent(inFile, inOffset, kPageSize, [&](auto, auto inVolumeOffset, auto inSize) {
        ++extentCount;
        // With segments of half a page, a page in segments 1 and 2 is one aligned extent and is
        // found. In segments 2 and 3 it is one extent that starts in mid-page, and in 2 and 7 it
        // is two extents, so neither gives a page.
        if (inSize == kPageSize && inVolumeOffset % kPageSize == 0) {
            found = inVolumeOffset;
        }
    });
    return extentCount == 1 ? found : std::nullopt;
}

bool VolumeOnFile::NeedsImage(const StoredFile& inFile, std::uint64_t inOffset) const {
    if (!mFile.get_Journal()) {
        return false;
    }
    const std::optional<std::uint64_t> page = FindWholePage(inFile, inOffset);
    return page && mFile.NeedsImage(*page);
}

void VolumeOnFile::SaveImage(const StoredFile& inFile, std::uint64_t inOffset,
                             std::span<const std::uint8_t, kPageSize> inImage) {
    if (const std::optional<std::uint64_t> page = FindWholePage(inFile, inOffset)) {
        mFile.SaveImage(*page, inImage);
    }
}

void VolumeOnFile::WriteData(const StoredFile& inFile, std::span<const std::uint8_t> inBytes,
                             std::uint64_t inOffset) {
    // Bytes past the file's segments are not written, so the room has to be reserved beforehand.
    ForEachExtent(inFile, inOffset, inBytes.size(), [&](auto inPlace, auto inVolumeOffset, auto inSize) {
        mFile.Write(inBytes.subspan(inPlace, inSize), inVolumeOffset);
    });
}

bool VolumeOnFile::WritesFreely(const StoredFile& inFile, std::uint64_t inOffset) const {
    bool isFree = true;
    ForEachExtent(inFile, inOffset, kPageSize, [&](auto, auto inVolumeOffset, auto inSize) {
        // An extent may begin or end in mid-page, so each page of the volume that it touches is
        // asked about, starting from the one that holds its first byte.
        for (std::uint64_t page = StartOfPage(inVolumeOffset); page < inVolumeOffset + inSize;
             page += kPageSize) {
            isFree = isFree && mFile.SavesNoImage(page);
        }
    });
    return isFree;
}

std::vector<VolumeOnFile::UserPages> VolumeOnFile::ListTouchedUsers(
    std::span<const std::size_t> inTouched) const {
    std::vector<UserPages> users;
    const FilesTableEmb::Records& records = mFiles.get_Records();
    for (const std::size_t place : inTouched) {
        // A touched place can lie past the end of the table or have no record, and then
        // contributes no users.
        const StoredFile* file = place < records.size() ? records[place] : nullptr;
        for (std::size_t i = 0; file && i < file->users.size(); ++i) {
            users.push_back({file, &file->users[i]->get_Pages()});
        }
    }
    return users;
}

void VolumeOnFile::WriteFilePages(std::span<const std::size_t> inTouched) {
    std::vector<DirtyPages> dirty;
    for (const auto& [file, pages] : ListTouchedUsers(inTouched)) {
        dirty.push_back({pages, file, pages->PrepareFlushInPlace()});
    }
    // The pages of all files go out together before any Flush, so that they can form runs across
    // files. Flush then deals with what could not be written in place.
    WriteInPlace(dirty);
    for (const DirtyPages& each : dirty) {
        each.pages->Flush();
    }
}

void VolumeOnFile::WriteBehindIfDue() {
    // Pages near a file's end may well change again: the page being appended to, the last leaves of an index.
    constexpr std::uint64_t kWriteBehindSize = 8 * 1024 * 1024;
    constexpr std::uint64_t kKeptNearEnd = 32 * kPageSize;
    // With segments of 64 KiB the threshold is reached after 128 new segments. The count is
    // widened first, so the product cannot overflow 32 bits.
    if (std::uint64_t{mSegmentsSinceWriteBehind} * mHeader.segmentSize < kWriteBehindSize) {
        return;
    }
    // Reset before the tests below, so a volume that they turn away is looked at again only after
    // as much new growth.
    mSegmentsSinceWriteBehind = 0;
    // Only a journaled volume is synced by a commit, which is what the early writes spare work. The others,
    // the temporary one among them, keep their pages until the cache needs room.
    if (!mFile.get_Journal() || get_VolumeNumber() == EVolumeRole::kTemporary || mLostWrite ||
        mFile.get_Failure()) {
        return;
    }
    std::vector<DirtyPages> dirty;
    for (const auto& [file, pages] : ListTouchedUsers(mFiles.get_Touched())) {
        std::vector<PageHeader*> settled = pages->PrepareSettledInPlace(kKeptNearEnd);
        if (!settled.empty()) {
            dirty.push_back({pages, file, std::move(settled)});
        }
    }
    if (dirty.empty()) {
        return;
    }
    // The journal's failures stay, as any outside a flush: a failed sync may have dropped what it held.
    mFile.Protect(0, 0);
    try {
        WriteInPlace(dirty);
    } catch (const xOSFileError&) {
        // Nothing that a flush covered is touched, and the pages stay dirty: the flush that writes them meets
        // the failure again and reports it, and can be tried again, as on a full disk.
        mFile.ForgetFailure();
    }
}

void VolumeOnFile::WriteInPlace(const std::vector<DirtyPages>& inDirty) {
    // The files grow side by side, so their pieces take turns in the volume. Written in the order of their
    // places, the pages of all files that need no conversion form long runs, each of which takes one call.
    // Only now are all pieces of the files where they will stay.
    struct Piece {
        std::uint64_t volumeOffset;
        std::span<const std::uint8_t> bytes;
    };
    // The pieces point into the cached pages themselves, so these must stay in place and unchanged
    // until the last run is written.
    std::vector<Piece> pieces;
    for (const DirtyPages& each : inDirty) {
        for (const PageHeader* page : each.inPlace) {
            ForEachExtent(*each.file, page->offset, kPageSize,
                          [&](auto inPlace, auto inVolumeOffset, auto inSize) {
                              pieces.push_back({inVolumeOffset, {page->bytes + inPlace, inSize}});
                          });
        }
    }
    // Two users of one file may hold the same page, and the later one's is written last, as it always was.
    std::ranges::stable_sort(pieces, {}, &Piece::volumeOffset);

    // Runs are cut so that the disk can start on the first while the next are handed over.
    constexpr std::uint64_t kMaxRunSize = 1024 * 1024;
    std::vector<std::span<const std::uint8_t>> run;
    for (std::size_t first = 0; first < pieces.size();) {
        const std::uint64_t start = pieces[first].volumeOffset;
        std::uint64_t end = start;
        run.clear();
        // The first piece always fits, so each round advances. A second piece at the same offset
        // ends the run, since end has moved on, and is written by a later call. The size is tested
        // before a piece is added, so a run can pass the limit by part of one piece.
        for (std::size_t next = first;
             next < pieces.size() && pieces[next].volumeOffset == end && end - start < kMaxRunSize; ++next) {
            run.push_back(pieces[next].bytes);
            end += pieces[next].bytes.size();
        }
        mFile.WriteGathered(run, start);
        first += run.size();
    }

    // Reached only when every run was written. If one fails, all pages stay dirty, those already
    // written included, and are written again later.
    for (const DirtyPages& each : inDirty) {
        each.pages->NoteWritten(each.inPlace);
    }
}

std::shared_ptr<VolumeOnFile::PagesAside> VolumeOnFile::StartWriteBehind() {
    const StStorageLock lock;
    // One set of held pages is kept at a time, so an earlier one ends here, and its pages can be
    // listed again if they are still dirty.
    FinishWriteBehind();
    if (!mIsMounted || get_IsReadOnly() || !get_File().get_CanReadAside() || !mFile.get_Journal() ||
        mLostWrite || mFile.get_Failure()) {
        return nullptr;
    }
    // Every page is announced before any is held, since announcing may fail.
    std::vector<DirtyPages> dirty;
    for (const auto& [file, pages] : ListTouchedUsers(mFiles.get_Touched())) {
        std::vector<PageHeader*> unpinned = pages->PrepareUnpinnedInPlace();
        if (!unpinned.empty()) {
            dirty.push_back({pages, file, std::move(unpinned)});
        }
    }
    // Bytes past the file's end would change its length, which only its owner may.
    const std::uint64_t length = get_File().get_Length();
    auto write = std::make_shared<PagesAside>();
    write->mFile = &get_File();
    struct Piece {
        std::uint64_t volumeOffset;
        std::span<const std::uint8_t> bytes;
    };
    std::vector<Piece> pieces;
    for (DirtyPages& each : dirty) {
        // The predicate also collects the pieces of each page that stays. A page with any piece
        // past the file's end is dropped whole: if its second piece is outside, resize takes back
        // the first one too.
        std::erase_if(each.inPlace, [&](const PageHeader* inPage) {
            const std::size_t first = pieces.size();
            bool isInFile = true;
            ForEachExtent(*each.file, inPage->offset, kPageSize,
                          [&](auto inPlace, auto inVolumeOffset, auto inSize) {
                              isInFile = isInFile && inVolumeOffset + inSize <= length;
                              pieces.push_back({inVolumeOffset, {inPage->bytes + inPlace, inSize}});
                          });
            if (!isInFile) {
                pieces.resize(first);
            }
            return !isInFile;
        });
    }
    std::erase_if(dirty, [](const DirtyPages& inEach) { return inEach.inPlace.empty(); });
    if (dirty.empty()) {
        return nullptr;
    }
    // As WriteInPlace orders and cuts its runs.
    std::ranges::stable_sort(pieces, {}, &Piece::volumeOffset);
    constexpr std::uint64_t kMaxRunSize = 1024 * 1024;
    for (std::size_t first = 0; first < pieces.size();) {
        const std::uint64_t start = pieces[first].volumeOffset;
        std::uint64_t end = start;
        std::size_t next = first;
        for (; next < pieces.size() && pieces[next].volumeOffset == end && end - start < kMaxRunSize;
             ++next) {
            write->mPieces.push_back(pieces[next].bytes);
            end += pieces[next].bytes.size();
        }
        // mPieces is filled in the sorted order without gaps, so an index into pieces is also the
        // index into mPieces.
        write->mRuns.push_back({start, first, next - first});
        write->mSize += end - start;
        first = next;
    }

    auto held = std::make_unique<WrittenBehind>();
    for (const DirtyPages& each : dirty) {
        // The references gathered here keep the pages in memory while the other thread reads them
        // through the spans in mPieces.
        each.pages->HoldForWriteBehind(each.inPlace, held->held);
    }
    held->dirty = std::move(dirty);
    held->pages = write;
    // The volume and the caller share the PagesAside, but its spans are good only while
    // mWrittenBehind holds the pages.
    mWrittenBehind = std::move(held);
    return write;
}

void VolumeOnFile::FinishWriteBehind() noexcept {
    if (!mWrittenBehind) {
        return;
    }
    const StStorageLock lock;
    if (I_RollbackJournal* journal = mFile.get_Journal()) {
        // The wait comes before anything is let go of, because the job may still be reading the
        // bytes of the pages.
        journal->FinishSyncAhead();
    }
    // Taken out of the member first, so that a call that comes back here while the pages are let
    // go of finds nothing held.
    const std::unique_ptr<WrittenBehind> ended = std::move(mWrittenBehind);
    // Pairs with the release store in Write. False covers a write that failed as well as one that
    // did not run, and the pages then stay dirty.
    const bool isWritten = ended->pages->mIsWritten.load(std::memory_order_acquire);
    for (const DirtyPages& each : ended->dirty) {
        // The pages' state is settled while the references still hold them, and these are released
        // afterwards.
        each.pages->EndWriteBehind(each.inPlace, isWritten);
    }
    PageRef::ReleaseAll(ended->held);
}

void VolumeOnFile::PagesAside::Write() noexcept {
    try {
        for (const Run& run : mRuns) {
            mFile->WriteAside(std::span(mPieces).subspan(run.firstPiece, run.pieceCount), run.offset);
        }
        // Set after the last run. If the third of five runs fails, the flag stays false and the
        // pages of all five count as unwritten.
        mIsWritten.store(true, std::memory_order_release);
    } catch (const xOSFileError&) {
        // The pages stay dirty, for the flush to write.
    }
}

// Allocating and freeing

void VolumeOnFile::CheckRoomFor(std::uint64_t inSegmentCount) const {
    // Each map segment also describes itself.
    const std::uint64_t used = mUsedCount + inSegmentCount;
    const std::uint64_t perMapSegment = get_SegmentsPerMapSegment() - 1;
    // With 100 nodes in a map segment, 99 are left for files: 250 used segments need 3 map
    // segments, whose 300 nodes cover the 253 in all. A map that is already larger keeps its size.
    const std::uint64_t mapCount =
        std::max<std::uint64_t>(mHeader.mapSegmentCount, RoundUp(used, perMapSegment) / perMapSegment);
    if (used + mapCount > kMaxSegmentCount) {
        throw xOSFileError(ERR_SEGMENT_LIMIT, get_File().get_Path());
    }
}

std::uint32_t VolumeOnFile::AllocateSegment() {
    // The hint stays on the segment returned. Once that one is in use, the next call finds its key
    // set and steps on. Reserve calls CheckRoomFor first, which keeps the search within the
    // numbers that the map can name.
    for (;; ++mFreeHint) {
        if (mFreeHint > get_MapCapacity()) {
            GrowMap();
        }
        if (mMap.get_Key(mFreeHint) == 0) {
            return mFreeHint;
        }
    }
}

void VolumeOnFile::GrowMap() {
    // The map's segments must stay together, so the one behind them makes way.
    const std::uint32_t newMapSegment = mHeader.mapSegmentCount + 1;
    const std::uint32_t firstNewSegment = get_MapCapacity() + 1;
    const std::uint64_t oldSize = std::uint64_t{mHeader.mapSegmentCount} * mHeader.segmentSize;

    // The map grows before the move, because the node of the segment's new place lies in the added
    // part. If the move fails, the map shrinks back.
    mMap.get_File().Grow(oldSize + mHeader.segmentSize);
    StOnExit undo([&] { mMap.get_File().Shrink(oldSize); });
    MoveSegment(newMapSegment, firstNewSegment);
    undo.Dismiss();

    // Raised after the move: while looking for the owner, LoadSegments still has to accept this
    // number as a segment of a file.
    mHeader.mapSegmentCount = newMapSegment;
    mSegmentCount = firstNewSegment;
}

void VolumeOnFile::FreeSegments(StoredFile& ioFile, std::uint32_t inKeptCount) {
    // A segment let go of may be another file's next, and a held page still written to it.
    FinishWriteBehind();
    if (ioFile.segments.size() > inKeptCount) {
        mFiles.Touch(ioFile);
    }
    // Segments go from the end of the file, in the map and in the list alike. The hint drops to
    // the lowest one freed, so that AllocateSegment finds it again.
    for (; ioFile.segments.size() > inKeptCount; ioFile.segments.pop_back()) {
        mMap.RemoveLastSegment(ioFile.record);
        mFreeHint = std::min(mFreeHint, ioFile.segments.back());
        --mUsedCount;
    }
    ForgetFreeTail();
}

void VolumeOnFile::ForgetFreeTail() {
    // With a map of 2 segments and 3, 4 and 7 in use, freeing 7 brings the last used segment down
    // to 4. The count stops at the map's own segments.
    while (mSegmentCount > mHeader.mapSegmentCount && mMap.get_Key(mSegmentCount) == 0) {
        --mSegmentCount;
    }
}

// Moving

StoredFile& VolumeOnFile::FindOwner(std::uint32_t inSegment) const {
    const std::uint32_t key = mMap.get_Key(inSegment);
    for (const auto& file : mFiles.get_Records()) {
        // The key is the segment's place in its file, counted from 1: for key 3, files with at
        // least 3 segments are checked at index 2. Key 0, a free segment, wraps to the highest
        // number and matches no file.
        if (file && key - 1 < file->record.segmentCount) {
            LoadSegments(*file);
            if (file->segments[key - 1] == inSegment) {
                return *file;
            }
        }
    }
    ThrowMapDamaged("a used segment belongs to no file");
}

void VolumeOnFile::MoveSegment(std::uint32_t inFrom, std::uint32_t inTo) {
    FinishWriteBehind();
    StoredFile& owner = FindOwner(inFrom);
    mFiles.Touch(owner);
    ++mMoveCount;

    std::vector<std::uint8_t> bytes(mHeader.segmentSize);
    // The file's length follows the segments at a flush, so a segment in use may still lie past
    // its end.
    mFile.ReadPadded(bytes, BeginOfSegment(inFrom));
    // The target must be free. The bytes are copied before the map changes, so a failed copy
    // leaves the file at its old segment.
    mFile.Write(bytes, BeginOfSegment(inTo));

    mMap.MoveSegment(owner.record, inFrom, inTo);
    // The key moves along with the segment, so it can be read at the new place only after the
    // map's move.
    owner.segments[mMap.get_Key(inTo) - 1] = inTo;
}

void VolumeOnFile::Compact() {
    const StStorageLock lock;
    FinishWriteBehind();
    if (!mIsMounted) {
        return;
    }
    CheckWritable();

    std::vector<std::pair<std::uint32_t, std::uint32_t>> moves;
    std::uint32_t target = mHeader.mapSegmentCount + 1;
    for (std::uint32_t segment = target; segment <= mSegmentCount; ++segment) {
        if (mMap.get_Key(segment) == 0) {
            continue;
        }
        // The target is at or below the segment, and is either free or emptied by an earlier move.
        // With a map of 1 segment and 2, 5 and 7 in use, the moves are 5 to 3 and 7 to 4, in that
        // order.
        if (segment != target) {
            moves.emplace_back(segment, target);
            // All targets are announced before the first move, so a failure to do so leaves every
            // segment where it was.
            mFile.PrepareWrite(BeginOfSegment(target), mHeader.segmentSize);
        }
        ++target;
    }
    for (const auto& [from, to] : moves) {
        MoveSegment(from, to);
    }
    ForgetFreeTail();
}

}  // namespace ork
