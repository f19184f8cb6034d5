#include "ZSQL/Nodes/Query_nodes/ZSQL_PrintedNode.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field_Desc.h"
#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_TypeDef.h"
#include "ZSQL/Nodes/Query_nodes/ZSQL_Node_QueryExpr.h"

namespace ork::zsql {
namespace {

/// The name of the node's class, without its namespace.
String KindOf(const ork::Node& inNode) {
    const char* mangled = typeid(inNode).name();
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
    std::string_view name = status == 0 && demangled ? std::string_view(demangled.get()) : mangled;
    // A class made from a template goes by the template's name.
    name = name.substr(0, name.find('<'));
    if (const std::size_t colon = name.rfind("::"); colon != std::string_view::npos) {
        name.remove_prefix(colon + 2);
    }
    return String(std::string(name));
}

}  // namespace

void PrintForm::Line(const String& inText) {
    mLines.push_back(String(std::string(2 * static_cast<std::size_t>(mDepth), ' ')) + inText);
}

void PrintForm::Name(const String& inName) {
    if (!inName.isEmpty()) {
        Line(inName);
    }
}

void PrintForm::Value(std::string_view inLabel, const String& inValue) {
    Line(String(std::string(inLabel)) + " = " + inValue);
}

void PrintForm::Value(std::string_view inLabel, std::int64_t inValue) {
    Value(inLabel, ToString(inValue));
}

void PrintForm::Expression(const ENode* inExpression) {
    if (inExpression) {
        Line(ExpressionText(*inExpression));
    }
}

void PrintForm::Node(const ork::Node* inNode) {
    if (!inNode) {
        return;
    }
    const auto* printed = dynamic_cast<const PrintedNode*>(inNode);
    if (!printed) {
        Line(KindOf(*inNode));
        return;
    }
    for (const String& line : printed->Print()) {
        Line(line);
    }
}

void PrintForm::Type(const ENode_TypeDef* inType) {
    if (!inType) {
        return;
    }
    String text = inType->mTypeName.isEmpty() ? String(Type2String(inType->mDataType)) : inType->mTypeName;
    if (inType->mPrecision != 0) {
        text += "(" + ToString(std::int64_t{inType->mPrecision}) +
                (inType->mScale != 0 ? ", " + ToString(std::int64_t{inType->mScale}) : String()) + ")";
    } else if (inType->mLength != 0) {
        text += "(" + ToString(std::int64_t{inType->mLength}) + ")";
    }
    if (inType->mArrayItemsCount != 0) {
        text += " ARRAY[" + ToString(std::int64_t{inType->mArrayItemsCount}) + "]";
    }
    Line(text);
}

void PrintForm::Secret(std::string_view inLabel, bool inIsWritten) {
    if (inIsWritten) {
        Value(inLabel, "<set>");
    }
}

std::vector<String> PrintedNode::Print() const {
    std::vector<String> lines;
    if (dynamic_cast<const Node_QueryExpr*>(this)) {
        lines.emplace_back("Query");
    }
    PrintNode(lines);
    return lines;
}

String ExpressionText(const ENode& inExpression) {
    auto& expression = const_cast<ENode&>(inExpression);
    if (dynamic_cast<const ENode_Null*>(&inExpression)) {
        return "NULL";
    }
    if (dynamic_cast<const ENode_Str*>(&inExpression)) {
        return "'" + String(expression.GetString(0)) + "'";
    }
    if (dynamic_cast<const ENode_Int*>(&inExpression) || dynamic_cast<const ENode_Double*>(&inExpression)) {
        return String(expression.GetString(0));
    }
    if (const auto* name = dynamic_cast<const ENode_Field_Desc*>(&inExpression)) {
        return name->mTableName.isEmpty() ? name->mFieldName : name->mTableName + "." + name->mFieldName;
    }
    return KindOf(inExpression);
}

}  // namespace ork::zsql
