#pragma once

#include "ORK/publ/Field/ORK_I_Field.h"

namespace ork {

/// What STRING, VARCHAR, TEXT and JSON fields add. They also answer I_Localizable.
/// The searches compare under the field's collation; arguments and results are those of I_Field's.
class I_FldString : public Interface<I_FldString, 0x25F> {
public:
    /// Whether the index keeps a key for each word instead of one for each value.
    virtual bool get_IndexByWords() const = 0;
    virtual void put_IndexByWords(bool inByWords) = 0;
    /// Whether the current value takes one byte for each character.
    virtual bool get_IsSingleByte() const = 0;

    virtual smart_ptr<I_RowSet> FindStartsWith(const I_Value& inText, I_RowSet* inSelection = nullptr,
                                               ESearch inSearch = ESearch::kPreferIndexed) = 0;
    virtual smart_ptr<I_RowSet> FindEndsWith(const I_Value& inText, I_RowSet* inSelection = nullptr,
                                             ESearch inSearch = ESearch::kPreferIndexed) = 0;
    virtual smart_ptr<I_RowSet> FindContains(const I_Value& inText, I_RowSet* inSelection = nullptr,
                                             ESearch inSearch = ESearch::kPreferIndexed) = 0;

    /// The words that the index would file for a text, joined by blanks; empty without an index.
    virtual String GetIndexWords(const String& inText) = 0;
};

}  // namespace ork
