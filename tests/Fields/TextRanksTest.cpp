#include <iterator>
#include <map>

#include "ORK/prot/Structure/Fields/ORK_ZString.h"
#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Text.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ZShared/Objects/Scope.h"
#include "tests/Fields/FieldTest.h"

namespace ork::test {
namespace {

// A grouping on a VARCHAR ranks its texts straight from the column's pages, and many rows are shared out to
// the kernel's workers, each range telling apart the texts that it meets. The ranks must be those of the
// collation, and the same on one thread and on many.
class TextRanksTest : public FieldTest {
protected:
    static constexpr std::uint32_t kRecordCount = 30000;

    /// Seeded texts: a few hundred that repeat, short and of up to three words, some longer, a few long
    /// enough that a page holds only some of them and its last one ends near the page's end, empty ones,
    /// NULLs, and some that come once.
    void FillColumn() {
        AddField(EValueType::kVarChar);
        Field().put_MaxLength(200);
        std::mt19937 random(5);
        std::vector<std::string> common;
        for (std::size_t size : {0, 1, 3, 4, 7, 8, 9, 11, 12, 13, 40, 100, 190}) {
            for (int variant = 0; variant < 40; ++variant) {
                std::string text(size, 'a');
                for (char& letter : text) {
                    letter = static_cast<char>('a' + random() % 3);
                }
                common.push_back(text);
            }
        }
        for (std::uint32_t record = 1; record <= kRecordCount; ++record) {
            const std::uint32_t dice = random() % 100;
            std::string value = dice < 5    ? "NULL"
                                : dice < 10 ? "once " + std::to_string(random())
                                            : common[random() % common.size()];
            AddRow(T(), {value});
        }
    }

    /// The rank of each record's text by its sort key, from 1, and 0 for NULL and for RecID 0, read through
    /// the field's batches; past the last record the text is empty.
    std::vector<std::uint32_t> ExpectedRanks(std::uint32_t inLast) {
        std::vector<RecID> records(inLast + 1);
        std::iota(records.begin(), records.end(), RecID{0});
        const I_Collator* collator = Field().get_Value()->get_Collator();
        std::vector<std::vector<std::uint8_t>> keys(records.size());
        std::vector<std::uint8_t> nulls(records.size());
        TextBatch texts;
        for (std::size_t first = 0; first < records.size(); first += kRecordBatchSize) {
            const std::size_t count = std::min(kRecordBatchSize, records.size() - first);
            Field().ReadTexts(std::span(records).subspan(first, count), texts,
                              std::span(nulls).subspan(first, count));
            for (std::size_t at = 0; at < count; ++at) {
                AppendTextSortKey(texts[at], collator, keys[first + at]);
            }
        }
        std::map<std::vector<std::uint8_t>, std::uint32_t> ranks;
        for (std::size_t record = 0; record < records.size(); ++record) {
            if (nulls[record] == 0) {
                ranks.emplace(keys[record], 0);
            }
        }
        std::uint32_t next = 1;
        for (auto& [key, rank] : ranks) {
            rank = next++;
        }
        std::vector<std::uint32_t> expected(records.size());
        for (std::size_t record = 0; record < records.size(); ++record) {
            expected[record] = nulls[record] != 0 ? 0 : ranks[keys[record]];
        }
        return expected;
    }

    /// inRows meet every text of the column, NULL among them.
    void ExpectRanks(std::span<const RecID> inRows, const std::vector<std::uint32_t>& inRankOfRecord,
                     bool inIsShared = true) {
        ZString& text = dynamic_cast<ZString&>(Field());
        const I_Collator* collator = Field().get_Value()->get_Collator();
        LargeVector<std::uint32_t> shared;
        std::uint32_t sharedCount = 0;
        {
            const StValue levels(gQSort_MaxRecursionLevels, 2);
            ASSERT_EQ(CountRangesToShareOut(inRows.size(), ZString::kRowsToRankTextsShared) > 1, inIsShared);
            ASSERT_TRUE(text.RankTexts(inRows, collator, shared, sharedCount));
        }
        LargeVector<std::uint32_t> alone;
        std::uint32_t aloneCount = 0;
        {
            const StValue levels(gQSort_MaxRecursionLevels, 0);
            ASSERT_TRUE(text.RankTexts(inRows, collator, alone, aloneCount));
        }
        EXPECT_EQ(sharedCount, aloneCount);
        EXPECT_TRUE(shared == alone);
        // Every row has a NULL among them, so the ranks are the sort keys' ranks as they stand.
        std::size_t wrong = 0;
        for (std::size_t row = 0; row < inRows.size(); ++row) {
            wrong += shared[row] != inRankOfRecord[inRows[row]] ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0U);
        EXPECT_EQ(sharedCount, *std::ranges::max_element(inRankOfRecord) + 1);
    }
};

TEST_F(TextRanksTest, RanksOfManyRowsAreTheCollationsOnOneThreadAndOnMany) {
    FillColumn();
    const std::uint32_t last = kRecordCount + 50;
    const std::vector<std::uint32_t> rankOfRecord = ExpectedRanks(last);
    // Every record in order, several times over, as a grouping of a whole table reads them.
    std::vector<RecID> inOrder;
    for (int round = 0; round < 6; ++round) {
        for (RecID record = 1; record <= kRecordCount; ++record) {
            inOrder.push_back(record);
        }
    }
    ExpectRanks(inOrder, rankOfRecord);
    // At random, with repeats, RecID 0 and records past the last, more rows than are read at once.
    std::mt19937 random(17);
    std::vector<RecID> scattered((std::size_t{1} << 20) + 4321);
    std::ranges::generate(scattered, [&] { return static_cast<RecID>(random() % (last + 1)); });
    ExpectRanks(scattered, rankOfRecord);
    // Records that follow each other, whose values are read from each page one after another, up to past
    // the last record.
    std::vector<RecID> run(last);
    std::iota(run.begin(), run.end(), RecID{1});
    ExpectRanks(run, rankOfRecord, false);
}

TEST_F(TextRanksTest, RanksOfRecordsThatFollowEachOtherWithoutNullAreThoseOfTheirTexts) {
    // Texts that differ only past their first words, duplicates, empty and long ones, and no NULL: the ranks
    // count from 0, in the collation's order.
    AddField(EValueType::kVarChar);
    Field().put_MaxLength(200);
    const std::vector<std::string> texts{"cancelled",
                                         "cancelled once",
                                         "",
                                         "new",
                                         "returned",
                                         "returned and paid back",
                                         std::string(190, 'z'),
                                         "paid",
                                         "shipped",
                                         "shipped twice",
                                         "cancelled"};
    std::mt19937 random(9);
    std::vector<std::uint32_t> pick;
    for (int record = 0; record < 20000; ++record) {
        pick.push_back(random() % texts.size());
        AddRow(T(), {texts[pick.back()]});
    }
    std::vector<std::string> sorted = texts;
    std::ranges::sort(sorted);
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<RecID> rows(pick.size());
    std::iota(rows.begin(), rows.end(), RecID{1});
    LargeVector<std::uint32_t> ranks;
    std::uint32_t count = 0;
    ASSERT_TRUE(
        dynamic_cast<ZString&>(Field()).RankTexts(rows, Field().get_Value()->get_Collator(), ranks, count));
    EXPECT_EQ(count, sorted.size());
    std::size_t wrong = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const auto rank =
            static_cast<std::uint32_t>(std::ranges::find(sorted, texts[pick[row]]) - sorted.begin());
        wrong += ranks[row] != rank ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0U);
}

/// inRankOfRecord's ranks of the rows' records, renumbered from 0 among those that the rows meet, as a
/// ranking of only those rows gives them.
std::vector<std::uint32_t> RanksAmong(std::span<const RecID> inRows,
                                      const std::vector<std::uint32_t>& inRankOfRecord) {
    std::vector<std::uint32_t> renumbered(*std::ranges::max_element(inRankOfRecord) + 1);
    for (const RecID row : inRows) {
        renumbered[inRankOfRecord[row]] = 1;
    }
    std::exclusive_scan(renumbered.begin(), renumbered.end(), renumbered.begin(), 0U);
    std::vector<std::uint32_t> met;
    met.reserve(inRows.size());
    for (const RecID row : inRows) {
        met.push_back(renumbered[inRankOfRecord[row]]);
    }
    return met;
}

TEST_F(TextRanksTest, TextsNumberedByARankingOfTheColumnStandUntilItChanges) {
    // A ranking of every record numbers their texts; the next rankings, of any rows, read those numbers, and
    // a change of the column, or a record that they do not cover, sends a ranking back to the pages. Few
    // different texts, as a grouping's key has, some differing only past their first words, and NULLs.
    AddField(EValueType::kVarChar);
    Field().put_MaxLength(200);
    std::vector<std::string> texts{"NULL",
                                   "",
                                   "new",
                                   "paid",
                                   "cancelled",
                                   "cancelled by the customer",
                                   "cancelled by the shop",
                                   std::string(190, 'x')};
    for (int variant = 0; variant < 30; ++variant) {
        texts.push_back("kind " + std::to_string(variant));
    }
    std::mt19937 random(23);
    for (std::uint32_t record = 1; record <= kRecordCount; ++record) {
        AddRow(T(), {texts[random() % texts.size()]});
    }
    ZString& text = dynamic_cast<ZString&>(Field());
    const I_Collator* collator = Field().get_Value()->get_Collator();
    std::vector<RecID> all(kRecordCount);
    std::iota(all.begin(), all.end(), RecID{1});
    // Enough rows that the numbers are read on the workers too, however few cores the machine has.
    const StValue levels(gQSort_MaxRecursionLevels, 2);
    std::vector<RecID> some((std::size_t{1} << 20) + 77);
    std::ranges::generate(some, [&] { return static_cast<RecID>(random() % (kRecordCount + 1)); });
    ASSERT_GT(CountRangesToShareOut(some.size(), ZString::kRowsToRankTextsShared * 4), 1U);
    std::vector<RecID> beyond = some;
    beyond.push_back(kRecordCount + 3);
    std::vector<std::uint32_t> rankOfRecord = ExpectedRanks(kRecordCount + 3);
    const auto expectRanks = [&](std::span<const RecID> inRows, const std::string& inWhen) {
        const std::vector<std::uint32_t> expected = RanksAmong(inRows, rankOfRecord);
        LargeVector<std::uint32_t> ranks;
        std::uint32_t count = 0;
        ASSERT_TRUE(text.RankTexts(inRows, collator, ranks, count)) << inWhen;
        EXPECT_EQ(count, *std::ranges::max_element(expected) + 1) << inWhen;
        EXPECT_TRUE(std::ranges::equal(ranks, expected)) << inWhen;
    };
    // Rows that meet every text and no NULL, as a whole table's mostly do, and rows that meet some texts
    // only.
    std::vector<RecID> withoutNull;
    std::ranges::copy_if(some, std::back_inserter(withoutNull),
                         [&](RecID inRow) { return rankOfRecord[inRow] != 0; });
    std::vector<RecID> fewTexts;
    std::ranges::copy_if(some, std::back_inserter(fewTexts),
                         [&](RecID inRow) { return rankOfRecord[inRow] % 3 == 1; });
    // Records that ascend with gaps, as those of a join's smaller side that have a partner do, are numbered
    // too; a ranking that meets a record between them goes back to the pages.
    std::vector<RecID> ascending;
    std::ranges::copy_if(all, std::back_inserter(ascending),
                         [](RecID inRecord) { return inRecord % 7 != 3; });
    for (const std::string when : {"gaps, pages", "gaps, numbers"}) {
        expectRanks(ascending, when);
    }
    for (const std::string when : {"pages", "numbers"}) {
        expectRanks(all, when);
        expectRanks(some, when);
        expectRanks(beyond, when);
        expectRanks(withoutNull, when);
        expectRanks(fewTexts, when);
    }
    // A text that no record had before, and a NULL that becomes a text.
    for (const auto& [recID, value] : {std::pair<RecID, const char*>{7, "a new text"}, {12, "bbb"}}) {
        T().put_RecID(recID);
        Field().get_ValueForUpdate(EUpdateMode::kForUpdate)->put_String(String(value));
        T().UpdateRecord();
        rankOfRecord = ExpectedRanks(kRecordCount + 3);
        expectRanks(all, "after a change");
        expectRanks(some, "after a change");
    }
}

TEST_F(TextRanksTest, TextsOfOtherStorageAreLeftToTheGeneralRoad) {
    AddField(EValueType::kString);
    AddValues({"b", "a"});
    LargeVector<std::uint32_t> ranks;
    std::uint32_t count = 0;
    const std::vector<RecID> rows{1, 2};
    EXPECT_FALSE(dynamic_cast<ZString&>(Field()).RankTexts(rows, nullptr, ranks, count));
}

}  // namespace
}  // namespace ork::test
