/*
 * Turns a requested index kind, or a list of fields, into a concrete index object. Both routes
 * pack their arguments into an IndexDefinition, which the index classes receive whole, along with
 * a style or key format where one applies. For a single field the kind is only a starting point,
 * since the category and fixed size of the value can lead to a different class. A compound index
 * gets its pattern value from clones of the field values and goes straight to Index_Compound.
 */
#include "ORK/publ/Index/ORK_IndexFactory.h"

#include "ORK/prot/Structure/Indexes/Kinds/ORK_Index_Compound.h"
#include "ORK/prot/Structure/Indexes/Kinds/ORK_Index_String.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {
namespace {

bool IsUniqueKind(EIndexKind inKind) {
    return inKind == EIndexKind::kUnique || inKind == EIndexKind::kStringUnique ||
           inKind == EIndexKind::kHashUnique;
}

/// The index that keeps whole values in order. Their type decides, where the kind does not suit it.
smart_ptr<I_Index> CreateOrderedIndex(const IndexDefinition& inDefinition, I_IndexStyle* inStyle) {
    const I_Value& value = inDefinition.value;
    if (value.get_Category() == EValueCategory::kString) {
        return MakeRef<Index_String>(inDefinition, inStyle);
    }
    if (value.get_Category() == EValueCategory::kCompound) {
        return MakeRef<Index_Compound>(inDefinition);
    }
    // A unique index over a value without a fixed size falls through to Index_NotUnique. The
    // definition passed along still says isUnique, so the class alone does not tell whether
    // duplicates are refused.
    if (inDefinition.isUnique && value.get_FixedIndexSize() != 0) {
        return MakeRef<Index_Unique>(inDefinition);
    }
    return MakeRef<Index_NotUnique>(inDefinition, std::make_unique<KeyFormat>(value));
}

}  // namespace

smart_ptr<I_Index> CreateIndex(EIndexKind inKind, I_FieldEx* inField, const I_Value& inValue,
                               smart_ptr<I_File> inFile, std::int32_t inID, const String& inName,
                               I_IndexStyle* inStyle) {
    // One element, or none when inField is null. The span refers to the parameter itself, so it is
    // valid only until this call returns.
    const std::span fields(&inField, inField ? 1 : 0);
    const IndexDefinition definition{inValue, fields, std::move(inFile), inID, inName, IsUniqueKind(inKind)};
    switch (inKind) {
        case EIndexKind::kByte:
            // A value of any other size, say 2 bytes, gets an ordered index instead, with isUnique
            // false because kByte is not a unique kind.
            if (inValue.get_FixedIndexSize() == 1) {
                return MakeRef<Index_Byte>(definition);
            }
            return CreateOrderedIndex(definition, nullptr);
        case EIndexKind::kUnique:
        case EIndexKind::kNotUnique: return CreateOrderedIndex(definition, nullptr);
        case EIndexKind::kString:
        case EIndexKind::kStringUnique: return CreateOrderedIndex(definition, inStyle);
        case EIndexKind::kHash:
        case EIndexKind::kHashUnique: return MakeRef<Index_Hash>(definition);
        case EIndexKind::kNotUniqueWithOrder: return MakeRef<Index_NotUnique_WithOrder>(definition);
    }
    return nullptr;
}

smart_ptr<I_Value> MakeCompoundValue(std::span<I_FieldEx* const> inFields) {
    std::vector<smart_ptr<I_Value>> parts;
    for (const I_FieldEx* field : inFields) {
        // The order of the fields becomes the order of the parts. The pointers must not be null.
        parts.push_back(field->get_Value()->Clone(false));
    }
    return CreateValueCompound(std::move(parts));
}

smart_ptr<I_Index> CreateCompoundIndex(bool inIsUnique, std::span<I_FieldEx* const> inFields,
                                       smart_ptr<I_File> inFile, std::int32_t inID, const String& inName) {
    // The temporary compound value lives until the end of this statement, so the reference holds
    // for the whole call.
    return DoCreateCompoundIndex(inIsUnique, *MakeCompoundValue(inFields), inFields, std::move(inFile), inID,
                                 inName);
}

smart_ptr<I_Index> DoCreateCompoundIndex(bool inIsUnique, const I_Value& inCompoundValue,
                                         std::span<I_FieldEx* const> inFields, smart_ptr<I_File> inFile,
                                         std::int32_t inID, const String& inName) {
    return MakeRef<Index_Compound>(
        IndexDefinition{inCompoundValue, inFields, std::move(inFile), inID, inName, inIsUnique});
}

}  // namespace ork
