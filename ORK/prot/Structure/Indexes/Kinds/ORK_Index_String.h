#pragma once

#include <optional>

#include "ORK/prot/Structure/Indexes/Keys/ORK_KeyFormat_Text.h"
#include "ORK/prot/Structure/Indexes/Kinds/ORK_Index_Plain.h"
#include "ORK/prot/Structure/Indexes/Kinds/ORK_WordSplitter.h"

namespace ork {

class I_IndexStyle;

/// The index of texts, in the order of their collation. By words, it files a record under each distinct
/// word of its text, or under the whole text when that has no words.
class Index_String final : public Index_NotUnique {
public:
    /// inStyle, which may be null, is read once.
    Index_String(const IndexDefinition& inDefinition, I_IndexStyle* inStyle);

    bool get_IsByWords() const override { return mWords.has_value(); }
    std::span<const KeyBytes> MakeKeys(const I_Value& inValue) override;

    smart_ptr<BitSet> FindStartsWith(const I_Value& inText, RecID inMaxRecID, bool inWholeIfShorter) override;
    smart_ptr<BitSet> FindEndsWith(const I_Value& inText, RecID inMaxRecID) override;
    smart_ptr<BitSet> FindContains(const I_Value& inText, RecID inMaxRecID) override;

    String PrepareWords(std::u16string_view inText) override;
    std::uint32_t WordCount(std::u16string_view inText) override;

private:
    KeyFormat_Text& get_TextFormat() const { return static_cast<KeyFormat_Text&>(*mFormat); }
    const I_Collator& get_Collator() const;
    /// A range of entries outside which no key begins with the prefix.
    EntryRange LocatePrefix(const String& inPrefix);

    std::optional<WordSplitter> mWords;
    std::vector<KeyBytes> mWordKeys;
};

}  // namespace ork
