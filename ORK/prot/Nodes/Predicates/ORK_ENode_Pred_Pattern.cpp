/*
 * Evaluates LIKE, ILIKE and REGEX by compiling the pattern into a matcher and running the value's
 * text through it. TestPositive goes through HasPattern, which reads pattern and escape for the
 * record and calls Compile when either differs from the kept ones. A NULL value or pattern gives
 * unknown.
 */
#include "ORK/prot/Nodes/Predicates/ORK_ENode_Pred_Pattern.h"

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Special.h"
#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/I_Collator.h"
#include "ZShared/Unicode/RegExp_ICU.h"

namespace ork {
namespace {

constexpr FunctionDescriptor kLike{"LIKE", EFuncCategory::kPredicates, 2, 3, "arg1, arg2 [, arg3]"};
constexpr FunctionDescriptor kILike{"ILIKE", EFuncCategory::kPredicates, 2, 3, "arg1, arg2 [, arg3]"};
constexpr FunctionDescriptor kRegEx{"REGEX", EFuncCategory::kPredicates, 2, 2, "arg1, arg2"};

const FunctionDescriptor& DescriptorOf(EPredKind inKind) {
    if (inKind == EPredKind::kRegEx) {
        return kRegEx;
    }
    return inKind == EPredKind::kLike ? kLike : kILike;
}

}  // namespace

ENode_Pred_Pattern::ENode_Pred_Pattern(EPredKind inKind, smart_ptr<ENode> inValue, smart_ptr<ENode> inPattern,
                                       smart_ptr<ENode> inEscape, bool inIsNot)
    : Cloneable(DescriptorOf(inKind), {std::move(inValue), std::move(inPattern)}, inIsNot), mKind(inKind) {
    // Added only when given, as GetEscape tells by the argument count whether there is one.
    if (inEscape) {
        AddArg(std::move(inEscape));
    }
}

smart_ptr<ENode> ENode_Pred_Pattern::Resolve(Environment& ioEnvironment) {
    const auto* marker = dynamic_cast<const ENode_Marker*>(&Arg(0));
    // LIKE and ILIKE refuse this marker as their left side before anything is resolved; REGEX lets
    // it through.
    if (marker && marker->get_Word() == ENode_Marker::EWord::kValue && mKind != EPredKind::kRegEx) {
        throw xFieldError(ERR_FIELD_BAD_NAME);
    }
    return ENode_Pred::Resolve(ioEnvironment);
}

char16_t ENode_Pred_Pattern::GetEscape(RecID inRecID) {
    const std::u16string_view text = get_ArgCount() > 2 ? Arg(2).GetString(inRecID) : u"";
    // Only the first character counts, so an ESCAPE text of '#!' gives '#'.
    return text.empty() ? u'\\' : text.front();
}

smart_ptr<Predicate_Field_Text> ENode_Pred_Pattern::Compile() const {
    if (mKind == EPredKind::kRegEx) {
        // The expression is opened once as a trial, and the null returned on failure is what makes
        // HasPattern false.
        return RegExp_ICU().Open(*mPattern) ? CreateRegExPredicate(*mPattern) : nullptr;
    }
    // Never null from here on, which the dereference for the prefix search relies on.
    const I_Collator* collator = get_Collator() ? get_Collator() : &GetDefaultCollator();
    if (mKind == EPredKind::kILike) {
        return CreateLikePredicate(*mPattern, mEscape, collator);
    }
    // As the search of a field answers it.
    if (const auto prefix = GetLikePrefix(*mPattern, mEscape)) {
        return CreateStartsWithPredicate(*prefix, *collator);
    }
    return CreateLikePredicate(*mPattern, mEscape, nullptr);
}

bool ENode_Pred_Pattern::HasPattern(RecID inRecID) {
    const char16_t escape = GetEscape(inRecID);
    const auto pattern = Arg(1).TryString(inRecID);
    // The pattern is kept even when Compile gives null, so a bad expression is not tried again for
    // each record. A NULL pattern leaves the kept matcher alone: 'a%', NULL, 'a%' compiles once.
    if (pattern && (!mPattern || *mPattern != *pattern || mEscape != escape)) {
        mPattern = *pattern;
        mEscape = escape;
        mMatcher = Compile();
    }
    return pattern && mMatcher;
}

Truth ENode_Pred_Pattern::TestPositive(RecID inRecID) {
    const auto text = HasPattern(inRecID) ? Arg(0).TryString(inRecID) : std::nullopt;
    return text ? Truth(mMatcher->TestText(*text)) : std::nullopt;
}

}  // namespace ork
