#pragma once

#include <vector>

#include "ORK/prot/Kernel/Names/ORK_HashMap.h"
#include "ORK/publ/Table/ORK_I_Record.h"

namespace ork {

/// The record buffer of a table whose fields each read and write their own column at the current RecID.
/// A buffer that finds its values elsewhere overrides LoadField.
class Record_Separate : public I_Record {
public:
    /// inTable owns the buffer.
    explicit Record_Separate(I_TableEx& inTable);
    ~Record_Separate() override;

    I_TableEx* get_Table() const override { return &mTable; }
    RecID get_RecID() const final { return mRecID; }
    void put_RecID(RecID inRecID) final { mRecID = inRecID; }

    std::uint16_t get_FieldCount() const override { return static_cast<std::uint16_t>(mFields.size()); }
    std::span<const smart_ptr<I_FieldEx>> get_Fields() const override { return mFields; }
    I_FieldEx* get_Field(const String& inName) const override;
    I_FieldEx* get_FieldByIndex(std::uint16_t inPosition) const override;
    std::uint16_t IndexOfField(const I_FieldEx& inField) const override;

    void AddField(I_FieldEx& inField) override;
    void RemoveField(I_FieldEx& inField) override;
    void ReplaceField(I_FieldEx& inOld, I_FieldEx& ioNew) override;
    void RenameField(I_FieldEx& inField, const String& inNewName) override;
    void SortFieldsByIndex() override;

    void put_IdentsCaseSensitive(bool inValue) override;
    void CheckFieldNames(bool inCaseSensitive) const override;

    void SetBlank(EUpdateMode inMode) override;
    void ReadRecord() override;
    void ReadFields(std::span<I_FieldEx* const> inFields) override;
    void WriteRecord() override;

protected:
    /// Brings the current record's value into the field.
    virtual void LoadField(I_FieldEx& ioField);

private:
    void ReadField(I_FieldEx& ioField);
    /// Brings the map up to date.
    HashMap<I_FieldEx>& FieldsByName() const;

    I_TableEx& mTable;
    RecID mRecID = 0;
    std::vector<smart_ptr<I_FieldEx>> mFields;
    /// Hashed without regard to case, so that it serves under either rule.
    mutable HashMap<I_FieldEx> mFieldsByName;
    /// How many of the first fields the map has.
    mutable std::size_t mNamedCount = 0;
    bool mIsCaseSensitive;
};

/// Puts a record buffer back on the RecID it had, when the scope ends.
class StRecordPosition : noncopyable {
public:
    explicit StRecordPosition(I_Record& ioRecord) : mRecord(ioRecord), mRecID(ioRecord.get_RecID()) {}
    ~StRecordPosition() { mRecord.put_RecID(mRecID); }

private:
    I_Record& mRecord;
    RecID mRecID;
};

}  // namespace ork
