/*
 * Gives link tests a common fixture: small tables with predictable values, short ways to make the
 * three sorts of link, and readers that turn a link's contents into plain values for comparison. A
 * test makes tables with MakeTable(), joins them with one of the link makers, fills the link and
 * compares Pairs() or Items() with the expected result. Objects are handed out as references, so
 * the tests hold no ownership through them.
 */
#pragma once

#include <vector>

#include "ORK/publ/Link/ORK_I_Link2Ex.h"
#include "ORK/publ/Quillfern.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "tests/Support/DatabaseTest.h"
#include "tests/Support/ExpectError.h"

namespace ork::test {

using RecIDs = std::vector<RecID>;

inline constexpr ELinkType kOne = ELinkType::kOne;
inline constexpr ELinkType kMany = ELinkType::kMany;

inline RecIDs Items(const smart_ptr<I_RowSet>& inSet) {
    // A null set counts as an empty one, so a search without a result can be compared with an
    // empty list.
    if (!inSet) {
        return {};
    }
    const ArraySet items(*inSet);
    return RecIDs(items.begin(), items.end());
}

inline I_Link2Ex& Sides(I_Link& inLink) {
    return *QueryAs<I_Link2Ex>(&inLink);
}

/// Every pair, as "left-right" and in the order of the left records.
inline std::string Pairs(I_Link& inLink) {
    std::string text;
    // Links 1-2 and 3-1 give "1-2 3-1"; a left record without partners adds nothing, and a link
    // without pairs gives an empty text.
    for (const RecID left : Items(inLink.GetTable(1)->SelectAllRecords())) {
        for (const RecID right : Items(Sides(inLink).FindLinkedFromLeft(left))) {
            text += (text.empty() ? "" : " ") + std::to_string(left) + "-" + std::to_string(right);
        }
    }
    return text;
}

class LinkTest : public DatabaseTest {
protected:
    /// A table whose field "id" holds 10, 20, 30 and so on.
    I_TableEx& MakeTable(const String& inName, std::uint32_t inRecordCount) {
        I_TableEx& table = *mDatabase->CreateTableEx(inName);
        table.CreateField("id", EValueType::kLong, kFieldNullable | kFieldUnique);
        // RecIDs are expected to run from 1 in a new table, so record 3 holds 30 in "id".
        for (RecID recID = 1; recID <= inRecordCount; ++recID) {
            AddRow(table, {std::to_string(recID * 10)});
        }
        return table;
    }

    I_Link& MakeBinaryLink(const String& inName, I_Table& inLeft, I_Table& inRight, ELinkType inLeftType,
                           ELinkType inRightType, EOnDeletion inRule = EOnDeletion::kSetNull,
                           ELinkKind inKind = ELinkKind::kBinary) {
        const auto properties =
            Create_Binary_Link_Properties(inLeft, inRight, inLeftType, inRightType, inRule);
        return *mDatabase->CreateLink(inName, inKind, properties.get());
    }

    /// Adds a field of that name to inChild, with a foreign key of the same name to inParent's "id".
    I_Link& MakeForeignKey(const String& inName, I_TableEx& inParent, I_TableEx& inChild,
                           EOnDeletion inOnDeletion = EOnDeletion::kRestrict,
                           EOnUpdate inOnUpdate = EOnUpdate::kRestrict, FieldFlags inFlags = kFieldNullable) {
        const smart_ptr<I_Field> pointer = inChild.CreateField(inName, EValueType::kLong, inFlags);
        const auto properties =
            Create_ForeignKey_Properties(*inParent.get_Field("id"), *pointer, inOnDeletion, inOnUpdate);
        // The link belongs to the constraint, so it is reached through the constraint and not
        // created by itself.
        return *inChild.CreateConstraint(inName, EConstraintKind::kForeignKey, false, *properties)
                    ->get_Link();
    }

    static I_Link& MakePointer(const String& inName, I_Table& inTarget, I_TableEx& inOwner,
                               EOnDeletion inRule = EOnDeletion::kSetNull,
                               FieldFlags inFlags = kFieldNullable) {
        const auto properties =
            MakeProperties({MakeRef<Prop_Target>(&inTarget), MakeRef<Prop_OnDeletion>(inRule),
                            MakeRef<Prop_LinkName>(inName)});
        // For a pointer the field itself also serves as the link, hence the query on the new
        // field.
        return *QueryAs<I_Link>(
            inOwner.CreateField(inName, EValueType::kObjectPtr, inFlags, properties.get()));
    }

    static void LinkAll(I_Link& ioLink, std::initializer_list<RecordPair> inPairs) {
        for (const RecordPair pair : inPairs) {
            ioLink.LinkRecords(pair);
        }
    }

    /// Writes the first fields of a record.
    static void Update(I_TableEx& ioTable, RecID inRecID, const Row& inRow) {
        ioTable.put_RecID(inRecID);
        // Fields are matched by position, and those after the end of inRow are not written. The
        // text "NULL" stands for a null value, so it can't be stored as a string here.
        for (std::size_t i = 0; i < inRow.size(); ++i) {
            I_Value& value = *ioTable.get_Fields()[i]->get_ValueForUpdate();
            if (inRow[i] == "NULL") {
                value.put_IsNull(true);
            } else {
                value.put_String(String(inRow[i]));
            }
        }
        ioTable.UpdateRecord();
    }

    I_Link& Link(const String& inName) const {
        I_Link* link = mDatabase->FindLink(inName);
        // Throwing makes a wrong name fail the test with that name, where a null reference would
        // crash it.
        if (!link) {
            throw xLinkError(ERR_LINK_NOT_FOUND, inName);
        }
        return *link;
    }

    bool IsSound() const { return mDatabase->Diagnose(nullptr, EVerboseLevel::kNone); }
};

}  // namespace ork::test
