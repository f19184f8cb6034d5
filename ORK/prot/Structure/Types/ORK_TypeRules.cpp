/*
 * Creates type objects by category, names their kind, and guards the tree of derived types against
 * dropping what is still in use. The built-in categories share one class driven by a constant
 * table, while enumerated types have a class of their own. IsTypeTreeNotUsed only asks, and
 * DropTypeDescendants drops without asking, so a caller that cares about users has to ask first.
 */
#include "ORK/publ/Type/ORK_TypeRules.h"

#include <algorithm>

#include "ORK/prot/Structure/Types/ORK_Type_Enum.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

// A marker rather than a length: get_MaxChars hands it out unchanged, so test for it before sizing
// anything by the result.
constexpr std::int32_t kUnbounded = -1;

struct BuiltInCategory {
    ETypeCategory category;
    const char* name;
    std::int32_t maxChars;
    const char* kindText;
};

// A category without a row here makes GetBuiltInCategory throw, so a new built-in type needs its
// row before CreateTypeOfKind or TypeKindToText can handle it.
constexpr BuiltInCategory kBuiltInCategories[] = {
    {ETypeCategory::kInteger, "Integer", 20, "zcIntegerType"},
    {ETypeCategory::kUInteger, "UInteger", 20, "zcUIntegerType"},
    {ETypeCategory::kReal, "Real", 40, "zcRealType"},
    {ETypeCategory::kString, "String", kUnbounded, "zcStringType"},
    {ETypeCategory::kDate, "Date", 11, "zcDateType"},
    {ETypeCategory::kTime, "Time", 12, "zcTimeType"},
    {ETypeCategory::kDateTime, "DateTime", 24, "zcDateTimeType"},
    {ETypeCategory::kBinary, "Binary", kUnbounded, "zcBinaryType"},
    {ETypeCategory::kMoney, "Money", 21, "zcMoneyType"},
};

const BuiltInCategory& GetBuiltInCategory(ETypeCategory inCategory) {
    const auto* row = std::ranges::find(kBuiltInCategories, inCategory, &BuiltInCategory::category);
    if (row == std::end(kBuiltInCategories)) {
        throw xTypeError(ERR_TYPE_UNKNOWN_CATEGORY);
    }
    return *row;
}

// Keeps a reference to its row, not a copy, so the row must outlive the type. The rows of
// kBuiltInCategories do, being static.
class Type_BuiltIn final : public Type_Imp {
public:
    Type_BuiltIn(std::uint32_t inID, I_DatabaseEx& inDatabase, const BuiltInCategory& inRow)
        : Type_Imp(inID, inDatabase, inRow.name), mRow(inRow) {}

    ETypeCategory get_Category() const override { return mRow.category; }
    std::int32_t get_MaxChars() const override { return mRow.maxChars; }

private:
    const BuiltInCategory& mRow;
};

// Consumers are counted from 1. A type that does not offer I_Goods counts as having no user.
I_Consumer* FindFirstUser(I_Type& inType) {
    const I_Goods* goods = QueryAs<I_Goods>(&inType);
    return goods ? goods->get_Consumer(1) : nullptr;
}

}  // namespace

smart_ptr<I_Type> CreateTypeOfKind(std::uint32_t inID, I_DatabaseEx& inDatabase, ETypeCategory inCategory) {
    if (inCategory == ETypeCategory::kEnumerated) {
        return MakeRef<Type_Enum>(inID, inDatabase);
    }
    return MakeRef<Type_BuiltIn>(inID, inDatabase, GetBuiltInCategory(inCategory));
}

// Categories not listed fall to the default and count as internal, which includes one newly added
// to the enumeration.
bool IsInternalTypeCategory(ETypeCategory inCategory) {
    switch (inCategory) {
        case ETypeCategory::kUndefined:
        case ETypeCategory::kArray:
        case ETypeCategory::kComposite:
        case ETypeCategory::kEnumerated:
        case ETypeCategory::kVariant: return false;
        default: return true;
    }
}

// Enumerated types are told apart by their capacity and must be handled first, since they have no
// row in the table.
String TypeKindToText(I_Type& inType) {
    if (const auto* enumeration = QueryAs<I_Type_Enumerated>(&inType)) {
        return enumeration->get_MaxIdentCount() == kEnum8Capacity ? "zcEnumeratedType8"
                                                                  : "zcEnumeratedType16";
    }
    return GetBuiltInCategory(inType.get_Category()).kindText;
}

void CheckTypeIsNotUsed(I_Type& inType) {
    if (const I_Consumer* user = FindFirstUser(inType)) {
        throw xTypeError(ERR_TYPE_IN_USE, inType.get_Name(), user->get_Description());
    }
}

// Looks at the descendants only, not at inType itself, which CheckTypeIsNotUsed covers. Each
// branch is searched to its leaves before its own root is tested, and outUser is written only when
// a user is found.
bool IsTypeTreeNotUsed(I_Type& inType, String& outUser) {
    for (std::uint32_t position = 1; position <= inType.get_DerivedTypeCount(); ++position) {
        const smart_ptr<I_Type> derived = inType.get_DerivedType(position);
        if (!IsTypeTreeNotUsed(*derived, outUser)) {
            return false;
        }
        if (const I_Consumer* user = FindFirstUser(*derived)) {
            outUser = user->get_Description();
            return false;
        }
    }
    return true;
}

void DropTypeDescendants(I_DatabaseEx& ioDatabase, I_Type& inType) {
    // Takes the first derived type each time instead of counting up, because the list shrinks as
    // types are dropped. Descendants go before their parent.
    while (const smart_ptr<I_Type> derived = inType.get_DerivedType(1)) {
        DropTypeDescendants(ioDatabase, *derived);
        ioDatabase.DropType(derived);
        // If the drop has left the type in its parent's list, it is taken out here. Otherwise the
        // loop would meet the same type for ever.
        if (inType.get_DerivedType(1) == derived) {
            inType.RemoveDerivedType(*derived);
        }
    }
}

}  // namespace ork
