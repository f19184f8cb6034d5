#pragma once

#include "ORK/publ/KeyValue/ORK_I_KeyValue.h"

namespace ork {

class I_Index;
class I_IndexIterator;
class KeyValue_OnIndex_imp;

/// Walks a store along its index. It reads a key or a value only when asked for it.
class KeyValue_OnIndex_Iterator final : public RefCounted<I_KeyValueIterator> {
public:
    explicit KeyValue_OnIndex_Iterator(KeyValue_OnIndex_imp& inStore);

    bool First() override;
    bool Last() override { return false; }
    bool Next() override;
    bool Prev() override;
    const I_Value* GetKey() override;
    const I_Value* GetValue() override;

private:
    /// Emptying a store gives it a new index, in which the old position means nothing.
    bool get_HasPosition() const;
    bool MoveTo(RecID inRecID);

    const smart_ptr<KeyValue_OnIndex_imp> mStore;
    const smart_ptr<I_Value> mKey;
    const smart_ptr<I_Value> mValue;
    smart_ptr<I_Index> mIndex;
    smart_ptr<I_IndexIterator> mKeys;
    RecID mRecID = 0;
};

}  // namespace ork
