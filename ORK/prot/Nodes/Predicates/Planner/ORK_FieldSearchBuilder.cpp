/*
 * Turns single conditions of a query into nodes that make a field search itself, where otherwise
 * each record would be tested. Build picks a path by the kind of predicate, and a builder that
 * cannot promise the result of evaluating the condition gives back nothing, which leaves it to a
 * scan. Constants become search values through SearchValue, where a Comparer decides how they are
 * read. Comparisons and BETWEEN end in SearchFor, whose node shares its ValueCondition with a
 * renewal that reads the constants again for the next run of a kept plan. Negation and the way
 * back through links are wrapped around the finished search last.
 */
#include "ORK/prot/Nodes/Predicates/Planner/ORK_FieldSearchBuilder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ORK/prot/Nodes/Predicates/ORK_ComputedList.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_CmpOp.h"
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Pattern.h"
#include "ORK/prot/Structure/Fields/Search/ORK_NumberScan.h"
#include "ORK/prot/Structure/Indexes/sort/ORK_ParallelSort.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_FldString.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Values/Range.h"
#include "ZShared/Values/ValueConversion.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

using EForm = Comparer::EForm;
using EReading = Comparer::Operand::EReading;

/// About as many records are tested against a hashed list in the time of one search of an index.
constexpr std::uint32_t kRecordsPerIndexSearch = 64;

// Relies on the order of EPredKind: the comparisons, <> among them, have to lie between kLess and
// kEqual, with no other kind in between.
bool IsComparison(EPredKind inKind) {
    return inKind >= EPredKind::kLess && inKind <= EPredKind::kEqual;
}

bool IsText(const ENode& inOperand) {
    return GetTypeCategory(inOperand.get_ValueType()) == EValueCategory::kString;
}

// The cast is unchecked, so a caller must know from the kind that the predicate is a negatable
// one, as it does for IS NULL and BETWEEN.
bool IsNot(const ENode_Pred& inPredicate) {
    return static_cast<const ENode_Pred_Negatable&>(inPredicate).get_IsNot();
}

// Cloning the field's own value gives one of the column's type and leaves the field's current
// value as it is.
smart_ptr<I_Value> ValueLike(const ENode& inOperand, std::int64_t inNumber) {
    auto value = inOperand.get_Field()->get_Value()->Clone(false);
    value->put_LLong(inNumber);
    return value;
}

/// Null when the moment has a half that the column lacks.
smart_ptr<I_Value> TemporalSearchValue(const ENode& inOperand, DateTimeEncoded inMoment) {
    // A DATE column holds no time, so midnight of a day becomes a search for that day, while noon
    // gives null and the comparison is left to a scan. A TIME column likewise takes only a moment
    // whose date half is zero.
    switch (inOperand.get_Type()) {
        case EExprType::kDate:
            return TimeOf(inMoment) == 0 ? ValueLike(inOperand, DateOf(inMoment)) : nullptr;
        case EExprType::kTime:
            return DateOf(inMoment) == 0 ? ValueLike(inOperand, TimeOf(inMoment)) : nullptr;
        case EExprType::kDateTime: return ValueLike(inOperand, inMoment);
        default: return nullptr;
    }
}

/// Whether a value that the last run searched for can take this run's number: nothing else holds it.
bool IsSpare(const smart_ptr<I_Value>& inValue, EValueType inType) {
    // The type has to fit as well, because the reading of the new constant, and not the old value,
    // decides which number is put in.
    return inValue && inValue->get_RefCount() == 1 && inValue->get_Type() == inType;
}

/// inSpare, which may be null, is the value that the last run searched for.
smart_ptr<I_Value> NumberSearchValue(const ENode& inOperand, Comparer::Operand& ioConstant,
                                     smart_ptr<I_Value> inSpare) {
    // A NULL and a NaN both end here without a value. For a comparison, Build then tells them
    // apart: IsAlwaysUnknown answers the NULL with a node that finds nothing, and the NaN goes to
    // a scan.
    const auto number = ioConstant.Read(0);
    if (!number || std::isnan(*number)) {
        return nullptr;
    }
    const EReading reading = ioConstant.get_Reading();
    // With this reading the number is an encoded moment, date and time together, so it has to be
    // split for a DATE or TIME column before the plain conversions below can take it.
    if (reading == EReading::kDateTime) {
        return TemporalSearchValue(inOperand, static_cast<DateTimeEncoded>(*number));
    }
    // In both cases the number is already in the column's own terms, so it goes unchanged into a
    // value of the column's type.
    if (reading == EReading::kEnumText ||
        (IsTemporal(inOperand.get_Type()) && inOperand.get_Type() == ioConstant.get_Node().get_Type())) {
        return ValueLike(inOperand, static_cast<std::int64_t>(*number));
    }
    // Only numeric columns may pass, as the values made below are plain numbers.
    if (!IsNumeric(GetTypeCategory(inOperand.get_ValueType()))) {
        return nullptr;
    }
    // From here on the value takes the type of the constant's reading and not that of the column.
    // A constant 2.5 sought in an integer column therefore stays 2.5 as a double, and f < 2.5
    // still finds 2, which a bound cut to 2 would lose.
    if (reading == EReading::kUnsigned) {
        auto value =
            IsSpare(inSpare, EValueType::kULLong) ? std::move(inSpare) : CreateValue(EValueType::kULLong);
        value->put_ULLong(static_cast<std::uint64_t>(*number));
        return value;
    }
    if (reading == EReading::kSigned) {
        if (!IsSpare(inSpare, EValueType::kLLong)) {
            return CreateValueLLong(static_cast<std::int64_t>(*number));
        }
        inSpare->put_LLong(static_cast<std::int64_t>(*number));
        return inSpare;
    }
    if (!IsSpare(inSpare, EValueType::kDouble)) {
        return CreateValueDouble(static_cast<double>(*number));
    }
    inSpare->put_Double(static_cast<double>(*number));
    return inSpare;
}

/// What to search a field for, so that its values compare with that as they do with the constant, which
/// the comparer compares it with. Null when there is no such value, as for a NULL constant. A number may go
/// into inSpare, the value that nothing else holds any more.
smart_ptr<I_Value> SearchValue(Comparer& ioComparer, ENode& inOperand, ENode& inConstant,
                               smart_ptr<I_Value> inSpare = nullptr) {
    smart_ptr<I_Value> value;
    switch (ioComparer.get_Form()) {
        case EForm::kNumber: return NumberSearchValue(inOperand, ioComparer.get_Right(), std::move(inSpare));
        case EForm::kText:
            // The searches are not told which collator the comparison uses, so a value is made
            // only when it has none or the operand's own. Under any other collation the result is
            // null and the condition is scanned.
            if (!ioComparer.get_Collator() || ioComparer.get_Collator() == inOperand.get_Collator()) {
                value = CreateValueString(inConstant.GetString(0));
            }
            break;
        case EForm::kBinary:
            if (inOperand.get_IsBinary() && inOperand.get_Type() == EExprType::kString) {
                const auto bytes = inConstant.GetBytes(0);
                value = CreateValue(EValueType::kFixedBinary);
                value->put_Data({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
            }
            break;
        case EForm::kArray:
        case EForm::kValue: break;
    }
    // A NULL constant drops what was made above, so that the text or bytes read from it are never
    // searched for. Numbers have returned earlier, with a check of their own.
    return inConstant.get_IsNull() ? nullptr : value;
}

// For a constant that is read once. The constants are read for record 0, which speaks for all
// records only because nodes that are not constant are turned away first.
smart_ptr<I_Value> SearchValue(const ENode_Pred& inPredicate, ENode& inOperand, ENode& inConstant) {
    if (!inConstant.get_IsConstant()) {
        return nullptr;
    }
    Comparer comparer(inOperand, inConstant, inPredicate.get_Collator());
    return SearchValue(comparer, inOperand, inConstant);
}

/// The values of inField that compare with inBound as inKind asks. A field orders NaN after every number, and
/// a NaN is neither less nor greater than a number, so the reals above a bound end at the infinity.
smart_ptr<Range> RangeOf(const I_FieldEx& inField, EPredKind inKind, const smart_ptr<I_Value>& inBound) {
    // Takes only <, <=, > and >=, as any other kind would be treated like >. For f < 5 the range
    // has no lower end and leaves 5 out; f >= 5 runs from 5 itself, on a real column up to and
    // including infinity, on an integer column without an upper end.
    const bool includesBound = inKind == EPredKind::kLessEqual || inKind == EPredKind::kGreaterEqual;
    if (inKind == EPredKind::kLess || inKind == EPredKind::kLessEqual) {
        return MakeRef<Range>(false, nullptr, inBound, includesBound);
    }
    smart_ptr<I_Value> top;
    if (IsReal(GetTypeCategory(inField.get_Type()))) {
        top = CreateValueDouble(std::numeric_limits<double>::infinity());
    }
    return MakeRef<Range>(includesBound, inBound, top, top != nullptr);
}

/// A comparison with its constant, if it has one, on the right.
struct Sides {
    // For 5 < f the constant is on the left, so the operands change places and the kind is
    // mirrored, which gives f > 5. The references point into the comparison's tree, so this must
    // not outlive it.
    explicit Sides(ENode_Pred& inComparison)
        : isMirrored(inComparison.Arg(0).get_IsConstant()),
          operand(inComparison.Arg(isMirrored ? 1 : 0)),
          other(inComparison.Arg(isMirrored ? 0 : 1)),
          kind(isMirrored ? Mirrored(inComparison.get_PredKind()) : inComparison.get_PredKind()) {}

    // Has to stay the first member: the others are initialised after it, in the order of
    // declaration, and read it.
    bool isMirrored;
    ENode& operand;
    ENode& other;
    EPredKind kind;
};

/// Reads a comparison with a constant again, for each run of a kept plan. Its comparer is made once, as a
/// plan is kept only while its tree is reused, and so while the operands keep their types.
class ComparisonRereader {
public:
    // Keeps pointers to the operands and not to inSides, which is gone once BuildComparison
    // returns. The tree itself has to live as long as this does.
    ComparisonRereader(const ENode_Pred& inComparison, const Sides& inSides)
        : mOperand(&inSides.operand),
          mConstant(&inSides.other),
          mKind(inSides.kind),
          mComparer(inSides.operand, inSides.other, inComparison.get_Collator()) {}

    // When f = 7 is followed by f = 8, the value object that held 7 is overwritten with 8,
    // provided nothing else still holds it. A range offers no spare, so its bound is made anew. On
    // false the condition is left empty and must not be searched with.
    bool operator()(ValueCondition& ioCondition) {
        // The last run's value, once let go of, takes the new number without a new value.
        smart_ptr<I_Value> spare =
            ioCondition.values.size() == 1 ? std::move(ioCondition.values.front()) : nullptr;
        ioCondition.values.clear();
        ioCondition.ranges.clear();
        if (!mConstant->get_IsConstant()) {
            return false;
        }
        // The comparer lives on between runs, so what it holds of the last constant has to go
        // before the constant is read again.
        mComparer.Forget();
        auto value = SearchValue(mComparer, *mOperand, *mConstant, std::move(spare));
        if (!value) {
            return false;
        }
        // The kind stays the same from run to run, so this adds one value or one range just as the
        // first reading did. The search that SearchFor chose by those counts depends on that.
        FieldSearchBuilder::Comparison{mOperand->get_Field(), mKind, std::move(value)}.AddTo(ioCondition);
        return true;
    }

private:
    ENode* mOperand;
    ENode* mConstant;
    EPredKind mKind;
    Comparer mComparer;
};

/// Whether it is a comparison with a constant that is NULL, which neither holds nor fails for any record.
bool IsAlwaysUnknown(ENode_Pred& inPredicate) {
    // Build asks this only after it has dealt with the comparisons that test for NULL, since for
    // those a NULL constant does decide.
    if (!IsComparison(inPredicate.get_PredKind())) {
        return false;
    }
    ENode& other = Sides(inPredicate).other;
    return other.get_IsConstant() && other.EvaluatesToNull(0);
}

}  // namespace

// Without a report the label is empty and its index flag is off, so PNode_Field does not ask about
// the index either.
PNode_Field::Label FieldSearchBuilder::Label(std::u16string_view inAction, bool inTellsIndexUse) const {
    return mExplains ? PNode_Field::Label{inAction, inTellsIndexUse} : PNode_Field::Label{};
}

bool FieldSearchBuilder::IsFieldOperand(const ENode& inOperand) const {
    // A path through links counts as an operand of this table when its first link starts here,
    // whatever table holds the field at its end.
    if (inOperand.get_ConstKind() == EConstKind::kPointedField) {
        return static_cast<const ENode_Pointed_Field&>(inOperand).get_Operations().front().from == &mTable;
    }
    // Belonging to the table is not enough: a node that does not read stored records has values
    // that a search of the column would not see.
    return inOperand.get_Kind() == EExprKind::kField && inOperand.get_Field()->get_TablePtr() == &mTable &&
           static_cast<const ENode_Field&>(inOperand).ReadsStoredRecords();
}

PNodePtr FieldSearchBuilder::Build(ENode_Pred& inPredicate, bool inNegated) const {
    // A test for NULL is never unknown, so negating it just exchanges the two searches: NOT (f IS
    // NOT NULL) gives true != true, a search for the NULLs. No constant takes part, so the renewal
    // has nothing to check.
    if (inPredicate.get_PredKind() == EPredKind::kIsNull) {
        return SearchForNulls(inPredicate.Arg(0), IsNot(inPredicate) != inNegated, [] { return true; });
    }
    auto* comparison =
        IsComparison(inPredicate.get_PredKind()) ? static_cast<ENode_Pred_CmpOp*>(&inPredicate) : nullptr;
    // Here = finds the NULLs and any other kind the records that have a value. The renewal asks
    // the flag again, so the search is not used for a constant that has become something else.
    if (comparison && comparison->get_TestsForNull()) {
        // Only while its constant is NULL.
        return SearchForNulls(inPredicate.Arg(0),
                              (inPredicate.get_PredKind() != EPredKind::kEqual) != inNegated,
                              [comparison] { return comparison->get_TestsForNull(); });
    }
    // Only an IN predicate computes its list, and asking the kind first spares the others the cast.
    auto* list =
        inPredicate.get_PredKind() == EPredKind::kIn ? dynamic_cast<ComputedList*>(&inPredicate) : nullptr;
    if (list) {
        // SearchForList finds only the records that match, so a negated list is left to a scan.
        return inNegated ? nullptr : SearchForList(inPredicate.Arg(0), *list);
    }

    auto [operand, node, isNot] = BuildLeaf(inPredicate);
    // No search was possible. A comparison with a NULL constant can still be answered by a node
    // that finds nothing, and that holds with inNegated too, as the negation of unknown is
    // unknown.
    if (!node) {
        return IsAlwaysUnknown(inPredicate) ? std::make_unique<PNode_Const>(mTable, false) : nullptr;
    }
    // The predicate's own NOT and the outer one cancel out: NOT (f NOT BETWEEN 1 AND 5) runs the
    // plain search for the range.
    if (isNot != inNegated) {
        node = std::make_unique<PNode_Not>(*operand->get_Field(), std::move(node));
    }
    // The path goes outside the negation, so that the inversion happens among the records of the
    // target field. The other way round, a record whose path leads nowhere would be found,
    // although the condition is unknown for it.
    if (operand->get_ConstKind() == EConstKind::kPointedField) {
        return std::make_unique<PNode_Field_Point>(static_cast<ENode_Pointed_Field&>(*operand),
                                                   std::move(node));
    }
    // node is a structured binding, which a return does not move from by itself, so the unique_ptr
    // needs the explicit move.
    return std::move(node);
}

FieldSearchBuilder::Leaf FieldSearchBuilder::BuildLeaf(ENode_Pred& inPredicate) const {
    // IS NULL and computed lists never get here, as Build has returned for them. A kind without a
    // builder gives an empty leaf.
    switch (inPredicate.get_PredKind()) {
        case EPredKind::kBetween: return BuildBetween(inPredicate);
        case EPredKind::kIn: return BuildIn(inPredicate);
        case EPredKind::kLike:
        case EPredKind::kILike:
        case EPredKind::kRegEx: return BuildPattern(inPredicate);
        default: return IsComparison(inPredicate.get_PredKind()) ? BuildComparison(inPredicate) : Leaf{};
    }
}

PNodePtr FieldSearchBuilder::SearchForNulls(ENode& inOperand, bool inIsNot,
                                            PNode_Field::Renewal inRenewal) const {
    // A path is NULL also where it leads to no record, which no search of its target finds.
    if (inOperand.get_Kind() != EExprKind::kField || !IsFieldOperand(inOperand)) {
        return nullptr;
    }
    return std::make_unique<PNode_Field>(
        *inOperand.get_Field(), Label(inIsNot ? u"FindNotNulls" : u"FindNulls"),
        [inIsNot](I_FieldEx& ioField, I_RowSet* inSelection) {
            return inIsNot ? ioField.FindNotNulls(inSelection) : ioField.FindNulls(inSelection);
        },
        false, std::move(inRenewal));
}

PNodePtr FieldSearchBuilder::SearchFor(I_FieldEx& inField, ValueCondition inCondition,
                                       ConditionReader inReread) const {
    // The search reads what it asks for from where a renewal puts it.
    const auto asked = std::make_shared<ValueCondition>(std::move(inCondition));
    // The renewal rewrites the shared condition in place, and the searches below see the new
    // constants through the same pointer. A reread that fails may leave the condition empty, while
    // the searches call front() without a check, so the node must not run after a failed renewal.
    PNode_Field::Renewal renewal = [asked, reread = std::move(inReread)] { return reread(*asked); };
    // Each of the three searches below scans the column for the same values and ranges where it scans.
    PNode_Field::SearchAlong searchAlong = [asked](I_FieldEx& ioField, NumbersAlong& ioAlong,
                                                   smart_ptr<I_RowSet>& outFound) {
        // When this returns false, PNode_Field falls back to the plain search.
        return ioField.FindValuesAndRangesAlong(asked->values, asked->ranges, ioAlong, outFound);
    };
    const auto& [values, ranges] = *asked;
    // The choice among the three searches is made once, by the counts of the first reading. If a
    // reread gave two values where there was one, this search would still look only for the first,
    // so a ConditionReader has to keep the counts.
    if (values.size() == 1 && ranges.empty()) {
        // Of the three, only this one is marked as an equality, from which get_FindsOneRecord
        // concludes that a unique field yields at most one record.
        return std::make_unique<PNode_Field>(
            inField, Label(mExplains ? "FindValue(" + values.front()->get_String() + ")" : String(), true),
            [asked](I_FieldEx& ioField, I_RowSet* inSelection) {
                return ioField.FindValue(*asked->values.front(), inSelection);
            },
            true, std::move(renewal), std::move(searchAlong));
    }
    if (values.empty() && ranges.size() == 1) {
        return std::make_unique<PNode_Field>(
            inField, Label(mExplains ? "FindRange " + ranges.front()->get_String() : String(), true),
            [asked](I_FieldEx& ioField, I_RowSet* inSelection) {
                return ioField.FindRange(*asked->ranges.front(), inSelection);
            },
            false, std::move(renewal), std::move(searchAlong));
    }
    auto label = Label(ranges.empty()   ? u"FindValues"
                       : values.empty() ? u"FindRanges"
                                        : u"FindValuesAndRanges",
                       true);
    return std::make_unique<PNode_Field>(
        inField, std::move(label),
        [asked](I_FieldEx& ioField, I_RowSet* inSelection) {
            return ioField.FindValuesAndRanges(asked->values, asked->ranges, inSelection);
        },
        false, std::move(renewal), std::move(searchAlong));
}

void FieldSearchBuilder::Comparison::AddTo(ValueCondition& ioCondition) && {
    // f = 5 adds one value, f < 5 one range, and f <> 5 two ranges, below and above 5, which both
    // leave 5 out. The condition means any of its parts, so those of several comparisons can be
    // gathered in one.
    if (kind == EPredKind::kEqual) {
        ioCondition.values.push_back(std::move(value));
    } else if (kind == EPredKind::kNotEqual) {
        // A NaN differs from every number, so what lies above the value runs on past the infinity.
        ioCondition.ranges.push_back(RangeOf(*field, EPredKind::kLess, value));
        ioCondition.ranges.push_back(MakeRef<Range>(false, value, nullptr, false));
    } else {
        ioCondition.ranges.push_back(RangeOf(*field, kind, value));
    }
}

std::optional<FieldSearchBuilder::Comparison> FieldSearchBuilder::AsComparison(
    ENode_Pred& inPredicate) const {
    // A path is turned down here although Build can search it: a Comparison carries only the
    // field, and the links that lead back to this table would be lost.
    if (!IsComparison(inPredicate.get_PredKind())) {
        return std::nullopt;
    }
    const ENode& operand = Sides(inPredicate).operand;
    const bool isOwnField = operand.get_Kind() == EExprKind::kField && IsFieldOperand(operand);
    return isOwnField ? ReadComparison(inPredicate) : std::nullopt;
}

std::optional<FieldSearchBuilder::Comparison> FieldSearchBuilder::ReadComparison(ENode_Pred& inComparison) {
    // Checks neither the kind nor the operand, as the callers have done so before. Only the
    // constant may have changed since, and it gives nullopt when there is nothing to search for.
    const Sides sides(inComparison);
    auto value = SearchValue(inComparison, sides.operand, sides.other);
    return value ? std::optional(Comparison{sides.operand.get_Field(), sides.kind, std::move(value)})
                 : std::nullopt;
}

bool FieldSearchBuilder::ReadComparisons(std::span<ENode_Pred* const> inComparisons,
                                         ValueCondition& ioCondition) {
    // On false the condition holds only the comparisons read so far, so a search with it would
    // miss records.
    ioCondition.values.clear();
    ioCondition.ranges.clear();
    for (ENode_Pred* comparison : inComparisons) {
        auto read = ReadComparison(*comparison);
        if (!read) {
            return false;
        }
        std::move(*read).AddTo(ioCondition);
    }
    return true;
}

FieldSearchBuilder::Leaf FieldSearchBuilder::BuildComparison(ENode_Pred& inPredicate) const {
    const Sides sides(inPredicate);
    // The left side may be a function of a field, as in LEFT(f, 2) = 'ab'. The kind handed on is
    // already mirrored, so 0 < LOCATE('ab', f) arrives as >.
    if (!IsFieldOperand(sides.operand)) {
        return BuildTextFunction(sides.operand, sides.kind, sides.other);
    }
    I_FieldEx& field = *sides.operand.get_Field();
    auto comparison = ReadComparison(inPredicate);
    if (!comparison) {
        return {};
    }
    if (sides.kind != EPredKind::kNotEqual) {
        ValueCondition condition;
        std::move(*comparison).AddTo(condition);
        return {&sides.operand,
                SearchFor(field, std::move(condition), ComparisonRereader(inPredicate, sides))};
    }
    // Two ranges would do for <> as well, but a field has a search of its own for it. The value
    // sits behind a shared pointer so that the renewal can replace what the search reads.
    const auto value = std::make_shared<smart_ptr<I_Value>>(std::move(comparison->value));
    return {&sides.operand, std::make_unique<PNode_Field>(
                                field, Label(u"FindNotValue", true),
                                [value](I_FieldEx& ioField, I_RowSet* inSelection) {
                                    return ioField.FindNotValue(**value, inSelection);
                                },
                                false,
                                [value, &inPredicate] {
                                    // The predicate is held by reference, so the tree has to live
                                    // as long as the node does. When nothing can be read, the old
                                    // value stays in place and false reports that it no longer
                                    // answers the condition.
                                    auto read = ReadComparison(inPredicate);
                                    if (!read) {
                                        return false;
                                    }
                                    *value = std::move(read->value);
                                    return true;
                                })};
}

/// LEFT(f, n) = text, RIGHT(f, n) = text, and LOCATE(text, f) > 0.
FieldSearchBuilder::Leaf FieldSearchBuilder::BuildTextFunction(ENode& inFunction, EPredKind inKind,
                                                               ENode& inConstant) const {
    const EConstKind function = inFunction.get_ConstKind();
    const bool isLocate = function == EConstKind::kLocate;
    if ((!isLocate && function != EConstKind::kLeft && function != EConstKind::kRight) ||
        inFunction.get_ArgCount() != 2 || inFunction.get_IsBinary()) {
        return {};
    }
    // LOCATE takes the text first and the field second, and its number is the constant it is
    // compared with. For LEFT and RIGHT the text is that constant, and the number is their second
    // argument.
    ENode& operand = inFunction.Arg(isLocate ? 1 : 0);
    ENode& text = isLocate ? inFunction.Arg(0) : inConstant;
    ENode& number = isLocate ? inConstant : inFunction.Arg(1);
    if (!IsFieldOperand(operand) || !IsText(operand) || !text.get_IsConstant() || !IsText(text) ||
        !number.get_IsConstant()) {
        return {};
    }
    auto value = CreateValueString(text.GetString(0));
    const std::uint32_t length = value->get_Length();
    // LEFT(f, 2) = 'ab' holds exactly where f starts with 'ab', as the number equals the length of
    // the text. LEFT(f, 3) = 'ab' holds only where f is 'ab' itself, so it is not taken. LOCATE
    // yields 0 for no match, so both > 0 and <> 0 mean that f contains the text.
    const bool isSearchable = isLocate ? (inKind == EPredKind::kGreater || inKind == EPredKind::kNotEqual) &&
                                             number.TryDouble(0) == 0.0
                                       : inKind == EPredKind::kEqual && number.TryDouble(0) == length;
    if (length == 0 || !isSearchable) {
        return {};
    }

    // The inner function copies the value and the member pointer, as it outlives this call. It
    // takes the field for a string field without a check, which rests on the IsText test above. No
    // renewal is passed.
    const auto search = [&](std::u16string_view inAction, auto inFind) {
        return Leaf{&operand,
                    std::make_unique<PNode_Field>(*operand.get_Field(), Label(inAction),
                                                  [=](I_FieldEx& ioField, I_RowSet* inSelection) {
                                                      return (QueryAs<I_FldString>(&ioField)->*inFind)(
                                                          *value, inSelection, ESearch::kPreferIndexed);
                                                  })};
    };
    if (isLocate) {
        return search(u"FindContains", &I_FldString::FindContains);
    }
    return function == EConstKind::kLeft ? search(u"FindStartsWith", &I_FldString::FindStartsWith)
                                         : search(u"FindEndsWith", &I_FldString::FindEndsWith);
}

FieldSearchBuilder::Leaf FieldSearchBuilder::BuildBetween(ENode_Pred& inPredicate) const {
    ENode& operand = inPredicate.Arg(0);
    // Serves for the first reading and, copied into the node, for the later ones, so both build
    // the range the same way. It refers to the predicate's tree, which has to outlive the node.
    const auto readRange = [&inPredicate, &operand](ValueCondition& ioCondition) {
        const auto low = SearchValue(inPredicate, operand, inPredicate.Arg(1));
        const auto high = low ? SearchValue(inPredicate, operand, inPredicate.Arg(2)) : nullptr;
        // A NULL bound does not make the whole condition unknown: f BETWEEN NULL AND 5 is false
        // for 6, so its negation holds there. That is why it is scanned and not answered with an
        // empty result.
        if (!high) {
            return false;
        }
        // Replaces the range of the last run, so there is exactly one at any time and SearchFor's
        // choice of FindRange stays right.
        ioCondition.ranges.assign(1, MakeRef<Range>(true, low, high, true));
        return true;
    };
    ValueCondition condition;
    // The operand has to be checked first, as making a search value may ask it for its field.
    if (!IsFieldOperand(operand) || !readRange(condition)) {
        return {};
    }
    return {&operand, SearchFor(*operand.get_Field(), std::move(condition), readRange), IsNot(inPredicate)};
}

FieldSearchBuilder::Leaf FieldSearchBuilder::BuildIn(ENode_Pred& inPredicate) const {
    auto* list = dynamic_cast<ENode_Pred_In*>(&inPredicate);
    if (!list || !IsFieldOperand(list->Arg(0))) {
        return {};
    }
    ENode& operand = list->Arg(0);
    std::vector<smart_ptr<I_Value>> values;
    for (const auto& item : list->get_Items()) {
        if (auto value = SearchValue(inPredicate, operand, *item)) {
            values.push_back(std::move(value));
        } else if (!item->get_IsConstant() || !item->EvaluatesToNull(0)) {
            return {};
        }
    }
    return {&operand, SearchForValues(operand, std::move(values)), list->get_IsNot()};
}

PNodePtr FieldSearchBuilder::SearchForList(ENode& inOperand, ComputedList& ioList) const {
    if (inOperand.get_Kind() != EExprKind::kField || !IsFieldOperand(inOperand)) {
        return nullptr;
    }
    const I_FieldEx& field = *inOperand.get_Field();
    // A RecID needs no index to be found. An index by words does not count as a quick way to whole
    // values.
    const bool findsQuickly = field.get_Type() == EValueType::kRecID ||
                              (field.get_Indexed() && !field.HasFlags(kFieldIndexByWords));
    const std::uint32_t records = mTable.get_RecordCount();
    // With 64000 records, up to 1000 values are worth searching for. If the test would be shared
    // out among 8 tasks, the limit falls to 125, and below 64 records it is 0.
    std::uint32_t mostValues = records / kRecordsPerIndexSearch;
    // The searches stay on the calling thread, while a test shared out to the workers takes a share of the
    // time of one on the calling thread alone.
    if (ioList.get_FiltersShared() && CountRangesToShareOut(records, kRecordsToFilterShared) > 1) {
        mostValues /= CountSortTasks();
    }
    auto values = findsQuickly ? ioList.ListSearchValues(mostValues) : std::nullopt;
    return values ? SearchForValues(inOperand, std::move(*values)) : nullptr;
}

PNodePtr FieldSearchBuilder::SearchForValues(ENode& inOperand,
                                             std::vector<smart_ptr<I_Value>> inValues) const {
    // The values move into the search for good and no renewal is passed, so they are not read
    // again for a later run.
    const bool isRecID = inOperand.get_ValueType() == EValueType::kRecID;
    return std::make_unique<PNode_Field>(
        *inOperand.get_Field(), isRecID ? Label(u"RecID IN (...)") : Label(u"FindValues", true),
        [values = std::move(inValues)](I_FieldEx& ioField, I_RowSet* inSelection) {
            return ioField.FindValues(values, inSelection);
        });
}

FieldSearchBuilder::Leaf FieldSearchBuilder::BuildPattern(ENode_Pred& inPredicate) const {
    auto& match = static_cast<ENode_Pred_Pattern&>(inPredicate);
    ENode& operand = match.Arg(0);
    // The first argument is the operand, so only those after it have to be constant. HasPattern
    // comes last because it is asked for record 0, which speaks for the others only once the
    // arguments are known to be constant.
    if (!IsFieldOperand(operand) || !IsText(operand) ||
        !std::ranges::all_of(match.get_Args().subspan(1), &ENode::get_IsConstant) || !match.HasPattern(0)) {
        return {};
    }
    const EPredKind kind = match.get_PredKind();
    // Pattern and escape are read here once and copied into the search, which then no longer needs
    // the tree.
    auto search = std::make_unique<PNode_Field>(
        *operand.get_Field(),
        Label(kind == EPredKind::kRegEx  ? u"FindRegEx"
              : kind == EPredKind::kLike ? u"FindLike"
                                         : u"FindILike"),
        [kind, escape = match.GetEscape(0), pattern = CreateValueString(match.Arg(1).GetString(0))](
            I_FieldEx& ioField, I_RowSet* inSelection) {
            if (kind == EPredKind::kRegEx) {
                return ioField.FindRegEx(*pattern, inSelection);
            }
            return kind == EPredKind::kLike ? ioField.FindLike(*pattern, escape, inSelection)
                                            : ioField.FindILike(*pattern, escape, inSelection);
        });
    // The search ignores a NOT; the flag makes Build invert what it finds.
    return {&operand, std::move(search), match.get_IsNot()};
}

}  // namespace ork
