#pragma once

#include <string_view>
#include <vector>

#include "ORK/prot/Nodes/Expressions/ORK_Node.h"
#include "ZShared/Strings/String.h"

namespace ork {
class ENode;
class ENode_TypeDef;
}  // namespace ork

namespace ork::zsql {

/// Writes the lines of a print form: a label at the current level, its parts one level deeper, each level
/// indented by two more blanks.
class PrintForm {
public:
    explicit PrintForm(std::vector<String>& ioLines) : mLines(ioLines) {}

    /// A line at the current level.
    void Line(const String& inText);
    /// A name on a line of its own; nothing for the empty text.
    void Name(const String& inName);
    /// "label = value".
    void Value(std::string_view inLabel, const String& inValue);
    void Value(std::string_view inLabel, std::int64_t inValue);
    /// The text of an expression on a line of its own; nothing for none.
    void Expression(const ENode* inExpression);
    /// What a node prints, at the current level: the name of its class when it has no print form; nothing
    /// for none.
    void Node(const ork::Node* inNode);
    /// A declared type as it is written: its name, its length or precision and scale, its array size.
    void Type(const ENode_TypeDef* inType);
    /// Where a secret stands only whether it was written, never its text.
    void Secret(std::string_view inLabel, bool inIsWritten);

    /// What inParts writes, one level deeper.
    template <class Parts>
    void Nested(Parts&& inParts) {
        ++mDepth;
        inParts();
        --mDepth;
    }

private:
    std::vector<String>& mLines;
    int mDepth = 0;
};

/// A node that has a print form, which debug output and the tests read. One that gives rows begins it
/// with the line "Query".
class PrintedNode {
public:
    virtual ~PrintedNode() = default;

    /// The lines that describe the node, each deeper level indented by two blanks.
    std::vector<String> Print() const;

protected:
    /// Writes the node's own lines, its label first.
    virtual void PrintNode(std::vector<String>& ioLines) const = 0;
};

/// The text of an expression in a print form: a constant's value, a name as it was written, else the
/// expression's kind.
String ExpressionText(const ENode& inExpression);

}  // namespace ork::zsql
