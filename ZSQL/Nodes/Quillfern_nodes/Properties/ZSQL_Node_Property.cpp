#include "ZSQL/Nodes/Quillfern_nodes/Properties/ZSQL_Node_Property.h"

#include <cstdint>
#include <typeinfo>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/Results/ORK_TableOnENodes.h"
#include "ORK/prot/Structure/Tables/Derived/ORK_TableOnValues.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ZSQL/Engine/Cursors/ZSQL_Cursor.h"
#include "ZSQL/Engine/ZSQL_ScratchTable.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Value.h"
#include "ZShared/Values/ValueFactory.h"
#include "ZShared/Values/Value_string.h"

namespace ork::zsql {
namespace {

constexpr const char* kKindTexts[] = {"Database", "Table",     "Connection", "Constraint", "Field",
                                      "Link",     "Procedure", "Sequence",   "Server",     "Trigger",
                                      "Type",     "Index",     "IndexStyle", "Global"};

smart_ptr<ENode> ValueNode(const PropertyValue& inValue) {
    struct Node {
        smart_ptr<ENode> operator()(std::monostate) const { return MakeRef<ENode_Null>(); }
        smart_ptr<ENode> operator()(std::int64_t inNumber) const { return MakeRef<ENode_Int>(inNumber); }
        smart_ptr<ENode> operator()(std::uint64_t inNumber) const {
            return MakeRef<ENode_Int>(static_cast<std::int64_t>(inNumber), EValueType::kULLong);
        }
        smart_ptr<ENode> operator()(const String& inText) const { return MakeRef<ENode_Str>(inText); }
        smart_ptr<ENode> operator()(PropertyMoment inMoment) const {
            const smart_ptr<I_Value> value = CreateValue(EValueType::kDateTime);
            value->put_LLong(inMoment.encoded);
            return CreateENodeFromValue(*value);
        }
    };
    return std::visit(Node{}, inValue);
}

/// Whether a value goes into a column of its own as a constant of it would, without the constant: a number
/// that a signed integer holds, a text, or none. A moment, and a larger number, take the constant's road.
bool IsPlain(const PropertyValue& inValue) {
    const auto* number = std::get_if<std::uint64_t>(&inValue);
    return !std::holds_alternative<PropertyMoment>(inValue) &&
           (!number || *number <= static_cast<std::uint64_t>(INT64_MAX));
}

/// A column for a plain value, typed as MakeTableOnENodes types the column of a constant of it: NULL as a
/// LONG, an integer as an LLONG, a text as a STRING as long as it is, compared by the database's collation.
/// A column of that name and type that an earlier row gave back serves as a new one would.
void AddPlainColumn(I_DatabaseEx& ioDatabase, TableOnValues& ioTable, std::span<const String> inNames,
                    std::size_t inPosition, const PropertyValue& inValue, SpareColumns* ioSpares) {
    const auto* text = std::get_if<String>(&inValue);
    const bool isNull = std::holds_alternative<std::monostate>(inValue);
    const EValueType type = text ? EValueType::kString : isNull ? EValueType::kLong : EValueType::kLLong;
    const ValueOptions options{.localizable = text ? QueryAs<I_Localizable>(&ioDatabase) : nullptr};
    // A name that is no identifier gives its column the name of its place, and the column given back is
    // taken again by that name: were it not, each such row would keep one more that no row takes.
    const bool isNamed = inPosition <= inNames.size() && !inNames[inPosition - 1].isEmpty();
    const String placeName = isNamed ? String() : ColumnNameAt(inNames, inPosition);
    const String& name = isNamed ? inNames[inPosition - 1] : placeName;
    ValueField* column = nullptr;
    if (ioSpares) {
        const I_Value& model = ioSpares->ModelOf(type, options);
        const std::uint32_t length =
            text ? static_cast<std::uint32_t>(text->length()) : model.get_Allocated();
        if (smart_ptr<ValueField> spare =
                ioSpares->TakeOwnNamed(name.view(), type, kFieldNullable | kFieldMethod, length)) {
            I_Value& own = *spare->get_Value();
            if (own.ResetLike(model)) {
                if (typeid(own) == typeid(Value_string)) {
                    static_cast<Value_string&>(own).put_Localizable(options.localizable);
                }
                spare->Restart(nullptr, 1);
            } else {
                spare->Restart(CreateValue(type, options), 1);
            }
            column = &ioTable.AddDeclaredColumn(std::move(spare));
        }
    }
    if (!column) {
        smart_ptr<I_Value> value = CreateValue(type, options);
        const std::uint32_t length =
            text ? static_cast<std::uint32_t>(text->length()) : value->get_Allocated();
        column = &ioTable.AddColumn(name, {type, std::move(value), length});
    }
    if (text) {
        column->AppendText(*text);
    } else if (isNull) {
        column->AppendNull();
    } else {
        const auto* number = std::get_if<std::int64_t>(&inValue);
        const std::int64_t integer =
            number ? *number : static_cast<std::int64_t>(std::get<std::uint64_t>(inValue));
        column->AppendIntegers(std::span(&integer, 1));
    }
}

const char* KindText(EPropertyKind inKind) {
    return kKindTexts[static_cast<int>(inKind)];
}

/// The names after OF: the field as its reference where it is printed, the connection's number.
void PrintTargetNames(PrintForm& ioForm, const PropertyKind& inKind, bool inWithField) {
    const PropertyTargetNames* target = inKind.get_Target();
    if (!target) {
        return;
    }
    for (const String& name : target->names) {
        ioForm.Name(name);
    }
    if (inWithField) {
        ioForm.Expression(target->field.get());
    }
    if (target->connection) {
        ioForm.Line(ToString(std::int64_t{*target->connection}));
    }
}

/// The kind's text, then its target.
void PrintKind(PrintForm& ioForm, EPropertyKind inKind, const PropertyKind& inKindNode) {
    ioForm.Line(KindText(inKind));
    PrintTargetNames(ioForm, inKindNode, false);
}

}  // namespace

// GET PROPERTY

void Node_GetProperty::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Get_Property");
    form.Nested([&] {
        PrintKind(form, mKindCode, *mKind);
        for (const String& name : mNames) {
            form.Line(name);
        }
    });
}

Node_GetProperty::Node_GetProperty(EPropertyKind inKind, PropertyTargetNames inTarget,
                                   std::vector<String> inNames)
    : mKindCode(inKind), mKind(MakePropertyKind(inKind, std::move(inTarget))), mNames(std::move(inNames)) {}

void Node_GetProperty::CheckStandsAlone() const {
    throw xZSQL_Semantic(ERR_SQL_SEMANTIC_ERROR);
}

void Node_GetProperty::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    mKind->RequireOwnTarget();
    mKind->Find(ioEnvironment, EPropertyLookup::kNamed);
}

std::vector<PropertyValue> Node_GetProperty::ReadValues() {
    std::vector<PropertyValue> values;
    values.reserve(mNames.size());
    for (const String& name : mNames) {
        values.push_back(mKind->Get(name));
    }
    return values;
}

Children<ENode> Node_GetProperty::ReadRow() {
    Children<ENode> row;
    row.reserve(mNames.size());
    for (const PropertyValue& value : ReadValues()) {
        row.emplace_back(ValueNode(value));
    }
    return row;
}

std::span<const String> Node_GetProperty::ColumnNames(std::vector<String>& outOwn) const {
    // Most names are identifiers, which name their columns as they stand.
    if (std::ranges::all_of(mNames, [](const String& inName) { return IsIdentifierName(inName.view()); })) {
        return mNames;
    }
    for (const String& name : mNames) {
        outOwn.push_back(IsIdentifierName(name.view()) ? name : String());
    }
    return outOwn;
}

std::vector<ResultColumn> Node_GetProperty::DescribeColumns(I_DatabaseEx& ioDatabase) {
    const Children<ENode> rows[] = {ReadRow()};
    std::vector<String> own;
    const std::span<const String> names = ColumnNames(own);
    std::vector<ResultColumn> columns;
    for (std::size_t index = 0; index < mNames.size(); ++index) {
        columns.push_back({ColumnNameAt(names, index + 1), ColumnTypeOfRows(ioDatabase, rows, index)});
    }
    return columns;
}

smart_ptr<I_TableEx> Node_GetProperty::DoExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    const std::vector<PropertyValue> values = ReadValues();
    std::vector<String> own;
    const std::span<const String> names = ColumnNames(own);
    // Most rows are of numbers and texts, which need no constants to type their columns.
    if (!std::ranges::all_of(values, IsPlain)) {
        Children<ENode> row;
        for (const PropertyValue& value : values) {
            row.emplace_back(ValueNode(value));
        }
        const Children<ENode> rows[] = {std::move(row)};
        return MakeTableOnENodes(ioEnvironment.get_Database(), rows, names);
    }
    const auto table = MakeRef<TableOnValues>(ioEnvironment.get_Database());
    SpareColumns* const spares = SpareColumns::OfThisThread();
    for (std::size_t index = 0; index < values.size(); ++index) {
        AddPlainColumn(ioEnvironment.get_Database(), *table, names, index + 1, values[index], spares);
    }
    mPlainRows = table.get();
    return table;
}

void Node_GetProperty::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    mPlainRows = nullptr;
    smart_ptr<I_TableEx> result = Run(ioEnvironment, ioExplain);
    // The row's columns go back to the thread's spares when its cursor lets go of it, unless the row was
    // sorted or cut into another table, or the host holds it still.
    smart_ptr<SparesOnRelease> spares =
        mPlainRows && result.get() == static_cast<const I_TableEx*>(mPlainRows)
            ? MakeRef<SparesOnRelease>(static_cast<TableOnValues&>(*result))
            : nullptr;
    mPlainRows = nullptr;
    Cursor& cursor = ioEnvironment.PublishValues(std::move(result));
    if (spares) {
        cursor.Hold(std::move(spares));
    }
}

// SET PROPERTY

Node_SetProperty::Node_SetProperty(EPropertyKind inKind, PropertyTargetNames inTarget,
                                   std::vector<String> inNames, Children<ENode> inValues)
    : mKindCode(inKind),
      mKind(MakePropertyKind(inKind, std::move(inTarget))),
      mNames(std::move(inNames)),
      mValues(std::move(inValues)) {}

void Node_SetProperty::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mKind->RequireOwnTarget();
    mKind->Find(ioEnvironment, EPropertyLookup::kNamed);
    if (mNames.size() != mValues.size()) {
        throw xCardinalitySQLError(mNames.size() > mValues.size() ? ERR_TOO_FEW_VALUES : ERR_TOO_MUCH_VALUES);
    }
    for (Child<ENode>& value : mValues) {
        ResolveInPlace(value, ioEnvironment);
    }
}

void Node_SetProperty::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    // Tested as the statement runs, when the variables of a block hold their values, and before anything is
    // set.
    // A statement names a few properties: whether each is built in is kept for the first 64, and asked again
    // beyond them.
    constexpr std::size_t kKept = 64;
    std::uint64_t builtIn = 0;
    for (std::size_t index = 0; index < mNames.size(); ++index) {
        const bool isBuiltIn = mKind->IsBuiltIn(mNames[index]);
        if (isBuiltIn && index < kKept) {
            builtIn |= std::uint64_t{1} << index;
        }
        if (isBuiltIn && mValues[index]->EvaluatesToNull(0)) {
            throw xDataSQLError(ERR_INVALID_PARAMETER_VALUE);
        }
    }
    for (std::size_t index = 0; index < mNames.size(); ++index) {
        if (index < kKept ? (builtIn >> index & 1) != 0 : mKind->IsBuiltIn(mNames[index])) {
            mKind->Set(mNames[index], *mValues[index]);
        } else {
            mKind->SetNotBuiltIn(mNames[index], *mValues[index]);
        }
    }
    ioEnvironment.NoteSchemaChange();
}

void Node_SetProperty::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("Set_Property");
    form.Nested([&] {
        PrintKind(form, mKindCode, *mKind);
        for (const String& name : mNames) {
            form.Line(name);
        }
        form.Line("=");
        for (const Child<ENode>& value : mValues) {
            form.Expression(value.get());
        }
    });
}

void Node_SetProperty::ResetSql() {
    for (Child<ENode>& value : mValues) {
        value->Reset();
    }
}

// SHOW PROPERTIES

Node_ShowProperty::Node_ShowProperty(EPropertyKind inKind, PropertyTargetNames inTarget)
    : mKindCode(inKind), mKind(MakePropertyKind(inKind, std::move(inTarget))) {}

void Node_ShowProperty::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line(String("Show_Property_") + KindText(mKindCode));
    form.Nested([&] { PrintTargetNames(form, *mKind, true); });
}

void Node_ShowProperty::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult, Node_Explain*) {
    mKind->Find(ioEnvironment, EPropertyLookup::kListed);
    I_Value& name = ioResult.AddVarChar("fld_name");
    I_Value& value = ioResult.AddText("fld_prop_value");
    I_Value* const flags[] = {
        &ioResult.AddColumn("fld_isSystem", EValueType::kBoolean),
        &ioResult.AddColumn("fld_isReadOnly", EValueType::kBoolean),
        &ioResult.AddColumn("fld_isTemporary", EValueType::kBoolean),
        &ioResult.AddColumn("fld_isInherited", EValueType::kBoolean),
    };
    const std::vector<PropertyRow> rows = mKind->List();
    ioResult.ColumnOf(name).AppendTexts(rows.size(),
                                        [&](std::size_t inRow) { return rows[inRow].name.view(); });
    ioResult.ColumnOf(value).AppendTexts(rows.size(),
                                         [&](std::size_t inRow) { return rows[inRow].value.view(); });
    std::vector<std::int64_t> isSet(rows.size());
    for (std::size_t bit = 0; bit < std::size(flags); ++bit) {
        for (std::size_t row = 0; row < rows.size(); ++row) {
            isSet[row] = (rows[row].flags & (1U << bit)) != 0 ? 1 : 0;
        }
        ioResult.AppendIntegers(*flags[bit], isSet);
    }
}

// The kinds

namespace {

template <template <EPropertyKind> class Node, class Result, class... Arguments>
smart_ptr<Result> MakeOfKind(EPropertyKind inKind, Arguments&&... inArguments) {
    using enum EPropertyKind;
    switch (inKind) {
        case kDatabase: return MakeRef<Node<kDatabase>>(std::forward<Arguments>(inArguments)...);
        case kTable: return MakeRef<Node<kTable>>(std::forward<Arguments>(inArguments)...);
        case kConnection: return MakeRef<Node<kConnection>>(std::forward<Arguments>(inArguments)...);
        case kConstraint: return MakeRef<Node<kConstraint>>(std::forward<Arguments>(inArguments)...);
        case kField: return MakeRef<Node<kField>>(std::forward<Arguments>(inArguments)...);
        case kLink: return MakeRef<Node<kLink>>(std::forward<Arguments>(inArguments)...);
        case kProcedure: return MakeRef<Node<kProcedure>>(std::forward<Arguments>(inArguments)...);
        case kSequence: return MakeRef<Node<kSequence>>(std::forward<Arguments>(inArguments)...);
        case kServer: return MakeRef<Node<kServer>>(std::forward<Arguments>(inArguments)...);
        case kTrigger: return MakeRef<Node<kTrigger>>(std::forward<Arguments>(inArguments)...);
        case kType: return MakeRef<Node<kType>>(std::forward<Arguments>(inArguments)...);
        case kIndex: return MakeRef<Node<kIndex>>(std::forward<Arguments>(inArguments)...);
        case kIndexStyle: return MakeRef<Node<kIndexStyle>>(std::forward<Arguments>(inArguments)...);
        case kGlobal: return MakeRef<Node<kGlobal>>(std::forward<Arguments>(inArguments)...);
    }
    return nullptr;
}

}  // namespace

smart_ptr<Node_QueryExpr> MakeGetProperty(EPropertyKind inKind, PropertyTargetNames inTarget,
                                          std::vector<String> inNames) {
    return MakeOfKind<Node_GetPropertyOf, Node_QueryExpr>(inKind, std::move(inTarget), std::move(inNames));
}

smart_ptr<Node_SetProperty> MakeSetProperty(EPropertyKind inKind, PropertyTargetNames inTarget,
                                            std::vector<String> inNames, Children<ENode> inValues) {
    return MakeOfKind<Node_SetPropertyOf, Node_SetProperty>(inKind, std::move(inTarget), std::move(inNames),
                                                            std::move(inValues));
}

smart_ptr<Node_QueryExpr> MakeShowProperty(EPropertyKind inKind, PropertyTargetNames inTarget) {
    return MakeOfKind<Node_ShowPropertyOf, Node_QueryExpr>(inKind, std::move(inTarget));
}

}  // namespace ork::zsql
