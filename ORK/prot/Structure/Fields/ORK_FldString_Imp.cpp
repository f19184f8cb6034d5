/*
 * Adds to a bounded or a chained field what text needs: a locale and encoding, an index style,
 * indexing by words, and searches for parts of a text. Text passes through the storage converter
 * on its way to and from the file, or keeps its own bytes if there is none. The searches for a
 * beginning, an end or a part all meet in FindPart(), which asks the index if it can and otherwise
 * tests the records with a predicate. Changes that affect index keys lead to a rebuild once the
 * field has a storage.
 */
#include "ORK/prot/Structure/Fields/ORK_FldString_Imp.h"

#include "ORK/prot/Structure/Fields/ORK_FldBounded_Imp.h"
#include "ORK/prot/Structure/Fields/ORK_FldSegment_Imp.h"
#include "ORK/prot/Structure/Fields/imp/ORK_SearchIndex.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_FieldRules.h"
#include "ORK/publ/Field/ORK_Predicate_Field.h"
#include "ORK/publ/Index/ORK_I_IndexStyle.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Unicode/I_Converter.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork {

// Setting up

template <class Base>
FldString_Imp<Base>::FldString_Imp(const String& inName, EValueType inType)
    : RefCounted<Base, I_FldString, Localizable_Imp>(inName, inType) {}

template <class Base>
FldString_Imp<Base>::~FldString_Imp() = default;

// The table becomes the parent for locale settings, and get_NeedByteSwap() asks it later. The
// encoding for input and output is touched only if the properties name one.
template <class Base>
void FldString_Imp<Base>::OnTableBound(const I_PropertyContainer* inProperties) {
    Base::OnTableBound(inProperties);
    this->put_Parent(QueryAs<I_Localizable>(this->get_TablePtr()));
    this->SetLocaleFromProperties(inProperties);
    if (const smart_ptr<I_Property> encoding = FindProperty(inProperties, u"Encoding")) {
        this->put_IOEncoding(encoding->get_String());
    }
}

// The source has to be a text field too: the cast to a reference throws std::bad_cast for any
// other.
template <class Base>
void FldString_Imp<Base>::CopySettingsFrom(const Field_Imp& inSource) {
    Base::CopySettingsFrom(inSource);
    this->CopyLocalizable(dynamic_cast<const Localizable_Imp&>(inSource));
    this->OnStorageEncodingChanged();
}

// Locale and encoding

template <class Base>
bool FldString_Imp<Base>::get_NeedByteSwap() const {
    const I_Localizable* parent = this->get_Parent();
    return parent && parent->get_NeedByteSwap();
}

// The order of the tests matters, as get_Storage() may be used only once a storage exists. Files
// without records do not count as stored text.
template <class Base>
bool FldString_Imp<Base>::get_HoldsStoredText() const {
    return this->get_FldStorage() && this->get_Storage().get_HasFiles() &&
           this->get_BaseTable().get_RecordCount() != 0;
}

// Keys are ordered by the collation, so an index built under the old one could no longer be
// searched correctly.
template <class Base>
void FldString_Imp<Base>::OnCollationChanged() {
    if (this->get_FldStorage()) {
        this->RebuildIndexes();
    }
}

template <class Base>
void FldString_Imp<Base>::OnIndexKeysChanged() {
    // An index that is open has read its keys in the old encoding, and would go on writing them so.
    if (this->get_FldStorage()) {
        this->RebuildIndexes();
    }
}

// The result is a view, either of inText's own data or of mEncodedText. Use it before inText
// changes and before the next call, which overwrites the buffer.
template <class Base>
StoredBytes FldString_Imp<Base>::EncodeForStorage(const I_Value& inText) {
    const I_Converter* converter = this->get_StorageConverter();
    if (!converter) {
        return inText.get_Data();
    }
    mEncodedText.clear();
    converter->FromUnicode(inText.get_TextView(), mEncodedText);
    return {reinterpret_cast<const std::uint8_t*>(mEncodedText.data()), mEncodedText.size()};
}

template <class Base>
void FldString_Imp<Base>::DecodeFromStorage(StoredBytes inBytes, I_Value& outText) {
    const I_Converter* converter = this->get_StorageConverter();
    if (!converter) {
        // Without a converter the bytes are UTF-16 units, and an odd last byte is left off: of 7
        // bytes, 7 - 1 = 6 are taken, which make 3 units.
        outText.put_Data(inBytes.first(inBytes.size() - inBytes.size() % sizeof(char16_t)));
        return;
    }
    mDecodedText.clear();
    converter->ToUnicode({reinterpret_cast<const char*>(inBytes.data()), inBytes.size()}, mDecodedText);
    outText.put_String(mDecodedText);
}

// The index

template <class Base>
smart_ptr<I_IndexStyle> FldString_Imp<Base>::get_IndexStyle() {
    // A field without a style gets one of its own at the first request. For table 12 and field 5
    // its name is "_tmp_12_5".
    if (!mIndexStyle) {
        const I_TableEx& table = this->get_BaseTable();
        const String name = "_tmp_" + ToString(table.get_ID()) + "_" + ToString(this->get_ID());
        mIndexStyle = MakeIndexStyle(*table.get_DatabasePtr(), name, true, 0);
    }
    // An index reads the option when it is made, so a shared style serves each field as it needs.
    I_PropertyContainer& options = *QueryAs<I_PropertyContainer>(mIndexStyle);
    // Removed even if it is added again below, so that the setting of the last field that used the
    // style is not carried over.
    options.RemoveByName(Prop_ByWords::kName);
    if (get_IndexByWords()) {
        options.Add(MakeRef<Prop_ByWords>(true));
    }
    return mIndexStyle;
}

// The schema gets 0 both for no style and for a temporary one, and LoadOwnValues() reads 0 as no
// style.
template <class Base>
std::uint32_t FldString_Imp<Base>::get_StoredStyleID() const {
    return mIndexStyle && !mIndexStyle->get_IsTemporary() ? mIndexStyle->get_ID() : 0;
}

template <class Base>
void FldString_Imp<Base>::put_IndexStyle(I_IndexStyle* inStyle) {
    const Field_Imp::SchemaChange change(*this);
    // Has to come before get_StoredStyleID(), which reads the member. A null style is stored as 0,
    // and the next get_IndexStyle() makes a temporary one.
    mIndexStyle = inStyle;
    change.PutNumber(ESchemaItem::kFieldIndexStyleID, get_StoredStyleID());
    if (change.get_IsLive()) {
        this->get_Storage().RebuildIndex();
    }
}

template <class Base>
void FldString_Imp<Base>::put_IndexByWords(bool inByWords) {
    const Field_Imp::SchemaChange change(*this);
    // Setting the present value again leaves the index flag and the schema number alone.
    if (inByWords != get_IndexByWords()) {
        this->get_Storage().ChangeIndexFlag(kFieldIndexByWords, inByWords);
        change.PutNumber(ESchemaItem::kFieldByWords, inByWords);
    }
}

template <class Base>
void FldString_Imp<Base>::DropAttributes() {
    Base::DropAttributes();
    put_IndexByWords(false);
}

template <class Base>
String FldString_Imp<Base>::GetIndexWords(const String& inText) {
    I_Index* index = this->get_Storage().get_Index(true);
    // A field for which the storage gives no index answers an empty string.
    return index ? index->PrepareWords(inText) : String();
}

// Searches

template <class Base>
smart_ptr<I_Value> FldString_Imp<Base>::MakeSearchValue() const {
    // Without a limit: a longer text equals no value, but it can be a bound.
    return CreateValue(this->mValue->get_Type(), {.localizable = this});
}

template <class Base>
smart_ptr<I_RowSet> FldString_Imp<Base>::FindLike(const I_Value& inPattern, char16_t inEscape,
                                                  I_RowSet* inSelection, ESearch inSearch) {
    const String pattern = inPattern.get_String();
    // A pattern that does not come down to a plain prefix is left to the general search of the
    // base class.
    const auto prefix = GetLikePrefix(pattern, inEscape);
    if (!prefix) {
        return Base::FindLike(inPattern, inEscape, inSelection, inSearch);
    }
    // Under the collation whatever index the field has, or none, as an expression tests it.
    return FindPrefix<false>(*CreateValueString(*prefix), inSelection, inSearch);
}

// Answers the records whose text matches inKind, or null if the searched text is NULL. inKind
// brings the same search in two forms, a question to an index and a predicate, so both routes must
// agree on what matches.
template <class Base>
smart_ptr<I_RowSet> FldString_Imp<Base>::FindPart(const PartSearch& inKind, const I_Value& inText,
                                                  I_RowSet* inSelection, ESearch inSearch) {
    const smart_ptr<I_Value> text = MakeSearchValue();
    text->Assign(inText);
    // A part longer than the field can hold may still be found under the collator, as "ss" in "ß".
    if (text->get_IsNull()) {
        return nullptr;
    }
    // A hashed index does not keep the text that a partial match needs. An index by words knows
    // where words begin, not values: asked for the beginning "wo" it would also offer "hello
    // world".
    const bool hasUsableIndex = !this->get_IndexHashed() && !(inKind.isOfBeginning && get_IndexByWords());
    const I_Index* index = hasUsableIndex ? this->get_Storage().get_Index(true) : nullptr;
    if (!CanSearchUseIndex(*this, index, text.get(), inSearch)) {
        const auto predicate = inKind.makePredicate(text->get_TextView(), *this->get_Collator());
        // This route passes the selection on to the formula search, while the index route below
        // restricts its result afterwards.
        return this->FindByFormula(inSelection, *predicate, true, nullptr);
    }

    this->WarnOfSearchForWords(inKind.name, *text);
    // The index is asked about the whole table, so the size limit is the physical record count and
    // not the size of the selection.
    const RecID maxRecID = this->get_BaseTable().get_PhysicalRecordCount();
    const auto ask = [&](I_Index& inIndex) { return inKind.askIndex(inIndex, *text, maxRecID); };
    return Base::Restrict(this->SearchIndex(ask), inSelection);
}

// kWholeIfShorter goes to the index and to the predicate alike, so the answer does not depend on
// the route. As a template argument it can be used in both lambdas without a capture.
template <class Base>
template <bool kWholeIfShorter>
smart_ptr<I_RowSet> FldString_Imp<Base>::FindPrefix(const I_Value& inText, I_RowSet* inSelection,
                                                    ESearch inSearch) {
    const PartSearch kind{"FindStartsWith",
                          [](I_Index& ioIndex, const I_Value& inPrefix, RecID inMaxRecID) {
                              return ioIndex.FindStartsWith(inPrefix, inMaxRecID, kWholeIfShorter);
                          },
                          [](std::u16string_view inPrefix, const I_Collator& inCollator) {
                              return CreateStartsWithPredicate(inPrefix, inCollator, kWholeIfShorter);
                          },
                          true};
    return FindPart(kind, inText, inSelection, inSearch);
}

template <class Base>
smart_ptr<I_RowSet> FldString_Imp<Base>::FindStartsWith(const I_Value& inText, I_RowSet* inSelection,
                                                        ESearch inSearch) {
    return FindPrefix<true>(inText, inSelection, inSearch);
}

template <class Base>
smart_ptr<I_RowSet> FldString_Imp<Base>::FindEndsWith(const I_Value& inText, I_RowSet* inSelection,
                                                      ESearch inSearch) {
    const auto ask = [](I_Index& ioIndex, const I_Value& inSuffix, RecID inMaxRecID) {
        return ioIndex.FindEndsWith(inSuffix, inMaxRecID);
    };
    // The mark for a search of the beginning is left out, so an index by words is not ruled out
    // here as it is for FindPrefix().
    return FindPart({"FindEndsWith", ask, CreateEndsWithPredicate}, inText, inSelection, inSearch);
}

template <class Base>
smart_ptr<I_RowSet> FldString_Imp<Base>::FindContains(const I_Value& inText, I_RowSet* inSelection,
                                                      ESearch inSearch) {
    const auto ask = [](I_Index& ioIndex, const I_Value& inPart, RecID inMaxRecID) {
        return ioIndex.FindContains(inPart, inMaxRecID);
    };
    return FindPart({"FindContains", ask, CreateContainsPredicate}, inText, inSelection, inSearch);
}

// The schema

template <class Base>
void FldString_Imp<Base>::StoreOwnValues() {
    this->SaveLocalizable();
    Base::StoreOwnValues();
    this->StoreNumber(ESchemaItem::kFieldByWords, get_IndexByWords());
    this->StoreNumber(ESchemaItem::kFieldIndexStyleID, get_StoredStyleID());
}

template <class Base>
void FldString_Imp<Base>::LoadOwnValues() {
    Base::LoadOwnValues();
    this->LoadLocalizable();
    // With a stored 0 the style stays unset, and get_IndexStyle() makes one when it is needed.
    if (const std::int64_t styleID = this->GetStoredNumber(ESchemaItem::kFieldIndexStyleID)) {
        mIndexStyle = this->get_TablePtr()->get_DatabasePtr()->get_IndexStyleByID(styleID);
    }
}

// The setting for words is read from the schema here, as a field flag, which is why
// LoadOwnValues() does not load it.
template <class Base>
void FldString_Imp<Base>::MakeProperties(FieldFlags& ioFlags, I_PropertyContainer& ioProperties) {
    Base::MakeProperties(ioFlags, ioProperties);
    if (this->GetStoredNumber(ESchemaItem::kFieldByWords) != 0) {
        ioFlags |= kFieldIndexByWords;
    }
}

template <class Base>
void FldString_Imp<Base>::CheckAgainstSchema() {
    // The stored number is turned into a bool first, so any value other than 0 agrees with a set
    // flag.
    this->CheckAttribute((this->GetStoredNumber(ESchemaItem::kFieldByWords) != 0) == get_IndexByWords(),
                         "IndexByWords");
    Base::CheckAgainstSchema();
}

// The member functions are defined in a source file, so a further base class needs its own line
// here, or its users will not link.
template class FldString_Imp<FldBounded_Imp>;
template class FldString_Imp<FldSegment_Imp>;

}  // namespace ork
