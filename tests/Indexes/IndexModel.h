#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <vector>

#include "ORK/publ/Index/ORK_I_Index.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork::test {

using Generator = std::mt19937;
/// Gives the value a random content.
using ValueFiller = std::function<void(I_Value& outValue, Generator& ioRandom)>;

/// Whole numbers from inLowest on, inCount different ones; one of them takes inHotPercent of all draws.
ValueFiller Numbers(std::int64_t inLowest, std::uint64_t inCount, unsigned inHotPercent = 0);
/// Texts of up to inMaxLength letters of several scripts behind a stem of inStemLength that half of them
/// have.
ValueFiller Texts(unsigned inMaxLength, unsigned inStemLength = 0, unsigned inHotPercent = 0);
/// Fills the parts of a compound value.
ValueFiller Parts(std::vector<ValueFiller> inParts);

std::vector<RecID> ItemsOf(const smart_ptr<I_RowSet>& inSet);

/// What an index should hold, as a plain map.
class IndexModel {
public:
    bool Contains(const smart_ptr<I_Value>& inValue) const { return mLists.contains(inValue); }
    /// The record joins the value's list in RecID order.
    void Add(const smart_ptr<I_Value>& inValue, RecID inRecID);
    void Remove(const smart_ptr<I_Value>& inValue, RecID inRecID);
    void PutList(const smart_ptr<I_Value>& inValue, std::vector<RecID> inList);

    /// Compares lookups and ranges with random values, and walks where the index can.
    void ExpectSameAs(I_Index& ioIndex, const ValueFiller& inFill, Generator& ioRandom) const;

private:
    struct Less {
        bool operator()(const smart_ptr<I_Value>& inLeft, const smart_ptr<I_Value>& inRight) const {
            return inLeft->Compare(*inRight) < 0;
        }
    };

    void ExpectSameLookup(I_Index& ioIndex, const smart_ptr<I_Value>& inValue) const;
    void ExpectSameRange(I_Index& ioIndex, const Range& inRange, bool inIsInKeyOrder) const;
    void ExpectSameWalks(I_Index& ioIndex) const;
    void ExpectSameSeek(I_Index& ioIndex, const smart_ptr<I_Value>& inTarget) const;

    std::map<smart_ptr<I_Value>, std::vector<RecID>, Less> mLists;
};

}  // namespace ork::test
