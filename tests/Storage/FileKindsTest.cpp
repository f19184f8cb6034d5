/*
 * Checks the page, segment, var-char and bit files of the storage layer in two ways. Tests on
 * FileKindsTest write a few known values and compare raw bytes, reports and error texts, so they
 * fix the stored format as well as the behaviour. Tests on FileModelTest draw random operations,
 * apply each to a file and to a plain model in memory, reopen the storage and compare the two.
 * Both open their files through the fixture's helpers once CreateStorage has run, while the page
 * tests work on a bare buffer. Guards along the way make sure that the case a test is about really
 * occurred.
 */
#include <functional>
#include <map>
#include <numeric>
#include <random>

#include "ORK/prot/Structure_Storage/LogicalFile/ORK_FileOfBits.h"
#include "ORK/prot/Structure_Storage/SegmentFile/ORK_SegmentFile.h"
#include "ORK/prot/Structure_Storage/VarCharFile/ORK_VarCharFile.h"
#include "ORK/prot/Structure_Storage/VarCharFile/ORK_VarCharPage.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Streams/TextStreams.h"
#include "tests/Storage/StorageTest.h"

namespace ork::test {
namespace {

using namespace std::string_literals;

// Fixes which embedded files each kind uses: a var-char file takes two neighbouring numbers and
// the segment file takes 3. OpenVarChars(3) therefore uses files 3 and 4, and a test that does so
// must not open the segment file as well.
class FileKindsTest : public StorageTest {
protected:
    /// A var-char file in files inFile and inFile + 1.
    smart_ptr<VarCharFile> OpenVarChars(std::uint16_t inFile = 1) {
        return OpenFile<VarCharFile>(MakeFile(inFile), OpenFile(MakeFile(inFile + 1)));
    }
    // A segment takes 100 bytes in the file, 36 of header and 64 of data, which is where the 64s
    // and the offsets such as 1124 in the tests come from. The name "blobs" is what the error
    // texts quote.
    smart_ptr<SegmentFile> OpenSegments() { return OpenFile<SegmentFile>(MakeFile(3), 100, "blobs"); }

    // Declared before mStream because members are initialised in that order and the stream is
    // built on this string. Nothing clears it between reports, so a search covers all that a test
    // has reported so far.
    String mReport;
    String_Stream mStream{mReport};
};

// Copies the bytes out, so the result stays usable after the view it came from has gone.
std::string ValueOf(VarCharFile& inFile, RecID inRecID) {
    const auto value = inFile.ViewValue(inRecID);
    return {value.begin(), value.end()};
}

// Sizes the buffer from the stored length first, because ReadRecord fails with an end-of-file
// error when asked for more bytes than the record has.
std::string RecordOf(SegmentFile& inFile, std::uint32_t inFirst) {
    std::string bytes(inFile.get_RecordLength(inFirst), '?');
    inFile.ReadRecord(bytes.data(), static_cast<std::uint32_t>(bytes.size()), inFirst);
    return bytes;
}

std::uint32_t SizeOf(const std::string& inBytes) {
    return static_cast<std::uint32_t>(inBytes.size());
}

TEST_F(FileKindsTest, PageFileBytesAndReport) {
    CreateStorage();
    const auto file = OpenFile<PageFile>(MakeFile(1));
    // A new page file has two pages, 5 + 8187 = 8192 bytes. The numbers are stored low byte first:
    // 0x1000 = 4096 at offset 0 is the page size, and the 1 at offset 4 is how many pages the list
    // of pages takes. The damages below overwrite these same two words.
    EXPECT_TRUE(ReadAll(*file) == "\0\x10\0\0\1"s + std::string(8187, '\0'));
    // Returns the physical page, 2, since pages 0 and 1 are the header and the list of pages. With
    // one logical page present, a new one may be placed at 1 or 2; 3 would leave a gap and is
    // refused.
    EXPECT_EQ(file->MakeNewLogicalPage(1), 2U);
    EXPECT_ERROR(ERR_INTERNAL_PAGEFILE_CORRUPTED, file->MakeNewLogicalPage(3));
    EXPECT_TRUE(file->Diagnose(&mStream, EVerboseLevel::kHigh));
    EXPECT_NE(mReport.find(u"Inventory pages OK.\n"), String::kNotFound);
    EXPECT_NE(mReport.find(u"PAGE (2, 1) Not tested.\n"), String::kNotFound);
    // The list of pages begins at offset 4096, and its first word gives the physical page of
    // logical page 1.
    EXPECT_EQ(file->Read_ulong(4096), 2U);

    // The error says in words what is damaged, and names the file.
    const std::tuple<std::uint64_t, std::uint32_t, const char16_t*, std::string> kDamages[] = {
        {4096, 9, u"wrong physical page number.",
         "its list of pages places its page 1 at 9, where it has no data page"},
        {4, 3, u"Wrong inventory page count.\n",
         "its header gives 3 pages to its list of pages, and it has 2 pages in all"},
        {0, 0, u"Wrong page size.\n", "zero page size"}};
    const std::string path = "\"Volume: " + mFolder.PathOf("db.dat") + ": Embedded File: 0x1\"";
    // The damages are not undone, so the file gathers them. The error expected is that of the
    // newest one, which means the header's page size is judged before its page count, and that
    // before the entries of the list.
    for (const auto& [offset, value, report, error] : kDamages) {
        file->Write_ulong(offset, value);
        // Reopening makes the file start again from the damaged words. Open itself has to accept
        // them: the coded error is expected from Diagnose's caller side only when a page is
        // pinned.
        file->Close();
        file->Open();
        EXPECT_FALSE(file->Diagnose(&mStream, EVerboseLevel::kHigh));
        EXPECT_NE(mReport.find(report), String::kNotFound);
        EXPECT_ERROR_SAYING(ERR_INTERNAL_PAGEFILE_CORRUPTED,
                            "A page file of the database is damaged: " + error + ", in " + path + ".",
                            file->PinLogicalPage(1));
    }

    // A file that is closed, or whose open failed, closes again without complaint.
    file->Close();
    EXPECT_NO_THROW(file->Close());
    // Nothing has created file 9, so Open must fail, and Close must then cope with an object that
    // never became open.
    const auto missing = MakeRef<PageFile>(MakeFile(9));
    EXPECT_ANY_THROW(missing->Open());
    EXPECT_NO_THROW(missing->Close());
}

TEST_F(FileKindsTest, SegmentFileBytesAndErrors) {
    CreateStorage();
    const auto file = OpenSegments();
    // One byte more than a segment holds, so that the value needs a second segment and both kinds
    // of header, first and following, can be checked.
    const std::string value(65, 'v');
    // A last argument of 0 asks for a new record, and the result is its first segment. Any other
    // number there overwrites the record that begins at that segment.
    EXPECT_EQ(file->WriteRecord(value.data(), 65, 0), 1U);
    file->put_IsCompressed(1, true);
    // Nine words for each of the two segments. Word 0 is the segment the value goes on at, 2 and
    // then 0 for none; word 5 is the value's whole length, held by the first segment. Word 4
    // splits the 65 bytes into 64 and 1.
    const std::vector<std::uint32_t> kHeaders[] = {{2, 0, 1, 1, 64, 65, 65, 0x10000, 0},
                                                   {0, 1, 1, 2, 1, 0, 0, 0, 0}};
    // The quotient by 9 picks the segment and the remainder the word in its header: word 10 is
    // read at 1024 + 100 + 4 = 1128 and compared with kHeaders[1][1].
    for (std::size_t word = 0; word < 18; ++word) {
        EXPECT_EQ(file->Read_ulong(1024 + word / 9 * 100 + word % 9 * 4), kHeaders[word / 9][word % 9]);
    }
    // 1024 bytes before the first segment and two segments of 100, with nothing after them.
    EXPECT_EQ(file->get_Length(), 1224U);

    char buffer[70];
    // The last byte has offset 64. An offset equal to the length, 65, is still accepted, and the
    // first one refused is 66. A read of the whole record is stricter: 70 bytes of a 65-byte value
    // are an error.
    EXPECT_NO_THROW(file->ReadRecordPart(buffer, 1, 1, 65));
    EXPECT_ERROR(ERR_INTERNAL_EMBFILE_EOF, file->ReadRecordPart(buffer, 1, 1, 66));
    EXPECT_ERROR(ERR_INTERNAL_EMBFILE_EOF, file->ReadRecord(buffer, 70, 1));
    // Segments are numbered from 1, so 0 is as wrong as a number beyond the last.
    EXPECT_ERROR(ERR_INTERNAL_WRONG_SEGMENT, file->get_RecordLength(0));
    EXPECT_ERROR_SAYING(
        ERR_INTERNAL_WRONG_SEGMENT,
        "Data in the file \"blobs\" refers to a segment (3) beyond the number that the file has (2).",
        file->get_RecordLength(3));
    // Segment 2 exists, so the number is not out of range; it is the second of a chain, which
    // calls for the other error code.
    EXPECT_ERROR_SAYING(ERR_INTERNAL_DATA_CORRUPTED,
                        "Stored data is damaged: segment 2 of \"blobs\" does not begin a value.",
                        file->DeleteRecord(2));

    // A chain that the stored words break is told as what is damaged, not as a segment that the file lacks.
    BitSet firsts;
    firsts.Append(1);
    // Offset 1124 is word 0 of segment 2, its link onwards. Pointing it at segment 1 turns the
    // chain 1, 2 into a loop, which both Diagnose and DeleteRecord must notice instead of
    // following it for ever.
    file->Write_ulong(1124, 1);
    EXPECT_FALSE(file->Diagnose(&mStream, EVerboseLevel::kVeryHigh, firsts));
    EXPECT_NE(mReport.find(u"Segment 1 already belongs to ANOTHER record."), String::kNotFound);
    EXPECT_ERROR_SAYING(
        ERR_INTERNAL_DATA_CORRUPTED,
        "Stored data is damaged: the value at segment 1 of \"blobs\" goes on at segment 1, which is "
        "not part of it.",
        file->DeleteRecord(1));
    // Offset 1044 = 1024 + 5 * 4 is the length word of segment 1. 1 << 30 is the 1073741824 of the
    // message, far more than the file's 1224 bytes.
    file->Write_ulong(1044, 1 << 30);
    EXPECT_ERROR_SAYING(
        ERR_INTERNAL_DATA_CORRUPTED,
        "Stored data is damaged: the value at segment 1 of \"blobs\" is longer (1073741824 bytes) "
        "than the file.",
        file->get_RecordLength(1));
}

TEST_F(FileKindsTest, VarCharFileBytesAndRepair) {
    CreateStorage();
    const auto file = OpenVarChars();
    // With no values in the file at all, even RecID 1 cannot be viewed.
    EXPECT_ERROR(ERR_INTERNAL_VARCHAR_CORRUPTED, file->ViewValue(1));
    file->put_RecordCount(5000);
    // Holds the first RecID of each page: 1, 0x7FF = 2047 and 0xFFD = 4093. A page thus takes 2046
    // empty values: 2047 entries of two bytes, one more than the values, and a two-byte count fill
    // 4096 bytes exactly.
    EXPECT_EQ(ReadAll(*file->get_RefFile()), "\1\0\0\0\xFF\7\0\0\xFD\x0F\0\0"s);
    file->put_RecordCount(0);
    // Without records no page has a first RecID, so the second file must shrink to nothing.
    EXPECT_TRUE(file->get_RefFile()->get_IsEmpty());

    file->WriteValue(1, "abc", 3);
    file->WriteValue(2, "de", 2);
    // The values lie end to end from the start of the first data page, which follows the header
    // and the list of pages at offset 8192.
    EXPECT_EQ(ReadAll(*file).substr(8192, 6), "abcde\0"s);
    // The table grows down from the page's end, so it reads backwards: the count 2, then the
    // starts 0 and 3, then 5, the end of the last value. A value's length is the difference of two
    // neighbours, 5 - 3 = 2 for "de".
    EXPECT_EQ(ReadAll(*file).substr(8192 + 4088), "\5\0\3\0\0\0\2\0"s);
    // 4088 bytes is the longest value that is taken, so 4089 is the first length refused.
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, file->WriteValue(1, std::string(4089, 'x').data(), 4089));

    // Two records, of which 1 counts as deleted though it still has its "abc". Diagnosis must
    // object until ClearDeletedValues has emptied it, and the value of the live record 2 must
    // survive that.
    const LiveRecords records{2, [](RecID inRecID) { return inRecID == 2; }};
    EXPECT_FALSE(file->DiagnoseValues(&mStream, EVerboseLevel::kHigh, &records, 10));
    EXPECT_NE(mReport.find(u"(!) Length of deleted 1 record is NOT zero\n"), String::kNotFound);
    file->ClearDeletedValues(records, 10);
    EXPECT_TRUE(file->DiagnoseValues(nullptr, EVerboseLevel::kNone, &records, 10));
    EXPECT_EQ(ValueOf(*file, 2), "de");
}

TEST(VarCharPageTest, EndsOutOfOrderAreFoundWhereverTheyLie) {
    // Counts below, at and past the eight pairs that are looked at together; ends past 32767 are numbers
    // without a sign.
    for (const std::uint32_t count : {0U, 1U, 7U, 8U, 9U, 16U, 17U, 300U}) {
        // A page of zeros is a valid empty one: its count is 0 and so is the entry where values
        // end. VarCharPage works on these bytes in place, so later writes to the array are seen
        // through page.
        std::array<std::uint8_t, kPageSize> bytes{};
        VarCharPage page(bytes.data());
        const std::uint8_t letter = 'x';
        for (std::uint32_t at = 0; at < count; ++at) {
            page.AppendValue({&letter, 1});
        }
        EXPECT_TRUE(page.AreEntriesInOrder()) << count;
        // Spoils one start at a time, in a fresh copy. The closing entry at index count is left
        // out, since 0xFFFF there would be in order. Index 0 is the case that shows a signed
        // comparison: as -1, the entry would stand properly before the next one, 1.
        for (std::uint32_t index = 0; index < count; ++index) {
            std::array<std::uint8_t, kPageSize> wrong = bytes;
            StoreNumber<std::uint16_t>(wrong.data() + VarCharPage::EntryOffset(index), 0xFFFF, false);
            EXPECT_FALSE(VarCharPage(wrong.data()).AreEntriesInOrder()) << count << " " << index;
        }
        // Runs up to and including count, as there is one entry more than values. These ends lie
        // far beyond the 4096 bytes of the page, so the check must look at their order and not at
        // their range.
        for (std::uint32_t index = 0; index <= count; ++index) {
            StoreNumber<std::uint16_t>(bytes.data() + VarCharPage::EntryOffset(index), 0x8000 + index, false);
        }
        EXPECT_TRUE(page.AreEntriesInOrder()) << count;
    }
}

TEST(VarCharPageTest, ValuesEmptiedInOnePassLeaveThePageAsEmptiedOneByOne) {
    // The free bytes hold leftovers, which emptying one value at a time leaves where they are.
    Dice dice;
    for (int round = 0; round < 200; ++round) {
        std::array<std::uint8_t, kPageSize> bytes{};
        VarCharPage page(bytes.data());
        // At most 300 values of at most 11 bytes take 3300 bytes, and their table 2 + 301 * 2 =
        // 604, together 3904 of 4096. Thus the appends below fit in each round.
        const std::uint32_t count = 1 + dice.Below(300);
        for (std::uint32_t at = 0; at < count; ++at) {
            const std::string value = dice.Bytes(dice.Below(at % 7 == 0 ? 1 : 12));
            page.AppendValue({reinterpret_cast<const std::uint8_t*>(value.data()), value.size()});
        }
        // The free space runs from the end of the last value, entry count, to the start of the
        // table. It has to be filled after the last append, because appending moves both borders.
        const std::string leftovers = dice.Bytes(page.get_TableOffset() - page.get_Entry(count));
        std::ranges::copy(leftovers, bytes.begin() + page.get_Entry(count));
        std::vector<RecID> emptied;
        // The page is told which RecID its first value has, and a value's index is its RecID less
        // this one.
        const RecID first = 1 + dice.Below(1000);
        // Odd rounds leave gaps of at most 3, even ones of up to 20, so both dense and sparse
        // batches occur. With few values on the page the start may already lie past them, and the
        // batch is then empty.
        for (std::uint32_t index = dice.Below(3); index < count;
             index += 1 + dice.Below(round % 2 ? 3 : 20)) {
            emptied.push_back(first + index);
        }
        // Copied before EmptyValues runs, since that changes bytes itself. Both ways then start
        // from the same page, leftovers included, and the whole page is compared, not just its
        // values.
        std::array<std::uint8_t, kPageSize> oneByOne = bytes;
        for (const RecID recID : emptied) {
            VarCharPage(oneByOne.data()).ReplaceValue(recID - first, {});
        }
        EXPECT_EQ(page.IsFreeSpaceClear(), leftovers.find_first_not_of('\0') == std::string::npos);
        page.EmptyValues(emptied, first);
        ASSERT_TRUE(bytes == oneByOne) << round;
    }
}

TEST_F(FileKindsTest, VarCharPagesStayFullWhenRecordsAreAddedInOrder) {
    CreateStorage();
    const auto file = OpenVarChars();
    for (RecID recID = 1; recID <= 4000; ++recID) {
        file->put_RecordCount(recID);
        file->WriteValue(recID, "eighteen of these.", 18);
    }
    // A value takes 18 bytes and a two-byte entry. (4096 - 4) / 20 gives 204 values to a page, and
    // 4000 / 204 rounds up to 20 pages, so no page but the last may have room for another value.
    EXPECT_EQ(file->get_LogicalPageCount(), 20U);
}

TEST_F(FileKindsTest, VarCharPagesShareRoomWhenFreedValuesAreFilledAgainWithLongerOnes) {
    CreateStorage();
    auto file = OpenVarChars();
    std::vector<std::string> model(4000, "eighteen of these.");
    for (RecID recID = 1; recID <= model.size(); ++recID) {
        file->put_RecordCount(recID);
        file->WriteValue(recID, model[recID - 1].data(), SizeOf(model[recID - 1]));
    }
    for (RecID recID = 1; recID <= model.size(); recID += 2) {
        file->WriteValue(recID, "", 0);
    }
    // The new values have 20 bytes instead of 18. A full page of 204 values has 12 bytes to spare
    // but would need 102 * 2 = 204 more, so some values must move. The data alone needs 84000 /
    // 4092, or 21 pages, against the limit of 26.
    for (RecID recID = 1; recID <= model.size(); recID += 2) {
        model[recID - 1] = "nineteen of these.." + std::to_string(recID % 7);
        file->WriteValue(recID, model[recID - 1].data(), SizeOf(model[recID - 1]));
    }
    // A split for each page would double their number.
    EXPECT_LE(file->get_LogicalPageCount(), 26U);

    // Closed before the storage goes, then opened as a new object, so the checks below see what
    // was stored and not what the old object remembered.
    file->Close();
    ReopenStorage();
    file = OpenVarChars();
    const LiveRecords records{static_cast<std::uint32_t>(model.size()), [](RecID) { return true; }};
    ASSERT_TRUE(file->DiagnoseValues(nullptr, EVerboseLevel::kNone, &records, 100));
    for (RecID recID = 1; recID <= model.size(); ++recID) {
        ASSERT_EQ(ValueOf(*file, recID), model[recID - 1]) << recID;
    }
}

TEST_F(FileKindsTest, PinnedVarCharValuesReadOneAfterAnotherAreThoseViewedOneByOne) {
    // Values long and short, empty ones, and pages whose last value ends close to the page's end, where the
    // bytes past a value cannot be read.
    CreateStorage();
    const auto file = OpenVarChars();
    // A fixed seed gives the same lengths on each run, so a failure can be repeated.
    std::mt19937 random(3);
    constexpr RecID kCount = 40;
    for (RecID recID = 1; recID <= kCount; ++recID) {
        // Two long values fill most of a page, and the short ones after them take what is left.
        const std::string value(recID % 5 == 1 || recID % 5 == 2 ? 2040 : random() % 3, 'v');
        file->put_RecordCount(recID);
        file->WriteValue(recID, value.data(), SizeOf(value));
    }
    VarCharFile::PinnedValues pinned;
    ASSERT_TRUE(file->PinValues(1, kCount, pinned));
    // How many bytes past a value's end the reader would like to touch. The flag handed to the
    // callback tells whether that stays within the page.
    constexpr std::uint32_t kPast = 24;
    std::size_t unreadablePast = 0;
    for (const auto& [first, count] :
         {std::pair<RecID, std::uint32_t>{1, kCount}, {7, 25}, {kCount - 5, 20}}) {
        // Holds the state of the walk. The callback's View gets a Place of its own, so that
        // looking up a value in the middle cannot disturb the walk it is compared with.
        VarCharFile::PinnedValues::Place place;
        // Counts the callbacks as well as checking their order. A failed ASSERT in the lambda
        // leaves just the lambda, and a walk that stops early would otherwise pass, hence the
        // comparison after it.
        std::uint32_t visited = 0;
        pinned.ForEachValue(
            first, count, kPast, place,
            [&](std::uint32_t inK, std::span<const std::uint8_t> inValue, bool inIsReadablePast) {
                ASSERT_EQ(inK, visited++);
                VarCharFile::PinnedValues::Place own;
                const std::uint8_t* pageEnd = nullptr;
                const std::span<const std::uint8_t> viewed = pinned.View(first + inK, own, pageEnd);
                // Compares addresses, not contents: both ways must show the very same bytes, and
                // past the last value both must show none.
                ASSERT_EQ(inValue.data(), viewed.data()) << first + inK;
                ASSERT_EQ(inValue.size(), viewed.size()) << first + inK;
                // Past the last value the view is of nothing.
                ASSERT_EQ(inIsReadablePast,
                          viewed.data() != nullptr && viewed.data() + viewed.size() + kPast <= pageEnd)
                    << first + inK;
                unreadablePast += viewed.data() != nullptr && !inIsReadablePast ? 1 : 0;
            });
        EXPECT_EQ(visited, count);
    }
    // Guards the test itself: if no value ended within 24 bytes of its page's end, the false side
    // of the flag would have gone unchecked.
    EXPECT_GT(unreadablePast, 0U);
}

TEST_F(FileKindsTest, VarCharValuesReadAsideAreThoseOfTheFileWhateverTheCacheHolds) {
    // Pages only in the store, one changed in the cache and one read into it; the store's bytes are the
    // pages' own only where they are neither encrypted nor of the other byte order.
    for (const auto& [layout, readsAside] : {std::pair{Layout{}, true},
                                             {Layout{.isEncrypted = true}, false},
                                             {Layout{.isOtherByteOrder = true}, false}}) {
        SCOPED_TRACE(testing::Message() << layout);
        CreateStorage(layout);
        Dice dice(11);
        constexpr RecID kCount = 900;
        std::vector<std::string> model(kCount);
        {
            // Written in turns with another file, so that the pages lie in several pieces of the volume.
            const auto file = OpenVarChars();
            const auto other = OpenFile(MakeFile(5));
            for (RecID recID = 1; recID <= kCount; ++recID) {
                // Every 97th value has 1500 to 3499 bytes and the rest fewer than 30, so pages
                // differ greatly in how many values they hold.
                model[recID - 1] = dice.Bytes(recID % 97 == 0 ? 1500 + dice.Below(2000) : dice.Below(30));
                file->put_RecordCount(recID);
                file->WriteValue(recID, model[recID - 1].data(), SizeOf(model[recID - 1]));
                if (recID % 50 == 0) {
                    WriteText(*other, recID * 64, "other");
                }
            }
            ASSERT_GT(file->get_LogicalPageCount(), 8U);
            // Closing both files and reopening the storage starts the reads with pages that are in
            // the store alone. What is changed or read from here on decides which pages the cache
            // holds.
            file->Close();
            other->Close();
        }
        ReopenStorage();
        const auto file = OpenVarChars();
        // Index 400 is RecID 401. It is written without a Flush, and the window 350 to 469 below
        // has to show the new text, not the stored one.
        model[400] = "changed in the cache";
        file->WriteValue(401, model[400].data(), SizeOf(model[400]));
        ASSERT_EQ(ValueOf(*file, 700), model[699]);

        VarCharFile::AsideValues aside;
        // For an encrypted layout or one of the other byte order the answer must be a plain false.
        // Nothing has been placed then, so neither the walk nor EndValuesAside follows.
        ASSERT_EQ(file->PlaceValuesAside(1, kCount, aside), readsAside);
        if (!readsAside) {
            continue;
        }
        // Windows from the first value, across the changed page, and past the last value, which gives none.
        for (const auto& [first, count] :
             {std::pair<RecID, std::uint32_t>{1, kCount}, {350, 120}, {kCount - 5, 20}}) {
            std::uint32_t visited = 0;
            EXPECT_TRUE(aside.ForEachValue(
                first, count, 24, [&](std::uint32_t inK, std::span<const std::uint8_t> inValue, bool) {
                    ASSERT_EQ(inK, visited++);
                    const RecID recID = first + inK;
                    ASSERT_EQ(std::string(inValue.begin(), inValue.end()),
                              recID <= kCount ? model[recID - 1] : "")
                        << recID;
                }));
            EXPECT_EQ(visited, count);
        }
        EXPECT_TRUE(file->EndValuesAside(aside));
    }
}

TEST_F(FileKindsTest, BitWalkIsNotDisturbedByTests) {
    const auto file = OpenFile<FileOfBits>(CreateMemoryFile());
    file->SetBit(20, true);
    // Bits are numbered from 1, low bit first: bit 20 lies in byte (20 - 1) / 8 = 2 at place 19 %
    // 8 = 3, which is 0x08. The file grows just as far as that byte.
    EXPECT_EQ(ReadAll(*file), "\0\0\x08"s);
    file->SetBit(3, true);
    file->SetBit(90, true);
    EXPECT_EQ(file->FindFirstSetBit(), 3U);
    // Reads a bit between two steps of the walk. The next step must still go on from 3 and find
    // 20, not from 90.
    EXPECT_TRUE(file->get_Bit(90));
    EXPECT_EQ(file->FindNextSetBit(), 20U);
    EXPECT_EQ(file->FindLastSetBit(), 90U);
    // 0 means that there is no further bit. The failed step leaves the walk at 90, as the step
    // back to 20 after it shows.
    EXPECT_EQ(file->FindNextSetBit(), 0U);
    EXPECT_EQ(file->FindPrevSetBit(), 20U);
    file->SetBitCountFill(0, 16, true);
    // All 16 bits have been set anew, so there is no clear one to find and the answer is 0.
    EXPECT_EQ(file->FindFirstClearBit(), 0U);
}

/// Reads skip the bytes of a file once it is known to hold no set bit, so each way of setting one must be
/// seen by the next read, however many reads came before, at random or side by side, of many bits or one.
TEST_F(FileKindsTest, ReadsOfAClearFileSeeEveryChange) {
    CreateStorage();
    // Static, so that the lambdas can use it without capturing it, even where it is bound to a
    // reference.
    static constexpr std::uint16_t kHeader = 13;
    constexpr std::uint32_t kBits = 64 * 1024;
    constexpr std::uint32_t kTarget = 65'500;
    // The byte that holds the target: 13 + 65499 / 8 = 8200, in the third page of the file. It
    // covers the bits 65497 to 65504.
    constexpr std::uint64_t kTargetByte = kHeader + (kTarget - 1) / 8;
    const auto open = [this] { return OpenFile<FileOfBits>(MakeFile(1), kHeader); };
    // The first are spread wide enough that they are read one by one; the others lie close, and end at the
    // target. Neither holds a neighbour of it that the changes below set too.
    std::vector<std::uint32_t> apart(512);
    std::vector<std::uint32_t> near(512);
    for (std::uint32_t i = 0; i < apart.size(); ++i) {
        apart[i] = 1 + i * 128;
        near[i] = kTarget - (static_cast<std::uint32_t>(near.size()) - 1 - i) * 25;
    }
    // Takes the place of bit 65409, so that both lists end with the target and bits.back() is its
    // answer whichever list was read.
    apart.back() = kTarget;
    const auto readsTarget = [&](FileOfBits& ioFile) {
        std::vector<std::uint8_t> bits(apart.size());
        bool isTargetAlone = true;
        bool isTargetSet = true;
        // Each list is read twice in turn, so that the later reads run after the earlier ones may
        // have found the file clear.
        for (int read = 0; read < 4; ++read) {
            ioFile.ReadBits(read % 2 == 0 ? apart : near, bits);
            // The number of ones equals the last answer just when nothing but the target is set: 0
            // == 0 in a clear file, 1 == 1 after a change. A stray bit would make the count
            // larger.
            isTargetAlone &= std::ranges::count(bits, 1) == bits.back();
            isTargetSet &= bits.back() != 0;
            isTargetAlone &= ioFile.ReadSparseBit(kTarget) == (bits.back() != 0) && !ioFile.ReadSparseBit(1);
        }
        EXPECT_TRUE(isTargetAlone);
        // True when each of the four reads saw the bit, so one stale read is enough to fail the
        // caller's check.
        return isTargetSet;
    };

    using Change = std::function<void(smart_ptr<FileOfBits>&)>;
    // The nearest other bit that is read is 65475. The byte written covers 65497 to 65504 and the
    // regrown part 65481 to 65500, so neither change disturbs the rule that the target is alone.
    const std::pair<const char*, Change> changes[] = {
        {"bit", [](auto& ioFile) { ioFile->SetBit(kTarget, true); }},
        {"byte", [](auto& ioFile) { ioFile->Write_uchar(kTargetByte, 0xFF); }},
        {"fill", [](auto& ioFile) { ioFile->FillBy(kTargetByte, 3, 1); }},
        {"regrown", [](auto& ioFile) { ioFile->SetBitCountFill(kTarget - 20, kTarget, true); }},
        {"while closed",
         [&](auto& ioFile) {
             // The bit is set through a second object while this one is closed. Anything this
             // object learnt before Close has to be forgotten by the time it is open again.
             ioFile->Flush();
             ioFile->Close();
             const auto other = open();
             other->SetBit(kTarget, true);
             other->Flush();
             other->Close();
             ioFile->Open();
         }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        auto file = open();
        // The changes share file 1, so the bits left by the one before are dropped first.
        file->SetBitCount(0);
        // Puts set bits into the 13 bytes of the header. They are no bits of the file, and a
        // search that took them in would find the file not clear.
        file->Write_ulong(0, 0xFFFFFFFF);
        file->SetBitCountFill(0, kBits, false);
        // Needed for more than its answer: these reads are what may let the file note that it is
        // clear, and the change that follows has to undo that.
        EXPECT_FALSE(readsTarget(*file));
        change(file);
        EXPECT_TRUE(readsTarget(*file));
        file->Flush();
    }
}

/// A survey of a file for a set bit reads its bytes eight at a step and the rest of each page one by one: a
/// bit set in the first byte after the header, within a step, at either side of a page's end, or in the
/// file's last byte is found, and a clear file is known to be clear.
TEST_F(FileKindsTest, ASurveyFindsABitSetAnywhere) {
    CreateStorage();
    static constexpr std::uint16_t kHeader = 13;
    constexpr std::uint32_t kBits = 64 * 1024;
    // Gives the first bit of a byte counted from the start of the file, header included: byte 13
    // gives 1, byte 20 gives 57 and byte 4095, the last of the first page, gives 32657.
    const auto bitInByte = [](std::uint32_t inByte) { return (inByte - kHeader) * 8 + 1; };
    const auto file = OpenFile<FileOfBits>(MakeFile(1), kHeader);
    // None, then bits in the bytes named.
    for (const std::uint32_t bit : {0U, 1U, 8U, bitInByte(20), bitInByte(kPageSize - 1), bitInByte(kPageSize),
                                    bitInByte(kPageSize + 7), bitInByte(kPageSize + 8), kBits}) {
        SCOPED_TRACE(bit);
        // Cutting the file to nothing before it is filled with clear bits removes the bit of the
        // round before.
        file->SetBitCount(0);
        file->SetBitCountFill(0, kBits, false);
        if (bit != 0) {
            file->SetBit(bit, true);
        }
        // Checked both ways: a bit that is missed would hide data from reads, and a clear file
        // taken for one with bits would make them slower for nothing.
        EXPECT_EQ(file->MayHoldSetBit(), bit != 0);
    }
}

/// Another key makes the pages in memory read other bytes, so what reads learnt of the old ones goes too.
TEST_F(FileKindsTest, ReadsOfAClearFileSeeTheBytesOfANewKey) {
    CreateStorage();
    constexpr std::uint32_t kBits = 64 * 1024;
    // Kept aside because the key is set on this inner file while the bits are read through the
    // file above it.
    const smart_ptr<I_File> inner = MakeFile(1);
    const auto file = OpenFile<FileOfBits>(inner);
    SetKey(inner, "first");
    file->SetBitCountFill(0, kBits, false);
    // Stores the zeros under the first key, so that there are bytes for the second key to read
    // differently.
    file->Flush();
    std::vector<std::uint32_t> numbers;
    // 61 and 8 have no common factor, so the sample falls on each of the eight places within a
    // byte.
    for (std::uint32_t number = 1; number <= kBits; number += 61) {
        numbers.push_back(number);
    }
    std::vector<std::uint8_t> bits(numbers.size());
    for (int read = 0; read < 4; ++read) {
        file->ReadBits(numbers, bits);
        ASSERT_EQ(std::ranges::count(bits, 0), std::ssize(bits));
    }

    SetKey(inner, "second");
    // The expected bits are worked out from the bytes as they read under the new key. Bit 62, for
    // example, is place 5 of byte 7. The shift may carry in a sign, but the mask with 1 drops it.
    const std::string bytes = ReadAll(*file);
    std::vector<std::uint8_t> expected;
    for (const std::uint32_t number : numbers) {
        expected.push_back((bytes.at((number - 1) / 8) >> ((number - 1) % 8) & 1) != 0);
    }
    // Without a set bit among those expected, a file still taken for clear would pass the
    // comparison below.
    ASSERT_GT(std::ranges::count(expected, 1), 0);
    file->ReadBits(numbers, bits);
    EXPECT_EQ(bits, expected);
}

/// Whatever bytes are damaged, every operation ends, at worst with a coded error.
TEST_F(FileKindsTest, RandomDamageNeverCrashes) {
    CreateStorage({.mode = DbMode::kDscDatBlbInd, .isOtherByteOrder = true});
    Dice dice;
    const std::string value = dice.Bytes(900);
    for (RecID recID = 1; recID <= 12; ++recID) {
        const auto values = OpenVarChars();
        values->WriteValue(recID, value.data(), 900);
        values->Flush();
        // 150 bytes take three segments, 64 + 64 + 22, so record n begins at segment 3n - 2: 1, 4,
        // 7 and so on. The operations below find the records by that rule.
        OpenSegments()->WriteRecord(value.data(), 150, 0);
    }
    // Closed first, so that the copy taken next is a complete database, the sound state from which
    // each run starts.
    mStorage->Close();
    const std::string sound = mFolder.ReadFile("db.zdb");

    // Bytes that steer the code are mostly small numbers at the two ends of a page.
    const auto damage = [&](std::string inBytes) {
        for (int count = 0; count < 3; ++count) {
            const std::size_t page = dice.Below(inBytes.size() / kPageSize) * kPageSize;
            // One place near the page's start, one in its last 12 bytes and one anywhere. The
            // value written is below 16 half of the time and otherwise any byte.
            const std::size_t places[] = {dice.Below(100), kPageSize - 1 - dice.Below(12),
                                          dice.Below(kPageSize)};
            inBytes[page + places[dice.Below(3)]] = static_cast<char>(dice.Below(dice.Below(2) ? 16 : 256));
        }
        return inBytes;
    };
    // Each opens its files afresh, so that the damaged bytes are read by a new object. The RecIDs
    // handed in run from 1 to 12, those written above, and ThrowOut gets file 1, 2 or 3.
    const std::function<void(RecID)> kOperations[] = {
        [&](RecID inRecID) { ValueOf(*OpenVarChars(), inRecID); },
        [&](RecID inRecID) { OpenVarChars()->WriteValue(inRecID, sound.data(), 2000); },
        [&](RecID inRecID) { OpenVarChars()->put_RecordCount(inRecID); },
        [&](RecID) { OpenVarChars()->DiagnoseValues(nullptr, EVerboseLevel::kNone, nullptr, 900); },
        [&](RecID inRecID) { RecordOf(*OpenSegments(), 3 * inRecID - 2); },
        [&](RecID inRecID) { OpenSegments()->DeleteRecord(3 * inRecID - 2); },
        [&](RecID inRecID) { OpenSegments()->Compact(10, inRecID); },
        [&](RecID inRecID) { MakeFile(inRecID % 3 + 1)->ThrowOut(); },
        [&](RecID) { mStorage->Compact(); },
        [&](RecID) { mStorage->Diagnose(nullptr, EVerboseLevel::kNone); },
    };
    // Lets through an xException with a code other than zero. A different type of exception is not
    // caught and fails the test, as does a crash or a hang.
    const auto tolerate = [](const std::function<void()>& inAction) {
        try {
            inAction();
        } catch (const xException& error) {
            EXPECT_NE(error.get_ErrorCode(), ErrorCode{});
        }
    };
    for (int run = 0; run < 600; ++run) {
        // Damages a copy of the sound bytes, so damage does not add up from run to run. Within a
        // run it does: an operation meets whatever the ones before it left.
        mFolder.WriteFile("db.zdb", damage(sound));
        // The outer call covers a storage that cannot even be opened, in which case the operations
        // are skipped. The inner one lets the remaining operations run after one has failed.
        tolerate([&] {
            mStorage->Open();
            for (const auto& operation : kOperations) {
                tolerate([&] { operation(1 + dice.Below(12)); });
            }
            mStorage->Close();
        });
    }
}

/// Seeded runs against plain models, with a reopening in between.
class FileModelTest : public FileKindsTest, public ::testing::WithParamInterface<Layout> {
protected:
    FileModelTest() { CreateStorage(GetParam()); }

    // Closes the file before the storage and replaces it by a new object, so whatever the caller
    // checks next comes from the stored bytes.
    template <class File, class Open>
    void Reopen(smart_ptr<File>& ioFile, Open inOpen) {
        ioFile->Close();
        ReopenStorage();
        ioFile = inOpen();
    }

    Dice mDice;
};

/// Exchanges the ends of a page, so that a page converted once too often or too seldom shows.
class EndSwapper final : public I_Page_ByteSwapper {
public:
    // An exchange is its own inverse, so both directions have the same body, and one conversion
    // too many or too few leaves the two bytes in each other's place.
    void SwapBytesFromNative(PageBytes ioPage) const override { std::swap(ioPage.front(), ioPage.back()); }
    void SwapBytesToNative(PageBytes ioPage) const override { std::swap(ioPage.front(), ioPage.back()); }
};

TEST_P(FileModelTest, PageFile) {
    // Does without OpenFile, because the swapper has to be in place before the file is created or
    // opened. The first call creates the file and the later ones open it.
    const auto open = [this] {
        auto file = MakeRef<PageFile>(MakeFile(1));
        file->put_ByteSwapper(MakeRef<EndSwapper>());
        file->get_Exists() ? file->Open() : file->Create();
        return file;
    };
    auto file = open();
    // Element i holds the stamp of logical page i + 1. Inserting or deleting a page shifts those
    // after it, in the file as in the vector.
    std::vector<std::uint32_t> model;
    std::uint32_t stamp = 0;
    // The counts lie around 1024, how many four-byte numbers a page of the list could hold, so a
    // second list page has to come, go and come again, and at last the file is emptied.
    for (const std::size_t target : {1100, 1024, 900, 1025, 0}) {
        while (model.size() != target) {
            // While growing, one more number is allowed than there are pages, which appends; while
            // shrinking, just the existing ones are drawn.
            const std::uint32_t number = 1 + mDice.Below(model.size() + (model.size() < target));
            if (model.size() < target) {
                file->MakeNewLogicalPage(number);
                PageRef page = file->PinLogicalPage(number);
                page.MarkDirty();
                // The stamp covers the page's first byte, one of the two that EndSwapper
                // exchanges, so a wrong conversion changes the number read back.
                StoreNumber<std::uint32_t>(page.get_Bytes(), ++stamp);
                model.insert(model.begin() + (number - 1), stamp);
            } else {
                file->DeleteLogicalPage(number);
                model.erase(model.begin() + (number - 1));
            }
        }
        Reopen(file, open);
        ASSERT_TRUE(file->Diagnose(nullptr, EVerboseLevel::kNone));
        ASSERT_EQ(file->get_LogicalPageCount(), target);
        // Exactly 1024 pages already need the second list page, and falling to 900 must give it
        // back. An empty file keeps one.
        EXPECT_EQ(file->get_InventoryPageCount(), target >= 1024 ? 2U : 1U);
        Page page(*file);
        // Load ends the loop by failing past the last page. The count checked above is what keeps
        // number within the model.
        for (std::uint32_t number = 1; page.Load(number); ++number) {
            ASSERT_EQ(LoadNumber<std::uint32_t>(page.get_Buffer()), model[number - 1]);
        }
    }
}

// Compacts in small steps and keeps the model in step, then checks that no unused segment is left.
void CompactSegments(SegmentFile& ioFile, std::map<std::uint32_t, std::string>& ioModel) {
    while (!ioFile.get_IsCompact()) {
        std::uint32_t oldFirst = 0;
        // A result other than 0 is the new first segment of a record that moved, and oldFirst the
        // one it had. The model must follow at once, since the next call may move the record again
        // or give its old number to another.
        if (const std::uint32_t newFirst = ioFile.Compact(3, oldFirst)) {
            ioModel[newFirst] = ioModel.extract(oldFirst).mapped();
        }
    }
    std::size_t needed = 0;
    for (const auto& [first, bytes] : ioModel) {
        // Rounds up to whole segments: 64 bytes take 1 and 65 take 2. An empty record still takes
        // one, as its first segment is what names it.
        needed += std::max<std::size_t>(1, (bytes.size() + 63) / 64);
    }
    EXPECT_EQ(ioFile.get_SegmentCount(), needed);
}

TEST_P(FileModelTest, SegmentFile) {
    auto file = OpenSegments();
    std::map<std::uint32_t, std::string> model;
    for (int step = 1; step <= 3000; ++step) {
        // Half of the lengths are 0, 64, 128 or 192, the edges where a value fills its last
        // segment exactly; the others are any length below 1500.
        const std::string bytes = mDice.Bytes(mDice.Below(2) ? mDice.Below(1500) : 64 * mDice.Below(4));
        // With nothing stored, a new record is the one action possible. Otherwise 0 and 1 both
        // write one, so the file tends to grow while the other five work on it.
        const std::uint32_t action = model.empty() ? 0 : mDice.Below(7);
        if (action < 2) {
            model[file->WriteRecord(bytes.data(), SizeOf(bytes), 0)] = bytes;
            continue;
        }
        auto& [first, record] = *std::next(model.begin(), mDice.Below(model.size()));
        // May equal the length, so that a part can be written right at the end or an empty one
        // read there.
        const std::uint32_t offset = mDice.Below(record.size() + 1);
        if (action == 2) {
            file->DeleteRecord(first);
            // Erases by a copy of the key, because first refers into the very node that goes.
            // Neither first nor record may be used after this.
            model.erase(std::uint32_t{first});
        } else if (action == 3) {
            file->WriteRecord(bytes.data(), SizeOf(bytes), first);
            record = bytes;
        } else if (action == 4) {
            file->WriteRecordPart(bytes.data(), SizeOf(bytes), first, offset);
            // The count is cut to what is left of the string, so a part may reach past the end and
            // lengthen the record: 5 bytes at offset 8 of a 10-byte record make it 13 long.
            record.replace(offset, bytes.size(), bytes);
        } else if (action == 5) {
            file->ResizeRecord(first, SizeOf(bytes));
            // A string grows by zero bytes, so this also demands that ResizeRecord fill what it
            // adds with zeros.
            record.resize(bytes.size());
        } else {
            std::string part(record.size() - offset, '?');
            file->ReadRecordPart(part.data(), SizeOf(part), first, offset);
            ASSERT_TRUE(part == record.substr(offset));
        }
        if (step % 200 == 0) {
            CompactSegments(*file, model);
        }
    }

    Reopen(file, [this] { return OpenSegments(); });
    BitSet firsts;
    for (const auto& [first, record] : model) {
        firsts.Append(first);
        ASSERT_TRUE(RecordOf(*file, first) == record);
    }
    EXPECT_TRUE(file->Diagnose(nullptr, EVerboseLevel::kNone, firsts));
}

TEST_P(FileModelTest, VarCharFile) {
    auto file = OpenVarChars();
    std::vector<std::string> model;
    for (int round = 0; round < 8; ++round) {
        // May cut the file or lengthen it. Records that are added this way have empty values, in
        // the model as in the file.
        model.resize(mDice.Below(4000));
        file->put_RecordCount(static_cast<std::uint32_t>(model.size()));
        // Every other round writes in RecID order from time to time, as a refill of freed RecIDs does.
        RecID ascending = 1;
        for (int step = 0; step < 1000; ++step) {
            // Goes up by 1 to 3 and starts again near the front once it has passed the end.
            ascending = ascending > model.size() ? 1 + mDice.Below(50) : ascending + 1 + mDice.Below(3);
            // Every third step appends. In odd rounds most of the others ascend, and the rest fall
            // anywhere, up to five past the end, which makes the file grow by several records at
            // once.
            const RecID recID = step % 3 == 0                     ? model.size() + 1
                                : round % 2 == 1 && step % 8 != 1 ? ascending
                                                                  : 1 + mDice.Below(model.size() + 5);
            // Empty, short twice, any length, or the longest allowed. A value of 4088 bytes leaves
            // no room for others with bytes of their own, so it forces pages to split.
            const std::uint32_t kLengths[] = {0, mDice.Below(30), mDice.Below(30), mDice.Below(4089), 4088};
            model.resize(std::max<std::size_t>(model.size(), recID));
            model[recID - 1] = mDice.Bytes(kLengths[mDice.Below(5)]);
            file->WriteValue(recID, model[recID - 1].data(), SizeOf(model[recID - 1]));
            if (mDice.Below(16) == 0) {
                // The count leaves the last page current, so the RecID just written, whose value may have
                // moved others to a new page, is sought again, and so is its fetch, started first.
                ASSERT_EQ(file->get_RecordCount(), model.size());
                // Half of the reads go back to the record just written, the others to one
                // anywhere.
                const RecID read = mDice.Below(2) == 0 ? recID : 1 + mDice.Below(model.size());
                file->Prefetch(std::span(&read, 1));
                ASSERT_TRUE(ValueOf(*file, read) == model[read - 1]) << read;
            }
        }
        Reopen(file, [this] { return OpenVarChars(); });

        const LiveRecords records{static_cast<std::uint32_t>(model.size()), [](RecID) { return true; }};
        ASSERT_TRUE(file->DiagnoseValues(nullptr, EVerboseLevel::kNone, &records, 4088));
        for (RecID recID = 1; recID <= model.size(); ++recID) {
            ASSERT_TRUE(ValueOf(*file, recID) == model[recID - 1]) << recID;
        }
        // One past the last record of a filled file reads as an empty value, not as an error.
        EXPECT_EQ(ValueOf(*file, records.physicalCount + 1), "");
    }
}

TEST_P(FileModelTest, VarCharValuesWrittenInRecIDOrderAreStoredAsIfWrittenOneByOne) {
    // Written in RecID order, a page keeps room open after the value last written; written from the last
    // RecID down, it never does. While every value fits its page, both must store the same bytes.
    auto upwards = OpenVarChars(1);
    auto downwards = OpenVarChars(3);
    std::vector<std::string> model(3000);
    const auto write = [&](VarCharFile& ioFile, RecID inRecID) {
        ioFile.WriteValue(inRecID, model[inRecID - 1].data(), SizeOf(model[inRecID - 1]));
    };
    for (RecID recID = 1; recID <= model.size(); ++recID) {
        model[recID - 1] = mDice.Bytes(mDice.Below(12));
        write(*upwards, recID);
        write(*downwards, recID);
    }
    for (int round = 0; round < 6; ++round) {
        // No value grows beyond its first length, so none leaves its page.
        std::vector<std::string> next = model;
        // Touches scattered records, starting at 1 or 2 in turn, and cuts each to a random part of
        // its length, perhaps to nothing or not at all.
        for (RecID recID = 1 + round % 2; recID <= model.size(); recID += 1 + mDice.Below(3)) {
            next[recID - 1].resize(mDice.Below(next[recID - 1].size() + 1));
        }
        for (RecID recID = 1; recID <= model.size(); ++recID) {
            if (next[recID - 1] != model[recID - 1]) {
                model[recID - 1] = next[recID - 1];
                write(*upwards, recID);
            }
            // Reads in the middle of the upward pass must see right values even while a page has
            // room held open, and the flushes further down must store such a page properly.
            if (mDice.Below(40) == 0) {
                const RecID read = 1 + mDice.Below(model.size());
                ASSERT_TRUE(ValueOf(*upwards, read) == model[read - 1]) << read;
            }
            if (mDice.Below(400) == 0) {
                upwards->Flush();
            }
        }
        // Writes each value, changed or not, so writing a value over itself must leave the page's
        // bytes as they were.
        for (RecID recID = static_cast<RecID>(model.size()); recID > 0; --recID) {
            write(*downwards, recID);
        }
        upwards->Flush();
        downwards->Flush();
        ASSERT_TRUE(ReadAll(*upwards) == ReadAll(*downwards)) << round;
        // Refill the emptied values, longer than before, so that pages share and split.
        for (RecID recID = 1; recID <= model.size(); ++recID) {
            // Both files get the same writes in the same order here, so their pages split alike
            // and the next round starts from equal files.
            if (model[recID - 1].size() < 4) {
                model[recID - 1] = mDice.Bytes(4 + mDice.Below(30));
                write(*upwards, recID);
                write(*downwards, recID);
            }
        }
    }
    Reopen(upwards, [&] { return OpenVarChars(1); });
    const LiveRecords records{static_cast<std::uint32_t>(model.size()), [](RecID) { return true; }};
    ASSERT_TRUE(upwards->DiagnoseValues(nullptr, EVerboseLevel::kNone, &records, 4088));
    for (RecID recID = 1; recID <= model.size(); ++recID) {
        ASSERT_TRUE(ValueOf(*upwards, recID) == model[recID - 1]) << recID;
    }
}

TEST_P(FileModelTest, VarCharValuesEmptiedTogetherAreStoredAsIfEmptiedOneByOne) {
    // A batch of records takes a page's values at once where they ascend; anything else, and records past the
    // last value, go one by one. A room left open by a write in RecID order is found by some batches.
    auto together = OpenVarChars(1);
    auto oneByOne = OpenVarChars(3);
    // Longer than the 3000 records written, so the rest stand for records with empty values.
    std::vector<std::string> model(4000);
    const auto write = [&](RecID inRecID, const std::string& inValue) {
        model[inRecID - 1] = inValue;
        for (VarCharFile* file : {together.get(), oneByOne.get()}) {
            file->WriteValue(inRecID, inValue.data(), SizeOf(inValue));
        }
    };
    for (RecID recID = 1; recID <= 3000; ++recID) {
        write(recID, mDice.Bytes(mDice.Below(recID % 5 == 0 ? 1 : 40)));
    }
    for (int round = 0; round < 40; ++round) {
        std::vector<RecID> batch;
        // The gaps are at most 12 in two rounds of three and up to 400 in the third, so a page has
        // many values to empty, or few or none.
        for (RecID recID = 1 + mDice.Below(5); recID <= 3000;
             recID += 1 + mDice.Below(round % 3 ? 12 : 400)) {
            batch.push_back(recID);
        }
        // Breaks the ascending order in the middle and names the last record twice, so the batch
        // cannot be taken as one rising run.
        if (round % 4 == 1) {
            std::swap(batch[batch.size() / 2], batch[batch.size() / 2 + 1]);
            batch.push_back(batch.back());
        }
        if (round % 5 == 2) {
            const auto count = static_cast<RecID>(together->get_RecordCount());
            batch.push_back(count + 1 + mDice.Below(3));
            batch.push_back(count + 600);
        }
        // Two writes in RecID order, ending at the batch's first record where that is not 1, leave
        // room open in the page where the batch begins its work.
        if (round % 2 == 0) {
            const RecID opened = batch.front() > 1 ? batch.front() - 1 : batch.front();
            write(opened, mDice.Bytes(mDice.Below(6)));
            write(opened + 1, mDice.Bytes(mDice.Below(6)));
        }
        together->WriteEmptyValues(batch);
        for (const RecID recID : batch) {
            oneByOne->WriteValue(recID, nullptr, 0);
            // A batch may name records beyond the model's 4000, which have nothing to clear here.
            if (recID <= model.size()) {
                model[recID - 1].clear();
            }
        }
        together->Flush();
        oneByOne->Flush();
        ASSERT_TRUE(ReadAll(*together) == ReadAll(*oneByOne)) << round;
        // The first RecIDs of the pages must agree too, since equal values could still be divided
        // among pages differently.
        ASSERT_TRUE(ReadAll(*together->get_RefFile()) == ReadAll(*oneByOne->get_RefFile())) << round;
        // Refilled, longer than before, so that pages share and split before the next batch.
        for (RecID recID = 1; recID <= 3000; ++recID) {
            if (model[recID - 1].empty() && mDice.Below(3) == 0) {
                write(recID, mDice.Bytes(1 + mDice.Below(60)));
            }
        }
    }
    Reopen(together, [&] { return OpenVarChars(1); });
    // Goes by the file's own count, which need not be that of the model; a record past the model's
    // end has to read as empty.
    for (RecID recID = 1; recID <= together->get_RecordCount(); ++recID) {
        ASSERT_TRUE(ValueOf(*together, recID) == (recID <= model.size() ? model[recID - 1] : "")) << recID;
    }
}

TEST_P(FileModelTest, FileOfBits) {
    const auto open = [this] { return OpenFile<FileOfBits>(MakeFile(1), 13); };
    auto file = open();
    BitSet model;
    for (int round = 0; round < 60; ++round) {
        const std::uint32_t oldCount = model.get_MaxValue();
        // Every fourth round may jump to any size up to 1.5 million bits. The others draw from 1
        // to 20 past the old count, so they mostly cut the file and sometimes extend it a little.
        const std::uint32_t count = 1 + mDice.Below(round % 4 == 0 ? 1500000 : oldCount + 20);
        const bool fill = mDice.Below(2) != 0;
        file->SetBitCountFill(oldCount, count, fill);
        model.put_MaxValue(count);
        // The fill applies to added bits alone: from 100 to 120 it sets 101 to 120. When the file
        // is cut, the bits that stay keep their values.
        if (fill && count > oldCount) {
            model.SetItemsInRange(oldCount + 1, count);
        }
        for (int step = 0; step < 10; ++step) {
            const std::uint32_t number = 1 + mDice.Below(count);
            ASSERT_EQ(file->get_Bit(number), model.Include(number));
            // The second number is either the neighbour, mostly in the same byte, or one anywhere
            // below twice the count. It can be 0 or lie past the end, and must then read as the
            // model has it.
            const std::uint32_t numbers[] = {number, step % 2 == 0 ? number + 1 : mDice.Below(2 * count)};
            std::uint8_t bits[std::size(numbers)];
            file->ReadBits(numbers, bits);
            ASSERT_TRUE(
                std::ranges::equal(numbers, bits, {}, [&](RecID inBit) { return model.Include(inBit); }));
            ASSERT_EQ(file->FindSetBitAfter(number), model.NextBit_1(number));
            ASSERT_EQ(file->FindSetBitBefore(number), model.PrevBit_1(number));
            // Flips the bit in both, so set and clear bits go on changing while the searches above
            // are compared.
            file->SetBit(number, !model.Include(number));
            model.Include(number) ? model.Remove(number) : model.Append(number);
        }
        // Marks cleared together, as a column write clears those of its records: ascending with gaps, one
        // anywhere among them, and a 0.
        std::vector<std::uint32_t> cleared;
        for (std::uint32_t number = 1 + mDice.Below(40); number <= count; number += 1 + mDice.Below(40)) {
            cleared.push_back(number);
        }
        cleared.insert(cleared.begin() + static_cast<std::ptrdiff_t>(cleared.size() / 2),
                       {1 + mDice.Below(count), 0});
        file->ClearBits(cleared);
        for (const std::uint32_t number : cleared) {
            // 0 names no bit, and ClearBits has to pass over it. The test for Include also covers
            // a number that was clear already or stands in the list twice.
            if (number != 0 && model.Include(number)) {
                model.Remove(number);
            }
        }
        // A run of records, as a table's walk reads them, may begin and end at any bit and cross pages.
        const std::uint32_t first = 1 + mDice.Below(count);
        // Up to 80,000 bits are 10,000 bytes, more than two pages. The length is cut so that the
        // run ends at the last bit at the latest.
        std::vector<std::uint32_t> run(std::min<std::uint32_t>(1 + mDice.Below(80'000), count - first + 1));
        std::iota(run.begin(), run.end(), first);
        std::vector<std::uint8_t> runBits(run.size());
        file->ReadBits(run, runBits);
        ASSERT_TRUE(std::ranges::equal(run, runBits, {}, [&](RecID inBit) { return model.Include(inBit); }));
        // Comes before the comparison of the whole set, so in these rounds that comparison is made
        // against stored bytes.
        if (round % 10 == 0) {
            Reopen(file, open);
        }
        ASSERT_TRUE(std::ranges::equal(file->LoadBitSet()->get_Bytes(), model.get_Bytes()));
    }
}

// Runs each model test on the plain layout and on one that is both encrypted and of the other byte
// order, so that page conversion and encryption work together under the same operations.
INSTANTIATE_TEST_SUITE_P(Layouts, FileModelTest,
                         ::testing::Values(Layout{}, Layout{.isOtherByteOrder = true, .isEncrypted = true}),
                         ::testing::PrintToStringParamName());

}  // namespace
}  // namespace ork::test
