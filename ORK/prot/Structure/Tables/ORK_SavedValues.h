#pragma once

#include <span>
#include <vector>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_FieldEx;
class I_Value;

/// The field's value objects only say where its data are stored, as those of a BLOB do.
bool HoldsReference(I_FieldEx& inField);

/// A value that holds the field's data themselves, whatever becomes of the record: blank, or a copy of the
/// current value.
smart_ptr<I_Value> MakeDetachedValue(I_FieldEx& inField);
smart_ptr<I_Value> CopyCurrentValue(I_FieldEx& inField);

/// Copies of stored values, to be put back when a change is refused.
class SavedValues {
public:
    void Save(I_FieldEx& inField, std::span<const RecID> inRecords);
    /// Writes the values; the indexes are left to the caller.
    void Restore() const;

private:
    struct Saved {
        I_FieldEx* field;
        RecID recID;
        smart_ptr<I_Value> value;
    };

    std::vector<Saved> mValues;
};

}  // namespace ork
