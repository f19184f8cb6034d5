#pragma once

#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"

#include <cstdint>

namespace ork {

class I_FieldEx;
class I_Index;
class I_LogicalFile;
class I_Value;

/// Walks an index in key order: the RecIDs of one key, then those of the next.
///
/// Every move answers the RecID it arrives at, or 0 when there is none. A new iterator stands nowhere;
/// a walk begins with FirstRecord or LastRecord. Any number of iterators may walk one index side by
/// side, but after the index has changed they must be positioned again. The index outlives them.
class I_IndexIterator : public Interface<I_IndexIterator, 953> {
public:
    /// Null for the iterators that have no index behind them.
    virtual I_Index* get_Index() const = 0;
    virtual bool get_IsUnique() const = 0;
    /// The number of distinct keys.
    virtual std::uint32_t get_ValueCount() const = 0;
    /// A value of the key type, for the caller to hand to get_Value.
    virtual smart_ptr<I_Value> get_KeyValue() = 0;

    /// Writes the current key into outValue.
    virtual void get_Value(I_Value& outValue) = 0;
    /// The number of records of the current key; of a key that fills several pages, this page's share.
    virtual std::uint32_t get_ValueRecIDCount() = 0;
    virtual RecID get_RecID() const = 0;

    virtual RecID FirstRecord() = 0;
    virtual RecID LastRecord() = 0;
    /// outIsNewKey tells whether the step left the key it stood on.
    virtual RecID NextRecord(bool* outIsNewKey = nullptr) = 0;
    virtual RecID PrevRecord(bool* outIsNewKey = nullptr) = 0;
    /// Moves to the first record of the next key.
    virtual RecID NextValue() = 0;

    /// Moves forward until the key is no longer below inTarget, and answers the RecID there when the key
    /// equals it. Otherwise the answer is 0, and outIsAtEnd tells whether the keys ran out or the iterator
    /// stands on a greater one.
    virtual RecID SeekValue(const I_Value& inTarget, bool* outIsAtEnd = nullptr) = 0;

    /// A second iterator at the same position.
    virtual smart_ptr<I_IndexIterator> Clone() const = 0;
    /// Takes inOther's position; false, changing nothing, when it walks something else.
    virtual bool CopyPosition(const I_IndexIterator& inOther) = 0;
};

/// Walks all records of the field's table in RecID order; the key of each is its RecID.
smart_ptr<I_IndexIterator> MakeRecIDIterator(I_FieldEx& inField);

/// Walks a file of one 32-bit entry for each RecID, skipping the zero entries; the key is the entry.
smart_ptr<I_IndexIterator> MakeUlongIterator(smart_ptr<I_LogicalFile> inFile);

}  // namespace ork
