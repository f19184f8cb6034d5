#pragma once

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Pointed_Field.h"

namespace ork {

class I_Trigger;
struct OuterScope;

/// How a path ends: in a name, in `->*` or in `->**`.
enum class EChainEnd { kName = 0, kStar = 1, kDoubleStar = 2 };

/// A name as SQL text wrote it: x, t.x, x->a->b, x[i], NEW.x, or a column number. It is never evaluated:
/// Resolve answers the field, link, variable or outer column that the name stands for, or throws.
class ENode_Field_Desc final : public Cloneable<ENode_Field_Desc, ENode> {
public:
    explicit ENode_Field_Desc(String inFieldName = {}, String inTableName = {})
        : mTableName(std::move(inTableName)), mFieldName(std::move(inFieldName)) {}

    String mTableName;
    String mFieldName;               ///< Empty for a column number.
    std::vector<String> mLinkNames;  ///< The names after each "->".
    EChainEnd mChainEnd = EChainEnd::kName;
    std::uint32_t mColumnNumber = 0;
    std::uint32_t mRollupIndex = 0;
    ETriggerReferencing mTriggerReferencing = ETriggerReferencing::kNone;
    Child<ENode> mIndexExpr;

    bool get_IsConstant() const override { return false; }
    smart_ptr<ENode> Resolve(Environment& ioEnvironment) override;

    /// The field of that name in one given table, as a column list names it.
    smart_ptr<ENode_Field> ResolveInTable(Environment& ioEnvironment, I_TableEx& inTable);

    /// The links that the path follows, and the position of the table that it starts from.
    struct Path {
        LinkChain chain;
        std::uint32_t tableIndex;
    };
    Path GetLinkChain(const Environment& inEnvironment) const;

private:
    /// What the name is among the tables in scope; neither a field nor a link when it is nothing.
    struct Meaning {
        I_FieldEx* field = nullptr;
        I_Link* link = nullptr;
        I_TableEx* table = nullptr;
        std::uint32_t tableIndex = 0;
    };

    Meaning FindMeaning(const Environment& inEnvironment) const;
    Meaning FindQualified(const Environment& inEnvironment) const;
    Meaning FindUnqualified(const Environment& inEnvironment) const;
    Meaning FindInTrigger(I_Trigger* ioTrigger) const;
    LinkChain BuildChain(const Meaning& inStart) const;
    smart_ptr<ENode> MakeNode(const Meaning& inMeaning) const;
    smart_ptr<ENode> ResolveInOuterQuery(OuterScope* ioScope) const;
    [[noreturn]] void ThrowNotFound() const;
};

/// Resolves a column list against one table. A column named twice is ERR_DUPLICATE_COLUMN.
std::vector<smart_ptr<ENode_Field>> ResolveColumnList(Environment& ioEnvironment,
                                                      std::span<const Child<ENode_Field_Desc>> inColumns,
                                                      I_TableEx& inTable);

/// The same for names, qualified or not, that are looked up in the environment.
std::vector<smart_ptr<ENode_Field>> ResolveFieldReference(Environment& ioEnvironment,
                                                          std::span<const Child<ENode_Field_Desc>> inColumns);

}  // namespace ork
