#pragma once

#include "ORK/publ/Index/ORK_I_IndexIterator.h"

namespace ork {

/// The base of all index iterators: it seeks by stepping from key to key.
class IndexIterator_Imp : public I_IndexIterator {
public:
    smart_ptr<I_Value> get_KeyValue() final;
    RecID SeekValue(const I_Value& inTarget, bool* outIsAtEnd) final;

protected:
    virtual smart_ptr<I_Value> MakeKeyValue() const = 0;
    /// Moves over the keys below inTarget, or at least over the current one, which is such a key.
    virtual RecID SkipTowards(const I_Value& /*inTarget*/) { return NextValue(); }

    /// A value of the key type for SeekValue and SkipTowards to read keys into.
    I_Value& get_SeekValue() const { return *mSeekValue; }

    static void Tell(bool* outFlag, bool inValue) {
        if (outFlag) {
            *outFlag = inValue;
        }
    }

private:
    smart_ptr<I_Value> mKeyValue;
    /// Not the key value, which the caller may be passing as the target.
    smart_ptr<I_Value> mSeekValue;
};

}  // namespace ork
