#include "ORK/prot/Structure/Database/Schema/ORK_SysItem.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <ranges>
#include <utility>

#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

constexpr std::size_t kFirstChildren = 4;
/// A damaged file may fail every text, each of which the halving would read several times.
constexpr int kMostFailedReads = 16;

}  // namespace

SysItem::SysItem(I_DatabaseEx& ioDatabase, const SysItemDescription& inDescriptions)
    : SysTable(ioDatabase, "sysItem"),
      mDescriptions(inDescriptions),
      mItemDescrPtr(AddPointerField("ItemDescrPtr", inDescriptions.get_Table(), EOnDeletion::kCascade)),
      mValue(AddShortTextField("Value", kFieldNullable)),
      mTextValue(AddLongTextField("TextValue")),
      mParentPtr(AddPointerField("ParentPtr", mTable, EOnDeletion::kCascade)) {}

void SysItem::Create() {
    EndReadingAhead();
    CreateStorage();
    ForgetLastReached();
    mOpened.clear();
    mOpenedParents.clear();
    mTree.clear();
    mAdded.clear();
    ++mRemovals;
}

void SysItem::Open() {
    EndReadingAhead();
    OpenStorage();
    const std::vector<RecID> items = AllRecords();
    const std::vector<std::int64_t> parents = ReadColumn(mParentPtr, items);
    const std::vector<std::int64_t> descriptions = ReadColumn(mItemDescrPtr, items);
    ForgetLastReached();
    mTree.clear();
    mAdded.clear();
    ++mRemovals;
    mOpened.clear();
    mOpened.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        mOpened.push_back({static_cast<RecID>(parents[i]), static_cast<RecID>(descriptions[i]), items[i]});
    }
    std::ranges::sort(mOpened);
    mOpenedParents.clear();
    mOpenedHint.store(0, std::memory_order_relaxed);
    for (std::size_t i = 0; i < mOpened.size(); ++i) {
        if (i == 0 || mOpened[i].mParent != mOpened[i - 1].mParent) {
            mOpenedParents.emplace_back(mOpened[i].mParent, static_cast<std::uint32_t>(i));
        }
    }
    ReadAhead(items);
}

bool SysItem::IsOpenedTreeSound() const {
    std::vector<RecID> items(mOpened.size());
    std::ranges::transform(mOpened, items.begin(), &Node::mItem);
    std::ranges::sort(items);
    const I_TableEx& dictionary = mDescriptions.get_Table();
    return std::ranges::binary_search(items, kDatabaseItem) && !OpenedChildren(kDatabaseItem).empty() &&
           std::ranges::all_of(mOpened, [&](const Node& inNode) {
               return (inNode.mParent == 0 || std::ranges::binary_search(items, inNode.mParent)) &&
                      dictionary.get_RecordExists(inNode.mDescription);
           });
}

void SysItem::ReadAhead(std::span<const RecID> inItems) {
    mIsReadingAhead = true;
    mReadAhead.Read(mValue, inItems);
    // An empty short text sends its item to the long column, as the longer settings lie there.
    std::vector<RecID> longItems;
    for (std::size_t i = 0; i < mReadAhead.items.size(); ++i) {
        if (mReadAhead.texts[i].empty()) {
            longItems.push_back(mReadAhead.items[i]);
        }
    }
    mReadAheadLong.Read(mTextValue, longItems);
}

void SysItem::ReadTextsAhead::Read(I_FieldEx& inField, std::span<const RecID> inItems) {
    items.clear();
    texts.Clear();
    std::vector<std::uint8_t> nulls(inItems.size());
    TextBatch part;
    std::vector<std::span<const RecID>> pending = {inItems};
    for (int failed = 0; !pending.empty() && failed < kMostFailedReads;) {
        const std::span<const RecID> run = pending.back();
        pending.pop_back();
        // What reads as one batch, as nearly always, goes straight into place.
        const bool isWhole = run.size() == inItems.size();
        try {
            inField.ReadTexts(run, isWhole ? texts : part, std::span(nulls).first(run.size()));
        } catch (const xException&) {
            // A text that cannot be read fails where it is read alone, as it would without the batch; halving
            // what failed finds the texts that fail, and the others stay read ahead.
            if (isWhole) {
                texts.Clear();
            }
            ++failed;
            if (run.size() > 1) {
                pending.push_back(run.subspan(run.size() / 2));
                pending.push_back(run.first(run.size() / 2));
            }
            continue;
        }
        items.insert(items.end(), run.begin(), run.end());
        for (std::size_t i = 0; !isWhole && i < run.size(); ++i) {
            texts.Append(part[i]);
        }
    }
}

bool SysItem::ReadTextsAhead::Find(RecID inItem, std::u16string_view& outText) const {
    if (items.empty() || inItem < items.front()) {
        return false;
    }
    // The items rise by one at least, so an item stands no further from the first than their IDs differ;
    // where none between was deleted, as in most schemas, it stands exactly there.
    const std::size_t most = inItem - items.front();
    std::size_t at = most;
    if (most >= items.size() || items[most] != inItem) {
        const auto last = items.begin() + static_cast<std::ptrdiff_t>(std::min(most, items.size()));
        const auto found = std::lower_bound(items.begin(), last, inItem);
        if (found == last || *found != inItem) {
            return false;
        }
        at = static_cast<std::size_t>(found - items.begin());
    }
    outText = texts[at];
    return true;
}

void SysItem::EndReadingAhead() {
    // Every change of the schema ends it, and nearly all of them find it ended: giving the buffers back
    // again would make and free new empty ones each time.
    if (!mIsReadingAhead) {
        return;
    }
    mIsReadingAhead = false;
    mReadAhead = {};
    mReadAheadLong = {};
}

RecID SysItem::AddItem(RecID inParent, ESchemaItem inKind) {
    const RecID description = mDescriptions.FindKind(inKind);
    if (description == 0) {
        return 0;
    }
    // The kind and the parent are written for the record, and an item holds no text of its own: the two
    // texts are all that a blank record would change.
    mValue.put_IsNull(true, EUpdateMode::kForAdd);
    mTextValue.put_IsNull(true, EUpdateMode::kForAdd);
    return AddRecordAt(inParent, description);
}

RecID SysItem::AddRecordAt(RecID inParent, RecID inDescription) {
    EndReadingAhead();
    // Settings are stored one statement at a time, each a few items whose pointers would each be a search
    // of the two indexes; they are filed together at the flush, or when something first reaches an index.
    BeginDeferredIndexes();
    mItemDescrPtr.get_ValueForUpdate(EUpdateMode::kForAdd)->put_ULong(inDescription);
    mParentPtr.get_ValueForUpdate(EUpdateMode::kForAdd)->put_ULong(inParent);
    const RecID item = AddRecordOfPointers(inParent, inDescription);
    InsertNode({inParent, inDescription, item});
    return item;
}

RecID SysItem::AddRecordOfPointers(RecID inParent, RecID inDescription) {
    // The two pointers are the record's only links, whose checks would read both values back and look
    // their targets up through the links: here the targets are at hand. Where one is missing, the table's
    // own road refuses the record with the link's error.
    const bool arePointersSound = (inParent == 0 || mTable.get_RecordExists(inParent)) &&
                                  mDescriptions.get_Table().get_RecordExists(inDescription);
    return arePointersSound ? mTable.DoAddRecordOfCheckedPointers() : mTable.DoAddRecord();
}

void SysItem::List::reserve(std::size_t inCapacity) {
    if (inCapacity <= mCapacity) {
        return;
    }
    auto heap = std::make_unique_for_overwrite<Node[]>(inCapacity);
    std::copy(begin(), end(), heap.get());
    mHeap = std::move(heap);
    mData = mHeap.get();
    mCapacity = static_cast<std::uint32_t>(inCapacity);
}

void SysItem::List::push_back(const Node& inNode) {
    if (mSize == mCapacity) {
        reserve(std::size_t{mCapacity} * 2);
    }
    mData[mSize++] = inNode;
}

void SysItem::List::insert(const Node* inBefore, const Node& inNode) {
    const std::size_t at = static_cast<std::size_t>(inBefore - mData);
    push_back(inNode);
    std::rotate(mData + at, mData + mSize - 1, mData + mSize);
}

void SysItem::List::Remove(const Node& inNode) {
    mSize = static_cast<std::uint32_t>(std::remove(begin(), end(), inNode) - begin());
}

SysItem::List& SysItem::ChildrenOf(RecID inParent) {
    if (!mLastChildren || mLastParent != inParent) {
        const auto [list, isNew] = mTree.try_emplace(inParent);
        if (isNew) {
            const std::span<const Node> opened = OpenedChildren(inParent);
            const auto added = mAdded.find(inParent);
            const std::span<const Node> addedPart =
                added == mAdded.end() ? std::span<const Node>() : std::span<const Node>(added->second);
            // With room for the few items that a change adds, so that adding them copies the list no second
            // time.
            list->second.reserve(opened.size() + addedPart.size() + kFirstChildren);
            std::ranges::merge(opened, addedPart, std::back_inserter(list->second));
            if (added != mAdded.end()) {
                mAdded.erase(added);
            }
        }
        mLastChildren = &list->second;
        mLastParent = inParent;
    }
    return *mLastChildren;
}

void SysItem::ForgetLastReached() {
    mLastChildren = nullptr;
    mLastParent = 0;
}

RecID SysItem::FindFirstToChange(RecID inParent, RecID inDescription) {
    if (!mLastChildren || mLastParent != inParent) {
        return FindFirstItemOf(inParent, inDescription);
    }
    const auto found =
        std::ranges::lower_bound(*mLastChildren, inDescription, std::less<>(), &Node::mDescription);
    return found != mLastChildren->end() && found->mDescription == inDescription ? found->mItem : 0;
}

void SysItem::InsertNode(const Node& inNode) {
    List& children = ListToAddTo(inNode.mParent);
    // New items mostly come last.
    if (children.empty() || children.back() < inNode) {
        children.push_back(inNode);
    } else {
        children.insert(std::ranges::upper_bound(children, inNode), inNode);
    }
}

SysItem::List& SysItem::ListToAddTo(RecID inParent) {
    if (mLastChildren && mLastParent == inParent) {
        return *mLastChildren;
    }
    // A parent newer than every one that the open read, such as an item just made, has no part of mOpened
    // to stand beside, so its list in mTree is all of its items from the first; the items after it, which
    // mostly come under the same parent, then find that list at hand.
    const bool isNewerThanOpened = mOpenedParents.empty() || inParent > mOpenedParents.back().first;
    const auto found = isNewerThanOpened ? mTree.try_emplace(inParent).first : mTree.find(inParent);
    if (found != mTree.end()) {
        mLastChildren = &found->second;
        mLastParent = inParent;
        return found->second;
    }
    return mAdded[inParent];
}

std::span<const SysItem::Node> SysItem::FindChildren(RecID inParent) const {
    if (const auto found = mTree.find(inParent); found != mTree.end()) {
        return found->second;
    }
    return OpenedChildren(inParent);
}

std::span<const SysItem::Node> SysItem::OpenedChildren(RecID inParent) const {
    // An item made since the open is nearly always newer than every parent that the open read.
    if (mOpenedParents.empty() || inParent > mOpenedParents.back().first) {
        return {};
    }
    // An object's settings are read one after another, and the objects mostly in the order of their items:
    // the parent last found, or the one after it, is looked at before the search.
    const std::size_t hint = mOpenedHint.load(std::memory_order_relaxed);
    auto found = mOpenedParents.begin();
    if (hint < mOpenedParents.size() && mOpenedParents[hint].first == inParent) {
        found += static_cast<std::ptrdiff_t>(hint);
    } else if (hint + 1 < mOpenedParents.size() && mOpenedParents[hint + 1].first == inParent) {
        found += static_cast<std::ptrdiff_t>(hint + 1);
        mOpenedHint.store(hint + 1, std::memory_order_relaxed);
    } else {
        found = std::ranges::lower_bound(mOpenedParents, inParent, std::less<>(),
                                         &std::pair<RecID, std::uint32_t>::first);
        if (found == mOpenedParents.end() || found->first != inParent) {
            return {};
        }
        mOpenedHint.store(static_cast<std::size_t>(found - mOpenedParents.begin()),
                          std::memory_order_relaxed);
    }
    const std::uint32_t last =
        found + 1 == mOpenedParents.end() ? static_cast<std::uint32_t>(mOpened.size()) : (found + 1)->second;
    return std::span(mOpened).subspan(found->second, last - found->second);
}

std::span<const SysItem::Node> SysItem::AddedChildren(RecID inParent) const {
    if (mAdded.empty()) {
        return {};
    }
    const auto found = mAdded.find(inParent);
    return found == mAdded.end() ? std::span<const Node>() : std::span<const Node>(found->second);
}

std::span<const SysItem::Node> SysItem::OfKind(std::span<const Node> inChildren, RecID inDescription) {
    const auto [first, last] =
        std::ranges::equal_range(inChildren, inDescription, std::less<>(), &Node::mDescription);
    return {first, last};
}

RecID SysItem::FirstOfKind(std::span<const Node> inChildren, RecID inDescription) {
    const auto found =
        std::ranges::lower_bound(inChildren, inDescription, std::less<>(), &Node::mDescription);
    return found != inChildren.end() && found->mDescription == inDescription ? found->mItem : 0;
}

RecID SysItem::FindFirstItemOf(RecID inParent, RecID inDescription) const {
    const RecID listed = FirstOfKind(FindChildren(inParent), inDescription);
    const RecID added = FirstOfKind(AddedChildren(inParent), inDescription);
    if (listed == 0 || added == 0) {
        return listed != 0 ? listed : added;
    }
    return std::min(listed, added);
}

void SysItem::ForgetChildren(RecID inParent) {
    mAdded.erase(inParent);
    // What the open read of the parent stays behind an empty list.
    if (!OpenedChildren(inParent).empty()) {
        mTree[inParent].clear();
    } else {
        mTree.erase(inParent);
    }
}

void SysItem::BeginDeferredIndexes() {
    if (!mTable.get_DefersAdds()) {
        mTable.BeginDeferredAdds();
    }
}

void SysItem::EndDeferredIndexes() {
    mTable.EndDeferredAdds();
}

void SysItem::DeleteItem(RecID inItem) {
    EndReadingAhead();
    // The cascades of the deletion search the indexes.
    EndDeferredIndexes();
    if (inItem == 0 || !mTable.put_RecID(inItem)) {
        return;
    }
    const std::vector<Node> subtree =
        ExtractSubtree({mParentPtr.get_Value()->get_ULong(), mItemDescrPtr.get_Value()->get_ULong(), inItem});
    // Children go before their parents, so that each item's cascade would find nothing left below it: the
    // tree holds every item that points to another, and the table has no triggers.
    std::vector<RecID> items;
    items.reserve(subtree.size());
    for (const Node& node : subtree | std::views::reverse) {
        items.push_back(node.mItem);
    }
    mTable.DoDeleteUnreferencedRecords(items);
}

/// Parents come before their children. A node is erased as it is reached, so even a damaged table whose
/// pointers form a cycle is walked once.
std::vector<SysItem::Node> SysItem::ExtractSubtree(const Node& inRoot) {
    ++mRemovals;
    if (!FindChildren(inRoot.mParent).empty() || !AddedChildren(inRoot.mParent).empty()) {
        ChildrenOf(inRoot.mParent).Remove(inRoot);
    }
    ForgetLastReached();
    std::vector<Node> subtree = {inRoot};
    for (std::size_t next = 0; next < subtree.size(); ++next) {
        const RecID parent = subtree[next].mItem;
        const std::span<const Node> listed = FindChildren(parent);
        const std::span<const Node> added = AddedChildren(parent);
        if (listed.empty() && added.empty()) {
            continue;
        }
        // The children in the order of the parent's one list, as their deletion takes them.
        const std::size_t first = subtree.size();
        subtree.insert(subtree.end(), listed.begin(), listed.end());
        subtree.insert(subtree.end(), added.begin(), added.end());
        std::inplace_merge(subtree.begin() + static_cast<std::ptrdiff_t>(first),
                           subtree.begin() + static_cast<std::ptrdiff_t>(first + listed.size()),
                           subtree.end());
        ForgetChildren(parent);
    }
    return subtree;
}

std::vector<RecID> SysItem::FindItems(RecID inParent, ESchemaItem inKind) const {
    const RecID description = mDescriptions.FindKind(inKind);
    const std::span<const Node> listed = OfKind(FindChildren(inParent), description);
    const std::span<const Node> added = OfKind(AddedChildren(inParent), description);
    std::vector<RecID> items;
    items.reserve(listed.size() + added.size());
    for (const Node& child : listed) {
        items.push_back(child.mItem);
    }
    for (const Node& child : added) {
        items.push_back(child.mItem);
    }
    std::inplace_merge(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(listed.size()),
                       items.end());
    return items;
}

RecID SysItem::FindFirstItem(RecID inParent, ESchemaItem inKind) const {
    return FindFirstItemOf(inParent, mDescriptions.FindKind(inKind));
}

std::vector<RecID> SysItem::FindAllItems(ESchemaItem inKind) const {
    const RecID description = mDescriptions.FindKind(inKind);
    std::vector<std::pair<RecID, RecID>> found;
    const auto take = [&](const Node& inNode) {
        if (inNode.mDescription == description) {
            found.emplace_back(inNode.mParent, inNode.mItem);
        }
    };
    for (const auto& [parent, children] : mTree) {
        std::ranges::for_each(children, take);
    }
    for (const auto& [parent, children] : mAdded) {
        std::ranges::for_each(children, take);
    }
    for (const Node& node : mOpened) {
        if (!mTree.contains(node.mParent)) {
            take(node);
        }
    }
    // In the order of their parents, as the table's own order would give them.
    std::ranges::sort(found);
    std::vector<RecID> items;
    items.reserve(found.size());
    for (const auto& [parent, item] : found) {
        items.push_back(item);
    }
    return items;
}

String SysItem::ReadItem(RecID inItem) const {
    std::u16string_view text;
    if (mReadAhead.Find(inItem, text)) {
        if (!text.empty()) {
            return String(text);
        }
        return mReadAheadLong.Find(inItem, text) ? String(text)
                                                 : UseStored([&] { return ReadText(mTextValue, inItem); });
    }
    return UseStored([&] {
        const String shortText = ReadText(mValue, inItem);
        return shortText.isEmpty() ? ReadText(mTextValue, inItem) : shortText;
    });
}

String SysItem::ReadText(I_FieldEx& inField, RecID inItem) {
    // An open reads many items alone, and a batch of one took blocks of its own each time: the thread keeps
    // one for the next read. A read that came back here while that batch is in use would take one of its own.
    thread_local TextBatch tText;
    thread_local bool tIsInUse = false;
    std::optional<TextBatch> own;
    TextBatch& text = tIsInUse ? own.emplace() : tText;
    const StValue inUse(tIsInUse, true);
    text.Clear();
    std::uint8_t isNull = 0;
    inField.ReadTexts({&inItem, 1}, text, {&isNull, 1});
    String read(text[0]);
    // The room of a long text, such as a procedure's, is not kept for the thread's life.
    constexpr std::size_t kMostKeptUnits = 4096;
    if (read.length() > static_cast<int>(kMostKeptUnits) && &text == &tText) {
        tText = TextBatch();
    }
    return read;
}

void SysItem::WriteItem(RecID inItem, const String& inText, EColumn inColumn) {
    EndReadingAhead();
    mTable.CheckRecordExists(inItem);
    mTable.put_RecID(inItem);
    PutText(inText, inColumn, EUpdateMode::kForUpdate);
    mTable.UpdateRecord();
}

void SysItem::SetValue(RecID inParent, ESchemaItem inSetting, const String& inText, EColumn inColumn) {
    const RecID description = mDescriptions.FindKind(inSetting);
    if (description == 0) {
        return;
    }
    if (const RecID item = FindFirstToChange(inParent, description)) {
        WriteItem(item, inText, inColumn);
    } else {
        // Every field of the record is written, so it need not be made blank first.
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
