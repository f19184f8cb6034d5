/*
 * Checks blob and picture fields by changing records of a real table and comparing what comes back
 * with what went in. A write through a field's interface touches only the table's current record,
 * and AddRecord or UpdateRecord then stores it, so put_RecID or SetBlank selects the record first.
 * Reading by record number needs no such move. Several tests also look below the values, at
 * segments, file size and diagnosis, where lost or shared space would show.
 */
#include "ORK/prot/Structure_Storage/FieldStorage/ORK_SegmentStorage.h"
#include "ZShared/Pictures/PictureCodecs.h"
#include "tests/Fields/FieldTest.h"
#include "tests/Support/FailingDisk.h"

namespace ork::test {
namespace {

class BlobTest : public FieldTest {
protected:
    BlobTest() { AddField(EValueType::kBLOB); }

    I_FldBlobEx& Blob(const String& inName = "f") const { return FaceOf<I_FldBlobEx>(inName); }
    BLOBStorage& Storage() const { return dynamic_cast<BLOBStorage&>(*Field().get_FldStorage()); }

    RecID Add(const Bytes& inData) {
        T().SetBlank();
        Blob().WriteData(inData);
        return T().AddRecord();
    }

    Bytes Read(RecID inRecID, const String& inName = "f") {
        Bytes data(Blob(inName).GetRecordDataSize(inRecID));
        Blob(inName).ReadRecordData(inRecID, data);
        return data;
    }
};

TEST_F(BlobTest, RandomChangesMatchAModelAndLeakNoSegment) {
    std::mt19937 random(3);
    std::map<RecID, Bytes> model;
    for (int step = 0; step < 600; ++step) {
        Bytes data = MakeBytes(random() % 5000, step);
        // Growing to three records first keeps the modulus below from being zero: a delete runs
        // only with at least three records, so two or more remain.
        if (model.size() < 3) {
            model[Add(data)] = data;
            continue;
        }
        // Both names refer into the map node, so assigning to stored updates the model itself, and
        // inserting other records does not move it.
        auto& [recID, stored] = *std::next(model.begin(), random() % model.size());
        T().put_RecID(recID);
        switch (random() % 8) {
            case 0: model[Add(data)] = data; break;
            // Without SetBlank the current record is still loaded, so this adds a second record
            // with the same value.
            case 1: model[T().AddRecord()] = stored; break;
            case 2:
                Blob().WriteData(stored = data);
                T().UpdateRecord();
                break;
            case 3:
                // Resizing the vector cuts it or pads it with zeros; going from 100 to 300 bytes,
                // for example, must read back as the old data and 200 zeros.
                stored.resize(data.size());
                Blob().put_DataSize(data.size());
                T().UpdateRecord();
                break;
            case 4: Blob().WriteData(data); break;  // abandoned
            case 5: Blob().Compact(random() % 20); break;
            // The key is copied because recID lives in the node that erase destroys.
            default: T().DeleteRecord(); model.erase(RecID{recID});
        }
        if (step % 150 == 100) {
            Blob().put_Compressed(!Blob().get_Compressed());
            Reopen();
        }
    }
    for (const auto& [recID, data] : model) {
        ASSERT_EQ(Read(recID), data) << recID;
    }
    EXPECT_TRUE(IsSound());

    // Emptying the surviving values should free the last segments; one still counted would belong
    // to a deleted record, a replaced value or an abandoned write.
    for (const auto& [recID, data] : model) {
        T().put_RecID(recID);
        Blob().DeleteData();
        T().UpdateRecord();
    }
    EXPECT_EQ(Storage().get_SegmentFile().get_SegmentCount(), 0u);
}

TEST_F(BlobTest, ALargeValueIsCopiedAndReplacedWithoutGrowth) {
    const Bytes data = MakeBytes(6 << 20);
    Add(data);
    T().AddRecord();
    // Measured once both copies exist, so the three replacements must fit, after compaction, in
    // the space of two values.
    const std::uint64_t size = Field().get_Size();
    for (int round = 0; round < 3; ++round) {
        Blob().WriteData(data);
        T().UpdateRecord();
    }
    while (!Blob().Compact(kNoRecordLimit)) {
    }
    EXPECT_EQ(Field().get_Size(), size);
    EXPECT_TRUE(Read(1) == data && Read(2) == data);
}

TEST_F(BlobTest, BulkUpdatesAndCopiesGiveEachRecordItsOwnData) {
    AddField(EValueType::kBLOB, kFieldCompressed, {}, "g");
    Add(MakeBytes(3000));
    Add({});
    const Bytes data = MakeBytes(2000, 5);
    Blob().WriteData(data);
    T().UpdateAllRecords();

    T().put_RecID(1);
    Field("g").CopyValueFrom(Field());
    T().UpdateRecord();
    EXPECT_EQ(Read(1), data);
    EXPECT_EQ(Read(2), data);
    EXPECT_EQ(Read(1, "g"), data);
    EXPECT_LT(Blob("g").get_RawDataSize(), data.size());
    EXPECT_TRUE(IsSound());

    Bytes roomy(5000);
    EXPECT_EQ(Blob("g").ReadData(roomy), data.size());

    // Moves the packed bytes to record 2 without unpacking them. The raw size does not tell the
    // original length, so data.size() goes along with the write, after raw mode is switched on.
    Bytes raw(Blob("g").get_RawDataSize());
    Blob("g").ReadRawData(raw);
    T().put_RecID(2);
    Blob("g").put_RawDataMode(true);
    Blob("g").WriteRawData(raw, data.size());
    T().UpdateRecord();
    EXPECT_EQ(Read(2, "g"), data);
}

TEST_F(BlobTest, FilesGoInAndOutAndAMissingOneLosesNothing) {
    mFolder.WriteFile("in", "some bytes");
    T().SetBlank();
    Blob().FromFile(*mFolder.LocationOf("in"));
    EXPECT_THROW(Blob().FromFile(*mFolder.LocationOf("missing")), xOSFileError);
    T().AddRecord();
    Blob().ToFile(*mFolder.LocationOf("out"));
    EXPECT_EQ(mFolder.ReadFile("out"), "some bytes");
}

TEST_F(BlobTest, AFailedSwitchOfCompressionKeepsEveryValue) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        Add(MakeBytes(100'000, seed));
    }
    mDatabase->Close();
    const auto work = [&] { Blob().put_Compressed(true); };
    // Both branches of the callback close the database. After a failed read, Close itself is
    // expected to report the file error, although the values were still readable.
    FailEachCallInTurn(*mDatabase, {EDiskCall::kRead}, work, [&](std::size_t call, bool hasFailed) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            ASSERT_TRUE(Read(seed) == MakeBytes(100'000, seed)) << call;
        }
        if (!hasFailed) {
            mDatabase->Close();
            return;
        }
        EXPECT_ERROR(ERR_OS_FILE, mDatabase->Close());
    });
}

TEST_F(BlobTest, DiagnosisReportsBadReferencesAndFlushClearsThem) {
    Add({1});
    Add({2});
    const auto diagnose = [&] {
        String report;
        EXPECT_FALSE(Field().DiagnoseShort(MakeRef<String_Stream>(report).get(), EVerboseLevel::kVeryHigh));
        return report.toUtf8();
    };
    // Each one-byte value takes one segment, so record 2 owned segment 2 until this makes it share
    // segment 1 with record 1.
    Storage().PutFirstSegment(2, 1);
    EXPECT_NE(diagnose().find("\t.RecID: 2. Segment: 1. already used in record(s): 1.\n"), std::string::npos);
    Storage().PutFirstSegment(2, 9);
    EXPECT_NE(diagnose().find("First Segment 9 of record with RecID = 2 is bigger of the last segment 2"),
              std::string::npos);
    Field().Flush();
    EXPECT_EQ(ItemsOf(Field().FindNulls()), RecIDs{2});
}

TEST_F(BlobTest, PicturesAreConvertedOnTheirWayInAndOut) {
    AddField(EValueType::kPicture, kFieldCompressed, {}, "p");
    I_FldPicture& picture = FaceOf<I_FldPicture>("p");
    const Bytes bitmap = *EncodeDib(*RgbImage::Make(8, 5));
    T().SetBlank();
    EXPECT_EQ(picture.get_PictType(), PictType::kUnknown);
    EXPECT_FALSE(picture.WriteAs(Bytes{1, 2, 3}, PictType::kJPEG, 80));

    for (const PictType kind : {PictType::kDIB, PictType::kPICT, PictType::kTIFF}) {
        ASSERT_TRUE(picture.WriteAs(bitmap, kind, 80));
        T().put_RecID(T().AddRecord());
        EXPECT_EQ(picture.get_PictType(), kind);
        EXPECT_EQ(picture.ReadAsDIB(), bitmap);
        EXPECT_EQ(picture.ReadAs(PictType::kJPEG, 80).has_value(), kind != PictType::kTIFF);
    }
}

TEST_F(BlobTest, PicturesInAStoredFormatAreWrittenAsTheyAreAndDescribed) {
    AddField(EValueType::kPicture, 0, {}, "p");
    I_FldPicture& picture = FaceOf<I_FldPicture>("p");
    const Bytes jpeg = *ConvertDIB2JPEG(*EncodeDib(*RgbImage::Make(8, 5)), 80);
    T().SetBlank();
    EXPECT_EQ(picture.GetPictureInfo(), std::nullopt);
    // Input that must be refused: a JPEG called TIFF, a bare JPEG start, nothing at all, and a
    // good JPEG of unknown kind. A refusal leaves the field without a picture type.
    for (const auto& [image, kind] : {std::pair{jpeg, PictType::kTIFF},
                                      {Bytes{0xFF, 0xD8, 0xFF, 0}, PictType::kJPEG},
                                      {Bytes{}, PictType::kJPEG},
                                      {jpeg, PictType::kUnknown}}) {
        EXPECT_FALSE(picture.WriteFromImage(image, kind));
        EXPECT_EQ(picture.get_PictType(), PictType::kUnknown);
    }
    ASSERT_TRUE(picture.WriteFromImage(jpeg, PictType::kJPEG));
    T().put_RecID(T().AddRecord());
    // The stored kind is already JPEG, so the quality of 10 is ignored and the bytes come back
    // unchanged.
    EXPECT_EQ(picture.ReadAs(PictType::kJPEG, 10), jpeg);
    const PictureInfo expected{
        .width = 8, .height = 5, .bitsPerPixel = 24, .storedSize = static_cast<std::uint32_t>(jpeg.size())};
    EXPECT_EQ(picture.GetPictureInfo(), expected);
}

}  // namespace
}  // namespace ork::test
