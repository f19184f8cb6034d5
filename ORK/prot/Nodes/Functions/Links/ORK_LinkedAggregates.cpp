/*
 * Computes a count, sum, average, minimum or maximum over the records that a link joins to one
 * record. A node starts with names as its arguments. Resolve looks up the tables, the link, the
 * field and the direction by them and then leaves a single argument, the RecID of the source
 * record. To read a value, the node takes that RecID, asks mSides for the linked records and
 * evaluates mValue on them. Resolve must therefore have run before any value is read.
 */
#include "ORK/prot/Nodes/Functions/Links/ORK_LinkedAggregates.h"

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2Ex.h"
#include "ORK/publ/Schema/ORK_I_Goods.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Strings/NumberText.h"

namespace ork {
namespace {

constexpr FunctionDescriptor DescribeFieldAggregate(std::string_view inName) {
    constexpr std::string_view kHelp =
        "Returns the result of an aggregate function, calculated on the T2_FIELD field, for the group of "
        "records of table T2 linked to the current record of table T1 by link T1_T2_LINK_NAME.";
    return {inName, EFuncCategory::kLink, 3, 4, "T1_NAME, T1_T2_LINK_NAME, T2_FIELD [,DIRECTION]", kHelp};
}

// The nodes recognize their function by the address of its descriptor, not by its name, so these
// have to stay separate objects.
constexpr FunctionDescriptor kSum = DescribeFieldAggregate("Sum_Linked");
constexpr FunctionDescriptor kAvg = DescribeFieldAggregate("Avg_Linked");
constexpr FunctionDescriptor kMin = DescribeFieldAggregate("Min_Linked");
constexpr FunctionDescriptor kMax = DescribeFieldAggregate("Max_Linked");
constexpr FunctionDescriptor kCount = {
    .name = "Count_Linked",
    .category = EFuncCategory::kLink,
    .minArgs = 2,
    .maxArgs = 3,
    .params = "table_name, link_name [, recursiion_direction]",
    .help =
        "Returns the count of records linked to a record of the table TABLE_NAME by link with name "
        "LINK_NAME. It never returns NULL",
};

// The arguments as they are written, by position.
constexpr std::uint32_t kTableArg = 1;
constexpr std::uint32_t kLinkArg = 2;
// Holds for the four field aggregates only. In Count_Linked the third argument is the direction.
constexpr std::uint32_t kFieldArg = 3;

I_TableEx& RequireTable(const Environment& inEnvironment, const String& inName) {
    // Without a database the table counts as not found, so the caller gets either a valid
    // reference or an exception.
    I_TableEx* table = inEnvironment.mpDatabase ? inEnvironment.mpDatabase->FindTable(inName) : nullptr;
    if (!table) {
        throw xTableError(ERR_TABLE_NOT_FOUND, inName);
    }
    return *table;
}

/// The table's last position among the statement's tables, or 0.
std::uint32_t FindTablePosition(const Environment& inEnvironment, const I_TableEx& inTable) {
    // Positions start at 1 and the search runs from the end: if the statement lists A, B and A
    // again, the answer for A is 3.
    auto position = static_cast<std::uint32_t>(inEnvironment.mTables.size());
    while (position != 0 && inEnvironment.mTables[position - 1].table != &inTable) {
        --position;
    }
    // A table that is not listed is accepted if the statement has one table or none, and the
    // answer is then 0. With two or more tables it is an error.
    if (position == 0 && inEnvironment.mTables.size() > 1) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED,
                            "Linked function on table which is not mentioned in join");
    }
    return position;
}

/// Its arguments are written as names. Resolving replaces them all by the RecID of the source table, so that
/// joins, groups and the planner treat the node like any function of a column of that table.
class ENode_Func_Linked : public ENode_Func {
public:
    using ENode_Func::ENode_Func;

    smart_ptr<ENode> Resolve(Environment& ioEnvironment) final {
        // A second pass must stop here: the names are gone from the arguments by then, and NameAt
        // would throw on the RecID node.
        if (mLink) {
            return nullptr;
        }
        I_TableEx& source = RequireTable(ioEnvironment, NameAt(kTableArg).mFieldName);
        const std::uint32_t position = FindTablePosition(ioEnvironment, source);
        I_Link& link = ResolveLink(ioEnvironment);
        mSides = QueryAs<I_Link2Ex>(&link);
        auto* linked = QueryAs<I_TableEx>(mSides->GetOppositeTable(source));
        // The link has no opposite side for a table that it does not join, so this is where a link
        // that does not fit the table is found.
        if (!linked) {
            throw xLinkError(ERR_LINK_WRONG_TABLE, source.get_Name(), link.get_Name());
        }
        ioEnvironment.AddGoods(*QueryAs<I_Goods>(linked));
        // Field and direction are still read from the written arguments, so both steps must come
        // before mArgs is replaced.
        ResolveField(ioEnvironment, link, *linked);
        const bool leadsToChild = ResolveDirection() == ERecursionDirection::kToChild;
        // If the link joins a table to itself, the tables cannot tell the two sides apart and the
        // direction decides: TOCHILD goes from the left. Otherwise the side of the source table
        // decides, though a misspelled direction has been rejected by then all the same.
        mIsFromLeft = linked == &source ? leadsToChild : link.GetTable(1) == &source;
        // Set only after the lookups above, so that a name which makes one of them throw does not
        // leave the node marked as resolved.
        mLink = &link;
        // From here on Arg(0) is the RecID, which SourceRecord relies on.
        mArgs = {CreateENodeField(*source.FindField("RecID"), position)};
        return nullptr;
    }

    /// The value is not a function of any one field.
    I_FieldEx* get_Field() const final { return nullptr; }

protected:
    // Does nothing for the count, which needs no field. The field aggregates override it.
    virtual void ResolveField(Environment&, const I_Link&, I_TableEx& /*inLinked*/) {}

    // Takes a position from 1 and is of use only until Resolve replaces the arguments. Throws if
    // the argument is absent, is not a plain name, is empty or leads through links.
    ENode_Field_Desc& NameAt(std::uint32_t inPosition) const {
        auto* name =
            inPosition <= mArgs.size() ? dynamic_cast<ENode_Field_Desc*>(&Arg(inPosition - 1)) : nullptr;
        if (!name || name->mFieldName.isEmpty() || !name->mLinkNames.empty()) {
            ThrowWrongArgument(ToString(inPosition));
        }
        return *name;
    }

    std::uint32_t CountPartners(RecID inRecID) {
        const RecID source = SourceRecord(inRecID);
        if (source == 0) {
            return 0;
        }
        // Asks the link for the number alone, without collecting the records in mPartners.
        return mIsFromLeft ? mSides->CountLinkedFromLeft(source) : mSides->CountLinkedFromRight(source);
    }

    /// Valid until the next call.
    std::span<const RecID> ListPartners(RecID inRecID) {
        // AppendLinked adds to the list, so the records of the previous call have to go first. For
        // a source of 0 the list then stays empty.
        mPartners.clear();
        if (const RecID source = SourceRecord(inRecID)) {
            mSides->AppendLinked(source, mIsFromLeft, mPartners);
        }
        return mPartners;
    }

private:
    /// 0 on the missing side of an outer join.
    RecID SourceRecord(RecID inRecID) { return static_cast<RecID>(Arg(0).TryLLong(inRecID).value_or(0)); }

    I_Link& ResolveLink(Environment& ioEnvironment) const {
        // The name is resolved like any expression and must turn out to be a link. A name that
        // stands for something else is reported as a wrong argument.
        const auto named = DynamicCast<ENode_Link>(NameAt(kLinkArg).Resolve(ioEnvironment));
        if (!named) {
            ThrowWrongArgument(ToString(kLinkArg));
        }
        return named->get_Link();
    }

    ERecursionDirection ResolveDirection() const {
        // The direction is the last argument a function can take, so its position is 3 for the
        // count and 4 for the field aggregates. If it is left out, TOCHILD applies. Case does not
        // matter.
        const std::uint32_t position = get_Descriptor().maxArgs;
        if (mArgs.size() < position || NameAt(position).mFieldName.caseCompare(u"TOCHILD") == 0) {
            return ERecursionDirection::kToChild;
        }
        if (NameAt(position).mFieldName.caseCompare(u"TOPARENT") != 0) {
            ThrowWrongArgument(ToString(position));
        }
        return ERecursionDirection::kToParent;
    }

    smart_ptr<I_Link> mLink;  ///< Null until the node is resolved.
    // Another interface of the object that mLink keeps alive, so it must not be used without
    // mLink.
    I_Link2Ex* mSides = nullptr;
    bool mIsFromLeft = true;
    std::vector<RecID> mPartners;
};

class ENode_Link_Count final : public Cloneable<ENode_Link_Count, ENode_Func_Linked> {
public:
    ENode_Link_Count() : Cloneable(kCount, {}, EExprType::kInt) {}

    // The answer is 0, not NULL, both for a record without partners and for a missing source
    // record.
    std::int64_t GetLLong(RecID inRecID) override { return AnswerNotNull(CountPartners(inRecID)); }
};

/// Aggregates a field of the linked records, leaving NULLs out.
class ENode_Func_LinkedField : public ENode_Func_Linked {
public:
    using ENode_Func_Linked::ENode_Func_Linked;

    // Can be asked before the node is resolved, when there is no field yet.
    const I_Collator* get_Collator() const final { return mValue ? mValue->get_Collator() : nullptr; }

protected:
    void ResolveField(Environment& ioEnvironment, const I_Link& inLink, I_TableEx& inLinked) override {
        ENode_Field_Desc& name = NameAt(kFieldArg);
        // The field may be written with its table, which then has to be the one at the other end
        // of the link.
        if (!name.mTableName.isEmpty() && &RequireTable(ioEnvironment, name.mTableName) != &inLinked) {
            throw xLinkError(ERR_LINK_WRONG_TABLE, name.mTableName, inLink.get_Name());
        }
        // The name is looked up in the linked table and not among the tables of the statement,
        // where the same name could mean another field.
        mValue = name.ResolveInTable(ioEnvironment, inLinked);
        mType = CombinedType(std::array{Child<ENode>(mValue)});
        mIsUnsigned = mValue->get_IsUnsigned();
    }

    smart_ptr<ENode_Field> mValue;  ///< Reads the linked table.
};

/// The sum or the average. That of integers is an integer, but is exact where a real number is asked for.
class ENode_Link_Total final : public Cloneable<ENode_Link_Total, ENode_Func_LinkedField> {
public:
    explicit ENode_Link_Total(const FunctionDescriptor& inDescriptor) : Cloneable(inDescriptor) {}

    std::int64_t GetLLong(RecID inRecID) override {
        // The integer sum below fits integers only. For other types the base class derives the
        // answer.
        if (mType != EExprType::kInt) {
            return ENode::GetLLong(inRecID);
        }
        // Added up as unsigned, where wrapping around is well defined. Signed values still come
        // out right if their sum fits: -3 and -4 leave the bit pattern of -7.
        const auto [sum, divisor] = AddUp<std::uint64_t>(inRecID, &ENode::TryLLong);
        // The cast back to signed must come before the division. The average of -3 and -4 is then
        // -7 / 2, cut to -3, whereas the unsigned pattern would give a huge number.
        return mIsUnsigned ? static_cast<std::int64_t>(sum / divisor)
                           : static_cast<std::int64_t>(sum) / divisor;
    }

    double GetDouble(RecID inRecID) override {
        // Adds up anew in floating point instead of converting the integer answer: 1 and 2 average
        // 1.5 here, but 1 in GetLLong.
        const auto [sum, divisor] = AddUp<double>(inRecID, &ENode::TryDouble);
        return sum / divisor;
    }

    std::u16string_view GetString(RecID inRecID) override {
        // Text is made from the real number, so the average of integers keeps its fraction in
        // print.
        const auto number = TryDouble(inRecID);
        TextBuffer().clear();
        return number ? TextBuffer().addDouble(*number).view() : std::u16string_view();
    }

    std::optional<std::uint32_t> get_MaxTextLength() const override { return kMaxDoubleTextLength; }

private:
    void ResolveField(Environment& ioEnvironment, const I_Link& inLink, I_TableEx& inLinked) override {
        ENode_Func_LinkedField::ResolveField(ioEnvironment, inLink, inLinked);
        // A sum of dates or times is not itself a date or time, so it is given as a plain integer.
        // This also sends GetLLong down its integer path.
        if (IsTemporal(mType)) {
            mType = EExprType::kInt;
        }
    }

    /// The sum, and what to divide it by. Sets the NULL flag.
    template <class Sum, class Getter>
    std::pair<Sum, std::uint32_t> AddUp(RecID inRecID, Getter inGetter) {
        Sum sum = 0;
        std::uint32_t count = 0;
        for (const RecID partner : ListPartners(inRecID)) {
            // A NULL neither adds nor counts: 4, NULL and 8 have the average 6, not 4.
            if (const auto value = std::invoke(inGetter, *mValue, partner)) {
                sum += static_cast<Sum>(*value);
                ++count;
            }
        }
        // A sum without any value is NULL as well, not 0.
        mIsNull = count == 0;
        // The divisor is the count for an average and 1 for a sum. It is 1 for an average of
        // nothing too, so the callers can divide without a test.
        return {sum, &get_Descriptor() == &kAvg && count != 0 ? count : 1};
    }
};

/// The least or the greatest value, which it reads as the field itself would. Of equal ones the first wins.
class ENode_Link_Extreme final : public Cloneable<ENode_Link_Extreme, ENode_Func_LinkedField> {
public:
    explicit ENode_Link_Extreme(const FunctionDescriptor& inDescriptor) : Cloneable(inDescriptor) {}

    // The record is chosen by the field's own type, and only then is its value read in the type
    // asked for. In a text field "10" sorts before "9", so the minimum read as a number is 10.
    std::int64_t GetLLong(RecID inRecID) override { return ReadExtreme(inRecID, &ENode::TryLLong); }
    double GetDouble(RecID inRecID) override { return ReadExtreme(inRecID, &ENode::TryDouble); }
    std::u16string_view GetString(RecID inRecID) override { return ReadExtreme(inRecID, &ENode::TryString); }

    std::optional<std::uint32_t> get_MaxTextLength() const override { return mValue->get_MaxTextLength(); }
    const DTFormat* get_DateTimeSettings() const override { return mValue->get_DateTimeSettings(); }

private:
    template <class T>
    T ReadExtreme(RecID inRecID, std::optional<T> (ENode::*inGetter)(RecID)) {
        const RecID holder = FindHolder(ListPartners(inRecID));
        // FindHolder gives 0 when there are no partners or all their values are NULL, and the
        // answer is then NULL.
        return Answer(holder != 0 ? std::invoke(inGetter, *mValue, holder) : std::nullopt);
    }

    RecID FindHolder(std::span<const RecID> inPartners) {
        if (mType == EExprType::kString) {
            return FindHolderBy<std::u16string>(inPartners, &ENode::TryString);
        }
        if (IsReal(mType)) {
            return FindHolderBy<double>(inPartners, &ENode::TryDouble);
        }
        // TryLLong returns signed numbers. For an unsigned field they are compared as unsigned, or
        // a value from 2^63 up would count as negative and become the minimum.
        return mIsUnsigned ? FindHolderBy<std::uint64_t>(inPartners, &ENode::TryLLong)
                           : FindHolderBy<std::int64_t>(inPartners, &ENode::TryLLong);
    }

    /// 0 when no record has a value.
    template <class Key, class Getter>
    RecID FindHolderBy(std::span<const RecID> inPartners, Getter inGetter) {
        using KeyView = std::conditional_t<std::is_arithmetic_v<Key>, Key, std::u16string_view>;
        const bool seeksGreatest = &get_Descriptor() == &kMax;
        RecID holder = 0;
        // For text this is a string with its own storage, because the view read from one record
        // may not outlast the reading of the next.
        Key best{};
        for (const RecID partner : inPartners) {
            const std::optional<KeyView> value = std::invoke(inGetter, *mValue, partner);
            // While holder is 0 there is nothing to compare with, so the first value that is not
            // NULL is taken as it is.
            if (value && (holder == 0 || (seeksGreatest ? best < *value : *value < best))) {
                holder = partner;
                best = *value;
            }
        }
        return holder;
    }
};

}  // namespace

void RegisterLinkedAggregates(FunctionMap& ioMap) {
    ioMap.Register<ENode_Link_Count>({"count_linked"});
    // std::cref preserves the address of the descriptor, by which AddUp and FindHolderBy tell the
    // functions apart. A copy would turn an average into a sum.
    ioMap.Register<ENode_Link_Total>({"sum_linked"}, std::cref(kSum));
    ioMap.Register<ENode_Link_Total>({"avg_linked"}, std::cref(kAvg));
    ioMap.Register<ENode_Link_Extreme>({"max_linked"}, std::cref(kMax));
    ioMap.Register<ENode_Link_Extreme>({"min_linked"}, std::cref(kMin));
}

}  // namespace ork
