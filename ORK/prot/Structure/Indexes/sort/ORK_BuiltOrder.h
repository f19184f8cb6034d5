#pragma once

#include "ORK/prot/Structure/Indexes/sort/ORK_RadixSort.h"
#include "ZShared/Containers/LargeVector.h"
#include "ZShared/Objects/Types.h"

namespace ork {

class I_FieldEx;
class Index_Imp;

/// The order that filling an index found for its records: each record that it files (item) with the rank
/// of its key (key: 1 for the least key, counting each distinct one), by rank and then by RecID. It stands
/// for what the index holds only as long as nothing has changed the index since it was filled.
struct BuiltOrder {
    /// The index that was filled, or null when none has left its order here.
    const Index_Imp* index = nullptr;
    LargeVector<KeyedItem> pairs;
};

/// While one lives on a thread, an index of its field that is filled there in one pass, the keys ordinals
/// of the values, leaves its order in it, so that a sort that forces the index need not rank and sort the
/// records again. The innermost scope of the thread is the one asked.
class StKeepBuiltOrder : noncopyable {
public:
    explicit StKeepBuiltOrder(const I_FieldEx& inField);
    ~StKeepBuiltOrder();

    /// Where the filling of inField's index on this thread leaves its order, or null.
    static BuiltOrder* Find(const I_FieldEx& inField);

    BuiltOrder& get_Order() { return mOrder; }

private:
    const I_FieldEx& mField;
    StKeepBuiltOrder* const mOuter;
    BuiltOrder mOrder;
};

}  // namespace ork
