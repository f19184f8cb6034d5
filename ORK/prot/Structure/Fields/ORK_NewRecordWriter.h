#pragma once

#include <span>
#include <typeinfo>
#include <vector>

#include "ORK/publ/Field/ORK_I_FieldEx.h"

namespace ork {

class Field_Imp;

/// Writes a new record's fields from the record buffer in one short loop, calling the write of each kind of
/// stored field directly where its class is known, and the field's own WriteRecord otherwise.
///
/// The road of a field depends only on its class and on whether it is calculated, so a table settles its
/// writer again only when its shape stamp moves, and a column whose field, class and calculation are as they
/// were keeps its road: the stamp moves for any table, and finding a field's class costs far more than
/// writing a record. Whatever else a write reads (the value object, the files,
/// the encoding, the key of an encrypted field) is still read at each write, as WriteRecord reads it. A kind
/// of field with a direct road keeps its WriteStored final and neither it nor a subclass overrides
/// WriteRecord or put_IsValueChanged.
class NewRecordWriter {
public:
    /// The fields from inFirst on, with the flags that the table read for each field of inFields.
    void Settle(std::span<const smart_ptr<I_FieldEx>> inFields, std::size_t inFirst,
                std::span<const FieldFlags> inFlags);

    /// In the fields' order, what WriteRecord of each stored field and put_IsValueChanged(false) of every
    /// field would do. The fields are those of the last Settle.
    void Write(RecID inRecID) const;

private:
    enum class ERoad : std::uint8_t {
        /// Stores nothing: only the changed mark is cleared.
        kCalculated,
        kOwnWrite,
        kNumber,
        kText,
    };
    struct Column {
        I_FieldEx* field;
        /// The same object, for the roads that know its class.
        Field_Imp* typed;
        const std::type_info* type;
        ERoad road;
    };

    static Column ColumnOf(I_FieldEx& inField, FieldFlags inFlags);
    static bool IsSettled(const Column& inColumn, const I_FieldEx& inField, FieldFlags inFlags);

    std::vector<Column> mColumns;
};

}  // namespace ork
