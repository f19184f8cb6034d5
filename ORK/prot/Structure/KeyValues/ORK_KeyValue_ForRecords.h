#pragma once

#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_WithKey.h"

namespace ork {

/// A store whose key is some RecIDs and then a text. A mask gives all the RecIDs and no text.
class KeyValue_ForRecords : public KeyValue_WithKey {
public:
    KeyValue_ForRecords(KeyValueIdentity inIdentity, std::uint32_t inRecIDCount);

    void DeletePairsOfRecords(std::initializer_list<RecID> inRecIDs) final;

private:
    bool IsValidMask(const I_ValueCompound& inMask) const final;

    const std::uint32_t mRecIDCount;
    const smart_ptr<I_ValueCompound> mMask;
};

/// Keeps values for the records of a table, which owns it and removes those of a deleted record.
class KeyValue_ForTable final : public RefCounted<KeyValue_ForRecords, I_KeyValue_ForTable> {
public:
    KeyValue_ForTable(KeyValueIdentity inIdentity, I_TableEx& inTable);

    smart_ptr<I_TableEx> get_Table() const override;

private:
    void CheckKeyTarget(const I_ValueCompound& inKey) const override;

    I_TableEx& mTable;
};

/// Keeps values for the pairs of a binary link, which owns it and removes those of an unlinked pair.
class KeyValue_ForLink final : public RefCounted<KeyValue_ForRecords, I_KeyValue_ForLink> {
public:
    KeyValue_ForLink(KeyValueIdentity inIdentity, I_Link& inLink);

    smart_ptr<I_Link> get_Link() const override;

private:
    void CheckKeyTarget(const I_ValueCompound& inKey) const override;

    I_Link& mLink;
};

/// That many ULONGs, and a VARCHAR.
KeyStructure MakeRecordKeyStructure(std::uint32_t inRecIDCount);

}  // namespace ork
