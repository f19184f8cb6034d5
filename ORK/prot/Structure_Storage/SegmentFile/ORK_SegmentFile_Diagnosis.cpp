/*
 * Checks the segment chains of a segment file for damage and prints its header and segments as
 * text. Diagnose hands the work to a Checker, which tests the file length, follows the chain from
 * each given first segment, and then follows the chain of deleted segments. Both kinds of chain
 * share one set of segments already met, so a segment that is reached twice shows up as a fault.
 */
#include <string>

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/prot/Structure_Storage/SegmentFile/ORK_SegmentFile.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"

namespace ork {

/// Walks the chains of a segment file and notes which segments it has met.
class SegmentFile::Checker {
public:
    /// outDetails may be null.
    Checker(SegmentFile& inFile, I_OStream* outDetails) : mFile(inFile), mDetails(outDetails) {}

    bool CheckFile(const BitSet& inFirstSegments) {
        try {
            CheckLength();
            for (const RecID first : inFirstSegments) {
                CheckRecord(first);
            }
            // Has to come after the records: by then mMet holds the segments they use, so a
            // deleted segment that a record still uses is found here.
            CheckDeletedChain();
        } catch (const xException& error) {
            // An exception ends the whole check but counts as a fault, so the caller gets false.
            Report(error.get_ErrorString());
        }
        return mFaultCount == 0;
    }

private:
    static constexpr const char* kSegment = "\t\t\t\t\tSegment ";

    template <class... Pieces>
    void Report(const Pieces&... inPieces) {
        // Counted even when there is no stream, as the result of CheckFile and the loop in
        // CheckRecord depend on the count.
        ++mFaultCount;
        if (mDetails) {
            (*mDetails << ... << inPieces) << '\n';
        }
    }

    void CheckLength() {
        const std::uint64_t size = mFile.get_SegmentSize();
        if (size <= kSegmentHeaderSize ||
            mFile.get_Length() != kFileHeaderSize + mFile.get_SegmentCount() * size) {
            Report("\t\t\t\tLength of the segment file is not aligned to the segment size.");
        }
    }

    bool CheckExists(std::uint32_t inSegment) {
        const std::uint32_t count = mFile.get_SegmentCount();
        // Numbers start at 1, so with 5 segments 5 passes and 6 is reported. Both callers have
        // ruled out 0, the end of a chain, before they ask.
        if (inSegment > count) {
            Report(kSegment, inSegment, " is not found. Last segment in file is ", count);
        }
        return inSegment <= count;
    }

    void CheckField(const Segment& inSegment, const char* inName, std::uint32_t inExpected,
                    std::uint32_t inActual) {
        if (inActual != inExpected) {
            Report(kSegment, inSegment.number, " has wrong ", inName, " must be ", inExpected, " in fact ",
                   inActual);
        }
    }

    void CheckRecord(std::uint32_t inFirst) {
        // Compared in the loop below, so the walk stops after the first segment with a fault,
        // while faults of earlier records do not hold it up.
        const std::size_t earlierFaults = mFaultCount;
        // An invented predecessor that points at the first segment, so that the first one goes
        // through the same checks as those that follow it.
        Segment previous{.next = inFirst};
        while (previous.next != 0 && mFaultCount == earlierFaults && CheckExists(previous.next)) {
            const Segment segment = mFile.ReadSegment(previous.next);
            // This also ends a chain that runs in a circle: the segment met again raises the fault
            // count, and the loop stops.
            if (mMet.Include(segment.number)) {
                Report(kSegment, segment.number, " already belongs to ANOTHER record.",
                       "Probably developer forgot to call SetBlank() before AddRecord().");
            }
            mMet.Append(segment.number);
            if (segment.bytesInSegment > mFile.get_DataSize()) {
                Report(kSegment, segment.number,
                       " has wrong mBytesInSegment must be <= ", mFile.get_DataSize(), " in fact ",
                       segment.bytesInSegment);
            }
            // If segment 4 is the first and points to 9, then 9 must name 4 as both its first and
            // its previous segment, and its index must be one above that of 4.
            CheckField(segment, "mIndex", previous.index + 1, segment.index);
            CheckField(segment, "mFirstSegment", inFirst, segment.first);
            CheckField(segment, "mPrevSegment", previous.number, segment.prev);
            previous = segment;
        }
    }

    void CheckDeletedChain() {
        for (std::uint32_t number = mFile.mFirstDeleted; number != 0 && CheckExists(number);
             number = mFile.ReadSegment(number).next) {
            if (mMet.Include(number)) {
                // Leaving here keeps a deleted chain that runs in a circle from being followed for
                // ever.
                return Report("\t\t\t\t\tDeleted Segment ", number, " already belongs to ANOTHER record.");
            }
            mMet.Append(number);
        }
    }

    SegmentFile& mFile;
    I_OStream* mDetails;
    BitSet mMet;
    std::size_t mFaultCount = 0;
};

bool SegmentFile::Diagnose(I_OStream* outReport, EVerboseLevel inLevel, const BitSet& inFirstSegments) {
    DiagnoseReporter section(outReport, inLevel, EDiagnoseSection::kStorage, "SegmentFile:");
    // Below kVeryHigh the single faults are not printed, but they are still counted, so the result
    // does not depend on the level.
    Checker checker(*this, inLevel == EVerboseLevel::kVeryHigh ? outReport : nullptr);
    return section.put_Result(checker.CheckFile(inFirstSegments));
}

void SegmentFile::Dump(I_OStream& outText) {
    DumpHeader(outText);
    for (std::uint32_t number = 1; number <= get_SegmentCount(); ++number) {
        DumpSegment(ReadSegment(number), outText);
    }
}

void SegmentFile::DumpRecord(std::uint32_t inFirst, I_OStream& outText) {
    // The subtraction is unsigned, so 0 wraps to the greatest value and one test rejects both 0
    // and numbers past the end: with 3 segments, 3 gives 2 and passes.
    if (inFirst - 1 >= get_SegmentCount()) {
        return;
    }
    DumpHeader(outText);
    const Segment first = ReadSegment(inFirst);
    DumpSegment(first, outText);
    for (const std::uint32_t number : ListSegmentsAfter(first)) {
        DumpSegment(ReadSegment(number), outText);
    }
}

void SegmentFile::DumpHeader(I_OStream& outText) {
    // The two members are read directly below, so the header has to be ensured first.
    EnsureHeader();
    outText << "\tSegment size:\t" << mSegmentSize << "\n\tDeleted segment:\t" << mFirstDeleted << '\n'
            << std::string(47, '=') << "\n\n";
}

void SegmentFile::DumpSegment(const Segment& inSegment, I_OStream& outText) {
    outText << "Segment: " << inSegment.number << '\n';
    outText << "\tIndex in record:" << inSegment.index << '\n';
    outText << "\tFirst Segment:\t" << inSegment.first << '\n';
    outText << "\tPrev Segment:\t" << inSegment.prev << '\n';
    outText << "\tNext Segment:\t" << inSegment.next << '\n';
    outText << "\tData Length:\t" << inSegment.dataLength << '\n';
    outText << "\tBytes in segment:" << inSegment.bytesInSegment << '\n';
    outText << std::string(35, '_') << '\n';
}

}  // namespace ork
