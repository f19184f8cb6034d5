#pragma once

#include <concepts>
#include <optional>
#include <span>

#include "ORK/prot/Nodes/Expressions/ORK_Node.h"
#include "ORK/publ/Expressions/ORK_I_ENode.h"
#include "ZShared/Strings/String.h"
#include "ZShared/Values/ValueType.h"

namespace ork {

class ENode_Array;
class I_Collator;
class TextBatch;
struct DTFormat;
struct Environment;

enum class EExprKind : std::uint32_t {
    kOther = 0,
    kInteger = 1,  ///< A constant integer, enumeration value, date or time.
    kDouble = 2,
    kString = 3,
    kFunction = 4,  ///< Also operators, predicates and fields reached through links.
    kField = 5,
    kUpsertValue = 6,
    kArray = 7,
    kVariant = 8,
    kFileBind = 9,
    kVariable = 10,  ///< An ENode_Indirect.
};

/// The types in which a batch of values is read.
template <class T>
concept BatchNumber = std::same_as<T, std::int64_t> || std::same_as<T, double>;

/// The nodes that the planner and the statements treat specially.
enum class EConstKind : std::uint32_t {
    kNone = 0,
    kLeft = 1,
    kRight = 2,
    kLocate = 3,
    kPointedField = 4,
    kNull = 5,  ///< The NULL literal.
    kDefault = 6,
};

/// Base of every expression node. I_ENode tells how one is evaluated.
///
/// A class overrides the one getter that suits its type (GetLLong, GetDouble, GetString, GetArray or
/// GetValue) and sets the NULL flag in it; the other getters convert from that one. Every sub-expression is
/// one of get_Args(), so that the questions about a whole tree are answered here.
class ENode : public RefCounted<Node, I_ENode> {
public:
    // Preparing

    /// Binds the names and checks and types the tree. Answers the node to use instead, or null to keep this
    /// one: ResolveInPlace does both.
    virtual smart_ptr<ENode> Resolve(Environment& ioEnvironment);

    void Reset() override;

    // What a resolved node gives

    virtual EExprKind get_Kind() const { return EExprKind::kOther; }
    virtual EConstKind get_ConstKind() const { return EConstKind::kNone; }
    EExprType get_Type() const override { return mType; }

    /// The type of a column that holds the results.
    virtual EValueType get_ValueType() const;

    /// Whether the 64 bits of GetLLong are to be read as unsigned.
    bool get_IsUnsigned() const { return mIsUnsigned; }

    /// Whether the value is bytes, which GetBytes gives unchanged, rather than text.
    bool get_IsBinary() const;

    /// A bound on the length of GetString; none when the length varies without a known bound.
    virtual std::optional<std::uint32_t> get_MaxTextLength() const;

    /// Of an array: the type that its items share, and their number when that is known.
    virtual EExprType get_ResultType() const { return EExprType::kNull; }
    virtual std::uint32_t get_ItemCount() const { return 0; }

    /// How the text is compared; null when the node has no say in it.
    virtual const I_Collator* get_Collator() const { return nullptr; }

    /// How dates and times are written and read: the current database's format unless the node has its own.
    virtual const DTFormat* get_DateTimeSettings() const;

    // The tree

    /// The sub-expressions, none of them null.
    std::span<Child<ENode>> get_Args() { return mArgs; }
    std::span<const Child<ENode>> get_Args() const { return mArgs; }
    std::size_t get_ArgCount() const { return mArgs.size(); }

    /// The sub-expression at an index from 0.
    ENode& Arg(std::size_t inIndex) const { return *mArgs[inIndex]; }

    /// Holds between two calls of Reset. Bind values, variables and the columns of an enclosing query count
    /// as constant; a node whose value changes by itself (a clock, a random number, a sequence) does not.
    bool get_IsConstant() const override;
    /// Whether evaluating again for the same record may give another value, or change something again.
    virtual bool get_IsVolatile() const;
    bool get_HasAggregate() const override;
    bool get_HasWindowFunc() const override;
    virtual bool get_HasFields() const;
    bool UsesField(const I_FieldEx& inField) const override;
    void CollectFields(std::vector<I_FieldEx*>& ioFields) const override;
    std::optional<LockConflict> LockRecords(const I_RowSet* inRecords, ELockKind inKind,
                                            LockOwner inOwner) override;
    bool UnlockRecords(const I_RowSet* inRecords, LockOwner inOwner) override;

    /// The one field that the non-constant parts read; null when they read none or several.
    virtual I_FieldEx* get_Field() const;

    /// The position from 1, among the statement's tables, of the one table that the non-constant parts read;
    /// 0 when they read none or several.
    virtual std::uint32_t get_TableIndex() const;

    // Choosing the record

    void put_DirectRead(bool inDirect) override;

    /// Makes RecID 0 stand for a row of a join: a RecID for each of the statement's tables, 0 for a missing
    /// side. The nodes keep the span itself, so a caller moves to the next row by rewriting its items. An
    /// empty span undoes this. See StJoinRow.
    void put_RecIDs(std::span<const RecID> inRow) override;

    // Evaluating one record

    std::int64_t GetLLong(RecID inRecID) override;
    double GetDouble(RecID inRecID) override;
    std::u16string_view GetString(RecID inRecID) override;
    const I_Value& GetValue(RecID inRecID) override;
    bool IsTrue(RecID inRecID) override;

    /// The low 32 bits of GetLLong.
    std::int32_t GetLong(RecID inRecID) { return static_cast<std::int32_t>(GetLLong(inRecID)); }

    /// A binary value as it is, any other as its text in UTF-8. Valid until the tree is next evaluated.
    std::span<const std::byte> GetBytes(RecID inRecID);

    /// A new array of constants, which the caller may change; null when the value is NULL or no array.
    virtual smart_ptr<ENode_Array> GetArray(RecID inRecID);

    /// The encoded value as a date, a time or a date-time: text is parsed, and the halves of a date-time are
    /// dropped or added as zero.
    std::int64_t GetTemporal(RecID inRecID, EExprType inType, const DTFormat* inFormat = nullptr);

    /// Evaluates the node in its own type and tells whether it is NULL.
    bool EvaluatesToNull(RecID inRecID);

    bool get_IsNull() const final { return mIsNull; }

    /// Gives back the memory of the buffers that this node and those below it keep from record to record,
    /// for a node that has given its last value for now; they are made again when next needed.
    void ReleaseBuffers();

    /// A getter and get_IsNull in one.
    std::optional<std::int64_t> TryLLong(RecID inRecID) { return UnlessNull(GetLLong(inRecID)); }
    std::optional<double> TryDouble(RecID inRecID) { return UnlessNull(GetDouble(inRecID)); }
    std::optional<std::u16string_view> TryString(RecID inRecID) { return UnlessNull(GetString(inRecID)); }

    // Evaluating up to kRecordBatchSize stored records at once, as I_FieldEx reads a column: the outputs have
    // an item for each RecID, a NULL is flagged 1 and reads as 0 or empty. Fields and arithmetic do it in
    // typed loops.

    virtual void ReadIntegers(std::span<const RecID> inRecIDs, std::span<std::int64_t> outValues,
                              std::span<std::uint8_t> outNulls);
    virtual void ReadDoubles(std::span<const RecID> inRecIDs, std::span<double> outValues,
                             std::span<std::uint8_t> outNulls);
    virtual void ReadTexts(std::span<const RecID> inRecIDs, TextBatch& outTexts,
                           std::span<std::uint8_t> outNulls);

protected:
    explicit ENode(EExprType inType = EExprType::kNull, Children<ENode> inArgs = {});
    ENode(const ENode& inOther);
    ~ENode() override;

    /// How a getter answers: these set the NULL flag and give the value to return.
    template <class T>
    T Answer(std::optional<T> inValue) {
        mIsNull = !inValue;
        return inValue ? std::move(*inValue) : T{};
    }
    template <class T>
    T AnswerNotNull(T inValue) {
        mIsNull = false;
        return inValue;
    }
    template <class T>
    T AnswerFrom(const ENode& inSource, T inValue) {
        mIsNull = inSource.mIsNull;
        return inValue;
    }

    /// A text buffer for the node's own use, kept from record to record.
    String& TextBuffer();

    /// Room for inCount values of a batch, or their NULL flags, for the node's own use and kept from batch to
    /// batch. Each call hands out the same room.
    template <BatchNumber T>
    std::span<T> BatchValues(std::size_t inCount);
    std::span<std::uint8_t> BatchNulls(std::size_t inCount);

    Children<ENode> mArgs;
    EExprType mType;
    bool mIsUnsigned = false;
    bool mIsNull = false;

private:
    struct Buffers;

    template <class T>
    std::optional<T> UnlessNull(T inValue) const {
        return mIsNull ? std::nullopt : std::optional(inValue);
    }

    Buffers& get_Buffers();
    I_Value& ResultValue();

    std::unique_ptr<Buffers> mBuffers;  ///< Made when first needed, and not copied.
};

/// Resolves a node and puts its replacement, if any, in its place.
void ResolveInPlace(smart_ptr<ENode>& ioNode, Environment& ioEnvironment);

/// Calls inVisit for the node and then for everything below it.
template <class Visit>
void ForEachNode(ENode& ioRoot, Visit&& inVisit) {
    inVisit(ioRoot);
    for (const auto& argument : ioRoot.get_Args()) {
        ForEachNode(*argument, inVisit);
    }
}

/// Evaluates a tree on the rows of a join until the scope ends. See ENode::put_RecIDs.
class StJoinRow : noncopyable {
public:
    StJoinRow(ENode& ioRoot, std::span<const RecID> inRow) : mRoot(ioRoot) { mRoot.put_RecIDs(inRow); }
    ~StJoinRow() { mRoot.put_RecIDs({}); }

private:
    ENode& mRoot;
};

}  // namespace ork
