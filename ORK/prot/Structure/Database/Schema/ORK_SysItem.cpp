#include "ORK/prot/Structure/Database/Schema/ORK_SysItem.h"

#include <ranges>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

SysItem::SysItem(I_DatabaseEx& ioDatabase, const SysItemDescription& inDescriptions)
    : SysTable(ioDatabase, "sysItem"),
      mDescriptions(inDescriptions),
      mItemDescrPtr(AddPointerField("ItemDescrPtr", inDescriptions.get_Table(), EOnDeletion::kCascade)),
      mValue(AddShortTextField("Value", kFieldNullable)),
      mTextValue(AddLongTextField("TextValue")),
      mParentPtr(AddPointerField("ParentPtr", mTable, EOnDeletion::kCascade)) {}

void SysItem::Create() {
    CreateStorage();
    mTree.clear();
}

void SysItem::Open() {
    OpenStorage();
    const std::vector<RecID> items = AllRecords();
    const std::vector<std::int64_t> parents = ReadColumn(mParentPtr, items);
    const std::vector<std::int64_t> descriptions = ReadColumn(mItemDescrPtr, items);
    mTree.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
        mTree.insert({static_cast<RecID>(parents[i]), static_cast<RecID>(descriptions[i]), items[i]});
    }
}

RecID SysItem::AddItem(RecID inParent, ESchemaItem inKind) {
    const RecID description = mDescriptions.FindKind(inKind);
    if (description == 0) {
        return 0;
    }
    mTable.SetBlank();
    return AddRecordAt(inParent, description);
}

RecID SysItem::AddRecordAt(RecID inParent, RecID inDescription) {
    mItemDescrPtr.get_ValueForUpdate(EUpdateMode::kForAdd)->put_ULong(inDescription);
    mParentPtr.get_ValueForUpdate(EUpdateMode::kForAdd)->put_ULong(inParent);
    const RecID item = mTable.DoAddRecord();
    mTree.insert({inParent, inDescription, item});
    return item;
}

void SysItem::DeleteItem(RecID inItem) {
    if (inItem == 0 || !mTable.put_RecID(inItem)) {
        return;
    }
    const std::vector<Node> subtree =
        ExtractSubtree({mParentPtr.get_Value()->get_ULong(), mItemDescrPtr.get_Value()->get_ULong(), inItem});
    for (const Node& node : subtree | std::views::reverse) {
        if (mTable.get_RecordExists(node.mItem)) {
            mTable.DeleteRecord(node.mItem);
        }
    }
}

/// Parents come before their children. A node is erased as it is reached, so even a damaged table whose
/// pointers form a cycle is walked once.
std::vector<SysItem::Node> SysItem::ExtractSubtree(const Node& inRoot) {
    mTree.erase(inRoot);
    std::vector<Node> subtree = {inRoot};
    for (std::size_t next = 0; next < subtree.size(); ++next) {
        const RecID parent = subtree[next].mItem;
        for (auto child = mTree.lower_bound({parent, 0, 0}); child != mTree.end() && child->mParent == parent;
             child = mTree.erase(child)) {
            subtree.push_back(*child);
        }
    }
    return subtree;
}

std::vector<RecID> SysItem::FindItems(RecID inParent, ESchemaItem inKind) const {
    const RecID description = mDescriptions.FindKind(inKind);
    std::vector<RecID> items;
    for (auto node = mTree.lower_bound({inParent, description, 0});
         node != mTree.end() && node->mParent == inParent && node->mDescription == description; ++node) {
        items.push_back(node->mItem);
    }
    return items;
}

RecID SysItem::FindFirstItem(RecID inParent, ESchemaItem inKind) const {
    const RecID description = mDescriptions.FindKind(inKind);
    const auto node = mTree.lower_bound({inParent, description, 0});
    return node != mTree.end() && node->mParent == inParent && node->mDescription == description ? node->mItem
                                                                                                 : 0;
}

std::vector<RecID> SysItem::FindAllItems(ESchemaItem inKind) const {
    std::vector<RecID> items;
    for (const Node& node : mTree) {
        if (node.mDescription == mDescriptions.FindKind(inKind)) {
            items.push_back(node.mItem);
        }
    }
    return items;
}

String SysItem::ReadItem(RecID inItem) const {
    TextBatch text;
    std::uint8_t isNull = 0;
    mValue.ReadTexts({&inItem, 1}, text, {&isNull, 1});
    if (text[0].empty()) {
        mTextValue.ReadTexts({&inItem, 1}, text, {&isNull, 1});
    }
    return text[0];
}

void SysItem::WriteItem(RecID inItem, const String& inText, EColumn inColumn) {
    mTable.CheckRecordExists(inItem);
    mTable.put_RecID(inItem);
    PutText(inText, inColumn, EUpdateMode::kForUpdate);
    mTable.UpdateRecord();
}

void SysItem::SetValue(RecID inParent, ESchemaItem inSetting, const String& inText, EColumn inColumn) {
    if (const RecID item = FindFirstItem(inParent, inSetting)) {
        WriteItem(item, inText, inColumn);
    } else if (const RecID description = mDescriptions.FindKind(inSetting)) {
        mTable.SetBlank();
        PutText(inText, inColumn, EUpdateMode::kForAdd);
        AddRecordAt(inParent, description);
    }
}

void SysItem::PutText(const String& inText, EColumn inColumn, EUpdateMode inMode) {
    const bool isLong = inColumn == EColumn::kTextValue || inText.length() >= kShortTextLength;
    (isLong ? mTextValue : mValue).get_ValueForUpdate(inMode)->put_String(inText);
    (isLong ? mValue : mTextValue).put_IsNull(true, inMode);
}

}  // namespace ork
