/*
 * Keeps a field's default, either a fixed value or an expression, and puts it into values. Setting
 * one kind clears the other, in memory and in the schema. An expression is kept as text and
 * compiled when it is set or, after loading or invalidation, when get_HasDefaultExpression is next
 * asked. The compiled node goes together with the goods it uses, so whoever replaces or clears the
 * node also has to look after the sequences registered for it.
 */
#include <algorithm>

#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Expressions/ORK_I_ENode.h"
#include "ORK/publ/Field/ORK_I_Method.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Objects/Scope.h"

namespace ork {

// Carries a compilation result from CompileDefaultExpression to the place that installs it. The
// goods are plain pointers and are not owned here.
struct Field_Imp::CompiledDefault {
    smart_ptr<I_ENode> node;
    std::vector<I_Goods*> goods;
};

// Setting the default

void Field_Imp::put_DefaultValue(const I_Value* inValue) {
    const SchemaChange change(*this);
    // A null pointer removes the default, while a value that is NULL is kept as an explicit
    // default of NULL; MakeStoredDefault writes the two differently.
    mDefaultValue = inValue ? ConvertValue(*inValue) : nullptr;
    change.PutText(ESchemaItem::kFieldDefaultValue, MakeStoredDefault());
    if (!mDefaultExpression.isEmpty()) {
        ReplaceDefaultExpression({}, {});
        change.PutText(ESchemaItem::kFieldDefaultExpr, {});
    }
}

void Field_Imp::put_DefaultExpression(const String& inText) {
    const SchemaChange change(*this);
    // Compiled before anything is replaced, so a text that fails to compile throws and leaves the
    // old default in place. An empty text brings an empty result, which clears the expression.
    ReplaceDefaultExpression(inText, inText.isEmpty() ? CompiledDefault() : CompileDefaultExpression(inText));
    change.PutText(ESchemaItem::kFieldDefaultExpr, mDefaultExpression);
    if (mDefaultValue) {
        mDefaultValue = nullptr;
        change.PutText(ESchemaItem::kFieldDefaultValue, {});
    }
}

Field_Imp::CompiledDefault Field_Imp::CompileDefaultExpression(const String& inText) {
    // Logs on every way out except the successful one, so an exception thrown by the compiler
    // itself is logged too.
    StOnExit warn([&] { LogWarning("Default expression compilation failed - ", inText); });
    CompiledDefault compiled;
    compiled.node = CompileTableExpression(get_BaseTable(), inText, &compiled.goods);
    std::vector<I_FieldEx*> fields;
    if (compiled.node) {
        compiled.node->CollectFields(fields);
    }
    // A default may not read fields: an expression such as "Price * 2" collects one field and is
    // refused, while "1 + 1" collects none and passes.
    if (!compiled.node || !fields.empty()) {
        throw xFieldError(ERR_FIELD_WRONG_DEFAULT_EXPRESSION, mName);
    }
    warn.Dismiss();
    return compiled;
}

void Field_Imp::ReplaceDefaultExpression(const String& inText, const CompiledDefault& inCompiled) {
    // Only a compiled expression knows its sequences, one of which may have to be dropped with it.
    const bool hadExpression = get_HasDefaultExpression();
    // Must not move above the call that fills hadExpression, which may still have to compile the
    // old text.
    mDefaultExpression = inText;
    mDefaultNode = inCompiled.node;
    // Positions start at 1 and are walked downwards, so removing one does not shift those still to
    // be visited.
    for (std::uint32_t position = hadExpression ? get_GoodsCount() : 0; position != 0; --position) {
        const smart_ptr<I_Goods> goods = get_Goods(position);
        // A sequence that the new expression uses as well is kept. Going from an expression on
        // sequence S to another one on S neither releases nor removes it.
        if (goods && goods->get_DependencyKind() == EDependencyKind::kSequence &&
            std::ranges::count(inCompiled.goods, goods.get()) == 0) {
            goods->OnConsumerReleased(*this);
            RemoveGoods(*goods);
        }
    }
    for (I_Goods* goods : inCompiled.goods) {
        AddGoods(*goods);
    }
}

// More than a getter: it compiles a text that has no node yet and registers its goods. A failure
// is not remembered, so the next call compiles, and logs, again.
bool Field_Imp::get_HasDefaultExpression() {
    if (mDefaultNode || mDefaultExpression.isEmpty()) {
        return bool(mDefaultNode);
    }
    try {
        const CompiledDefault compiled = CompileDefaultExpression(mDefaultExpression);
        mDefaultNode = compiled.node;
        for (I_Goods* goods : compiled.goods) {
            AddGoods(*goods);
        }
        return true;
    } catch (const xException&) {
        // It has been logged. What the expression uses may be gone, and the field then defaults to NULL.
        return false;
    }
}

void Field_Imp::ClearDefaultExpressionNode() {
    // The text stays, so the next use compiles it anew.
    mDefaultNode = nullptr;
    RemoveGoodsOfKind(EDependencyKind::kSequence);
}

// Using the default

void Field_Imp::EvaluateDefaultExpression(I_Value& outValue) {
    if (!get_HasDefaultExpression()) {
        outValue.put_IsNull(true);
        return;
    }
    SetCurrentDb(mTable->get_DatabasePtr());
    // The node is kept from one evaluation to the next and has to forget its last result first.
    mDefaultNode->Reset();
    AssignValueByCategory(outValue, *mDefaultNode, 0);
}

// Without a default the present value is left alone, whereas SetDefaultOrNull would set it to
// NULL.
void Field_Imp::SetDefault() {
    if (mDefaultValue || !mDefaultExpression.isEmpty()) {
        SetDefaultOrNull(EUpdateMode::kForUpdate);
    }
}

void Field_Imp::SetDefaultOrNull(EUpdateMode inMode) {
    if (mDefaultValue) {
        get_ValueForUpdate(inMode)->Assign(*mDefaultValue);
    } else if (!mDefaultExpression.isEmpty()) {
        EvaluateDefaultExpression(*get_ValueForUpdate(inMode));
    } else {
        put_IsNull(true, inMode);
    }
}

// A fixed default is handed out as the very object the field holds, so changing the result would
// change the default. An expression gives a fresh value on each call. Null means that there is no
// default.
smart_ptr<I_Value> Field_Imp::ComputeDefaultValue() {
    if (mDefaultExpression.isEmpty()) {
        return mDefaultValue;
    }
    smart_ptr<I_Value> value = mValue->Clone(false);
    EvaluateDefaultExpression(*value);
    return value;
}

// Dependencies

String Field_Imp::get_Description() const {
    return "field '" + get_QualifiedName() + "'";
}

void Field_Imp::ReleaseGoods() {
    // Called for its effect: it compiles a default not compiled so far, which registers its goods
    // in time for the base class to release them.
    get_HasDefaultExpression();
    mDefaultNode = nullptr;
    Consumer_Imp::ReleaseGoods();
}

void Field_Imp::Invalidate() {
    if (I_Method* method = get_Method()) {
        method->Uncompile();
    } else {
        ClearDefaultExpressionNode();
    }
}

}  // namespace ork
