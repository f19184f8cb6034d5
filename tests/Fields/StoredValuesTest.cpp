#include <bit>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <random>

#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/prot/Structure/Indexes/Keys/ORK_Ordinals.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_SortKeys.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Fields/FieldTest.h"
#include "tests/Support/EveryKindOfReal.h"

namespace ork::test {
namespace {

using enum EValueType;

struct TypeCase {
    EValueType type;
    Row values;
};

const std::string kForeignText = "Grüße, Привет, 日本 😀";

/// Each value is written as it reads back.
std::vector<TypeCase> TypeCases() {
    return {
        {kBoolean, {"1", "0"}},
        {kByte, {"0", "255"}},
        {kShort, {"-32768", "32767"}},
        {kUShort, {"0", "65535"}},
        {kMedium, {"-8388608", "8388607"}},
        {kUMedium, {"0", "16777215"}},
        {kLong, {"-2147483648", "2147483647"}},
        {kULong, {"0", "4294967295"}},
        {kLLong, {"-9223372036854775808", "9223372036854775807"}},
        {kULLong, {"0", "18446744073709551615"}},
        {kFloat, {"-0.5", "16777216"}},
        {kDouble, {"0.1", "-9007199254740992"}},
        {kDecimal, {"2.5"}},
        {kMoney, {"-12.3456", "99999999999.99"}},
        {kDate, {"0001-01-01", "9999-12-31"}},
        {kTime, {"00:00:00:000", "23:59:59:999"}},
        {kDateTime, {"0001-01-01 00:00:00:000", "9999-12-31 23:59:59:999"}},
        {kString, {"", kForeignText, std::string(20, 'x')}},
        {kVarChar, {"", kForeignText, std::string(kMaxVarCharLength, 'x')}},
        {kText, {"", kForeignText, std::string(50'000, 'x')}},
        {kJSON, {"", R"({"a":")" + kForeignText + R"("})"}},
        {kFixedBinary, {"", "00FF00", std::string(80, 'A')}},
        {kVarBinary, {"", "00FF00", std::string(80, 'A')}},
        {kBLOB, {"", "00FF00", std::string(100'000, 'A')}},
        {kPicture, {"", "00FF00"}},
        {kJSONB, {"", "00FF00"}},
        {kVariant, {"", kForeignText, std::string(5000, 'x')}},
        {kEnum8, {"red", "grün"}},
        {kEnum16, {"red", "grün"}},
    };
}

enum class EStore { kPlain, kEncrypted, kCompressed, kOtherByteOrder, kUtf8 };

class StoredValuesTest : public FieldTest, public ::testing::WithParamInterface<EStore> {
protected:
    StoredValuesTest() {
        if (GetParam() == EStore::kOtherByteOrder) {
            mDatabase->Drop();
            mDatabase = MakeDatabase();
            mDatabase->put_StorageFlag(true);
            mDatabase->Create();
        } else if (GetParam() == EStore::kUtf8) {
            QueryAs<I_Localizable>(mDatabase)->put_StorageEncoding("UTF-8");
        }
    }

    static String NameOf(EValueType inType) { return "t" + ToString(static_cast<int>(inType)); }

    /// A value that holds a record's data, even where the field's own only refers to it.
    static smart_ptr<I_Value> MakeCarrier(I_FieldEx& inField) {
        const bool isReference = IsBlobType(inField.get_Type()) || inField.get_Type() == kJSONB;
        return isReference ? CreateValue(kVarBinary) : inField.get_Value()->Clone(false);
    }

    void Store(const TypeCase& inCase) {
        const auto properties = MakeProperties();
        if (inCase.type == kEnum8 || inCase.type == kEnum16) {
            const auto type =
                AddEnumType("e" + NameOf(inCase.type), {"red", "grün"}, inCase.type == kEnum8 ? 255 : 65535);
            properties->Add(MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(type)));
        }
        const FieldFlags flags = kFieldNullable | (GetParam() == EStore::kCompressed ? kFieldCompressed : 0);
        const auto table = mDatabase->CreateTableEx(NameOf(inCase.type));
        const auto field = table->CreateFieldEx("f", inCase.type, flags, properties.get());

        const auto value = MakeCarrier(*field);
        for (const std::string& text : inCase.values) {
            value->put_Utf8(text);
            table->SetBlank();
            field->put_Value(*value);
            table->AddRecord();
        }
        AddRow(*table, {"NULL"});
        if (GetParam() == EStore::kEncrypted) {
            QueryAs<I_Encryptable>(field)->Encrypt(mKey.get());
        }
    }

    void Check(const TypeCase& inCase) {
        SCOPED_TRACE(Type2String(inCase.type));
        I_FieldEx& field = *Table(NameOf(inCase.type)).get_FieldPtr("f");
        const auto value = MakeCarrier(field);
        const auto expected = MakeCarrier(field);
        if (GetParam() == EStore::kEncrypted) {
            EXPECT_ERROR(ERR_ENCRYPTION_WRONG_ENCRYPTION_KEY, field.ReadValue(1, *value));
            QueryAs<I_Encryptable>(&field)->put_EncryptionKey(mKey.get());
        }

        RecID recID = 0;
        for (const std::string& text : inCase.values) {
            expected->put_Utf8(text);
            field.ReadValue(++recID, *value);
            EXPECT_FALSE(value->get_IsNull()) << recID;
            EXPECT_EQ(value->get_String(), expected->get_String()) << recID;
        }
        field.ReadValue(++recID, *value);
        EXPECT_TRUE(value->get_IsNull());
        EXPECT_EQ(ItemsOf(field.FindNulls()), RecIDs{recID});
        EXPECT_TRUE(field.DiagnoseShort(nullptr, EVerboseLevel::kVeryHigh));
        CheckBatchReaders(field, {recID, 1, 0, recID - 1});
    }

    /// Adds inCount records whose real is a quarter of the RecID less 1000, NULL in every 97th, and whose
    /// other fields inFill sets.
    template <class Table, class Fill>
    static void AddRealsWithNulls(Table& ioTable, I_FieldEx& ioReal, RecID inCount, const Fill& inFill) {
        for (RecID recID = 1; recID <= inCount; ++recID) {
            ioTable.SetBlank();
            if (recID % 97 == 0) {
                ioReal.get_ValueForUpdate()->put_IsNull(true);
            } else {
                ioReal.get_ValueForUpdate()->put_Double(recID * 0.25 - 1000.0);
            }
            inFill(recID);
            ioTable.AddRecord();
        }
    }

    static void CheckBatchReaders(I_FieldEx& inField, const RecIDs& inRecIDs) {
        std::vector<std::int64_t> integers(inRecIDs.size());
        std::vector<double> doubles(inRecIDs.size());
        TextBatch texts;
        std::array<Bytes, 3> nulls;
        nulls.fill(Bytes(inRecIDs.size()));
        inField.ReadIntegers(inRecIDs, integers, nulls[0]);
        inField.ReadDoubles(inRecIDs, doubles, nulls[1]);
        inField.ReadTexts(inRecIDs, texts, nulls[2]);

        const auto value = inField.get_Value()->Clone(false);
        for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
            inField.ReadValue(inRecIDs[i], *value);
            EXPECT_EQ(integers[i], value->get_LLong());
            EXPECT_EQ(doubles[i], value->get_Double());
            EXPECT_EQ(String(texts[i]), value->get_String());
            for (const Bytes& flags : nulls) {
                EXPECT_EQ(flags[i] != 0, value->get_IsNull());
            }
        }
    }

    const smart_ptr<EncryptionKey> mKey = MakeRef<EncryptionKey>("a secret", 8);
};

TEST_P(StoredValuesTest, EveryTypeKeepsItsValuesThroughReopening) {
    std::ranges::for_each(TypeCases(), [this](const TypeCase& inCase) { Store(inCase); });
    Reopen();
    std::ranges::for_each(TypeCases(), [this](const TypeCase& inCase) { Check(inCase); });
}

TEST_P(StoredValuesTest, ArraysKeepTheirItemsThroughChangesOfShape) {
    const auto table = mDatabase->CreateTableEx("a");
    const FieldFlags flags = kFieldNullable | (GetParam() == EStore::kCompressed ? kFieldCompressed : 0);
    const auto properties =
        MakeProperties({MakeRef<Prop_ArrayItemType>(kLong), MakeRef<Prop_ArrayItemCount>(3)});
    const auto field = table->CreateFieldEx("f", kArray, flags, properties.get());
    table->SetBlank();
    QueryAs<I_ValueArray>(field->get_ValueForUpdate())->put_ValueAt(CreateValueLLong(-7).get(), 2);
    table->AddRecord();
    AddRow(*table, {"NULL"});

    QueryAs<I_FldArray>(field)->put_ItemType(kDouble);
    QueryAs<I_FldArray>(field)->put_ItemCount(1000);
    Reopen();

    I_FieldEx& reopened = *Table("a").get_FieldPtr("f");
    Table("a").FirstRecord();
    const I_ValueArray& array = *QueryAs<I_ValueArray>(reopened.get_Value());
    ASSERT_EQ(array.get_DimSize(), 1000u);
    EXPECT_EQ(array.get_ItemsType(), kDouble);
    EXPECT_TRUE(array.get_ValueAt(1)->get_IsNull());
    EXPECT_EQ(array.get_ValueAt(2)->get_Double(), -7);
    EXPECT_EQ(ItemsOf(reopened.FindNulls()), RecIDs{2});
    EXPECT_TRUE(reopened.DiagnoseShort(nullptr, EVerboseLevel::kVeryHigh));
}

TEST_P(StoredValuesTest, BatchReadsOfRecordsOverSeveralPagesGiveEachRecordsValue) {
    const auto table = mDatabase->CreateTableEx("n");
    const FieldFlags flags = kFieldNullable | (GetParam() == EStore::kCompressed ? kFieldCompressed : 0);
    for (const EValueType type : {kDouble, kLong, kShort}) {
        table->CreateFieldEx(NameOf(type), type, flags);
    }
    constexpr RecID kRecords = 3000;
    for (int i = 1; i <= static_cast<int>(kRecords); ++i) {
        AddRow(*table, {std::to_string(i * 7 - 4000), std::to_string(i * 3 - 100), std::to_string(i % 500)});
    }
    Reopen();

    // Records in order with gaps across page ends, a 0 among them, one page again after another, and a
    // stretch backwards.
    RecIDs recIDs;
    for (RecID recID = 1; recID <= kRecords; recID += 3) {
        recIDs.push_back(recID);
    }
    recIDs.insert(recIDs.begin() + 200, 0);
    for (const RecID recID : {kRecords, 1U, 513U, 512U, 2U, 0U, 1024U, 1025U}) {
        recIDs.push_back(recID);
    }
    for (RecID recID = 1100; recID > 1000; --recID) {
        recIDs.push_back(recID);
    }
    for (const EValueType type : {kDouble, kLong, kShort}) {
        SCOPED_TRACE(Type2String(type));
        CheckBatchReaders(*Table("n").get_FieldPtr(NameOf(type)), recIDs);
    }
}

/// Records at random over more pages than a batch has records by far, as the rows of a join read those of its
/// larger table, are read as scattered ones, with 0 among them: from pages that are still on disk, and then
/// from pages in memory.
TEST_P(StoredValuesTest, BatchReadsOfScatteredRecordsGiveEachRecordsValue) {
    const auto table = mDatabase->CreateTableEx("n");
    const FieldFlags flags = kFieldNullable | (GetParam() == EStore::kCompressed ? kFieldCompressed : 0);
    for (const EValueType type : {kDouble, kLong}) {
        table->CreateFieldEx(NameOf(type), type, flags);
    }
    constexpr RecID kRecords = 100000;
    for (int i = 1; i <= static_cast<int>(kRecords); ++i) {
        AddRow(*table, {std::to_string(i * 7 - 400000), i % 11 == 0 ? "NULL" : std::to_string(i * 3 - 100)});
    }
    std::mt19937 dice(7);
    RecIDs scattered(3000);
    for (RecID& recID : scattered) {
        recID = dice() % 40 == 0 ? 0 : 1 + dice() % kRecords;
    }
    Reopen();
    for (const char* pages : {"on disk", "in memory"}) {
        for (const EValueType type : {kDouble, kLong}) {
            SCOPED_TRACE(std::string(Type2String(type)) + ", pages " + pages);
            CheckBatchReaders(*Table("n").get_FieldPtr(NameOf(type)), scattered);
        }
    }
}

/// Many records in their order are copied out of their pages on the kernel's workers: those that a filter
/// leaves, a run, the same with RecID 0 among them, and with one record out of order, which the calling
/// thread reads after all. Each must give what the records' values are, from pages still on disk and then in
/// memory, and with the workers off.
TEST_P(StoredValuesTest, ReadsOfManyRecordsInTheirOrderGiveEachRecordsValue) {
    const auto table = mDatabase->CreateTableEx("n");
    const FieldFlags flags = kFieldNullable | (GetParam() == EStore::kCompressed ? kFieldCompressed : 0);
    I_FieldEx& field = *table->CreateFieldEx("x", kDouble, flags);
    constexpr RecID kRecords = 300000;
    AddRealsWithNulls(*table, field, kRecords, [](RecID) {});
    Reopen();
    RecIDs filtered;
    for (RecID recID = 1; recID <= kRecords; ++recID) {
        if (recID % 7 != 3) {
            filtered.push_back(recID);
        }
    }
    RecIDs run(kRecords - 2000);
    std::iota(run.begin(), run.end(), RecID{1001});
    RecIDs stray = run;
    stray.insert(stray.begin() + 5000, 7);
    RecIDs withZero = run;
    withZero.insert(withZero.begin() + 70000, 0);
    I_FieldEx& stored = *Table("n").get_FieldPtr("x");
    for (const auto& [pages, levels] :
         {std::pair("on disk", 2), std::pair("in memory", 2), std::pair("in memory, one thread", 0)}) {
        const StValue sharing(gQSort_MaxRecursionLevels, levels);
        ASSERT_EQ(CountRangesToShareOut(run.size(), kRecordsInOrderToReadShared) > 1, levels != 0);
        for (const auto& [name, recIDs] :
             {std::pair("filtered", &filtered), std::pair("run", &run), std::pair("out of order", &stray),
              std::pair("with 0", &withZero)}) {
            SCOPED_TRACE(std::string(name) + ", pages " + pages);
            CheckBatchReaders(stored, *recIDs);
        }
    }
}

/// A long set's numbers that are not NULL are handed over by parts, copied out on the kernel's workers, in
/// the records' order, as ReadIntegers and ReadDoubles give them: of a column with NULLs and of one without,
/// over a set that a filter leaves and over every record, from pages still on disk and then in memory.
/// Without the workers, or as integers of reals, nothing is read that way. Their sum by parts is the sum in
/// their order, to the bit, and counts them. Numbers of four bytes let the cache hold each column twice over.
TEST_P(StoredValuesTest, ReadsByPartsGiveTheNumbersOfASetThatAreNotNull) {
    const auto table = mDatabase->CreateTableEx("p");
    const FieldFlags flags = kFieldNullable | (GetParam() == EStore::kCompressed ? kFieldCompressed : 0);
    I_FieldEx& real = *table->CreateFieldEx("x", kFloat, flags);
    I_FieldEx& integer = *table->CreateFieldEx("k", kLong, flags);
    constexpr RecID kRecords = 300000;
    AddRealsWithNulls(*table, real, kRecords, [&](RecID inRecID) {
        integer.get_ValueForUpdate()->put_Long(static_cast<std::int32_t>(inRecID * 2654435761U));
    });
    Reopen();
    BitSet filtered(kRecords);
    BitSet all(kRecords);
    for (RecID recID = 1; recID <= kRecords; ++recID) {
        all.Append(recID);
        if (recID % 7 != 3 && recID % 1000 < 900) {
            filtered.Append(recID);
        }
    }
    const auto expected = [](I_FieldEx& inField, const BitSet& inRecords, auto inNumber) {
        using Number = decltype(inNumber);
        RecIDs recIDs(inRecords.get_Count());
        inRecords.ReadItems(0, recIDs);
        std::vector<Number> numbers(recIDs.size());
        Bytes nulls(recIDs.size());
        if constexpr (std::is_same_v<Number, double>) {
            inField.ReadDoubles(recIDs, numbers, nulls);
        } else {
            inField.ReadIntegers(recIDs, numbers, nulls);
        }
        std::vector<Number> kept;
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            if (nulls[i] == 0) {
                kept.push_back(numbers[i]);
            }
        }
        return kept;
    };
    I_FieldEx& storedReal = *Table("p").get_FieldPtr("x");
    I_FieldEx& storedInteger = *Table("p").get_FieldPtr("k");
    for (const auto& [pages, levels] :
         {std::pair("on disk", 2), std::pair("in memory", 2), std::pair("in memory, one thread", 0)}) {
        const StValue sharing(gQSort_MaxRecursionLevels, levels);
        for (const auto& [name, records] : {std::pair("filtered", &filtered), std::pair("all", &all)}) {
            SCOPED_TRACE(std::string(name) + ", pages " + pages);
            std::vector<double> reals;
            const bool readsReals = storedReal.ReadDoubleParts(
                *records,
                [&](std::span<const double> inPart) {
                    reals.insert(reals.end(), inPart.begin(), inPart.end());
                },
                nullptr);
            std::vector<std::int64_t> integers;
            const bool readsIntegers =
                storedInteger.ReadIntegerParts(*records, [&](std::span<const std::int64_t> inPart) {
                    integers.insert(integers.end(), inPart.begin(), inPart.end());
                });
            ASSERT_EQ(readsReals, levels != 0);
            ASSERT_EQ(readsIntegers, levels != 0);
            if (levels != 0) {
                EXPECT_TRUE(reals == expected(storedReal, *records, 0.0));
                EXPECT_TRUE(integers == expected(storedInteger, *records, std::int64_t{0}));
                double inOrder = 0;
                for (const double number : reals) {
                    inOrder += number;
                }
                RealSum byParts;
                ASSERT_TRUE(storedReal.ReadDoubleParts(*records, {}, &byParts));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(byParts.sum), std::bit_cast<std::uint64_t>(inOrder));
                EXPECT_EQ(byParts.count, reals.size());
            }
            EXPECT_FALSE(storedReal.ReadIntegerParts(*records, [](std::span<const std::int64_t>) {}));
        }
    }
}

/// A sort reads a column of reals as their ordinals, NULL's as 0, most of them several at a time: every kind
/// of real, in batches that leave a few numbers past the last that fill a vector, in order and not.
TEST_P(StoredValuesTest, SortKeysOfRealsAreTheirOrdinals) {
    const auto table = mDatabase->CreateTableEx("r");
    const FieldFlags flags = kFieldNullable | (GetParam() == EStore::kCompressed ? kFieldCompressed : 0);
    I_FieldEx& field = *table->CreateFieldEx("x", kDouble, flags);
    // NULL among them after the negative zero.
    std::vector<std::optional<double>> kinds;
    for (const double number : EveryKindOfReal()) {
        kinds.push_back(number);
        if (number == 0.0 && std::signbit(number)) {
            kinds.push_back(std::nullopt);
        }
    }
    std::vector<std::optional<double>> values;
    for (std::size_t at = 0; at < 1300; ++at) {
        values.push_back(kinds[(at * 7 + at / kinds.size()) % kinds.size()]);
    }
    for (const std::optional<double>& value : values) {
        table->SetBlank();
        if (value) {
            field.get_ValueForUpdate()->put_Double(*value);
        } else {
            field.get_ValueForUpdate()->put_IsNull(true);
        }
        table->AddRecord();
    }
    Reopen();

    I_FieldEx& reopened = *Table("r").get_FieldPtr("x");
    const RoughKeyReader readKeys = MakeRoughKeyReader(reopened, values.size());
    ASSERT_TRUE(readKeys);
    RecIDs inOrder(values.size());
    std::iota(inOrder.begin(), inOrder.end(), RecID{1});
    RecIDs backwards(inOrder.rbegin(), inOrder.rend());
    for (const RecIDs& recIDs : {inOrder, backwards}) {
        for (const std::size_t count :
             {std::size_t{1}, std::size_t{7}, kRecordBatchSize - 1, kRecordBatchSize}) {
            std::vector<std::uint64_t> keys(count);
            readKeys(std::span(recIDs).first(count), keys);
            for (std::size_t at = 0; at < count; ++at) {
                const std::optional<double>& value = values[recIDs[at] - 1];
                EXPECT_EQ(keys[at], value ? OrdinalOfReal(*value) : 0) << recIDs[at] << ' ' << count;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, StoredValuesTest,
                         ::testing::Values(EStore::kPlain, EStore::kEncrypted, EStore::kCompressed,
                                           EStore::kOtherByteOrder, EStore::kUtf8));

/// A cache that holds a long column of eight-byte reals twice over, so that it is read by parts.
class WholeWordsTest : public DatabaseTest {
protected:
    WholeWordsTest() : DatabaseTest(16 * 1024 * 1024) {}
};

/// Reals stored as they are handed over are read by parts in place, the whole words of a page at once: over
/// every record (the last word not whole), over whole words to the end, and over a set with empty, whole and
/// partial words side by side,
/// from pages on disk and then in the cache, they are the numbers that ReadDoubles gives, in their order.
TEST_F(WholeWordsTest, ReadsByPartsInPlaceGiveEachRecordsNumber) {
    const auto table = mDatabase->CreateTableEx("w");
    table->CreateFieldEx("x", kDouble, 0);
    constexpr RecID kRecords = 300000;
    for (RecID recID = 1; recID <= kRecords; ++recID) {
        table->SetBlank();
        table->get_FieldPtr("x")->get_ValueForUpdate()->put_Double(recID * 0.5);
        table->AddRecord();
    }
    Reopen();
    I_FieldEx& field = *Table("w").get_FieldPtr("x");
    BitSet all(kRecords);
    // Of as many records as the whole words hold, so that the set ends on a whole word.
    BitSet whole(kRecords / BitSet::kWordBits * BitSet::kWordBits);
    BitSet mixed(kRecords);
    for (RecID recID = 1; recID <= kRecords; ++recID) {
        all.Append(recID);
        if (recID <= kRecords / BitSet::kWordBits * BitSet::kWordBits) {
            whole.Append(recID);
        }
        const RecID word = (recID - 1) / BitSet::kWordBits;
        if (word % 5 != 2 && !(word % 7 == 4 && recID % 3 == 0)) {
            mixed.Append(recID);
        }
    }
    const StValue sharing(gQSort_MaxRecursionLevels, 2);
    for (const char* pages : {"on disk", "in memory"}) {
        for (const auto& [name, records] :
             {std::pair("all", &all), std::pair("whole words", &whole), std::pair("mixed", &mixed)}) {
            SCOPED_TRACE(std::string(name) + ", pages " + pages);
            RecIDs recIDs(records->get_Count());
            records->ReadItems(0, recIDs);
            std::vector<double> expected(recIDs.size());
            Bytes nulls(recIDs.size());
            field.ReadDoubles(recIDs, expected, nulls);
            std::vector<double> read;
            ASSERT_TRUE(field.ReadDoubleParts(
                *records,
                [&](std::span<const double> inPart) {
                    read.insert(read.end(), inPart.begin(), inPart.end());
                },
                nullptr));
            EXPECT_TRUE(read == expected) << read.size() << " of " << expected.size();
        }
    }
}

using FactoryTest = FieldTest;

TEST_F(FactoryTest, RefusedRequestsLeaveTheTableAlone) {
    AddField(kLong);
    const smart_ptr<I_Unknown> wideType = AddEnumType("wide", {"a"}, 65535);

    EXPECT_ERROR(ERR_FIELD_NAME_NOT_UNIQUE, AddField(kLong));
    EXPECT_ERROR(ERR_FIELD_BAD_NAME, AddField(kLong, 0, {}, "1g"));
    for (const int code : {0, 1, 14, 26, 27, 31, 32, 35, 36, 42}) {
        EXPECT_ERROR(ERR_FIELD_WRONG_TYPE, AddField(static_cast<EValueType>(code), 0, {}, "g"));
    }
    EXPECT_ERROR(ERR_FIELD_WRONG_TYPE, AddField(kShort, kFieldIdentity, {}, "g"));
    EXPECT_ERROR(ERR_FIELD_CANT_BE_METHOD,
                 AddField(kLong, kFieldIdentity, {MakeRef<Prop_MethodSql>("1")}, "g"));
    EXPECT_ERROR(ERR_TYPE_NOT_FOUND, AddField(kEnum8, 0, {}, "g"));
    EXPECT_ERROR(ERR_FIELD_WRONG_TYPE, AddField(kEnum8, 0, {MakeRef<Prop_EnumType>(wideType)}, "g"));
    EXPECT_ERROR(ERR_TYPE_NOT_FOUND, AddField(kArray, 0, {MakeRef<Prop_ArrayItemType>(kLong)}, "g"));
    EXPECT_ERROR(ERR_FIELD_MAX_LENGTH_TOO_BIG, AddField(kFixedBinary, 0, {MakeRef<Prop_MaxLen>(65536)}, "g"));
    EXPECT_ERROR(ERR_FIELD_MAX_LENGTH_TOO_BIG, AddField(kVarBinary, 0, {MakeRef<Prop_MaxLen>(5000)}, "g"));

    EXPECT_EQ(T().get_FieldCount(), 1);
    EXPECT_EQ(AddField(kVarChar, 0, {MakeRef<Prop_MaxLen>(5000)}, "g").get_MaxLength(), kMaxVarCharLength);
}

TEST_F(FactoryTest, IdentityAndPseudoFieldsGiveTheRecordsNumber) {
    AddField(kLong);
    AddField(kLong, kFieldIdentity, {}, "id");
    AddValues({"7", "8"});
    Reopen();

    EXPECT_EQ(ReadRows(T()), (Rows{{"7", "1"}, {"8", "2"}}));
    const auto value = CreateValueLLong(0);
    Field("OID").ReadValue(2, *value);
    EXPECT_EQ(value->get_LLong(), (std::int64_t{T().get_ID()} << 32) + 2);
}

}  // namespace
}  // namespace ork::test
