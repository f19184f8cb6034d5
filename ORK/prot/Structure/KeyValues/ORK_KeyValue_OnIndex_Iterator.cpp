/*
 * Steps through a store's index and hands out the key or value at the current position. First
 * takes a new index iterator and notes which index it came from; Next, Prev and the getters work
 * only while the store still has that index. Each getter refills one object, so a returned pointer
 * shows other data after the next call.
 */
#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex_Iterator.h"

#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex_imp.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

KeyValue_OnIndex_Iterator::KeyValue_OnIndex_Iterator(KeyValue_OnIndex_imp& inStore)
    : mStore(&inStore), mKey(inStore.MakeKey()), mValue(inStore.MakeVariant()) {}

bool KeyValue_OnIndex_Iterator::get_HasPosition() const {
    // Record ID 0 means no current pair, and is tested first, so an unplaced iterator gives false
    // even on a closed store, where get_Files would throw.
    return mRecID != 0 && mIndex.get() == &mStore->get_Files().get_Index();
}

bool KeyValue_OnIndex_Iterator::MoveTo(RecID inRecID) {
    mRecID = inRecID;
    return mRecID != 0;
}

bool KeyValue_OnIndex_Iterator::First() {
    I_Index& index = mStore->get_Files().get_Index();
    mKeys = index.CreateIterator();
    // Holding a reference keeps the old index alive, so no new index can take its address and pass
    // the comparison in get_HasPosition.
    mIndex = &index;
    return MoveTo(mKeys->FirstRecord());
}

bool KeyValue_OnIndex_Iterator::Next() {
    return get_HasPosition() && MoveTo(mKeys->NextRecord());
}

bool KeyValue_OnIndex_Iterator::Prev() {
    return get_HasPosition() && MoveTo(mKeys->PrevRecord());
}

const I_Value* KeyValue_OnIndex_Iterator::GetKey() {
    if (!get_HasPosition()) {
        return nullptr;
    }
    mKeys->get_Value(*mKey);
    return mKey.get();
}

const I_Value* KeyValue_OnIndex_Iterator::GetValue() {
    if (!get_HasPosition()) {
        return nullptr;
    }
    mStore->get_Files().Read(mRecID, *mValue);
    return mValue.get();
}

}  // namespace ork
