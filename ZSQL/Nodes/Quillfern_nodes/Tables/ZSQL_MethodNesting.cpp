#include "ZSQL/Nodes/Quillfern_nodes/Tables/ZSQL_MethodNesting.h"

#include <algorithm>
#include <unordered_map>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Grammar/Runtime/ZSQL_ParserBase.h"
#include "ZSQL/Grammar/Runtime/ZSQL_Runtime.h"

namespace ork::zsql {
namespace {

constexpr std::size_t kLimit = ParserBase::kMaxTreeHeight;

/// Walks the trees, going on into the formula of each calculated field that one reads, and stops at the first
/// path longer than the limit. Each field is walked once, so that fields that read each other many times over
/// cost no more; a field on a circle counts as a leaf where the circle closes, as it reads NULL there.
class HeightCheck {
public:
    /// The column is walked as though inFormula were its formula.
    HeightCheck(const I_FieldEx* inColumn = nullptr, ENode* inFormula = nullptr)
        : mColumn(inColumn), mFormula(inFormula) {}

    bool IsTooTall(I_FieldEx& inField) {
        OfField(inField, 0);
        return mIsTooTall;
    }

private:
    std::size_t OfField(I_FieldEx& inField, std::size_t inDepth) {
        const auto [known, isNew] = mOfFields.emplace(&inField, 0);
        if (!isNew) {
            return known->second;
        }
        ENode* tree = &inField == mColumn ? mFormula : FormulaOf(inField);
        const std::size_t height = tree ? OfTree(*tree, inDepth) : 0;
        mOfFields[&inField] = height;
        return height;
    }

    std::size_t OfTree(ENode& inNode, std::size_t inDepth) {
        if (inDepth >= kLimit) {
            mIsTooTall = true;
        }
        if (mIsTooTall) {
            return 0;
        }
        std::size_t below = 0;
        if (ENode_Field* field = AsFieldNode(inNode); field && field->get_Field()) {
            below = OfField(*field->get_Field(), inDepth + 1);
        }
        for (const auto& argument : inNode.get_Args()) {
            below = std::max(below, OfTree(*argument, inDepth + 1));
        }
        if (inDepth + below + 1 > kLimit) {
            mIsTooTall = true;
        }
        return below + 1;
    }

    static ENode* FormulaOf(I_FieldEx& inField) {
        I_Method* method = inField.get_IsMethod() ? inField.get_Method() : nullptr;
        return method && method->Prepare() ? dynamic_cast<ENode*>(method->get_Expression()) : nullptr;
    }

    const I_FieldEx* mColumn;
    ENode* mFormula;
    std::unordered_map<const I_FieldEx*, std::size_t> mOfFields;
    bool mIsTooTall = false;
};

[[noreturn]] void ThrowTooDeep(const I_FieldEx& inField) {
    throw syntax::RecognitionException("the calculated field \"" +
                                       inField.get_TablePtr()->get_Name().toUtf8() + "." +
                                       inField.get_Name().toUtf8() + "\" is nested too deeply");
}

}  // namespace

void RequireMethodNestingInBounds(I_FieldEx& inField) {
    if (HeightCheck().IsTooTall(inField)) {
        ThrowTooDeep(inField);
    }
}

void RequireMethodNestingInBounds(I_FieldEx& inColumn, const String& inFormula) {
    I_TableEx& table = *inColumn.get_TablePtr();
    const smart_ptr<I_Method> method = CreateMethodSql(table, inFormula);
    ENode* formula = method && method->Prepare() ? dynamic_cast<ENode*>(method->get_Expression()) : nullptr;
    if (!formula) {
        return;
    }
    // A field that reads the column is walked again for each start, which only a wide table of calculated
    // fields would notice.
    for (const smart_ptr<I_FieldEx>& field : table.get_Fields()) {
        if (field.get() == &inColumn || field->get_IsMethod()) {
            if (HeightCheck(&inColumn, formula).IsTooTall(*field)) {
                ThrowTooDeep(*field);
            }
        }
    }
}

}  // namespace ork::zsql
