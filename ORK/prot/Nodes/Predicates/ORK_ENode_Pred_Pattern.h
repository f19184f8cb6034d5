#pragma once

#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred.h"

namespace ork {

class Predicate_Field_Text;

/// value [NOT] LIKE, ILIKE or REGEX pattern. It matches as a field's own search does, and compiles the
/// pattern again only when that changes. A regular expression that does not compile makes it unknown.
class ENode_Pred_Pattern final : public Cloneable<ENode_Pred_Pattern, ENode_Pred_Negatable> {
public:
    /// inKind is kLike, kILike or kRegEx. inEscape may be null.
    ENode_Pred_Pattern(EPredKind inKind, smart_ptr<ENode> inValue, smart_ptr<ENode> inPattern,
                       smart_ptr<ENode> inEscape, bool inIsNot);

    EPredKind get_PredKind() const override { return mKind; }

    /// The backslash, unless ESCAPE gives a character.
    char16_t GetEscape(RecID inRecID);

    /// Whether the record's pattern is neither NULL nor invalid.
    bool HasPattern(RecID inRecID);

    smart_ptr<ENode> Resolve(Environment& ioEnvironment) override;

private:
    Truth TestPositive(RecID inRecID) override;
    smart_ptr<Predicate_Field_Text> Compile() const;

    EPredKind mKind;
    std::optional<String> mPattern;
    char16_t mEscape = 0;
    smart_ptr<Predicate_Field_Text> mMatcher;
};

}  // namespace ork
