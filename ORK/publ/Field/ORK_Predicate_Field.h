#pragma once

#include <optional>
#include <string_view>

#include "ZShared/Objects/Unknown.h"

namespace ork {

class I_Collator;
class I_Value;

/// One question about a value of a field, asked of each record by a scan or of each key by an index.
/// A predicate does not look for NULL itself, and is used by one thread at a time unless it says otherwise.
class Predicate_Field : public RefCounted<> {
public:
    virtual bool TestValue(const I_Value& inValue) = 0;
    /// Whether several threads may test values with it at once, as a long scan that shares out its records
    /// does: true where the test keeps no state of its own.
    virtual bool get_IsSharable() const { return false; }
};

/// A predicate on the text form of a value.
class Predicate_Field_Text : public Predicate_Field {
public:
    bool TestValue(const I_Value& inValue) final;
    virtual bool TestText(std::u16string_view inText) = 0;
};

// The predicates copy the pattern; a collator must outlive its predicate.

/// The text before the final "%" of a LIKE pattern that has no other special character: such a pattern
/// finds the texts that begin with it under the collation, and the others compare units exactly.
std::optional<std::u16string_view> GetLikePrefix(std::u16string_view inPattern, char16_t inEscape);

/// With a collator the match ignores case. inEscape is 0 for none.
smart_ptr<Predicate_Field_Text> CreateLikePredicate(std::u16string_view inPattern, char16_t inEscape,
                                                    const I_Collator* inCollator);
/// Matches anywhere in the text. A pattern that does not compile accepts nothing.
smart_ptr<Predicate_Field_Text> CreateRegExPredicate(std::u16string_view inPattern);
/// As TextStartsWith: LIKE takes any beginning that equals the prefix, LEFT as many units or a shorter
/// text whole (inWholeIfShorter).
smart_ptr<Predicate_Field_Text> CreateStartsWithPredicate(std::u16string_view inPattern,
                                                          const I_Collator& inCollator,
                                                          bool inWholeIfShorter = false);
/// As RIGHT compares: a shorter text whole.
smart_ptr<Predicate_Field_Text> CreateEndsWithPredicate(std::u16string_view inPattern,
                                                        const I_Collator& inCollator);
smart_ptr<Predicate_Field_Text> CreateContainsPredicate(std::u16string_view inPattern,
                                                        const I_Collator& inCollator);

}  // namespace ork
