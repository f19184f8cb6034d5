// Indexes and sorters that work on the fields of a table.

#include <algorithm>
#include <set>

#include "ORK/prot/Nodes/Expressions/ORK_ENode_Func.h"
#include "ORK/prot/Nodes/Expressions/ORK_Node.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/prot/Structure/Indexes/ORK_Index.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_SortMap.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ValueSorter.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldStorage.h"
#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ORK/publ/Index/ORK_I_IndexIterator.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Index/ORK_I_TableSorter.h"
#include "ORK/publ/Index/ORK_IndexFactory.h"
#include "ORK/publ/Quillfern.h"
#include "ORK/publ/Storage/ORK_I_LogicalFile.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Unicode/I_Localizable.h"
#include "ZShared/Values/ValueFactory.h"
#include "tests/Indexes/IndexModel.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {
namespace {

using enum EValueType;
using RecIDs = std::vector<RecID>;

class FieldIndexTest : public DatabaseTest {
protected:
    void Reopen() {
        DatabaseTest::Reopen();
        mTable = &Table("t");
    }

    I_FieldEx& AddField(const String& inName, EValueType inType, FieldFlags inFlags = kFieldNullable) {
        const smart_ptr<I_PropertyContainer> properties = MakeProperties();
        if (inType == kVarChar || inType == kVarBinary) {
            properties->Add(MakeRef<Prop_MaxLen>(400));
        }
        return *QueryAs<I_FieldEx>(mTable->CreateField(inName, inType, inFlags, properties.get()));
    }

    I_FieldEx& get_Field(const String& inName) { return *QueryAs<I_FieldEx>(mTable->get_Field(inName)); }

    RecID AddText(I_FieldEx& ioField, const String& inText) {
        mTable->SetBlank();
        ioField.put_Value(*CreateValueString(inText));
        return mTable->AddRecord();
    }

    /// Every tenth value is NULL, unless told otherwise.
    void AddRandomRecords(std::uint32_t inCount, const std::map<String, ValueFiller>& inColumns,
                          unsigned inNullPercent = 10) {
        for (std::uint32_t record = 0; record < inCount; ++record) {
            mTable->SetBlank();
            for (const auto& [name, fill] : inColumns) {
                I_Value& value = *get_Field(name).get_ValueForUpdate(EUpdateMode::kForAdd);
                fill(value, mRandom);
                value.put_IsNull(mRandom() % 100 < inNullPercent);
            }
            mTable->AddRecord();
        }
    }

    static smart_ptr<I_Value> ValueOf(I_FieldEx& inField, RecID inRecID) {
        const smart_ptr<I_Value> value = inField.get_Value()->Clone(false);
        inField.ReadValue(inRecID, *value);
        return value;
    }

    /// An index in memory that the table does not know of.
    static smart_ptr<I_Index> MakeIndex(EIndexKind inKind, I_FieldEx& inField,
                                        I_IndexStyle* inStyle = nullptr) {
        const smart_ptr<I_Index> index =
            CreateIndex(inKind, &inField, *inField.get_Value(), CreateMemoryFile(), 99, "ix", inStyle);
        BuildIndex(inField, *index);
        return index;
    }

    smart_ptr<I_TableSorter> Sort(const SortOrder& inOrder, const I_RowSet* inRecords = nullptr,
                                  std::uint32_t inLimit = kNoRecordLimit) {
        const smart_ptr<I_TableSorter> sorter =
            CreateTableSorter(*mTable, inRecords, MakeRef<SortOrder>(inOrder), true);
        sorter->put_Limit(inLimit);
        sorter->Sort();
        return sorter;
    }

    /// Checks the order and the groups against a sort that compares the values themselves.
    void ExpectSorts(const SortOrder& inOrder, RecIDs inRecords) {
        std::map<RecID, std::vector<smart_ptr<I_Value>>> rows;
        for (const RecID recID : inRecords) {
            for (const SortItem& item : inOrder) {
                rows[recID].push_back(ValueOf(*QueryAs<I_FieldEx>(item.field), recID));
            }
        }
        const auto less = [&](RecID inLeft, RecID inRight) {
            for (std::uint32_t item = 0; item < inOrder.get_Count(); ++item) {
                if (const int order = rows[inLeft][item]->Compare(*rows[inRight][item]); order != 0) {
                    return (order < 0) == inOrder.get_ItemAt(item + 1).ascending;
                }
            }
            return false;
        };
        const ArraySet records(RecIDs(inRecords.rbegin(), inRecords.rend()));
        std::ranges::stable_sort(inRecords, less);
        RecIDs starts;
        for (std::uint32_t place = 0; place < inRecords.size(); ++place) {
            if (place == 0 || less(inRecords[place - 1], inRecords[place])) {
                starts.push_back(place + 1);
            }
        }
        const smart_ptr<I_TableSorter> sorter = Sort(inOrder, &records);
        EXPECT_EQ(ItemsOf(sorter->GetSortedSet()), inRecords);
        EXPECT_EQ(ItemsOf(sorter->GetGroupStarts()), starts);
        EXPECT_EQ(ItemsOf(Sort(inOrder, &records, 3)->GetSortedSet()->Subset(1, 3)),
                  RecIDs(inRecords.begin(), inRecords.begin() + 3));
    }

    Generator mRandom{11};
    I_TableEx* mTable = QueryAs<I_TableEx>(mDatabase->CreateTable("t"));
};

struct ColumnCase {
    const char* name;
    EValueType type;
    EIndexKind kind;
    ValueFiller fill;
    const char* encoding = nullptr;
};

void PrintTo(const ColumnCase& inCase, std::ostream* ioStream) {
    *ioStream << inCase.name;
}

void Reals(I_Value& outValue, Generator& ioRandom) {
    constexpr double kOdd[] = {0.0, -0.0, 1e-300, -1e300};
    outValue.put_Double(ioRandom() % 8 == 0 ? kOdd[ioRandom() % 4]
                                            : static_cast<double>(ioRandom() % 999) / 8 - 60);
}

/// ASCII texts, which are sorted by the weights of their first characters, that often agree in more than
/// those or differ only in case.
void AsciiTexts(I_Value& outValue, Generator& ioRandom) {
    constexpr const char* kStems[] = {"", "a", "A", "b-c", "B,c", "regulation of ", "Regulation Of "};
    constexpr std::string_view kTails = "aAbB 1_-,.xyz";
    std::string text = kStems[ioRandom() % std::size(kStems)];
    for (auto rest = ioRandom() % 5; rest > 0; --rest) {
        text += kTails[ioRandom() % kTails.size()];
    }
    outValue.put_String(String(text));
}

const ColumnCase kColumnCases[] = {
    {"Byte", kByte, EIndexKind::kByte, Numbers(0, 256, 70)},
    {"LowestLong", kLong, EIndexKind::kNotUnique, Numbers(INT32_MIN, 500, 70)},
    // Keys of four bytes are sorted in pairs of 8 bytes, each its distance from the type's least key.
    {"WholeLong", kLong, EIndexKind::kNotUnique, Numbers(INT32_MIN, std::uint64_t{1} << 32, 70)},
    {"HighestULong", kULong, EIndexKind::kNotUnique, Numbers(UINT32_MAX - 399, 400, 70)},
    {"LowestLLong", kLLong, EIndexKind::kNotUnique, Numbers(INT64_MIN, 50)},
    {"ULLong", kULLong, EIndexKind::kNotUnique, Numbers(-20, 40)},
    {"Double", kDouble, EIndexKind::kNotUnique, Reals},
    {"ShortText", kVarChar, EIndexKind::kString, Texts(5, 20, 20)},
    {"AsciiText", kVarChar, EIndexKind::kString, AsciiTexts},
    {"LongText", kVarChar, EIndexKind::kString, Texts(3, 126)},
    {"Utf8Text", kVarChar, EIndexKind::kString, Texts(3, 250), "UTF-8"},
    {"Hashed", kVarChar, EIndexKind::kHash, Texts(3, 200)},
    {"Binary", kVarBinary, EIndexKind::kNotUnique, Numbers(0, 700)},
};

class ColumnTest : public FieldIndexTest, public ::testing::WithParamInterface<ColumnCase> {
protected:
    I_FieldEx& MakeColumn(std::uint32_t inRecordCount) {
        I_FieldEx& field = AddField("a", GetParam().type);
        if (GetParam().encoding) {
            QueryAs<I_Localizable>(&field)->put_StorageEncoding(GetParam().encoding);
        }
        AddField("b", kShort);
        AddRandomRecords(inRecordCount, {{"a", GetParam().fill}, {"b", Numbers(-1, 3)}});
        return field;
    }
};

TEST_P(ColumnTest, EveryWayOfFillingAnIndexGivesTheSameAnswers) {
    constexpr RecID kRecordCount = 1800;
    I_FieldEx& field = MakeColumn(kRecordCount);
    const smart_ptr<I_Index> bulk = MakeIndex(GetParam().kind, field);
    const StValue oneByOne(gIndex_Opt3_Allowed, false);
    const smart_ptr<I_Index> single = MakeIndex(GetParam().kind, field);
    const smart_ptr<I_Index> batched = MakeIndex(GetParam().kind, field);
    batched->Create();

    IndexModel model;
    ValueSorter shortOfMemory(static_cast<Index_Imp&>(*batched), 20000);
    for (RecID recID = 1; recID <= kRecordCount; ++recID) {
        const smart_ptr<I_Value> value = ValueOf(field, recID);
        shortOfMemory.AddValue(*value, recID);
        if (!value->get_IsNull()) {
            model.Add(value, recID);
        }
    }
    shortOfMemory.Sort();
    for (const smart_ptr<I_Index>& index : {bulk, single, batched}) {
        EXPECT_EQ(index->get_RecordCount(), kRecordCount);
        model.ExpectSameAs(*index, GetParam().fill, mRandom);
    }
}

// A filling from every record reads the files of a reopened table on the kernel's threads ahead of its runs
// of records: every record must still be filed under its own value, for reals and for integers alike.
TEST_F(FieldIndexTest, AnIndexFilledFromFilesNotYetReadFilesEveryRecordUnderItsValue) {
    constexpr RecID kRecordCount = 200000;
    const std::map<String, ValueFiller> columns = {{"a", Reals}, {"b", Numbers(-3000, 7000)}};
    AddField("a", kDouble);
    AddField("b", kLLong);
    AddRandomRecords(kRecordCount, columns);
    Reopen();
    for (const auto& [name, fill] : columns) {
        SCOPED_TRACE(name.toUtf8());
        I_FieldEx& field = get_Field(name);
        const smart_ptr<I_Index> index = MakeIndex(EIndexKind::kNotUnique, field);
        IndexModel model;
        for (RecID recID = 1; recID <= kRecordCount; ++recID) {
            if (const smart_ptr<I_Value> value = ValueOf(field, recID); !value->get_IsNull()) {
                model.Add(value, recID);
            }
        }
        EXPECT_EQ(index->get_RecordCount(), kRecordCount);
        model.ExpectSameAs(*index, fill, mRandom);
    }
}

constexpr FunctionDescriptor kFlakyReal{"FLAKY_REAL", EFuncCategory::kNumeric, 1, 1};

/// Its argument, but a read of a record that sFailures names fails as many times as it says first, as a read
/// may while the cache is short of pages.
class ENode_Func_FlakyReal final : public Cloneable<ENode_Func_FlakyReal, ENode_Func_Double> {
public:
    ENode_Func_FlakyReal() : Cloneable(kFlakyReal) {}

    static inline std::map<RecID, int> sFailures;

private:
    std::optional<double> Calculate(RecID inRecID) override {
        if (const auto found = sFailures.find(inRecID); found != sFailures.end() && found->second > 0) {
            --found->second;
            throw xInsufficientError(ERR_INSUFFICIENT_CACHE);
        }
        return Arg(0).TryDouble(inRecID);
    }
};

// A real column of enough records to be counted and then dealt, whose first read as numbers fails part way,
// sends every record the usual way instead: each run read again as numbers, and a run that fails again a
// record at a time. The index must still file every record under its value.
TEST_F(FieldIndexTest, AFillingOfRealsWhoseCountingReadFailsFilesEveryRecordTheUsualWay) {
    gFunctionMap.RegisterFunction("flaky_real",
                                  [] { return smart_ptr<ENode_Func>(MakeRef<ENode_Func_FlakyReal>()); });
    constexpr RecID kRecordCount = 70'000;
    AddField("a", kDouble);
    AddRandomRecords(kRecordCount, {{"a", Reals}});
    const smart_ptr<I_PropertyContainer> properties = MakeProperties();
    properties->Add(MakeRef<Prop_MethodSql>("flaky_real(a)"));
    I_FieldEx& field = *QueryAs<I_FieldEx>(
        mTable->CreateField("c", kDouble, kFieldNullable | kFieldMethod, properties.get()));
    IndexModel model;
    for (RecID recID = 1; recID <= kRecordCount; ++recID) {
        if (const smart_ptr<I_Value> value = ValueOf(field, recID); !value->get_IsNull()) {
            model.Add(value, recID);
        }
    }
    const std::map<RecID, int> failures[] = {
        // The counted and dealt road.
        {},
        // The count fails late, and every run reads again.
        {{60'000, 1}},
        // The count fails at once, and the first run and a later one fail again.
        {{1, 2}, {40'000, 1}},
    };
    for (const std::map<RecID, int>& failing : failures) {
        SCOPED_TRACE(failing.size());
        ENode_Func_FlakyReal::sFailures = failing;
        const smart_ptr<I_Index> index = MakeIndex(EIndexKind::kNotUnique, field);
        EXPECT_TRUE(std::ranges::all_of(ENode_Func_FlakyReal::sFailures,
                                        [](const auto& inFailure) { return inFailure.second == 0; }));
        EXPECT_EQ(index->get_RecordCount(), kRecordCount);
        model.ExpectSameAs(*index, Reals, mRandom);
    }
    ENode_Func_FlakyReal::sFailures.clear();
}

// A calculated real column that takes no NULL reads 0 where its formula gives NULL, in the column, in a scan
// and in the expressions that read it. Every road that files its index must file such a record under 0 too:
// the filling by runs, counted and dealt, the same whose count fails and whose runs go again or a record at a
// time, the filling a record at a time, and the table's own index as records are added, changed and deleted.
TEST_F(FieldIndexTest, ANotNullCalculatedRealIsFiledAsItReadsByEveryRoad) {
    gFunctionMap.RegisterFunction("flaky_real",
                                  [] { return smart_ptr<ENode_Func>(MakeRef<ENode_Func_FlakyReal>()); });
    constexpr RecID kRecordCount = 70'000;
    AddField("a", kDouble);
    AddRandomRecords(kRecordCount, {{"a", Reals}}, 20);
    const smart_ptr<I_PropertyContainer> properties = MakeProperties();
    properties->Add(MakeRef<Prop_MethodSql>("flaky_real(a)"));
    I_FieldEx& field = *QueryAs<I_FieldEx>(mTable->CreateField("c", kDouble, kFieldMethod, properties.get()));
    const auto expectFiledAsRead = [&](I_Index& ioIndex) {
        IndexModel model;
        const smart_ptr<I_Value> asExpressionsRead = field.get_Value()->Clone(false);
        asExpressionsRead->put_IsNullable(true);
        std::uint32_t readAsNull = 0;
        for (const RecID recID : ItemsOf(mTable->SelectAllRecords())) {
            field.ReadValue(recID, *asExpressionsRead);
            readAsNull += asExpressionsRead->get_IsNull();
            model.Add(ValueOf(field, recID), recID);
        }
        EXPECT_EQ(readAsNull, 0U);
        EXPECT_EQ(ioIndex.get_RecordCount(), mTable->get_RecordCount());
        for (const double key : {0.0, 1.5}) {
            const smart_ptr<I_Value> value = CreateValueDouble(key);
            const smart_ptr<I_RowSet> scanned = field.FindValue(*value, nullptr, ESearch::kPreferNotIndexed);
            EXPECT_GT(CountOf(scanned), 0U);
            EXPECT_EQ(ioIndex.FindAsBitSet(*value, mTable->get_PhysicalRecordCount())->get_Count(),
                      CountOf(scanned))
                << key;
        }
        model.ExpectSameAs(ioIndex, Reals, mRandom);
    };
    struct Road {
        const char* name;
        bool byRuns;
        std::map<RecID, int> failures;
    };
    const Road roads[] = {
        {"runs, counted and dealt", true, {}},
        {"runs whose count fails", true, {{1, 2}, {40'000, 1}}},
        {"a record at a time", false, {}},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.name);
        const StValue byRuns(gIndex_Opt3_Allowed, road.byRuns);
        ENode_Func_FlakyReal::sFailures = road.failures;
        expectFiledAsRead(*MakeIndex(EIndexKind::kNotUnique, field));
    }
    ENode_Func_FlakyReal::sFailures.clear();

    field.put_Indexed(true);
    I_FieldEx& source = get_Field("a");
    for (RecID recID = 1; recID <= kRecordCount; recID += 97) {
        mTable->put_RecID(recID);
        if (source.get_Value()->get_IsNull()) {
            source.put_Value(*CreateValueDouble(1.5));
        } else {
            source.put_IsNull(true);
        }
        mTable->UpdateRecord();
    }
    for (RecID recID = 2; recID <= kRecordCount; recID += 301) {
        mTable->DeleteRecord(recID);
    }
    for (const bool isNull : {true, false, true}) {
        mTable->SetBlank();
        source.put_Value(*CreateValueDouble(1.5));
        source.put_IsNull(isNull);
        mTable->AddRecord();
    }
    expectFiledAsRead(*field.get_FldStorage()->get_Index(false));
}

TEST_P(ColumnTest, SortsAsTheValuesCompare) {
    I_FieldEx& field = MakeColumn(600);
    const RecIDs all = ItemsOf(mTable->SelectAllRecords());
    const RecIDs few(all.begin() + 100, all.begin() + 160);
    RecIDs gapped;
    for (std::size_t place = 0; place < all.size(); place += 3) {
        gapped.push_back(all[place]);
    }
    // As many records as RecIDs from its first to its last, and yet one is missing.
    RecIDs twice = few;
    twice[30] = twice[29];
    for (const RecIDs& records : {few, all, gapped, twice}) {
        ExpectSorts({{&field, true}}, records);
        ExpectSorts({{&get_Field("b"), true}, {&field, false}}, records);
    }
    EXPECT_EQ(field.get_Indexed(), field.get_Value()->get_Allocated() > 4);
}

// A sort of every record by a field whose index was filled before reads the order from the index's pages.
// The walk must give each record with its key's rank, as the map ranks it, and the sort the rows and groups
// that a sort of the values gives: also once changes have moved records between the keys' lists, from a
// reopened file, with the first records gone, and not at all where a NULL leaves a record out.
TEST_P(ColumnTest, ASortOfEveryRecordByAnIndexFilledBeforeTakesItsPagesOrder) {
    I_FieldEx& field = AddField("a", GetParam().type);
    if (GetParam().encoding) {
        QueryAs<I_Localizable>(&field)->put_StorageEncoding(GetParam().encoding);
    }
    // A value of two records in five, whose list runs over several pages.
    const ValueFiller fill = [](I_Value& outValue, Generator& ioRandom) {
        Generator same{3};
        GetParam().fill(outValue, ioRandom() % 5 < 2 ? same : ioRandom);
    };
    AddRandomRecords(6000, {{"a", fill}}, 0);
    const auto expectWalkAndSort = [&] {
        I_FieldEx& sorted = get_Field("a");
        const RecIDs all = ItemsOf(mTable->SelectAllRecords());
        ExpectSorts({{&sorted, true}}, all);
        ExpectSorts({{&sorted, false}}, all);
        if (!sorted.get_Indexed()) {
            return;
        }
        auto& index = static_cast<Index_Imp&>(*sorted.get_FldStorage()->get_Index(false));
        SM_Imp* map = GetSortMap(sorted, index, true);
        if (!map) {
            return;
        }
        std::vector<std::uint64_t> ranks(all.size());
        map->GetKeys(all, ranks);
        std::vector<std::pair<std::uint64_t, RecID>> expected;
        for (std::size_t place = 0; place < all.size(); ++place) {
            expected.emplace_back(ranks[place], all[place]);
        }
        std::ranges::sort(expected);
        // A NULL has rank 0 and no place in the index.
        if (!expected.empty() && expected.front().first == 0) {
            expected.clear();
        }
        std::vector<std::pair<std::uint64_t, RecID>> walked;
        for (const KeyedItem& pair : ReadIndexOrder(index, all.front(), all.back())) {
            walked.emplace_back(std::uint64_t{pair.key}, RecID{pair.item});
        }
        EXPECT_EQ(walked, expected);
    };
    expectWalkAndSort();
    expectWalkAndSort();
    for (RecID recID = 5; recID <= 6000; recID += 7) {
        mTable->put_RecID(recID);
        fill(*field.get_ValueForUpdate(EUpdateMode::kForUpdate), mRandom);
        mTable->UpdateRecord();
    }
    expectWalkAndSort();
    Reopen();
    expectWalkAndSort();
    for (RecID recID = 1; recID <= 3; ++recID) {
        mTable->DeleteRecord(recID);
    }
    expectWalkAndSort();
    mTable->put_RecID(4000);
    get_Field("a").put_IsNull(true);
    mTable->UpdateRecord();
    expectWalkAndSort();
}

INSTANTIATE_TEST_SUITE_P(Types, ColumnTest, ::testing::ValuesIn(kColumnCases),
                         [](const auto& inInfo) { return inInfo.param.name; });

// Texts that the collation holds equal share one key, also where the weights of their first characters
// cannot tell them apart.
TEST_F(FieldIndexTest, TextsEqualUnderTheCollationShareAKey) {
    I_FieldEx& field = AddField("a", kVarChar);
    QueryAs<I_Localizable>(&field)->put_CollationAttribute(EColAttribute::kStrength,
                                                           EColAttributeValue::kPrimary);
    AddRandomRecords(1200, {{"a", AsciiTexts}});
    const smart_ptr<I_Index> bulk = MakeIndex(EIndexKind::kString, field);
    IndexModel model;
    for (RecID recID = 1; recID <= 1200; ++recID) {
        if (const smart_ptr<I_Value> value = ValueOf(field, recID); !value->get_IsNull()) {
            model.Add(value, recID);
        }
    }
    model.ExpectSameAs(*bulk, AsciiTexts, mRandom);
}

TEST_F(FieldIndexTest, ALimitKeepsTheTiesOfEveryBatch) {
    I_FieldEx& first = AddField("a", kLLong);
    I_FieldEx& second = AddField("b", kShort);
    AddRandomRecords(3 * kRecordBatchSize, {{"a", Numbers(INT64_MIN, 300)}, {"b", Numbers(0, 900)}});
    const RecIDs all = ItemsOf(mTable->SelectAllRecords());
    ExpectSorts({{&first, true}, {&second, true}}, all);
    ExpectSorts({{&first, false}, {&second, true}}, all);
}

TEST_F(FieldIndexTest, StoredRanksDoNotOutliveAChange) {
    AddField("a", kVarChar);
    for (const char* text : {"b", "c", "a"}) {
        AddText(get_Field("a"), text);
    }
    const auto sorted = [&] { return ItemsOf(Sort({{&get_Field("a")}})->GetSortedSet()); };
    EXPECT_EQ(sorted(), (RecIDs{3, 1, 2}));
    Reopen();
    EXPECT_EQ(sorted(), (RecIDs{3, 1, 2}));
    Reopen();
    mTable->put_RecID(2);
    get_Field("a").put_IsNull(true);
    mTable->UpdateRecord();
    EXPECT_EQ(sorted(), (RecIDs{2, 3, 1}));
    mTable->DeleteRecord(1);
    EXPECT_EQ(AddText(get_Field("a"), ""), 1U);
    EXPECT_EQ(sorted(), (RecIDs{2, 1, 3}));
}

// The first sort by a field fills its index and takes the order that the filling found, where that covers
// its records, instead of sorting them again; the sort map is ranked from it too. The rows, their ties and
// groups, and the map's ranks must be those that the index's pages give: NULLs and records missing from
// the table among them, each sorted whole and under a limit.
TEST_F(FieldIndexTest, ASortThatFillsTheIndexSortsAsTheIndexOrders) {
    struct Case {
        const char* field;
        EValueType type;
        ValueFiller fill;
        bool ascending;
    };
    const Case cases[] = {
        {"a", kDouble, Reals, true},
        {"b", kLLong, Numbers(INT64_MIN, 40), false},
        {"c", kDouble, Numbers(-30, 900), false},
        {"d", kDouble, Reals, true},
        {"e", kLLong, Numbers(-3, 7), true},
    };
    std::map<String, ValueFiller> columns;
    for (const Case& item : cases) {
        AddField(item.field, item.type);
        columns.emplace(item.field, item.fill);
    }
    AddRandomRecords(3 * kRecordBatchSize, columns, 0);
    // NULLs in c, and gaps before d and e are sorted.
    for (RecID recID = 1; recID < 3 * kRecordBatchSize; recID += 97) {
        mTable->put_RecID(recID);
        get_Field("c").put_IsNull(true);
        mTable->UpdateRecord();
    }
    for (const Case& item : cases) {
        SCOPED_TRACE(item.field);
        if (item.field == String("d")) {
            mTable->DeleteRecord(2);
            mTable->DeleteRecord(300);
        }
        I_FieldEx& field = get_Field(item.field);
        ExpectSorts({{&field, item.ascending}}, ItemsOf(mTable->SelectAllRecords()));
        auto& index = static_cast<Index_Imp&>(*field.get_FldStorage()->get_Index(false));
        const RecIDs all = ItemsOf(mTable->SelectAllRecords());
        const auto ranksOfMap = [&] {
            std::vector<std::uint64_t> ranks(all.size());
            GetSortMap(field, index, true)->GetKeys(all, ranks);
            return ranks;
        };
        const std::vector<std::uint64_t> taken = ranksOfMap();
        index.ThrowOutSortMap();
        EXPECT_EQ(taken, ranksOfMap());
    }
}

// A sort indexes the column that it sorts by only where the index can be kept: a read-only database keeps
// none, even for its tables in memory, and sorts without.
TEST_F(FieldIndexTest, ASortInAReadOnlyDatabaseInMemoryLeavesNoIndex) {
    const smart_ptr<zsql::I_SqlDatabase> sql = zsql::CreateSqlDatabase(EStorageType::kRAM);
    const auto database = QueryAs<I_DatabaseEx>(sql);
    database->put_Location(mFolder.LocationOf("ram.zdb").get());
    database->Create();
    sql->SqlExecute("CREATE TABLE p (x VARCHAR(5)); INSERT INTO p VALUES ('b'), ('c'), ('a')");
    database->put_IsReadOnly(true);
    const smart_ptr<zsql::I_Cursor> cursor = sql->SqlSelect("SELECT x FROM p ORDER BY x DESC");
    EXPECT_EQ(FetchRows(*cursor), (Rows{{"c"}, {"b"}, {"a"}}));
    EXPECT_FALSE(QueryAs<I_FieldEx>(database->get_Table("p")->get_Field("x"))->get_Indexed());
    database->Close();
}

TEST_F(FieldIndexTest, SorterKeepsTheGroupsOfEachLevel) {
    I_FieldEx& first = AddField("a", kVarChar);
    I_FieldEx& second = AddField("b", kLong);
    EXPECT_FALSE(Sort({{&first}})->GetSortedSet());
    for (const auto& [text, number] : {std::pair{"b", 2}, {"a", 1}, {"b", 1}, {"a", 5}, {"c", 0}, {"b", 2}}) {
        AddText(first, text);
        second.put_Value(*CreateValueLLong(number));
        mTable->UpdateRecord();
    }
    const smart_ptr<I_TableSorter> sorter = Sort({{.field = nullptr, .columnNumber = 1}});
    sorter->AddSortItem({{&second}});
    EXPECT_EQ(ItemsOf(sorter->GetSortedSet()), (RecIDs{2, 4, 3, 1, 6, 5}));
    EXPECT_EQ(ItemsOf(sorter->GetGroupStarts()), (RecIDs{1, 2, 3, 4, 6}));
    ASSERT_EQ(sorter->GetAllGroupStarts().size(), 1U);
    EXPECT_EQ(ItemsOf(sorter->GetAllGroupStarts().front()), (RecIDs{1, 3, 6}));
}

TEST_F(FieldIndexTest, LongTextsWithOneBeginningStayDistinct) {
    I_FieldEx& field = AddField("a", kVarChar);
    I_FieldEx* const parts[] = {&field, &AddField("b", kLong)};
    const String stem(127, u'x');
    for (const char* ending : {"1", "", "2"}) {
        AddText(field, stem + ending);
    }
    const smart_ptr<I_Index> compound = CreateCompoundIndex(true, parts, CreateMemoryFile(), 98, "both");
    BuildCompoundIndex(*compound);
    const smart_ptr<I_Value> key = compound->get_KeyValue().Clone(false);
    QueryAs<I_ValueCompound>(key)->get_SubValue(1)->put_String(stem + "2");
    EXPECT_EQ(ItemsOf(compound->FindRecords(*key)), RecIDs{3});
    EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, compound->AddRecord(*key, 4));

    for (const EIndexKind kind : {EIndexKind::kStringUnique, EIndexKind::kHashUnique}) {
        const smart_ptr<I_Index> index = MakeIndex(kind, field);
        EXPECT_EQ(ItemsOf(index->FindAsArraySet(*CreateValueString(stem), 1)), RecIDs{2});
        EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, index->AddRecord(*CreateValueString(stem + "2"), 4));
    }
    const smart_ptr<I_Index> ordered = MakeIndex(EIndexKind::kString, field);
    EXPECT_EQ(ItemsOf(ordered->FindEndsWith(*CreateValueString(u"x2"), 3)), RecIDs{3});
    EXPECT_EQ(ItemsOf(ordered->FindLike(*CreateLikePredicate(u"%1", 0, nullptr), 3)), RecIDs{1});
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, MakeIndex(EIndexKind::kHash, field)->CreateIterator());

    AddText(field, stem + "1");
    EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, MakeIndex(EIndexKind::kStringUnique, field));
}

/// Two forms of one text that an index cuts where they differ in their units, past its keys' length, are
/// still one key: a unique index refuses the second, and a search finds both.
TEST_F(FieldIndexTest, LongTextsInTwoFormsAreOneKey) {
    I_FieldEx& field = AddField("a", kVarChar);
    I_FieldEx* const parts[] = {&field, &AddField("b", kLong)};
    const String stem(125, u'x');
    // A Hangul syllable composed and as its three letters, and an A with a ring composed and with its mark.
    const String forms[][2] = {{stem + "\u1112\u1161\u11abDZ", stem + "\ud55cDZ"},
                               {stem + "x\u00c5", stem + "xA\u030a"}};
    for (const auto& [first, second] : forms) {
        AddText(field, first);
    }
    const smart_ptr<I_Index> unique = MakeIndex(EIndexKind::kStringUnique, field);
    const smart_ptr<I_Index> compound = CreateCompoundIndex(true, parts, CreateMemoryFile(), 98, "both");
    BuildCompoundIndex(*compound);
    const smart_ptr<I_Value> key = compound->get_KeyValue().Clone(false);
    for (const auto& [first, second] : forms) {
        const RecID recID = AddText(field, second);
        EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, unique->AddRecord(*CreateValueString(second), recID));
        QueryAs<I_ValueCompound>(key)->get_SubValue(1)->put_String(second);
        EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, compound->AddRecord(*key, recID));
    }
    EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, MakeIndex(EIndexKind::kStringUnique, field));
    const smart_ptr<I_Index> filled = CreateCompoundIndex(true, parts, CreateMemoryFile(), 97, "filled");
    EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, BuildCompoundIndex(*filled));
    const smart_ptr<I_Index> ordered = MakeIndex(EIndexKind::kString, field);
    EXPECT_EQ(ItemsOf(ordered->FindAsArraySet(*CreateValueString(forms[0][1]), 9)), (RecIDs{1, 3}));
    EXPECT_EQ(ItemsOf(ordered->FindAsArraySet(*CreateValueString(forms[1][0]), 9)), (RecIDs{2, 4}));
}

/// A hash index hashes the collation's sort key of a text, which every text that the collation takes for
/// equal shares, in another case, with an accent written apart or with a character that weighs nothing: a
/// lookup finds them all, and a unique index refuses the second, added one by one or filled at once.
TEST_F(FieldIndexTest, TextsEqualUnderTheCollationShareAHash) {
    struct Case {
        EColAttributeValue strength;
        const char16_t* first;
        const char16_t* second;
    };
    const Case kCases[] = {
        {EColAttributeValue::kPrimary, u"abc", u"ABC"},
        {EColAttributeValue::kTertiary, u"\u00fc", u"u\u0308"},
        {EColAttributeValue::kTertiary, u"x", u"x\u00ad"},
        {EColAttributeValue::kTertiary, u"", u"\u00ad"},
    };
    for (std::size_t at = 0; at < std::size(kCases); ++at) {
        const auto& [strength, first, second] = kCases[at];
        I_FieldEx& field = AddField("a" + ToString(at), kVarChar);
        QueryAs<I_Localizable>(&field)->put_CollationAttribute(EColAttribute::kStrength, strength);
        const RecID firstID = AddText(field, first);
        const smart_ptr<I_Index> unique = MakeIndex(EIndexKind::kHashUnique, field);
        const RecID secondID = AddText(field, second);
        EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, unique->AddRecord(*CreateValueString(second), secondID));
        EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, MakeIndex(EIndexKind::kHashUnique, field));
        const smart_ptr<I_Index> hashed = MakeIndex(EIndexKind::kHash, field);
        EXPECT_TRUE(hashed->get_HashesCollationKeys());
        for (const char16_t* text : {first, second}) {
            EXPECT_EQ(ItemsOf(hashed->FindAsArraySet(*CreateValueString(text), 9)),
                      (RecIDs{firstID, secondID}));
        }
    }
}

/// An index file written before hashes kept to the collation's sort keys hashes the units of each text, and
/// goes on doing so, so that it still finds what it holds.
TEST_F(FieldIndexTest, AHashIndexWrittenBeforeGoesOnHashingUnits) {
    I_FieldEx& field = AddField("a", kVarChar);
    QueryAs<I_Localizable>(&field)->put_CollationAttribute(EColAttribute::kStrength,
                                                           EColAttributeValue::kPrimary);
    const smart_ptr<I_File> file = CreateMemoryFile();
    const smart_ptr<I_Index> index =
        CreateIndex(EIndexKind::kHash, &field, *field.get_Value(), file, 99, "ix");
    index->Create();
    index->Close();
    constexpr std::uint64_t kKeyFormOffset = 28;
    const std::uint32_t firstForm = 0;
    file->Write(&firstForm, kKeyFormOffset, sizeof(firstForm));
    index->Open();
    EXPECT_FALSE(index->get_HashesCollationKeys());
    for (const char16_t* text : {u"abc", u"ABC"}) {
        index->AddRecord(*CreateValueString(text), AddText(field, text));
    }
    index->Close();
    index->Open();
    EXPECT_FALSE(index->get_HashesCollationKeys());
    EXPECT_EQ(ItemsOf(index->FindAsArraySet(*CreateValueString(u"ABC"), 9)), RecIDs{2});
    const std::uint32_t unknownForm = 7;
    index->Close();
    file->Write(&unknownForm, kKeyFormOffset, sizeof(unknownForm));
    index->Open();
    EXPECT_ERROR(ERR_INDEX_CORRUPTED, index->FindAsArraySet(*CreateValueString(u"ABC"), 9));
}

/// A unique hash index written before that hashes units may hold two texts that its collation now takes
/// for equal, which an index made now refuses. Reindexing the field, its table or the database then fails
/// with the index's name and leaves the index as it was, so that the field goes on holding, finding and
/// taking what it did, also after a reopen.
TEST_F(FieldIndexTest, AUniqueHashIndexThatCannotBeBuiltAgainStaysAsItWas) {
    I_FieldEx& field = AddField("code", kVarChar);
    QueryAs<I_Localizable>(&field)->put_CollationAttribute(EColAttribute::kStrength,
                                                           EColAttributeValue::kPrimary);
    field.put_IndexHashed(true);
    field.put_Unique(true);
    constexpr std::uint64_t kKeyFormOffset = 28;
    auto& written = dynamic_cast<Index_Imp&>(*field.get_FldStorage()->get_Index(true));
    written.Write_ulong(kKeyFormOffset, 0);
    Reopen();
    I_FieldEx& code = get_Field("code");
    const RecIDs records{AddText(code, "abc"), AddText(code, "ABC")};
    const String name = code.get_IndexName();
    const auto expectRefused = [&](const std::function<void()>& inReindex, const char* inWhat) {
        try {
            inReindex();
            ADD_FAILURE() << inWhat << " succeeded";
        } catch (const xException& error) {
            EXPECT_EQ(error.get_ErrorCode(), ERR_INDEX_UNIQUE_VIOLATION) << inWhat;
            EXPECT_NE(error.get_ErrorString().find(name), String::kNotFound) << inWhat;
        }
        I_Index* index = code.get_FldStorage()->get_Index(false);
        ASSERT_NE(index, nullptr) << inWhat;
        EXPECT_TRUE(index->get_IsUnique());
        EXPECT_FALSE(index->get_HashesCollationKeys()) << inWhat;
        EXPECT_EQ(index->get_RecordCount(), mTable->get_RecordCount()) << inWhat;
        EXPECT_EQ(ItemsOf(code.FindValue(*CreateValueString(u"ABC"), nullptr)), records) << inWhat;
    };
    expectRefused([&] { code.Reindex(); }, "the field's reindex");
    expectRefused([&] { mTable->Reindex(); }, "the table's reindex");
    expectRefused([&] { mDatabase->Reindex(); }, "the database's reindex");
    const RecID added = AddText(code, "xyz");
    EXPECT_EQ(ItemsOf(code.FindValue(*CreateValueString(u"XYZ"), nullptr)), RecIDs{added});
    EXPECT_ERROR(ERR_CONSTRAINT_UNIQUE_VIOLATION, AddText(code, "abc"));
    Reopen();
    EXPECT_TRUE(mDatabase->Diagnose());
    EXPECT_FALSE(get_Field("code").get_FldStorage()->get_Index(true)->get_HashesCollationKeys());
    EXPECT_EQ(mTable->get_RecordCount(), 3u);
}

// Integers and texts of several columns are sorted by bytes made once for each key, NULLs first, a text
// that begins another before it; other parts compare. Keys of integers alone are sorted by their parts'
// numbers, packed into words as their spread allows: one word, several, a part that never changes, and a
// part that spans every number and has NULLs too. Built whole, in batches short of memory or a record at a
// time, the same.
TEST_F(FieldIndexTest, CompoundKeysSortAsTheirPartsCompare) {
    const ValueFiller extremes = [](I_Value& outValue, Generator& ioRandom) {
        constexpr std::int64_t kNumbers[] = {INT64_MIN, INT64_MIN + 1, -1, 0, 1, INT64_MAX - 1, INT64_MAX};
        outValue.put_LLong(kNumbers[ioRandom() % std::size(kNumbers)]);
    };
    const std::vector<std::vector<std::pair<EValueType, ValueFiller>>> columnSets = {
        {{kLLong, Numbers(INT64_MIN / 2, 1ULL << 63, 20)}, {kVarChar, Texts(3, 0, 10)}},
        {{kVarChar, Texts(2, 0, 20)}, {kULLong, Numbers(-20, 40)}, {kShort, Numbers(-3, 6)}},
        {{kVarChar, Texts(2, 3)}, {kDouble, Numbers(-5, 10)}},
        {{kLLong, Numbers(-40, 90, 10)}, {kLong, Numbers(1000, 30)}},
        {{kLLong, extremes}, {kShort, Numbers(-3, 6)}, {kULLong, extremes}},
        {{kULong, Numbers(0, 1ULL << 31)},
         {kLong, Numbers(-(1LL << 30), 1ULL << 31)},
         {kLLong, Numbers(7, 1)},
         {kByte, Numbers(0, 200)}},
        // Without NULLs, and with a part that never changes.
        {{kLLong, Numbers(-40, 90, 10)}, {kShort, Numbers(5, 1)}, {kULong, Numbers(3, 70)}},
    };
    for (std::size_t set = 0; set < columnSets.size(); ++set) {
        SCOPED_TRACE(set);
        const auto& columns = columnSets[set];
        mTable = QueryAs<I_TableEx>(mDatabase->CreateTable("set" + ToString(set)));
        std::vector<I_FieldEx*> parts;
        std::map<String, ValueFiller> fills;
        std::vector<ValueFiller> partFills;
        for (const auto& [type, fill] : columns) {
            const String name = "c" + ToString(parts.size());
            parts.push_back(&AddField(name, type));
            fills.emplace(name, fill);
            partFills.push_back(fill);
        }
        constexpr RecID kRecordCount = 2500;
        AddRandomRecords(kRecordCount, fills, set + 1 == columnSets.size() ? 0 : 10);

        const smart_ptr<I_Index> bulk = CreateCompoundIndex(false, parts, CreateMemoryFile(), 97, "bulk");
        BuildCompoundIndex(*bulk);
        const smart_ptr<I_Index> batched =
            CreateCompoundIndex(false, parts, CreateMemoryFile(), 95, "batched");
        batched->Create();
        ValueSorter shortOfMemory(static_cast<Index_Imp&>(*batched), 20000);
        IndexModel model;
        for (RecID recID = 1; recID <= kRecordCount; ++recID) {
            const smart_ptr<I_Value> key = bulk->get_KeyValue().Clone(false);
            bool isAllNull = true;
            for (std::uint32_t part = 0; part < parts.size(); ++part) {
                const smart_ptr<I_Value> value = ValueOf(*parts[part], recID);
                QueryAs<I_ValueCompound>(key)->get_SubValue(part + 1)->Assign(*value);
                isAllNull = isAllNull && value->get_IsNull();
            }
            shortOfMemory.AddValue(*key, recID);
            // A key of NULLs alone is not filed.
            if (!isAllNull) {
                model.Add(key, recID);
            }
        }
        shortOfMemory.Sort();
        const StValue oneByOne(gIndex_Opt3_Allowed, false);
        const smart_ptr<I_Index> single = CreateCompoundIndex(false, parts, CreateMemoryFile(), 96, "one");
        BuildCompoundIndex(*single);
        for (const smart_ptr<I_Index>& index : {bulk, batched, single}) {
            EXPECT_EQ(index->get_RecordCount(), kRecordCount);
            model.ExpectSameAs(*index, Parts(partFills), mRandom);
        }
    }
}

/// Texts that share a key are each tested: a pattern tells apart what the collation takes as equal, such as
/// the two forms of an accented letter, or a text with an ignorable control, which share a key under every
/// collation.
TEST_F(FieldIndexTest, PatternsFindWhatAScanFindsUnderEveryCollation) {
    I_FieldEx& field = AddField("a", kVarChar);
    RecID count = 0;
    for (const char* text :
         {"cz",  "chata", "Cb",  "d",  "c", "c中",     "i",      "a1",      "a2", "a10",
          "a1b", "á1",    "a-1", "-a", "",  "a\u030a", "\u00e5", "\u00e5x", "ab", "a\u0001b"}) {
        count = AddText(field, text);
    }
    I_Localizable& settings = *QueryAs<I_Localizable>(&field);
    const std::function<void()> changes[] = {
        [] {},
        [&] { settings.put_CollationAttribute(EColAttribute::kStrength, EColAttributeValue::kPrimary); },
        [&] {
            settings.put_CollationAttribute(EColAttribute::kAlternateHandling, EColAttributeValue::kShifted);
        },
        [&] { settings.put_CollationAttribute(EColAttribute::kNumericCollation, EColAttributeValue::kOn); },
        [&] { settings.put_LocaleName("cs"); },
    };
    for (const auto& change : changes) {
        change();
        const smart_ptr<I_Index> index = MakeIndex(EIndexKind::kString, field);
        for (const String prefix : {"c", "a1", "a", "-", "", "q", "\u00e5", "a\u030a", "ab"}) {
            const smart_ptr<I_RowSet> scanned = field.FindByFormula(
                nullptr, *CreateStartsWithPredicate(prefix, *settings.get_Collator()), true);
            EXPECT_EQ(ItemsOf(index->FindStartsWith(*CreateValueString(prefix), count)), ItemsOf(scanned))
                << prefix;
        }
        for (const String pattern : {"%\u00e5", "a\u030a", "a_b", "%b"}) {
            const smart_ptr<Predicate_Field_Text> like = CreateLikePredicate(pattern, 0, nullptr);
            EXPECT_EQ(ItemsOf(index->FindLike(*like, count)),
                      ItemsOf(field.FindByFormula(nullptr, *like, true)))
                << pattern;
        }
    }
}

TEST_F(FieldIndexTest, IndexByWordsFollowsItsStoredStyle) {
    I_PropertyContainer* options = QueryAs<I_PropertyContainer>(mDatabase->CreateIndexStyle("words"));
    options->Add(MakeRef<Prop_IgnoreLength>(1));
    options->Add(MakeRef<Prop_IgnoreWords>("the and"));
    Reopen();
    const smart_ptr<I_IndexStyle> style = mDatabase->get_IndexStyle("words");
    QueryAs<I_PropertyContainer>(style)->Add(MakeRef<Prop_ByWords>(true));

    I_FieldEx& field = AddField("a", kVarChar);
    const String texts[] = {"the cat and a hat, cat", "The hat", "a the", "?!", String(256, u'w')};
    for (const String& text : texts) {
        AddText(field, text);
    }
    const std::pair<String, RecIDs> expected[] = {{"cat", {1}}, {"hat", {1, 2}}, {"the", {}},    {"The", {2}},
                                                  {"", {3}},    {"?!", {4}},     {texts[4], {5}}};
    for (const bool isBulk : {true, false}) {
        const StValue bulk(gIndex_Opt4_Allowed, isBulk);
        const smart_ptr<I_Index> index = MakeIndex(EIndexKind::kString, field, style.get());
        for (const auto& [word, records] : expected) {
            EXPECT_EQ(ItemsOf(index->FindAsArraySet(*CreateValueString(word))), records) << word;
        }
        EXPECT_EQ(index->PrepareWords(u"bb aa bb"), "aa bb ");
        EXPECT_EQ(index->WordCount(u"a, b"), 2U);
        for (RecID recID = 1; recID <= std::size(texts); ++recID) {
            index->DeleteRecord(*CreateValueString(texts[recID - 1]), recID);
        }
        EXPECT_EQ(index->get_ValueCount() + index->get_RecordCount(), 0U);
    }

    mTable->DeleteRecord(2);
    const smart_ptr<I_Index> unique = MakeIndex(EIndexKind::kStringUnique, field, style.get());
    EXPECT_ERROR(ERR_INDEX_UNIQUE_VIOLATION, unique->AddRecord(*CreateValueString(u"big hat"), 2));
    EXPECT_FALSE(unique->ContainsValue(*CreateValueString(u"big")));

    const smart_ptr<I_IndexIterator> records = MakeRecIDIterator(field);
    records->FirstRecord();
    EXPECT_EQ(records->SeekValue(*CreateValueULong(2)), 0U);
    EXPECT_EQ(records->get_RecID(), 3U);
}

TEST_F(FieldIndexTest, IndexByWordsAgreesWithAMap) {
    const smart_ptr<I_IndexStyle> style = mDatabase->CreateIndexStyle("words", true);
    QueryAs<I_PropertyContainer>(style)->Add(MakeRef<Prop_ByWords>(true));
    const smart_ptr<I_Index> index = MakeIndex(EIndexKind::kString, AddField("a", kVarChar), style.get());
    const ValueFiller fillWord = Numbers(0, 900, 50);
    IndexModel model;
    for (RecID recID = 1; recID <= 2000; ++recID) {
        std::set<String> words;
        String text;
        for (int count = 0; count < 3; ++count) {
            const smart_ptr<I_Value> word = CreateValue(kString);
            fillWord(*word, mRandom);
            text += word->get_String() + " ";
            if (words.insert(word->get_String()).second && recID % 4 != 0) {
                model.Add(word, recID);
            }
        }
        index->AddRecord(*CreateValueString(text), recID);
        if (recID % 4 == 0) {
            index->DeleteRecord(*CreateValueString(text), recID);
        }
    }
    model.ExpectSameAs(*index, fillWord, mRandom);
}

/// The field's own index, by words or hashed, in a file of either byte order.
class StoredIndexTest : public FieldIndexTest,
                        public ::testing::WithParamInterface<std::tuple<FieldFlags, bool>> {
protected:
    StoredIndexTest() {
        if (std::get<1>(GetParam())) {
            mDatabase->Drop();
            mDatabase = MakeDatabase();
            mDatabase->put_StorageFlag(true);
            mDatabase->Create();
            mTable = QueryAs<I_TableEx>(mDatabase->CreateTable("t"));
        }
    }

    bool get_IsByWords() const { return (std::get<0>(GetParam()) & kFieldIndexByWords) != 0; }
    I_Index& get_Index() { return *get_Field("a").get_FldStorage()->get_Index(false); }

    /// A few words of a small vocabulary, some repeated; or a long text that shares its beginning with many.
    String MakeText() {
        const smart_ptr<I_Value> value = CreateValue(kString);
        if (!get_IsByWords()) {
            Texts(4, 390, 20)(*value, mRandom);
            return value->get_String();
        }
        String text;
        for (auto count = 1 + mRandom() % 3; count > 0; --count) {
            Numbers(0, 300, 50)(*value, mRandom);
            text += value->get_String() + (mRandom() % 2 == 0 ? " " : ", ");
        }
        return text;
    }

    /// 0 adds a record.
    void Put(RecID inRecID, bool inIsNull) {
        I_FieldEx& field = get_Field("a");
        const EUpdateMode mode = inRecID == 0 ? EUpdateMode::kForAdd : EUpdateMode::kForUpdate;
        if (inRecID == 0) {
            mTable->SetBlank();
        } else {
            mTable->put_RecID(inRecID);
        }
        const String text = MakeText();
        if (inIsNull) {
            field.put_IsNull(true, mode);
        } else {
            field.get_ValueForUpdate(mode)->put_String(text);
        }
        RecID recID = inRecID;
        if (inRecID == 0) {
            recID = mTable->AddRecord();
        } else {
            mTable->UpdateRecord();
        }
        mTexts.erase(recID);
        if (!inIsNull) {
            mTexts.emplace(recID, text);
        }
    }

    IndexModel MakeModel() const {
        IndexModel model;
        for (const auto& [recID, text] : mTexts) {
            if (!get_IsByWords()) {
                model.Add(CreateValueString(text), recID);
                continue;
            }
            std::set<String> words;
            for (const std::string& word : SplitWords(text.toUtf8())) {
                if (words.insert(String(word)).second) {
                    model.Add(CreateValueString(String(word)), recID);
                }
            }
        }
        return model;
    }

    static std::vector<std::string> SplitWords(const std::string& inText) {
        std::vector<std::string> words(1);
        for (const char character : inText) {
            if (character == ' ' || character == ',') {
                words.emplace_back();
            } else {
                words.back() += character;
            }
        }
        std::erase(words, std::string());
        return words;
    }

    void ExpectSameAsModel() {
        const ValueFiller fill = get_IsByWords() ? Numbers(0, 300) : Texts(4, 390, 20);
        MakeModel().ExpectSameAs(get_Index(), fill, mRandom);
        EXPECT_EQ(get_Index().get_RecordCount(), mTable->get_RecordCount());
    }

    std::map<RecID, String> mTexts;
};

TEST_P(StoredIndexTest, AgreesWithAMapThroughChangesAndReopening) {
    AddField("a", kVarChar, kFieldNullable | kFieldIndexed | std::get<0>(GetParam()));
    for (int record = 0; record < 1500; ++record) {
        Put(0, mRandom() % 10 == 0);
    }
    ASSERT_EQ(get_Index().get_IsByWords(), get_IsByWords());
    ASSERT_EQ(get_Index().get_IsHashed(), !get_IsByWords());
    ASSERT_EQ(QueryAs<I_LogicalFile>(&get_Index())->get_NeedByteSwap(), std::get<1>(GetParam()));
    ExpectSameAsModel();

    for (int step = 0; step < 1500; ++step) {
        const RecID recID = 1 + mRandom() % 1500;
        switch (mRandom() % 3) {
            case 0: Put(0, mRandom() % 10 == 0); break;
            case 1: Put(mTable->get_RecordExists(recID) ? recID : 0, mRandom() % 10 == 0); break;
            default:
                if (mTable->get_RecordExists(recID)) {
                    mTable->DeleteRecord(recID);
                    mTexts.erase(recID);
                }
        }
    }
    Reopen();
    ExpectSameAsModel();
    // The keys of such an index do not order the values.
    const RecIDs all = ItemsOf(mTable->SelectAllRecords());
    ExpectSorts({{&get_Field("a"), true}}, all);
    ExpectSorts({{&get_Field("a"), false}}, all);

    for (const RecID recID : ItemsOf(mTable->SelectAllRecords())) {
        mTable->DeleteRecord(recID);
    }
    mTexts.clear();
    ExpectSameAsModel();
    EXPECT_EQ(get_Index().get_DataPageCount(), 0U);
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoredIndexTest,
                         ::testing::Combine(::testing::Values(kFieldIndexByWords, kFieldIndexHashed),
                                            ::testing::Bool()),
                         [](const auto& inInfo) {
                             return std::string(std::get<0>(inInfo.param) == kFieldIndexByWords ? "ByWords"
                                                                                                : "Hashed") +
                                    (std::get<1>(inInfo.param) ? "Swapped" : "");
                         });

}  // namespace
}  // namespace ork::test
