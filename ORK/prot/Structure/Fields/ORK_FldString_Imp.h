#pragma once

#include <string>

#include "ORK/prot/Structure/Fields/imp/ORK_Field_Imp.h"
#include "ORK/prot/Structure/SchemaObjects/ORK_Localizable_Imp.h"
#include "ORK/publ/Field/ORK_I_FldString.h"

namespace ork {

class Predicate_Field_Text;

/// What every text field adds to the Base that stores its bytes: a locale and a storage encoding, the
/// searches for parts of a text, and an index style with its option to index words.
template <class Base>
class FldString_Imp : public RefCounted<Base, I_FldString, Localizable_Imp> {
public:
    FldString_Imp(const String& inName, EValueType inType);
    ~FldString_Imp() override;

    // I_FieldEx
    smart_ptr<I_IndexStyle> get_IndexStyle() override;
    void put_IndexStyle(I_IndexStyle* inStyle) override;
    void DropAttributes() override;
    smart_ptr<I_RowSet> FindLike(const I_Value& inPattern, char16_t inEscape, I_RowSet* inSelection,
                                 ESearch inSearch) override;

    // I_FldString
    bool get_IndexByWords() const override { return this->HasFlags(kFieldIndexByWords); }
    void put_IndexByWords(bool inByWords) override;
    bool get_IsSingleByte() const override { return false; }
    smart_ptr<I_RowSet> FindStartsWith(const I_Value& inText, I_RowSet* inSelection,
                                       ESearch inSearch) override;
    smart_ptr<I_RowSet> FindEndsWith(const I_Value& inText, I_RowSet* inSelection, ESearch inSearch) override;
    smart_ptr<I_RowSet> FindContains(const I_Value& inText, I_RowSet* inSelection, ESearch inSearch) override;
    String GetIndexWords(const String& inText) override;

    // I_Localizable
    bool get_NeedByteSwap() const override;

protected:
    /// The text in the storage encoding, valid until the next call or a change of the text.
    StoredBytes EncodeForStorage(const I_Value& inText);
    /// The inverse.
    void DecodeFromStorage(StoredBytes inBytes, I_Value& outText);

    void OnTableBound(const I_PropertyContainer* inProperties) override;
    smart_ptr<I_Value> MakeSearchValue() const override;
    void CopySettingsFrom(const Field_Imp& inSource) override;

    void StoreOwnValues() override;
    void LoadOwnValues() override;
    void MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) override;
    void CheckAgainstSchema() override;

    void OnCollationChanged() override;
    void OnIndexKeysChanged() override;
    bool get_HoldsStoredText() const override;

private:
    /// How one search for a part of a text asks the index, and how it scans.
    struct PartSearch {
        const char* name;
        smart_ptr<BitSet> (*askIndex)(I_Index&, const I_Value&, RecID);
        smart_ptr<Predicate_Field_Text> (*makePredicate)(std::u16string_view, const I_Collator&);
        /// Whether it asks about the beginning of the whole text, which an index of words does not hold.
        bool isOfBeginning = false;
    };

    /// The texts that begin with the prefix: LIKE takes any beginning that equals it, LEFT compares as many
    /// units, or a shorter text whole.
    template <bool kWholeIfShorter>
    smart_ptr<I_RowSet> FindPrefix(const I_Value& inText, I_RowSet* inSelection, ESearch inSearch);

    smart_ptr<I_RowSet> FindPart(const PartSearch& inKind, const I_Value& inText, I_RowSet* inSelection,
                                 ESearch inSearch);
    std::uint32_t get_StoredStyleID() const;

    /// The style that was put; without one, get_IndexStyle makes a private one.
    smart_ptr<I_IndexStyle> mIndexStyle;
    std::string mEncodedText;
    String mDecodedText;
};

}  // namespace ork
