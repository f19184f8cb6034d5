#pragma once

#include <cstdint>
#include <span>

#include "ORK/publ/Field/ORK_FieldTypes.h"
#include "ZShared/Objects/Types.h"
#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_FieldEx;
class I_TableEx;
class String;

/// A table's record buffer: its fields in order, pseudo-fields first, and the RecID of its current
/// record. The values are in the fields. Positions count from 1 and include the pseudo-fields.
class I_Record : public Interface<I_Record, 1851> {
public:
    virtual I_TableEx* get_Table() const = 0;

    virtual RecID get_RecID() const = 0;
    /// Reads nothing.
    virtual void put_RecID(RecID inRecID) = 0;

    // The field list

    virtual std::uint16_t get_FieldCount() const = 0;
    virtual std::span<const smart_ptr<I_FieldEx>> get_Fields() const = 0;
    virtual I_FieldEx* get_Field(const String& inName) const = 0;
    virtual I_FieldEx* get_FieldByIndex(std::uint16_t inPosition) const = 0;
    /// 0 when the field is not in the list.
    virtual std::uint16_t IndexOfField(const I_FieldEx& inField) const = 0;

    virtual void AddField(I_FieldEx& inField) = 0;
    /// Renumbers the fields that follow.
    virtual void RemoveField(I_FieldEx& inField) = 0;
    virtual void ReplaceField(I_FieldEx& inOld, I_FieldEx& ioNew) = 0;
    /// Called while the field still has its old name.
    virtual void RenameField(I_FieldEx& inField, const String& inNewName) = 0;
    /// Orders the fields by their column indexes; does nothing when one is 0 or two are equal.
    virtual void SortFieldsByIndex() = 0;

    virtual void put_IdentsCaseSensitive(bool inValue) = 0;
    /// Throws ERR_FIELD_NAME_NOT_UNIQUE when two names are equal under the given rule.
    virtual void CheckFieldNames(bool inCaseSensitive) const = 0;

    // Moving values between the fields and the current record. Reading and writing clear the changed marks.

    virtual void SetBlank(EUpdateMode inMode) = 0;
    virtual void ReadRecord() = 0;
    virtual void ReadFields(std::span<I_FieldEx* const> inFields) = 0;
    virtual void WriteRecord() = 0;
};

}  // namespace ork
