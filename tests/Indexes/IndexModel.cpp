/*
 * Checks an index against a plain map from values to record lists, and makes the random values
 * that such checks draw. A test changes the model through Add, Remove and PutList as it changes
 * the index, then calls ExpectSameAs, which draws values and compares lookups, ranges, seeks and
 * whole walks. The comparisons rely on the map having no empty list and on its order by value
 * content. One generator is passed through all draws, so they depend on its state and on the order
 * of the calls.
 */
#include "tests/Indexes/IndexModel.h"

#include <algorithm>

#include "ORK/publ/Index/ORK_I_IndexIterator.h"
#include "ZShared/Values/Range.h"

namespace ork::test {
namespace {

/// A record on a walk, and whether it begins its key as seen in that direction.
using Step = std::pair<RecID, bool>;

std::vector<Step> Walk(I_IndexIterator& ioIterator, bool inForward) {
    std::vector<Step> steps;
    // The first call of a walk reports no flag, and the record it reaches begins its key in either
    // direction, hence true at the start. RecID 0 ends the walk.
    bool isNewKey = true;
    for (RecID recID = inForward ? ioIterator.FirstRecord() : ioIterator.LastRecord(); recID != 0;
         recID = inForward ? ioIterator.NextRecord(&isNewKey) : ioIterator.PrevRecord(&isNewKey)) {
        steps.emplace_back(recID, isNewKey);
    }
    return steps;
}

std::vector<RecID> Ascending(std::vector<RecID> inRecIDs) {
    std::ranges::sort(inRecIDs);
    // unique drops only neighbours that are equal, so the sort has to come first: {7, 3, 7}
    // becomes {3, 7}.
    inRecIDs.erase(std::unique(inRecIDs.begin(), inRecIDs.end()), inRecIDs.end());
    return inRecIDs;
}

}  // namespace

ValueFiller Numbers(std::int64_t inLowest, std::uint64_t inCount, unsigned inHotPercent) {
    return [=](I_Value& outValue, Generator& ioRandom) {
        // The hot number is the middle one: from -5 with a count of 10 it is 0. The other draws
        // can hit it too. inCount must not be 0.
        const std::uint64_t step = ioRandom() % 100 < inHotPercent ? inCount / 2 : ioRandom() % inCount;
        outValue.put_LLong(inLowest + static_cast<std::int64_t>(step));
    };
}

ValueFiller Texts(unsigned inMaxLength, unsigned inStemLength, unsigned inHotPercent) {
    return [=](I_Value& outValue, Generator& ioRandom) {
        constexpr std::u16string_view kLetters = u"abAé z中ж";
        if (ioRandom() % 100 < inHotPercent) {
            outValue.put_String(u"hot");
            return;
        }
        // The stem is either absent or inStemLength letters long. Half of the stems get a capital
        // first letter, so that long texts may differ in case at the front alone.
        std::u16string text(ioRandom() % 2 * inStemLength, u'm');
        if (!text.empty() && ioRandom() % 2 == 0) {
            text.front() = u'M';
        }
        // The count runs from 0 to inMaxLength, so a text without a stem can be empty.
        for (auto rest = ioRandom() % (inMaxLength + 1); rest > 0; --rest) {
            text += kLetters[ioRandom() % kLetters.size()];
        }
        outValue.put_String(text);
    };
}

ValueFiller Parts(std::vector<ValueFiller> inParts) {
    return [=](I_Value& outValue, Generator& ioRandom) {
        for (std::uint32_t part = 0; part < inParts.size(); ++part) {
            // Subvalues are numbered from 1, the fillers from 0.
            inParts[part](*QueryAs<I_ValueCompound>(&outValue)->get_SubValue(part + 1), ioRandom);
        }
    };
}

std::vector<RecID> ItemsOf(const smart_ptr<I_RowSet>& inSet) {
    if (!inSet) {
        return {};
    }
    const ArraySet items(*inSet);
    return {items.begin(), items.end()};
}

void IndexModel::Add(const smart_ptr<I_Value>& inValue, RecID inRecID) {
    // The map orders by the content behind the pointer, so a value must not change once it is a
    // key here.
    std::vector<RecID>& list = mLists[inValue];
    list.insert(std::ranges::lower_bound(list, inRecID), inRecID);
}

void IndexModel::Remove(const smart_ptr<I_Value>& inValue, RecID inRecID) {
    const auto entry = mLists.find(inValue);
    // The value and the record must both be in the model. One occurrence of the record is taken
    // out.
    entry->second.erase(std::ranges::find(entry->second, inRecID));
    // An emptied list goes away with its value, since the checks call front() on lists and take
    // the size of the map as the count of values.
    if (entry->second.empty()) {
        mLists.erase(entry);
    }
}

void IndexModel::PutList(const smart_ptr<I_Value>& inValue, std::vector<RecID> inList) {
    // emplace would leave an existing entry as it is, so the old one goes first. An empty list
    // thus just removes the value. The order of inList is kept, ascending or not.
    mLists.erase(inValue);
    if (!inList.empty()) {
        mLists.emplace(inValue, std::move(inList));
    }
}

void IndexModel::ExpectSameAs(I_Index& ioIndex, const ValueFiller& inFill, Generator& ioRandom) const {
    const auto draw = [&] {
        const smart_ptr<I_Value> value = ioIndex.get_SourceValue().Clone(false);
        inFill(*value, ioRandom);
        // About half of the draws are values that the model holds, so that hits are tested even
        // where random content rarely matches. An empty model has none to pick from.
        if (ioRandom() % 2 == 0 || mLists.empty()) {
            return value;
        }
        return std::next(mLists.begin(), static_cast<std::ptrdiff_t>(ioRandom() % mLists.size()))->first;
    };
    EXPECT_TRUE(ioIndex.Diagnose(nullptr, EVerboseLevel::kNone));
    const bool keysAreValues = ioIndex.get_KeysAreWholeValues();
    for (int round = 0; round < 8; ++round) {
        ExpectSameLookup(ioIndex, draw());
        if (!ioIndex.get_IsHashed()) {
            // Round 0 has no left bound and round 1 no right one. The two flags go through all
            // four combinations in every four rounds. The bounds are drawn independently, so the
            // left may exceed the right.
            const smart_ptr<I_Value> left = round == 0 ? nullptr : draw();
            const smart_ptr<I_Value> right = round == 1 ? nullptr : draw();
            ExpectSameRange(ioIndex, Range(round % 2 == 0, left, right, round % 4 < 2), keysAreValues);
        }
        // Seeks and walks compare the index's keys with the model's values, which needs keys that
        // hold whole values.
        if (keysAreValues) {
            ExpectSameSeek(ioIndex, draw());
        }
    }
    if (keysAreValues) {
        ExpectSameWalks(ioIndex);
    }
}

void IndexModel::ExpectSameLookup(I_Index& ioIndex, const smart_ptr<I_Value>& inValue) const {
    // An absent value is expected as an empty list: count 0, first RecID 0 and empty sets.
    const std::vector<RecID> expected = Contains(inValue) ? mLists.at(inValue) : std::vector<RecID>();
    std::uint32_t count = 0;
    EXPECT_EQ(ioIndex.ContainsValue(*inValue, &count), !expected.empty());
    EXPECT_EQ(count, expected.size());
    EXPECT_EQ(ioIndex.FindFirstRecID(*inValue), expected.empty() ? 0 : expected.front());
    EXPECT_EQ(ItemsOf(ioIndex.FindAsArraySet(*inValue)), expected);
    // A bit set has no order or repeats of its own, so the list is compared sorted and without
    // duplicates, while the array set above must match it item by item.
    EXPECT_EQ(ItemsOf(ioIndex.FindAsBitSet(*inValue, 1)), Ascending(expected));
}

void IndexModel::ExpectSameRange(I_Index& ioIndex, const Range& inRange, bool inIsInKeyOrder) const {
    std::vector<RecID> expected;
    // The map is walked in value order, so the joined lists are in key order.
    for (const auto& [value, list] : mLists) {
        if (inRange.Contains(*value)) {
            expected.insert(expected.end(), list.begin(), list.end());
        }
    }
    EXPECT_EQ(ItemsOf(ioIndex.FindAsBitSet(inRange, 1)), Ascending(expected));
    if (inIsInKeyOrder) {
        // The same limit as in the call below: of 4000 matches, the first 1500 in key order must
        // come back. The bit set is compared before this cut, as it has to hold them all.
        expected.resize(std::min<std::size_t>(expected.size(), 1500));
        EXPECT_EQ(ItemsOf(ioIndex.FindAsArraySet(inRange, 1500)), expected);
    }
}

void IndexModel::ExpectSameWalks(I_Index& ioIndex) const {
    std::vector<Step> forward;
    std::vector<Step> backward;
    const smart_ptr<I_IndexIterator> keys = ioIndex.CreateIterator();
    const smart_ptr<I_Value> key = keys->get_KeyValue();
    RecID first = keys->FirstRecord();
    for (const auto& [value, list] : mLists) {
        for (std::size_t place = 0; place < list.size(); ++place) {
            forward.emplace_back(list[place], place == 0);
            // Seen backwards, a key begins at its last record. A list {4, 9} gives (4, false), (9,
            // true) here, and after the reversal below (9, true), (4, false).
            backward.emplace_back(list[place], place + 1 == list.size());
        }
        // The key has to be read before NextValue moves the iterator on to the next one.
        keys->get_Value(*key);
        ASSERT_EQ(key->Compare(*value), 0);
        // Compares the record reached earlier and stores the first one of the next value in its
        // place. After the last value that must be 0, as it must be at once for an empty model.
        ASSERT_EQ(std::exchange(first, keys->NextValue()), list.front());
    }
    EXPECT_EQ(first, 0U);
    EXPECT_EQ(ioIndex.get_ValueCount(), mLists.size());
    std::ranges::reverse(backward);
    EXPECT_EQ(Walk(*keys, true), forward);
    EXPECT_EQ(Walk(*keys, false), backward);
}

void IndexModel::ExpectSameSeek(I_Index& ioIndex, const smart_ptr<I_Value>& inTarget) const {
    const auto next = mLists.lower_bound(inTarget);
    const smart_ptr<I_IndexIterator> seeker = ioIndex.CreateIterator();
    seeker->FirstRecord();
    bool isAtEnd = false;
    // Only an exact hit returns a record, but a miss still leaves the iterator at the next greater
    // value. With values 10 and 20, seeking 15 returns 0, is not at the end, and stands on the
    // first record of 20.
    EXPECT_EQ(seeker->SeekValue(*inTarget, &isAtEnd), Contains(inTarget) ? next->second.front() : 0);
    // Has to stop the function on a mismatch, because next is dereferenced below.
    ASSERT_EQ(isAtEnd, next == mLists.end());
    if (isAtEnd) {
        return;
    }
    // A copy keeps its place while the original takes the shared page elsewhere.
    const smart_ptr<I_IndexIterator> copy = seeker->Clone();
    seeker->LastRecord();
    EXPECT_EQ(copy->get_RecID(), next->second.front());
    EXPECT_EQ(copy->NextValue(), std::next(next) == mLists.end() ? 0 : std::next(next)->second.front());
}

}  // namespace ork::test
