/*
 * Finds a target by walking forward from the current key, and makes its value objects on first
 * use.
 */
#include "ORK/prot/Structure/Indexes/Iterators/ORK_IndexIterator_Imp.h"

#include "ZShared/Values/I_Value.h"

namespace ork {

smart_ptr<I_Value> IndexIterator_Imp::get_KeyValue() {
    if (!mKeyValue) {
        mKeyValue = MakeKeyValue();
    }
    return mKeyValue;
}

RecID IndexIterator_Imp::SeekValue(const I_Value& inTarget, bool* outIsAtEnd) {
    if (!mSeekValue) {
        mSeekValue = MakeKeyValue();
    }
    bool hasStepped = false;
    for (RecID recID = get_RecID(); recID != 0;) {
        get_Value(*mSeekValue);
        const int order = mSeekValue->Compare(inTarget);
        // A match leaves outIsAtEnd as the caller set it.
        if (order == 0) {
            return recID;
        }
        // Keys ascend, so a greater one proves the target absent. The iterator stays on it, and a
        // later seek for a greater target goes on from here.
        if (order > 0) {
            Tell(outIsAtEnd, false);
            return 0;
        }
        // In a merge the target is most often the very next key.
        recID = std::exchange(hasStepped, true) ? SkipTowards(inTarget) : NextValue();
    }
    Tell(outIsAtEnd, true);
    return 0;
}

}  // namespace ork
