#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "ORK/prot/Structure/Database/Schema/ORK_SysItemDescription.h"
#include "ORK/publ/Field/ORK_TextBatch.h"
#include "ZShared/Containers/BlockPool.h"

namespace ork {

/// The table "sysItem": the tree of stored objects and their settings. The shape of the tree is also kept
/// in memory, so finding an item takes no search of the table.
class SysItem : public SysTable {
public:
    enum class EColumn { kValue, kTextValue };

    /// inDescriptions outlives this object.
    SysItem(I_DatabaseEx& ioDatabase, const SysItemDescription& inDescriptions);

    void Create();
    /// Also reads the short texts of all items at once, which ReadItem answers from until EndReadingAhead or
    /// the next change through this object: opening a database reads hundreds of settings, and reading them
    /// one record at a time cost far more than one batch.
    void Open();
    void EndReadingAhead();

    /// 0, with nothing added, when the database's dictionary lacks the kind.
    RecID AddItem(RecID inParent, ESchemaItem inKind);
    /// Deletes the item with everything below it.
    void DeleteItem(RecID inItem);

    /// In ascending order.
    std::vector<RecID> FindItems(RecID inParent, ESchemaItem inKind) const;
    RecID FindFirstItem(RecID inParent, ESchemaItem inKind) const;
    /// The items of a kind under any parent.
    std::vector<RecID> FindAllItems(ESchemaItem inKind) const;

    /// The text in whichever column holds it.
    String ReadItem(RecID inItem) const;
    void WriteItem(RecID inItem, const String& inText, EColumn inColumn);
    /// Writes the parent's setting, adding its item on first use.
    void SetValue(RecID inParent, ESchemaItem inSetting, const String& inText, EColumn inColumn);

    /// Between these, the items added reach the table's indexes only at the end; a deletion, or anything
    /// else that reaches an index, ends that at once. The tree in memory always holds them. Adding an item
    /// begins it too, and the schema's flush and close end it.
    void BeginDeferredIndexes();
    void EndDeferredIndexes();

    /// The database's own item, which every database has, with its settings under it.
    static constexpr RecID kDatabaseItem = 1;

    /// Whether the tree that the open read hangs together: the database's item is there with settings of
    /// its own, and every item names a row of the dictionary as its kind and an item or none as its parent.
    /// Damage to the pointers breaks that, where the settings that it takes would just read as absent.
    bool IsOpenedTreeSound() const;

    /// Counts the times that items have left the tree, also by its being made anew: an item found between
    /// two equal counts is still there.
    std::uint64_t get_Removals() const { return mRemovals; }

private:
    /// An item under its parent. The lists of children are in this order: by parent, kind and ID.
    struct Node {
        RecID mParent;
        RecID mDescription;
        RecID mItem;

        auto operator<=>(const Node&) const = default;
    };
    using Children = std::vector<Node>;

    /// A parent's list in the maps below. Most parents get a few items, a stored property three, a table one
    /// more: those stand in the map's own node, so adding under a parent not seen since the open allocates
    /// only that node.
    class List {
    public:
        using value_type = Node;

        List() = default;
        List(const List&) = delete;
        List& operator=(const List&) = delete;

        Node* begin() { return mData; }
        Node* end() { return mData + mSize; }
        const Node* begin() const { return mData; }
        const Node* end() const { return mData + mSize; }
        Node* data() { return mData; }
        const Node* data() const { return mData; }
        std::size_t size() const { return mSize; }
        bool empty() const { return mSize == 0; }
        const Node& back() const { return mData[mSize - 1]; }

        void reserve(std::size_t inCapacity);
        void push_back(const Node& inNode);
        void insert(const Node* inBefore, const Node& inNode);
        /// Removes every node equal to inNode.
        void Remove(const Node& inNode);
        void clear() { mSize = 0; }

    private:
        static constexpr std::uint32_t kRoom = 4;

        Node mRoom[kRoom];
        std::unique_ptr<Node[]> mHeap;
        Node* mData = mRoom;
        std::uint32_t mSize = 0;
        std::uint32_t mCapacity = kRoom;
    };

    using ListMap = std::unordered_map<RecID, List, std::hash<RecID>, std::equal_to<RecID>,
                                       BlockPoolAllocator<std::pair<const RecID, List>>>;

    /// Texts of one column read at once, of items in ascending order.
    struct ReadTextsAhead {
        /// Leaves out the texts that cannot be read.
        void Read(I_FieldEx& inField, std::span<const RecID> inItems);
        bool Find(RecID inItem, std::u16string_view& outText) const;

        std::vector<RecID> items;
        TextBatch texts;
    };

    void ReadAhead(std::span<const RecID> inItems);
    static String ReadText(I_FieldEx& inField, RecID inItem);

    /// Adds the record that stands in the buffer as an item of this place in the tree.
    RecID AddRecordAt(RecID inParent, RecID inDescription);
    /// Adds the record that stands in the buffer, whose pointers name inParent and inDescription. Out of
    /// line, so that the code of the adds, which lies among the hottest, keeps its size.
    [[gnu::noinline]] RecID AddRecordOfPointers(RecID inParent, RecID inDescription);
    void PutText(const String& inText, EColumn inColumn, EUpdateMode inMode);
    std::vector<Node> ExtractSubtree(const Node& inRoot);
    /// Leaves the parent without children.
    void ForgetChildren(RecID inParent);
    void InsertNode(const Node& inNode);
    /// The list that takes a new item of the parent: the parent's own list where it has one, or else its
    /// items added beside what the open read, which then need not be read or copied.
    List& ListToAddTo(RecID inParent);
    /// The parent's list or what the open read of it, without the items added beside that.
    std::span<const Node> FindChildren(RecID inParent) const;
    /// The items added beside what the open read of the parent.
    std::span<const Node> AddedChildren(RecID inParent) const;
    /// Every item under the parent as the open read them.
    std::span<const Node> OpenedChildren(RecID inParent) const;
    /// The part of a list in order that holds the items of one kind.
    static std::span<const Node> OfKind(std::span<const Node> inChildren, RecID inDescription);
    /// The first item of one kind in a list in order, 0 without one.
    static RecID FirstOfKind(std::span<const Node> inChildren, RecID inDescription);
    /// The parent's first item of the kind, 0 without one.
    RecID FindFirstItemOf(RecID inParent, RecID inDescription) const;
    /// The parent's list to change, made on first use from what the open read and the items added beside
    /// it. The items of one object come one after another, so the list last reached is kept at hand.
    List& ChildrenOf(RecID inParent);
    /// The first item of the kind, for a change of the tree: the list last reached is looked at first.
    RecID FindFirstToChange(RecID inParent, RecID inDescription);
    void ForgetLastReached();

    const SysItemDescription& mDescriptions;
    I_FieldEx& mItemDescrPtr;
    I_FieldEx& mValue;
    I_FieldEx& mTextValue;
    I_FieldEx& mParentPtr;
    /// The tree as the open read it, in one list in order, so that an open makes no list for each parent.
    Children mOpened;
    /// Each parent of mOpened once, in order, with the place of its first child there: as long as the
    /// parents are many, not their items, so that finding a parent's children reads few distant lines.
    std::vector<std::pair<RecID, std::uint32_t>> mOpenedParents;
    /// The place in mOpenedParents of the parent last found there; only a guess, checked before it is used,
    /// and atomic since readers may share this object.
    mutable std::atomic<std::size_t> mOpenedHint = 0;
    /// The nodes of both maps below: a new stored property adds two, and each from the heap cost about as
    /// much as the rest of placing its item.
    BlockPool mListNodes;
    /// The lists of the parents whose children changed since, each in place of that parent's part of
    /// mOpened, and of the parents newer than every one of mOpened, from their first item.
    ListMap mTree{ListMap::allocator_type(mListNodes)};
    /// The items added since the open under parents that have no list in mTree, each parent's in order:
    /// beside what the open read, whose part of mOpened stays theirs too. Adding a stored property to a
    /// table of many items so neither reads nor copies them. A parent is never in both maps.
    ListMap mAdded{ListMap::allocator_type(mListNodes)};
    std::uint64_t mRemovals = 0;
    /// The short texts of the items that Open found, in their order, and the long texts of those whose short
    /// text is empty; both empty when not reading ahead.
    ReadTextsAhead mReadAhead;
    ReadTextsAhead mReadAheadLong;
    /// From a read-ahead until its buffers are given back, also when its batch could not be read.
    bool mIsReadingAhead = false;
    /// The list that ChildrenOf last gave, which stays where it is as other parents are added, and its
    /// parent.
    RecID mLastParent = 0;
    List* mLastChildren = nullptr;
};

}  // namespace ork
