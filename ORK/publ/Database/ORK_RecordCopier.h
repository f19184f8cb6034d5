#pragma once

#include <span>
#include <utility>
#include <vector>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

class I_TableEx;

/// Whether a field of the type keeps only a reference to its data in its value.
constexpr bool HoldsReference(EValueType inType) {
    return IsBlobType(inType) || inType == EValueType::kJSONB;
}

/// Whether the field is a primary key that neither numbers nor computes itself, which a record must give.
bool MustBeGiven(const I_FieldEx& inField);

/// Refuses a NULL for the field when its primary key is enabled. The key is looked up again at that moment,
/// since a trigger may have changed the table since the statement began.
void RefuseNullKey(const I_FieldEx& inField);

/// Fills the record buffer of a target table with one record of a source, field by field, each through a
/// value of its own that lives as long as the copier; the caller adds the record. A calculated target keeps
/// what its method gives. A NULL read from a source leaves a target that takes none as it is, and a primary
/// key that must be given refuses it. Nothing here allocates for each record, but the text that a BLOB takes
/// from a value. The fields outlive the copier.
class RecordCopier {
public:
    /// Each pair is a source field and the target field that receives its values.
    explicit RecordCopier(std::span<const std::pair<I_FieldEx*, I_FieldEx*>> inColumns);
    /// There is a target for each field of inSource, in its order.
    RecordCopier(const I_TableEx& inSource, std::span<I_FieldEx* const> inTargets);

    /// With 0, the source's current record, each field's value as it is; else the stored record of that
    /// RecID.
    void Copy(RecID inSource);

private:
    struct Column {
        I_FieldEx* source;
        I_FieldEx* target;
        smart_ptr<I_Value> value;
        bool targetHoldsReference;
        bool refusesNull;
    };

    void AddColumn(I_FieldEx& inSource, I_FieldEx& inTarget);
    static void WriteData(const Column& inColumn);

    std::vector<Column> mColumns;
};

}  // namespace ork
