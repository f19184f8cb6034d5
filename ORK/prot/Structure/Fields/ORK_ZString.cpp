#include "ORK/prot/Structure/Fields/ORK_ZString.h"

#include <bit>
#include <mutex>
#include <optional>

#include "ORK/prot/LowLevel/Cache/ORK_PagePool.h"
#include "ORK/prot/Structure/Fields/Search/ORK_FormulaTasks.h"
#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/prot/Structure/Fields/Search/ORK_ValuePredicates.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_DistinctValues.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/prot/Structure_Storage/VarCharFile/ORK_VarCharFile.h"
#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Threads/AheadJob.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_string.h"

namespace ork {
namespace {

/// The slot without the zero characters at its end.
StoredBytes WithoutPadding(StoredBytes inSlot, std::size_t inCharacterSize) {
    std::size_t size = inSlot.size();
    while (size >= sizeof(std::uint64_t) &&
           LoadNumber<std::uint64_t>(&inSlot[size - sizeof(std::uint64_t)]) == 0) {
        size -= sizeof(std::uint64_t);
    }
    while (size != 0 && inSlot[size - 1] == 0) {
        --size;
    }
    const std::size_t wholeCharacters = (size + inCharacterSize - 1) / inCharacterSize * inCharacterSize;
    return inSlot.first(std::min(wholeCharacters, inSlot.size()));
}

/// A var-char file of the older format: a header page, a list of page numbers that ends with 0, and then
/// large pages. A page has its values at its start, and at its end their count and, downwards, their bounds.
class OldVarCharFile {
public:
    explicit OldVarCharFile(LogicalFile_Imp& inFile) : mFile(inFile) {}

    void ForEachValue(const std::function<void(StoredBytes)>& inVisit) {
        for (std::uint64_t entry = kPageListOffset; entry < mFile.get_Length();
             entry += sizeof(std::uint32_t)) {
            const std::uint32_t page = mFile.Read_ulong(entry);
            if (page == 0) {
                return;
            }
            VisitPage(std::uint64_t{page} * kOldPageSize - kPageListOffset, inVisit);
        }
    }

private:
    static constexpr std::uint32_t kPageListOffset = 4096;
    static constexpr std::uint32_t kOldPageSize = 8192;
    static constexpr std::uint32_t kWordSize = sizeof(std::uint16_t);
    static constexpr std::uint32_t kCountOffset = kOldPageSize - kWordSize;

    static void Check(bool inIsSound) {
        if (!inIsSound) {
            throw xInternalError(ERR_INTERNAL_VARCHAR_PAGE_CORRUPTED);
        }
    }

    void VisitPage(std::uint64_t inOffset, const std::function<void(StoredBytes)>& inVisit) {
        Check(inOffset + kOldPageSize <= mFile.get_Length());
        std::array<std::uint8_t, kOldPageSize> page;
        mFile.Read(page.data(), inOffset, kOldPageSize);
        const auto wordBelowCount = [&](std::uint32_t inPlace) {
            return LoadNumber<std::uint16_t>(&page[kCountOffset - inPlace * kWordSize],
                                             mFile.get_NeedByteSwap());
        };

        const std::uint32_t count = wordBelowCount(0);
        Check((count + 1) * kWordSize <= kCountOffset);
        StoredBytes values = StoredBytes(page).first(kCountOffset - (count + 1) * kWordSize);
        for (std::uint32_t place = 1; place <= count; ++place) {
            const int length = wordBelowCount(place + 1) - wordBelowCount(place);
            Check(length >= 0 && std::cmp_less_equal(length, values.size()));
            inVisit(values.first(length));
            values = values.subspan(length);
        }
    }

    LogicalFile_Imp& mFile;
};

/// Asks a predicate about texts. Collating a text costs far more than recognising it, so the answers are
/// remembered for as long as the column shows few different texts, and texts come again. A comparison with
/// texts is made in place where that costs less, by the collator's quick answer or exactly, and asked of the
/// collation library, as before, only where that cannot answer.
class TextTester {
public:
    TextTester(Predicate_Field& inPredicate, const I_Value& inPattern)
        : mPredicate(inPredicate),
          mTextPredicate(dynamic_cast<Predicate_Field_Text*>(&inPredicate)),
          mValue(inPattern.Clone(false)) {
        const auto* filter = dynamic_cast<const Predicate_Field_ValuesAndRanges*>(&inPredicate);
        const auto* text = dynamic_cast<const Value_string*>(mValue.get());
        // A JSON value checks each text that it is given, which the quick test would pass by.
        const bool isJson =
            text && (text->get_Type() == EValueType::kJSON || text->get_Type() == EValueType::kJSONB);
        if (filter && filter->get_AreTexts() && text && !isJson) {
            mComparable = filter;
            if (filter->get_Ranges().empty() && filter->get_Values().size() == 1) {
                mSoleText = filter->get_Values().front()->get_TextView();
            }
            mCollator = text->get_Collator();
            mAsciiRanks = mCollator ? mCollator->get_AsciiRanks() : nullptr;
            if (text->get_MaxChars() != 0) {
                mMaxChars = text->get_MaxChars();
            }
        }
    }

    bool Test(std::u16string_view inText) {
        if (const std::optional<bool> answer = TryInPlace(inText)) {
            return *answer;
        }
        if (!mIsRemembering) {
            return Ask(inText);
        }
        const std::uint32_t number = mTexts.Add(std::as_bytes(std::span(inText)));
        if (number == mAnswers.size()) {
            Remember(Ask(inText));
        } else {
            ++mRepeatCount;
        }
        return mAnswers[number];
    }

    /// The same for a text as the column stores it, in UTF-16, which is asked about where it lies unless it
    /// does not lie on a boundary of two.
    [[gnu::always_inline]] bool TestStored(StoredBytes inStored) {
        const StoredBytes text = inStored.first(inStored.size() & ~std::size_t{1});
        if (IsAnsweredInPlace()) {
            if (const std::optional<bool> answer = TryInPlace(TextOf(text))) {
                return *answer;
            }
        }
        if (!mIsRemembering) {
            return Ask(TextOf(text));
        }
        const std::uint32_t number = mTexts.Add(std::as_bytes(text));
        if (number == mAnswers.size()) {
            Remember(Ask(TextOf(text)));
        } else {
            ++mRepeatCount;
        }
        return mAnswers[number];
    }

private:
    static constexpr std::size_t kMostRemembered = 4096;
    /// How many new texts pass between two looks at whether remembering pays: it does while texts come again
    /// at least once for every eight new ones, as the texts of a column of fewer than about 4,000 do, where
    /// the first thousand met are about a fourth of all.
    static constexpr std::size_t kTextsBetweenLooks = 1024;
    static constexpr std::size_t kNewTextsForEachRepeat = 8;

    void Remember(bool inAnswer) {
        mAnswers.push_back(inAnswer);
        const std::size_t count = mAnswers.size();
        mIsRemembering = count < kMostRemembered &&
                         (count % kTextsBetweenLooks != 0 || mRepeatCount * kNewTextsForEachRepeat >= count);
    }

    /// Stored bytes need not lie on a boundary of two; those that do are read in place.
    std::u16string_view TextOf(StoredBytes inText) {
        if (reinterpret_cast<std::uintptr_t>(inText.data()) % alignof(char16_t) == 0) {
            return {reinterpret_cast<const char16_t*>(inText.data()), inText.size() / sizeof(char16_t)};
        }
        mText.resize(inText.size() / sizeof(char16_t));
        if (!inText.empty()) {
            std::memcpy(mText.data(), inText.data(), inText.size());
        }
        return mText;
    }

    /// Whether a text is first compared in place: with one text, which takes one comparison, and with more
    /// once the column shows too many different texts to remember, where each would otherwise be asked
    /// about; a few remembered texts are found again for less than several comparisons.
    bool IsAnsweredInPlace() const { return mComparable && (mSoleText || !mIsRemembering); }

    /// The comparison's answer where it needs no collation library. A text that is not the one sought is
    /// mostly told apart here, in the scan's loop, by its first unit that differs.
    [[gnu::always_inline]] std::optional<bool> TryInPlace(std::u16string_view inText) const {
        if (!IsAnsweredInPlace()) {
            return std::nullopt;
        }
        if (mSoleText && inText.size() <= mMaxChars) {
            const std::u16string_view sought = *mSoleText;
            // The units in common find the text sought, and tell most others apart by the first that differs.
            const std::size_t common = CountCommonUnits(inText, sought);
            if (common == inText.size() && common == sought.size()) {
                return true;
            }
            if (!mCollator) {
                return false;
            }
            if (mAsciiRanks) {
                const auto rankAt = [&](std::u16string_view inOf) -> int {
                    return common == inOf.size() ? -1 : inOf[common] < 0x80 ? mAsciiRanks[inOf[common]] : 0;
                };
                const int ofText = rankAt(inText);
                const int ofSought = rankAt(sought);
                if (ofText != 0 && ofSought != 0 && ofText != ofSought) {
                    return false;
                }
            }
        }
        return AnswerInPlace(inText);
    }

    /// The same, for a text as the value would hold it. Kept out of the scans' loops, which then find
    /// remembered answers as fast as before.
    [[gnu::noinline]] std::optional<bool> AnswerInPlace(std::u16string_view inText) const {
        const std::u16string_view held = inText.size() > mMaxChars ? CutText(inText, mMaxChars) : inText;
        if (mSoleText) {
            // Equality with one text, the commonest test, without the search among values and ranges.
            const int order = mCollator            ? mCollator->CompareQuickly(held, *mSoleText)
                              : held == *mSoleText ? 0
                                                   : 1;
            return order == I_Collator::kUndecided ? std::nullopt : std::optional(order == 0);
        }
        if (!mCollator) {
            return mComparable->TestText(held, [](std::u16string_view inLeft, std::u16string_view inRight) {
                return StringCompare(inLeft, inRight);
            });
        }
        return mComparable->TestText(held, [this](std::u16string_view inLeft, std::u16string_view inRight) {
            return mCollator->CompareQuickly(inLeft, inRight);
        });
    }

    bool Ask(std::u16string_view inText) {
        if (mTextPredicate) {
            return mTextPredicate->TestText(inText);
        }
        mValue->put_String(inText);
        return mPredicate.TestValue(*mValue);
    }

    Predicate_Field& mPredicate;
    Predicate_Field_Text* const mTextPredicate;
    const smart_ptr<I_Value> mValue;
    /// Set where the predicate compares with texts alone and the value is a plain text, not JSON.
    const Predicate_Field_ValuesAndRanges* mComparable = nullptr;
    /// The one text that the predicate seeks, where it has no other values and no ranges.
    std::optional<std::u16string_view> mSoleText;
    /// The value's collator, or null where it compares exactly, and its ranks of ASCII units, where it has.
    const I_Collator* mCollator = nullptr;
    const std::int8_t* mAsciiRanks = nullptr;
    /// The most units that the value holds.
    std::size_t mMaxChars = SIZE_MAX;
    DistinctValues mTexts;
    std::vector<bool> mAnswers;
    /// The texts met again, which the answers spared a question.
    std::size_t mRepeatCount = 0;
    bool mIsRemembering = true;
    std::u16string mText;
};

/// The rows of a ranking of texts are read this many at a time, with the pages that hold them pinned.
constexpr std::size_t kRowsPerWindow = std::size_t{1} << 20;
/// A range's number for a NULL; a text's number is one more than its number among those that the range met.
constexpr std::uint32_t kNullNumber = 0;

/// The number of the text among those seen. A short one is found by its words, which may be read past it
/// where inIsReadablePast.
[[gnu::always_inline]] inline std::uint32_t NumberText(DistinctValues& ioSeen,
                                                       std::span<const std::uint8_t> inValue,
                                                       bool inIsReadablePast) {
    // Each text stands in whole characters, as a read of it gives it.
    const auto bytes = std::as_bytes(inValue.first(inValue.size() & ~std::size_t{1}));
    if (inIsReadablePast) {
        return ioSeen.AddPadded(bytes) + 1;
    }
    static constexpr std::byte kNothing[DistinctValues::kReadablePast] = {};
    return (bytes.empty() ? ioSeen.AddPadded(std::span(kNothing).first(0)) : ioSeen.Add(bytes)) + 1;
}

/// Rows that one range numbered, by its own numbers.
struct NumberedRange {
    std::size_t first;
    std::size_t end;
    std::size_t range;
};

/// The number of a record whose text has none.
constexpr std::uint8_t kNoTextNumber = UINT8_MAX;
/// Ranks that a byte a row holds, the last byte left to NULL's mark.
constexpr std::uint32_t kMostRanksOfAByte = UINT8_MAX;

/// Reading a record's number costs less than telling apart its text, so the workers pay from more rows.
constexpr std::size_t kRowsToRankNumbersShared = std::size_t{1} << 19;

/// A test of a text against a pattern costs tens of instructions, so the workers pay from fewer records than
/// in a pass that only moves items.
constexpr std::size_t kRecordsToTestTextsShared = std::size_t{1} << 16;
/// The words of records whose texts' pages are pinned at a time, two windows at once: enough that waking
/// the workers costs little beside the tests, few enough that the scan keeps most of the cache for others.
constexpr std::size_t kWordsPerTextWindow = (std::size_t{1} << 18) / BitSet::kWordBits;
/// The fewest words that a range of a window tests.
constexpr std::size_t kMinWordsPerTextRange = 64;

}  // namespace

/// What a ranking of a column learnt of its texts, kept in memory only while its files stay as they were: a
/// number for the text of each record.
struct ZString::TextNumbers {
    /// The file, and the change counts of it and of its list of pages.
    struct State {
        std::uint64_t file = 0;
        std::uint64_t changes = 0;
        std::uint64_t pageListChanges = 0;

        bool operator==(const State&) const = default;
    };

    static State StateOf(const VarCharFile& inFile) {
        return {inFile.get_Identity(), inFile.get_ChangeCount(), inFile.get_RefFile()->get_ChangeCount()};
    }

    State state;
    /// Whether texts and numbers were made.
    bool isNumbered = false;
    /// The texts, as they are stored, numbered from 0.
    DistinctValues texts;
    /// The number of the text of each RecID from 1 to count, or kNoTextNumber.
    LargeBuffer<std::uint8_t> numbers;
    std::size_t count = 0;
};

ZString::ZString(const String& inName, EValueType inType) : FldString_Imp(inName, inType) {}

ZString::~ZString() = default;

smart_ptr<I_Value> ZString::MakeValue(const I_PropertyContainer*) {
    OnStorageEncodingChanged();
    return CreateValue(EValueType::kString, {.maxLength = get_MaxLength(), .localizable = this});
}

void ZString::OnStorageEncodingChanged() {
    mTerminatorSize = sizeof(char16_t);
    if (const I_Converter* converter = get_StorageConverter()) {
        std::string blank;
        converter->FromUnicode(u" ", blank);
        mTerminatorSize = std::max<std::uint32_t>(blank.size(), 1);
    }
    UpdateSlotSize();
}

std::uint32_t ZString::get_MaxStoredSize() const {
    const I_Converter* converter = get_StorageConverter();
    const bool isUtf16 = !converter || !converter->get_NeedsConversion();
    const std::uint32_t size = get_MaxLength() * (isUtf16 ? sizeof(char16_t) : converter->get_MaxCharSize());
    return get_IsVariable() ? std::min(size, VarCharFile::kMaxValueLength) : size;
}

StoredBytes ZString::ViewEncodedText(RecID inRecID) {
    const StoredBytes entry = get_Storage().ViewEntry(inRecID);
    return get_IsVariable() ? entry : WithoutPadding(entry, mTerminatorSize);
}

std::uint32_t ZString::ReadStored(RecID inRecID, I_Value& outValue) {
    const StoredBytes bytes = ViewEncodedText(inRecID);
    DecodeFromStorage(bytes, outValue);
    return static_cast<std::uint32_t>(bytes.size());
}

inline std::uint32_t ZString::WriteText(RecID inRecID, const I_Value& inValue) {
    const StoredBytes bytes = EncodeForStorage(inValue);
    if (bytes.size() > get_MaxStoredSize()) {
        throw xFieldError(ERR_FIELD_MAX_LENGTH_TOO_BIG, get_Name());
    }
    get_Storage().WriteEntry(inRecID, bytes);
    return static_cast<std::uint32_t>(bytes.size());
}

std::uint32_t ZString::WriteStored(RecID inRecID, const I_Value& inValue) {
    return WriteText(inRecID, inValue);
}

void ZString::WriteNewRecord(RecID inRecID) {
    WriteNewRecordBy(inRecID,
                     [this](RecID inRecord, const I_Value& inValue) { return WriteText(inRecord, inValue); });
}

void ZString::ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                        std::span<std::uint8_t> outNulls) {
    if (get_IsMethod() || get_StorageConverter()) {
        Field_Imp::ReadTexts(inRecIDs, outTexts, outNulls);
        return;
    }
    // As ViewEncodedText, with the storage and the kind of slot found once for the batch.
    FldStorage& storage = get_Storage();
    storage.ReadNulls(inRecIDs, outNulls);
    outTexts.Clear();
    const bool isVariable = get_IsVariable();
    for (std::size_t i = 0; i < inRecIDs.size(); ++i) {
        StoredBytes bytes;
        if (outNulls[i] == 0) {
            bytes = storage.ViewEntry(inRecIDs[i]);
            bytes = isVariable ? bytes : WithoutPadding(bytes, mTerminatorSize);
        }
        const std::size_t length = bytes.size() / sizeof(char16_t);
        if (length != 0) {
            std::memcpy(outTexts.Reserve(length), bytes.data(), length * sizeof(char16_t));
        }
        outTexts.Commit(length);
    }
    Count(Field_Statistics::kReadValue, inRecIDs.size());
}

bool ZString::RankTexts(std::span<const RecID> inRecIDs, const I_Collator* inCollator,
                        LargeVector<std::uint32_t>& outRanks, std::uint32_t& outCount,
                        std::uint32_t inFirstRecords, LargeVector<std::uint8_t>* outByteRanks) {
    FldStorage& storage = get_Storage();
    auto* varChars = get_IsVariable() && !get_IsMethod() && !get_StorageConverter() && storage.get_HasFiles()
                         ? dynamic_cast<VarCharFile*>(&storage.get_DataFile())
                         : nullptr;
    const std::uint32_t firstRecords = inRecIDs.empty() ? inFirstRecords : 0;
    if (!varChars || (inRecIDs.empty() && firstRecords == 0)) {
        return false;
    }
    // Two rankings at once on other threads leave the numbers to the first.
    const std::unique_lock lock(mTextNumbersLock, std::try_to_lock);
    if (!lock.owns_lock()) {
        return RankStoredTexts(inRecIDs, inCollator, *varChars, nullptr, outRanks, outCount, firstRecords,
                               outByteRanks);
    }
    const bool isKnown = mTextNumbers && mTextNumbers->state == TextNumbers::StateOf(*varChars);
    if (isKnown && RankNumberedTexts(inRecIDs, inCollator, *mTextNumbers, outRanks, outCount, firstRecords,
                                     outByteRanks)) {
        return true;
    }
    auto numbers = std::make_unique<TextNumbers>();
    if (!RankStoredTexts(inRecIDs, inCollator, *varChars, numbers.get(), outRanks, outCount, firstRecords,
                         outByteRanks)) {
        return false;
    }
    if (numbers->isNumbered) {
        // Reading the pages may have closed the room of the last one written, which counts as a change.
        numbers->state = TextNumbers::StateOf(*varChars);
        mTextNumbers = std::move(numbers);
    } else if (!isKnown) {
        mTextNumbers = nullptr;
    }
    return true;
}

bool ZString::RankStoredTexts(std::span<const RecID> inRecIDs, const I_Collator* inCollator,
                              VarCharFile& inFile, TextNumbers* ioNumbers,
                              LargeVector<std::uint32_t>& outRanks, std::uint32_t& outCount,
                              std::uint32_t inFirstRecords, LargeVector<std::uint8_t>* outByteRanks) {
    FldStorage& storage = get_Storage();
    VarCharFile* const varChars = &inFile;
    // A run of records is not listed, which reading NULL marks would need.
    const bool isRun = inRecIDs.empty();
    const std::size_t rowCount = isRun ? inFirstRecords : inRecIDs.size();
    // The marks of a column known to hold no NULL are neither read nor given room.
    FileOfBits* const nullFile = storage.get_NullFile();
    const bool readsNulls = nullFile && nullFile->MayHoldSetBit();
    if (rowCount == 0 || (isRun && readsNulls)) {
        return false;
    }
    bool areAscending = true;
    // Every row's number is written by its window's ranges before it is read, unless the ranking fails.
    LargeVector<std::uint32_t> numbers;
    std::vector<DistinctValues> seen;
    std::vector<std::uint8_t> hasNull;
    std::vector<NumberedRange> numbered;
    // The calling thread pins the pages of the next window and reads its NULL marks while the workers rank
    // the texts of this one.
    struct Window {
        std::size_t first = 0;
        std::size_t count = 0;
        /// Empty in a run of records.
        std::span<const RecID> recIDs;
        /// The first row's record, where the records follow each other.
        RecID firstRecID = 0;
        VarCharFile::PinnedValues pages;
        /// Where the records follow each other, their pages read by the ranges themselves instead of pinned.
        VarCharFile::AsideValues aside;
        bool isAside = false;
        std::vector<std::uint8_t> nulls;
        bool isReady = false;
        /// Whether the RecIDs follow each other, so that each page's values are read one after another.
        bool isConsecutive = false;
        /// Whether a NULL mark is set.
        bool hasNull = false;
    };
    const auto prepare = [&](std::size_t inFirst, Window& outWindow) {
        outWindow.first = inFirst;
        outWindow.count = std::min(kRowsPerWindow, rowCount - inFirst);
        if (isRun) {
            outWindow.isConsecutive = true;
            outWindow.firstRecID = static_cast<RecID>(inFirst + 1);
            const auto last = static_cast<RecID>(inFirst + outWindow.count);
            outWindow.isAside = varChars->PlaceValuesAside(outWindow.firstRecID, last, outWindow.aside);
            outWindow.isReady =
                outWindow.isAside || varChars->PinValues(outWindow.firstRecID, last, outWindow.pages);
            return;
        }
        outWindow.recIDs = inRecIDs.subspan(inFirst, outWindow.count);
        outWindow.isConsecutive = IsRunOfRecords(outWindow.recIDs);
        outWindow.firstRecID = outWindow.recIDs.front();
        // All the rows must ascend, not only each window's, for each record to be met once. The records of
        // a join's smaller side that have a partner mostly ascend with gaps.
        areAscending = areAscending &&
                       (outWindow.isConsecutive ||
                        std::ranges::adjacent_find(outWindow.recIDs, std::greater_equal<>()) ==
                            outWindow.recIDs.end()) &&
                       (inFirst == 0 || outWindow.recIDs.front() > inRecIDs[inFirst - 1]);
        // RecID 0 wraps round, so that it is not the least.
        RecID least = outWindow.recIDs.front() - 1;
        RecID greatest = outWindow.recIDs.back();
        for (const RecID recID : outWindow.isConsecutive ? std::span<const RecID>() : outWindow.recIDs) {
            least = std::min(least, recID - 1);
            greatest = std::max(greatest, recID);
        }
        outWindow.isAside = outWindow.isConsecutive && greatest != 0 &&
                            varChars->PlaceValuesAside(least + 1, greatest, outWindow.aside);
        outWindow.isReady =
            outWindow.isAside || greatest == 0 || varChars->PinValues(least + 1, greatest, outWindow.pages);
        if (outWindow.isReady && readsNulls) {
            outWindow.nulls.resize(outWindow.recIDs.size());
            // RecID 0 is told apart below.
            outWindow.hasNull = storage.ReadNullMarks(outWindow.recIDs, outWindow.nulls);
        }
    };
    // The texts' ranks are found by their sort keys, the first of which may load the collation library: a
    // kernel thread does that while the pages are read and the texts numbered.
    AheadJob openingCollator;
    if (inCollator) {
        openingCollator.Start([inCollator] { inCollator->OpenAhead(); });
    }
    // Whether the texts may yet be numbered, so that the next rankings read the numbers and not the pages:
    // the ranges have met fewer texts between them than a number can tell apart. Each range's texts are
    // gathered once, and none once there are too many.
    const bool fitsNumbers = ioNumbers && inFile.FitsCacheTwice(std::uint64_t{4} * inFile.get_RecordCount());
    // The texts of a run of records that may be numbered are numbered straight into the numbers kept for
    // later rankings, a byte a record, for as long as no range has met as many texts as a byte tells apart;
    // the rows' ranks are then written only once the texts are ranked. The numbering so writes a fourth of
    // the bytes, and the ranks' fresh memory is faulted in beside it rather than before it.
    // Each row's byte is its record's, so the rows must not run past the file's last value.
    bool numbersRecords = isRun && fitsNumbers && rowCount <= inFile.get_RecordCount();
    // The rows' numbers are new memory to a first ranking, which the ranges would meet at once on many
    // workers, each of which would have the system clear a huge page of its own. The kernel's threads fault
    // it in from its start while the first window's pages are pinned, and each window's stretch is made sure
    // of before its ranges write it: where the host has taken the memory back, the clearing of the later
    // stretches goes on beside the numbering of the first windows instead of before it.
    std::optional<PopulationAhead> numbersAhead;
    const auto makeNumbers = [&] {
        if (!numbersAhead) {
            ReserveLarge(numbers, rowCount);
            ResizeUnset(numbers, rowCount);
            numbersAhead.emplace(numbers.data(), rowCount * sizeof(std::uint32_t));
        }
    };
    // Rows numbered by records whose ranks may be bytes are given their ranks a byte a row, a fourth of the
    // fresh memory, made and faulted in as the rows' numbers would be; those are made only once the ranking
    // meets more texts than that.
    const bool mayGiveBytes = numbersRecords && outByteRanks;
    if (!mayGiveBytes) {
        makeNumbers();
    }
    // The numbers, a byte a record. Numbered by records they are made here and faulted in as the rows'
    // numbers are; else they are made and faulted in on a kernel thread from the first window that may be
    // numbered on, while the windows after it are ranked: the parts that write them below would meet the same
    // few huge pages at once on many workers, which would all wait while the system clears each.
    LargeBuffer<std::uint8_t> textNumbers;
    std::optional<PopulationAhead> textNumbersAhead;
    if (numbersRecords) {
        textNumbers = MakeLargeBuffer<std::uint8_t>(inFile.get_RecordCount());
        textNumbersAhead.emplace(textNumbers.get(), std::size_t{inFile.get_RecordCount()});
    }
    LargeVector<std::uint8_t> byteRanks;
    std::optional<PopulationAhead> byteRanksAhead;
    if (mayGiveBytes) {
        ReserveLarge(byteRanks, rowCount);
        ResizeUnset(byteRanks, rowCount);
        byteRanksAhead.emplace(byteRanks.data(), rowCount);
    }
    Window next;
    prepare(0, next);
    DistinctValues metSoFar;
    std::vector<std::uint32_t> gathered;
    bool mayStillNumber = fitsNumbers;
    AheadJob makingNumbers;
    bool isMakingNumbers = numbersRecords;
    const auto makeNumbersAhead = [&] {
        if (std::exchange(isMakingNumbers, true)) {
            return;
        }
        makingNumbers.Start([&textNumbers, count = std::size_t{inFile.get_RecordCount()}] {
            textNumbers = MakeLargeBuffer<std::uint8_t>(count);
            FaultInLargeBlock(textNumbers.get(), count);
        });
    };
    const auto mayNumber = [&] {
        gathered.resize(seen.size());
        for (std::size_t range = 0; range < seen.size() && mayStillNumber; ++range) {
            for (; gathered[range] < seen[range].get_Count() && metSoFar.get_Count() < kNoTextNumber;
                 ++gathered[range]) {
                metSoFar.Add(seen[range][gathered[range]]);
            }
            mayStillNumber = metSoFar.get_Count() < kNoTextNumber;
        }
        return mayStillNumber && areAscending;
    };
    while (next.isReady && next.count != 0) {
        Window window = std::move(next);
        next = Window();
        const std::size_t ranges = CountRangesToShareOut(window.count, kRowsToRankTextsShared);
        if (seen.size() < ranges) {
            seen.resize(ranges);
            hasNull.resize(ranges);
        }
        for (std::size_t range = 0; range < ranges; ++range) {
            numbered.push_back({window.first + FirstOfRange(range, ranges, window.count),
                                window.first + FirstOfRange(range + 1, ranges, window.count), range});
        }
        const std::size_t nextFirst = window.first + window.count;
        if (numbersRecords) {
            textNumbersAhead->ReadyTo(nextFirst);
        } else {
            numbersAhead->ReadyTo(nextFirst * sizeof(std::uint32_t));
        }
        next.isReady = true;
        // A range that met a page that is not sound leaves the ranking to another road.
        std::vector<std::uint8_t> unsound(window.isAside ? ranges : 0);
        // A range that numbers records and meets a text that a byte cannot number leaves its rows; those of
        // the ranges that begin after it are not numbered at all.
        std::atomic<bool> isByteFull = false;
        const auto numberRange = [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
            DistinctValues& own = seen[inRange];
            VarCharFile::PinnedValues::Place place;
            bool metNull = false;
            if (window.isConsecutive && numbersRecords) {
                if (isByteFull.load(std::memory_order_relaxed)) {
                    return;
                }
                std::uint8_t* const out = &textNumbers[window.first + inFirst];
                bool isFull = false;
                const auto number = [&](std::uint32_t inK, std::span<const std::uint8_t> inValue,
                                        bool inIsReadablePast) {
                    if (!isFull) {
                        const std::uint32_t text = NumberText(own, inValue, inIsReadablePast);
                        out[inK] = static_cast<std::uint8_t>(text);
                        isFull = text >= kNoTextNumber;
                    }
                };
                const auto first = static_cast<RecID>(window.firstRecID + inFirst);
                const auto count = static_cast<std::uint32_t>(inEnd - inFirst);
                if (window.isAside) {
                    unsound[inRange] =
                        window.aside.ForEachValue(first, count, DistinctValues::kReadablePast, number) ? 0
                                                                                                       : 1;
                } else {
                    window.pages.ForEachValue(first, count, DistinctValues::kReadablePast, place, number);
                }
                if (isFull) {
                    isByteFull.store(true, std::memory_order_relaxed);
                }
                return;
            }
            if (window.isConsecutive) {
                // The values of each page are read one after another, and a window without NULL
                // needs no look at its marks.
                std::uint32_t* const out = &numbers[window.first + inFirst];
                const std::uint8_t* const nulls = window.hasNull ? &window.nulls[inFirst] : nullptr;
                const auto numberAll = [&](auto inChecksNulls) {
                    const auto number = [&](std::uint32_t inK, std::span<const std::uint8_t> inValue,
                                            bool inIsReadablePast) {
                        if (inChecksNulls && nulls[inK] != 0) {
                            out[inK] = kNullNumber;
                            metNull = true;
                        } else {
                            out[inK] = NumberText(own, inValue, inIsReadablePast);
                        }
                    };
                    const auto first = static_cast<RecID>(window.firstRecID + inFirst);
                    const auto count = static_cast<std::uint32_t>(inEnd - inFirst);
                    if (window.isAside) {
                        unsound[inRange] =
                            window.aside.ForEachValue(first, count, DistinctValues::kReadablePast, number)
                                ? 0
                                : 1;
                    } else {
                        window.pages.ForEachValue(first, count, DistinctValues::kReadablePast, place, number);
                    }
                };
                nulls ? numberAll(std::true_type()) : numberAll(std::false_type());
                hasNull[inRange] |= metNull ? 1 : 0;
                return;
            }
            for (std::size_t at = inFirst; at < inEnd; ++at) {
                const RecID recID = window.recIDs[at];
                std::uint32_t& number = numbers[window.first + at];
                if (recID == 0 || (readsNulls && window.nulls[at] != 0)) {
                    number = kNullNumber;
                    metNull = true;
                    continue;
                }
                const std::uint8_t* pageEnd = nullptr;
                const std::span<const std::uint8_t> value = window.pages.View(recID, place, pageEnd);
                number = NumberText(
                    own, value,
                    !value.empty() && value.data() + value.size() + DistinctValues::kReadablePast <= pageEnd);
            }
            hasNull[inRange] |= metNull ? 1 : 0;
        };
        ShareOutRanges(window.count, ranges, numberRange, [&] {
            if (nextFirst < rowCount) {
                prepare(nextFirst, next);
            }
        });
        if (isByteFull) {
            // So many texts are not numbered: the rows before the window take their numbers from the bytes,
            // and the window is numbered again as any other, its ranges' texts known as they were met.
            numbersRecords = false;
            makeNumbers();
            numbersAhead->ReadyTo(nextFirst * sizeof(std::uint32_t));
            ShareOutRanges(window.first, [&](std::size_t inFirst, std::size_t inEnd) {
                std::copy(textNumbers.get() + inFirst, textNumbers.get() + inEnd, numbers.data() + inFirst);
            });
            std::ranges::fill(unsound, 0);
            ShareOutRanges(window.count, ranges, numberRange);
        }
        if (window.isAside &&
            (!varChars->EndValuesAside(window.aside) || std::ranges::find(unsound, 1) != unsound.end())) {
            return false;
        }
        // The pages of a window once ranked then pass on to the windows after it, and to the columns that the
        // query reads next, instead of each taking fresh memory.
        if (mayNumber()) {
            window.pages.LetGo();
            makeNumbersAhead();
        } else if (numbersRecords) {
            // So many texts take ranks of four bytes, whose memory is faulted in beside the windows after.
            makeNumbers();
        }
    }
    if (!next.isReady) {
        return false;
    }
    // The texts of all ranges in a fixed order; their ranks do not depend on it.
    DistinctValues all;
    // Each range's numbers, NULL's first, become the texts' numbers among all and then their ranks.
    std::vector<std::vector<std::uint32_t>> rankOfNumber(seen.size());
    for (std::size_t range = 0; range < seen.size(); ++range) {
        rankOfNumber[range].resize(std::size_t{seen[range].get_Count()} + 1);
        for (std::uint32_t number = 0; number < seen[range].get_Count(); ++number) {
            rankOfNumber[range][number + 1] = all.Add(seen[range][number]);
        }
    }
    openingCollator.Finish();
    const DistinctValues::Ranks ranks = all.RankTexts(inCollator);
    // Records that ascend are each met once, so that each range writes numbers of its own. The numbers, a
    // byte a record, take at most an eighth of the cache, so that those of several columns stay within a
    // share of the memory that the host gave the cache.
    const bool numbersTexts = fitsNumbers && areAscending && all.get_Count() < kNoTextNumber;
    std::vector<std::vector<std::uint8_t>> textOfNumber;
    if (numbersTexts) {
        ioNumbers->count = inFile.get_RecordCount();
        // Every number is written by the parts below.
        makeNumbersAhead();
        makingNumbers.Finish();
        ioNumbers->numbers = std::move(textNumbers);
        for (const std::vector<std::uint32_t>& ofRange : rankOfNumber) {
            textOfNumber.emplace_back(ofRange.begin(), ofRange.end());
            // A NULL keeps no number.
            textOfNumber.back().front() = kNoTextNumber;
        }
    }
    const bool anyNull = std::ranges::find(hasNull, 1) != hasNull.end();
    // Ranks count from 1, which leaves 0 to NULL.
    const std::uint32_t shift = anyNull ? 0 : 1;
    for (std::vector<std::uint32_t>& ofRange : rankOfNumber) {
        ofRange.front() = 0;
        for (std::uint32_t& rank : std::span(ofRange).subspan(1)) {
            rank = ranks[rank] - shift;
        }
    }
    outCount = (ranks.empty() ? 0 : *std::ranges::max_element(ranks)) + (anyNull ? 1 : 0);
    const bool givesBytes = mayGiveBytes && numbersRecords && outCount <= kMostRanksOfAByte;
    const auto rank = [&](std::size_t inPart) {
        const NumberedRange& part = numbered[inPart];
        const std::vector<std::uint32_t>& ofRange = rankOfNumber[part.range];
        if (numbersRecords) {
            // Row `at` is record at + 1, whose byte holds its range's number of its text: the text's number
            // among all where they are kept. Records past the last row keep none.
            std::uint8_t* const known = numbersTexts ? ioNumbers->numbers.get() : textNumbers.get();
            const std::uint8_t* const textOf = numbersTexts ? textOfNumber[part.range].data() : nullptr;
            const std::uint32_t* const rankOf = ofRange.data();
            const auto rankInto = [&](auto* outRanksOfRows) {
                for (std::size_t at = part.first; at < part.end; ++at) {
                    const std::uint8_t number = known[at];
                    if (textOf) {
                        known[at] = textOf[number];
                    }
                    outRanksOfRows[at] =
                        static_cast<std::remove_pointer_t<decltype(outRanksOfRows)>>(rankOf[number]);
                }
            };
            givesBytes ? rankInto(byteRanks.data()) : rankInto(numbers.data());
            if (textOf && inPart + 1 == numbered.size()) {
                std::fill(known + part.end, known + ioNumbers->count, kNoTextNumber);
            }
            return;
        }
        if (numbersTexts) {
            // Records past the file's last value keep no number. Each part also marks the records that no
            // row shows between its rows, and before its first row back to the row before it, and the last
            // part those after its last row, so that the parts together write every number once. The
            // numbers are bytes, which may stand for anything, so that all the loop reads is held here
            // rather than read again after each.
            const std::uint8_t* const textOf = textOfNumber[part.range].data();
            const std::uint32_t* const rankOf = ofRange.data();
            std::uint8_t* const known = ioNumbers->numbers.get();
            const std::size_t knownCount = ioNumbers->count;
            const RecID* const recIDs = inRecIDs.data();
            std::uint32_t* const out = numbers.data();
            // The records from inFrom + 1 below inTo show no text; RecID 0, which can only come first, marks
            // none.
            const auto markUnshown = [&](RecID inFrom, std::uint64_t inTo) {
                const std::uint64_t end = std::min<std::uint64_t>(inTo, std::uint64_t{knownCount} + 1);
                if (std::uint64_t{inFrom} + 1 < end) {
                    std::fill(known + inFrom, known + (end - 1), kNoTextNumber);
                }
            };
            // In a run of records, row `at` is record at + 1.
            const auto recordAt = [&](std::size_t inAt) {
                return isRun ? static_cast<RecID>(inAt + 1) : recIDs[inAt];
            };
            RecID previous = part.first == 0 ? 0 : recordAt(part.first - 1);
            for (std::size_t at = part.first; at < part.end; ++at) {
                const RecID recID = recordAt(at);
                const std::uint32_t number = out[at];
                if (recID != previous + 1) [[unlikely]] {
                    markUnshown(previous, recID);
                }
                previous = recID;
                if (const std::uint32_t slot = recID - 1; slot < knownCount) {
                    known[slot] = textOf[number];
                }
                out[at] = rankOf[number];
            }
            if (inPart + 1 == numbered.size()) {
                markUnshown(previous, std::uint64_t{knownCount} + 1);
            }
            return;
        }
        for (std::size_t at = part.first; at < part.end; ++at) {
            numbers[at] = ofRange[numbers[at]];
        }
    };
    if (numbersRecords) {
        if (givesBytes) {
            byteRanksAhead->ReadyTo(rowCount);
        } else {
            makeNumbers();
            numbersAhead->ReadyTo(rowCount * sizeof(std::uint32_t));
        }
        textNumbersAhead->ReadyTo(inFile.get_RecordCount());
    }
    if (numbered.size() > 1 && CanSortInParallel()) {
        ShareOutSortParts(numbered.size(), rank);
    } else {
        for (std::size_t part = 0; part < numbered.size(); ++part) {
            rank(part);
        }
    }
    if (numbersTexts) {
        ioNumbers->texts = std::move(all);
        ioNumbers->isNumbered = true;
    }
    if (givesBytes) {
        *outByteRanks = std::move(byteRanks);
    } else {
        outRanks = std::move(numbers);
    }
    Count(Field_Statistics::kReadValue, rowCount);
    return true;
}

bool ZString::RankFirstRecords(std::uint32_t inCount, const I_Collator* inCollator,
                               LargeVector<std::uint32_t>& outRanks, std::uint32_t& outCount,
                               LargeVector<std::uint8_t>* outByteRanks) {
    FldStorage& storage = get_Storage();
    auto* varChars = get_IsVariable() && !get_IsMethod() && !get_StorageConverter() && storage.get_HasFiles()
                         ? dynamic_cast<VarCharFile*>(&storage.get_DataFile())
                         : nullptr;
    const std::unique_lock lock(mTextNumbersLock, std::try_to_lock);
    return varChars && inCount != 0 && lock.owns_lock() && mTextNumbers &&
           mTextNumbers->state == TextNumbers::StateOf(*varChars) &&
           RankNumberedTexts({}, inCollator, *mTextNumbers, outRanks, outCount, inCount, outByteRanks);
}

bool ZString::RankNumberedTexts(std::span<const RecID> inRecIDs, const I_Collator* inCollator,
                                const TextNumbers& inNumbers, LargeVector<std::uint32_t>& outRanks,
                                std::uint32_t& outCount, std::uint32_t inFirstRecords,
                                LargeVector<std::uint8_t>* outByteRanks) {
    const bool isRun = inRecIDs.empty();
    const std::size_t rowCount = isRun ? inFirstRecords : inRecIDs.size();
    FldStorage& storage = get_Storage();
    FileOfBits* nullFile = storage.get_NullFile();
    // A run of records is not listed, which reading NULL marks would need.
    if (isRun && nullFile && nullFile->MayHoldSetBit()) {
        return false;
    }
    // Each row is given its text's rank among all the column's texts straight away, so that the rows take
    // one pass where the ranking meets every text and no NULL, as a grouping of a whole table mostly does;
    // else a second pass makes the ranks those among the texts met, after NULL's.
    const DistinctValues::Ranks ranksOfAll = inNumbers.texts.RankTexts(inCollator);
    const std::uint32_t rankCount = ranksOfAll.empty() ? 0 : *std::ranges::max_element(ranksOfAll);
    // By number; a record whose text has no number, and NULL, take ranks beyond those of the texts.
    constexpr std::uint32_t kRankOfNull = UINT32_MAX;
    constexpr std::uint32_t kRankOfNoNumber = UINT32_MAX - 1;
    std::array<std::uint32_t, std::size_t{kNoTextNumber} + 1> rankOfNumber;
    rankOfNumber.fill(kRankOfNoNumber);
    for (std::uint32_t number = 0; number < ranksOfAll.size(); ++number) {
        rankOfNumber[number] = ranksOfAll[number] - 1;
    }
    const std::span<const std::uint8_t> known(inNumbers.numbers.get(), inNumbers.count);
    const std::size_t ranges = CountRangesToShareOut(rowCount, kRowsToRankNumbersShared);
    // Each range marks the texts that it meets.
    std::vector<std::array<std::uint8_t, std::size_t{kNoTextNumber} + 1>> met(ranges);
    std::vector<std::uint8_t> metNull(ranges);
    // A run of records has no NULL, and a record without a number fails the ranking, so that each of its rows
    // takes a rank of the texts', which a byte holds where there are few.
    const auto rankInto = [&]<class Rank>(LargeVector<Rank>& outOwn) {
        // Each row's rank is written below before it is read, unless the ranking fails. The ranks are taken
        // before the NULL marks: a block that a run before kept for rows' ranks is then theirs, rather than
        // cut for the smaller marks so that the ranks must be mapped and faulted in afresh.
        auto ranks = MakeUnsetLargeVector<Rank>(rowCount);
        LargeBuffer<std::uint8_t> nulls;
        bool mayHaveNull = false;
        // The marks of a column known to hold no NULL are neither read nor given room.
        if (nullFile && nullFile->MayHoldSetBit()) {
            nulls = MakeLargeBuffer<std::uint8_t>(inRecIDs.size());
            // RecID 0 is told apart below.
            mayHaveNull = storage.ReadNullMarks(inRecIDs, {nulls.get(), inRecIDs.size()});
        }
        ShareOutRanges(rowCount, ranges, [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
            // The marks are bytes, which may stand for anything, so that all the loop reads is held here
            // rather than read again after each mark.
            std::uint8_t* const own = met[inRange].data();
            std::fill_n(own, met[inRange].size(), 0);
            const RecID* const recIDs = inRecIDs.data();
            const std::uint8_t* const rowNulls = nulls.get();
            const std::uint8_t* const numberOf = known.data();
            const std::uint32_t* const rankOf = rankOfNumber.data();
            const std::size_t knownCount = known.size();
            Rank* const out = ranks.data();
            bool hasNull = false;
            const auto rankAll = [&](auto inChecksNulls, auto inIsRun) {
                for (std::size_t at = inFirst; at < inEnd; ++at) {
                    // RecID 0 wraps round past the numbers.
                    const std::uint32_t slot = inIsRun ? static_cast<std::uint32_t>(at) : recIDs[at] - 1;
                    if (slot >= knownCount || (inChecksNulls && rowNulls[at] != 0)) [[unlikely]] {
                        if ((!inIsRun && recIDs[at] == 0) || (inChecksNulls && rowNulls[at] != 0)) {
                            out[at] = static_cast<Rank>(kRankOfNull);
                            hasNull = true;
                        } else {
                            own[kNoTextNumber] = 1;
                        }
                        continue;
                    }
                    const std::uint8_t number = numberOf[slot];
                    own[number] = 1;
                    out[at] = static_cast<Rank>(rankOf[number]);
                }
            };
            if (isRun) {
                rankAll(std::false_type(), std::true_type());
            } else if (mayHaveNull) {
                rankAll(std::true_type(), std::false_type());
            } else {
                rankAll(std::false_type(), std::false_type());
            }
            metNull[inRange] = hasNull ? 1 : 0;
        });
        std::array<std::uint8_t, std::size_t{kNoTextNumber} + 1> all{};
        for (const auto& ofRange : met) {
            std::ranges::transform(all, ofRange, all.begin(), std::bit_or<>());
        }
        if (all[kNoTextNumber] != 0) {
            return false;
        }
        // The ranks of the texts met, counted from NULL's where one was met.
        const bool anyNull = std::ranges::find(metNull, 1) != metNull.end();
        std::vector<std::uint32_t> rankAmongMet(rankCount);
        for (std::uint32_t number = 0; number < ranksOfAll.size(); ++number) {
            if (all[number] != 0) {
                rankAmongMet[rankOfNumber[number]] = 1;
            }
        }
        std::uint32_t metCount = anyNull ? 1 : 0;
        for (std::uint32_t& rank : rankAmongMet) {
            metCount += std::exchange(rank, metCount);
        }
        if (anyNull || metCount != rankCount) {
            ShareOutRanges(rowCount, ranges, [&](std::size_t, std::size_t inFirst, std::size_t inEnd) {
                for (std::size_t at = inFirst; at < inEnd; ++at) {
                    ranks[at] = ranks[at] == static_cast<Rank>(kRankOfNull)
                                    ? 0
                                    : static_cast<Rank>(rankAmongMet[ranks[at]]);
                }
            });
        }
        outCount = metCount;
        outOwn = std::move(ranks);
        return true;
    };
    const bool isRanked = outByteRanks && isRun && rankCount <= kMostRanksOfAByte ? rankInto(*outByteRanks)
                                                                                  : rankInto(outRanks);
    if (isRanked) {
        Count(Field_Statistics::kReadValue, rowCount);
    }
    return isRanked;
}

smart_ptr<I_RowSet> ZString::Scan(I_RowSet* inSelection, Predicate_Field& inPredicate, bool inSkipNulls,
                                  std::uint32_t inLimit) {
    const bool isLongScan = inLimit == kNoRecordLimit && (!inSelection || inSelection->AsBitSet());
    if (!isLongScan || !inSkipNulls || get_IsMethod() || get_MaxLength() > kMaxVarCharLength) {
        return Field_Imp::Scan(inSelection, inPredicate, inSkipNulls, inLimit);
    }
    // Texts stored in UTF-16 are tested where they lie rather than copied into a batch first; texts in
    // another encoding are read in batches.
    const bool isUtf16 = !get_StorageConverter();
    FldStorage& storage = get_Storage();
    auto* varChars = isUtf16 && get_IsVariable() && storage.get_HasFiles() && inPredicate.get_IsSharable()
                         ? dynamic_cast<VarCharFile*>(&storage.get_DataFile())
                         : nullptr;
    if (varChars) {
        if (smart_ptr<BitSet> found = ScanShared(inSelection, inPredicate, *varChars)) {
            Count(Field_Statistics::kFindNotIndexed);
            return Restrict(std::move(found), nullptr);
        }
    }
    const auto found = MakeRef<BitSet>(get_BaseTable().get_PhysicalRecordCount());
    TextTester tester(inPredicate, *mValue);
    TextBatch texts;
    std::array<std::uint8_t, kRecordBatchSize> nulls;
    ForEachBatch(*InStorageOrder(*this, inSelection), [&](std::span<const RecID> inBatch) {
        const std::span<std::uint8_t> batchNulls = std::span(nulls).first(inBatch.size());
        if (isUtf16) {
            get_Storage().ReadNulls(inBatch, batchNulls);
            for (std::size_t at = 0; at < inBatch.size(); ++at) {
                if (nulls[at] == 0 && tester.TestStored(ViewEncodedText(inBatch[at]))) {
                    found->Append(inBatch[at]);
                }
            }
            Count(Field_Statistics::kReadValue, inBatch.size());
            return;
        }
        ReadTexts(inBatch, texts, batchNulls);
        for (std::size_t at = 0; at < inBatch.size(); ++at) {
            if (nulls[at] == 0 && tester.Test(texts[at])) {
                found->Append(inBatch[at]);
            }
        }
    });
    Count(Field_Statistics::kFindNotIndexed);
    return Restrict(found, nullptr);
}

smart_ptr<BitSet> ZString::ScanShared(I_RowSet* inSelection, Predicate_Field& inPredicate,
                                      VarCharFile& inFile) {
    const std::uint32_t physicalCount = get_BaseTable().get_PhysicalRecordCount();
    const std::uint32_t selected = inSelection ? inSelection->get_Count() : get_BaseTable().get_RecordCount();
    if (selected < kRecordsToTestTextsShared || !CanSortInParallel()) {
        return nullptr;
    }
    const smart_ptr<BitSet> records = CopyAsBitSet(inSelection);
    if (const smart_ptr<I_RowSet> nulls = FindMarkedNulls(records.get())) {
        records->DifferenceInPlace(*nulls);
    }
    const auto found = MakeRef<BitSet>(physicalCount);
    const std::span<const BitSet::Word> words = std::as_const(*records).get_Words();
    const std::span<BitSet::Word> out =
        found->get_Words().first(std::min(words.size(), found->get_Words().size()));

    // The calling thread pins the pages of the next window while the workers test the texts of this one. A
    // file longer than the whole cache is read by the workers themselves, each range straight from the store
    // into memory of its own: a scan of it would find few of its pages again in the cache, and the copies
    // out of the system's file cache, the larger part of its time, are then shared out too.
    const bool readsAside = inFile.get_IsLargerThanCache();
    struct Window {
        std::size_t first = 0;
        std::size_t end = 0;
        VarCharFile::PinnedValues pages;
        VarCharFile::AsideValues aside;
        /// Whether the window has a record, and the pages of its records are pinned or placed aside.
        bool isPinned = false;
        bool isAside = false;
    };
    // The least and the greatest RecID of the records in inWords, the words from inFirst on; 0 where none.
    const auto boundsOf = [](std::span<const BitSet::Word> inWords, std::size_t inFirst) {
        const auto firstWord = std::ranges::find_if(inWords, [](BitSet::Word inWord) { return inWord != 0; });
        if (firstWord == inWords.end()) {
            return std::pair<RecID, RecID>(0, 0);
        }
        const auto lastWord =
            std::find_if(inWords.rbegin(), inWords.rend(), [](BitSet::Word inWord) { return inWord != 0; });
        const auto recIDOf = [&](std::size_t inWord, int inBit) {
            return static_cast<RecID>((inFirst + inWord) * BitSet::kWordBits + inBit + 1);
        };
        return std::pair(recIDOf(firstWord - inWords.begin(), std::countr_zero(*firstWord)),
                         recIDOf(inWords.rend() - lastWord - 1,
                                 static_cast<int>(BitSet::kWordBits) - 1 - std::countl_zero(*lastWord)));
    };
    const auto prepare = [&](std::size_t inFirst, Window& outWindow) {
        outWindow.first = inFirst;
        outWindow.end = std::min(out.size(), inFirst + kWordsPerTextWindow);
        const auto [least, greatest] = boundsOf(words.subspan(inFirst, outWindow.end - inFirst), inFirst);
        if (least == 0) {
            return;
        }
        outWindow.isAside = readsAside && inFile.PlaceValuesAside(least, greatest, outWindow.aside);
        outWindow.isPinned = outWindow.isAside || inFile.PinValues(least, greatest, outWindow.pages);
    };
    // Each range keeps its own remembered answers, since a tester is used by one thread at a time; ranges of
    // the same number in each window meet texts alike.
    const std::size_t ranges =
        CountRangesToShareOut(kWordsPerTextWindow * BitSet::kWordBits, kRecordsToTestTextsShared);
    std::vector<std::unique_ptr<TextTester>> testers(ranges);
    for (std::unique_ptr<TextTester>& tester : testers) {
        tester = std::make_unique<TextTester>(inPredicate, *mValue);
    }
    const auto testWords = [&](const Window& inWindow, TextTester& ioTester, std::size_t inFirst,
                               std::size_t inEnd) {
        VarCharFile::PinnedValues::Place place;
        for (std::size_t at = inFirst; at < inEnd; ++at) {
            BitSet::Word kept = 0;
            const RecID base = static_cast<RecID>(at * BitSet::kWordBits + 1);
            for (BitSet::Word rest = words[at]; rest != 0; rest &= rest - 1) {
                const int bit = std::countr_zero(rest);
                const std::uint8_t* pageEnd = nullptr;
                const StoredBytes text = inWindow.isPinned ? inWindow.pages.View(base + bit, place, pageEnd)
                                                           : ViewEncodedText(base + bit);
                if (ioTester.TestStored(text)) {
                    kept |= BitSet::Word{1} << bit;
                }
            }
            out[at] = kept;
        }
    };
    // The same for a window placed aside; false where a page read was not sound, with the words unsettled.
    const auto testWordsAside = [&](const Window& inWindow, TextTester& ioTester, std::size_t inFirst,
                                    std::size_t inEnd) {
        const auto [least, greatest] = boundsOf(words.subspan(inFirst, inEnd - inFirst), inFirst);
        std::fill(out.begin() + inFirst, out.begin() + inEnd, BitSet::Word{0});
        if (least == 0) {
            return true;
        }
        // Every record between the two is visited, and those that the selection leaves out are passed over.
        return inWindow.aside.ForEachValue(
            least, greatest - least + 1, 0, [&](std::uint32_t inK, StoredBytes inValue, bool) {
                const std::size_t index = least - 1 + inK;
                const BitSet::Word bit = BitSet::Word{1} << (index % BitSet::kWordBits);
                if ((words[index / BitSet::kWordBits] & bit) != 0 && ioTester.TestStored(inValue)) {
                    out[index / BitSet::kWordBits] |= bit;
                }
            });
    };
    // A scan of several windows announces the pages of them all, so that the pool clears ahead for the next
    // window while this one is read, on as many threads as a long read is given.
    std::optional<StPagesExpected> expected;
    if (!readsAside && out.size() > kWordsPerTextWindow) {
        if (const auto [least, greatest] = boundsOf(words, 0); least != 0) {
            expected.emplace(inFile.CountFramesToPinValues(least, greatest));
        }
    }
    Window next;
    prepare(0, next);
    while (next.first < out.size()) {
        Window window = std::move(next);
        next = Window();
        next.first = window.end;
        const auto prepareNext = [&] {
            if (window.end < out.size()) {
                prepare(window.end, next);
            }
        };
        if (!window.isPinned) {
            // A window whose pages could not be pinned is read through the file, on this thread alone.
            testWords(window, *testers.front(), window.first, window.end);
            prepareNext();
            continue;
        }
        const std::size_t count = window.end - window.first;
        const std::size_t windowRanges =
            std::min(ranges, std::max<std::size_t>(1, count / kMinWordsPerTextRange));
        // The ranges whose pages read aside were not all sound, which are then read through the cache.
        std::vector<std::pair<std::size_t, std::size_t>> unsound;
        std::mutex unsoundLock;
        ShareOutRanges(
            count, windowRanges,
            [&](std::size_t inRange, std::size_t inFirst, std::size_t inEnd) {
                const std::size_t first = window.first + inFirst;
                const std::size_t end = window.first + inEnd;
                if (!window.isAside) {
                    testWords(window, *testers[inRange], first, end);
                } else if (!testWordsAside(window, *testers[inRange], first, end)) {
                    const std::lock_guard lock(unsoundLock);
                    unsound.emplace_back(first, end);
                }
            },
            prepareNext);
        if (window.isAside) {
            window.isPinned = false;
            if (!inFile.EndValuesAside(window.aside)) {
                // The store moved the file's bytes meanwhile, so the whole window is read again.
                unsound.assign(1, {window.first, window.end});
            }
            for (const auto& [first, end] : unsound) {
                testWords(window, *testers.front(), first, end);
            }
        }
    }
    found->RefreshCount_1();
    Count(Field_Statistics::kReadValue, selected);
    return found;
}

void ZString::ConvertOldFiles() {
    if (!get_IsVariable()) {
        return;
    }
    ConvertOldDataFile([this](LogicalFile_Imp& inOld, FldStorage& ioNew) {
        const std::uint32_t recordCount = get_BaseTable().get_PhysicalRecordCount();
        RecID recID = 0;
        OldVarCharFile(inOld).ForEachValue([&](StoredBytes inValue) {
            if (inValue.size() > get_MaxStoredSize()) {
                throw xInternalError(ERR_INTERNAL_VARCHAR_PAGE_CORRUPTED,
                                     "the field \"" + get_Name() + "\" holds a value longer than it takes");
            }
            if (recID < recordCount) {
                ioNew.WriteEntry(++recID, inValue);
            }
        });
    });
}

}  // namespace ork
