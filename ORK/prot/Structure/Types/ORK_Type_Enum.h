/*
 * Declares a schema-stored type whose values come from a list of texts, with a parallel list for
 * each further language. Each list is an IdentList, which pairs the texts in order with a map from
 * text to position. The default list is a member of its own and the others lie in a map by locale.
 * MakeText and ParseText stand between these lists and the single text kept in the schema, and
 * shared settings such as name and base type come from Type_Imp_Storable.
 */
#pragma once

#include <map>
#include <unordered_map>

#include "ORK/prot/Structure/Types/ORK_Type_Imp_Storable.h"
#include "ZShared/Values/I_Type_Enumerated.h"

namespace ork {

// The highest numbers that fit in one and in two bytes, 2^8 - 1 and 2^16 - 1. Counts and positions
// are std::uint16_t throughout, so a limit above 65535 could not be expressed.
inline constexpr std::uint16_t kEnum8Capacity = 255;
inline constexpr std::uint16_t kEnum16Capacity = 65535;

/// An enumeration: an ordered list of texts, and an equally long list for each further language.
/// Every check of an operation runs before its first change.
class Type_Enum final : public RefCounted<Type_Imp_Storable, I_Type_Enumerated> {
public:
    Type_Enum(std::uint32_t inID, I_DatabaseEx& inDatabase) : RefCounted(inID, inDatabase) {}

    // I_Type
    ETypeCategory get_Category() const override { return ETypeCategory::kEnumerated; }
    // Answers from a stored length without walking the lists, so a change to the texts has to keep
    // mLongestIdent up to date.
    std::int32_t get_MaxChars() const override { return mLongestIdent; }
    void put_DefaultValue(const String& inValue) override;

    // I_Type_Enumerated
    const String& get_EnumName() const override { return mName; }
    std::vector<String> get_Locales() const override;
    std::uint16_t get_MaxIdentCount() const override { return mMaxIdentCount; }
    void put_MaxIdentCount(std::uint16_t inCount) override;
    std::uint16_t get_IdentsCount() const override;
    const Idents& get_IdentsList() const override { return mDefaultList.get_Idents(); }
    const Idents& get_LocaleIdents(const String& inLocale) const override;
    const String& get_IdentString(std::uint16_t inPosition) const override;
    const String& get_LocaleIdentString(const String& inLocale, std::uint16_t inPosition) const override;
    std::uint16_t get_IdentIndex(std::u16string_view inIdent) const override;
    std::uint16_t get_LocaleIdentIndex(const String& inLocale, std::u16string_view inIdent) const override;
    void AddIdent(const String& inIdent) override;
    void AddIdents(const Idents& inIdents) override;
    void AddLocaleIdents(const String& inLocale, const Idents& inIdents) override;
    void DropLocale(const String& inLocale) override;
    void ChangeIdent(const String& inOld, const String& inNew) override;
    void ChangeLocaleIdent(const String& inLocale, const String& inOld, const String& inNew) override;

private:
    /// The texts of one language, with the way back from a text to its position.
    class IdentList {
    public:
        const Idents& get_Idents() const { return mIdents; }
        const String& At(std::uint16_t inPosition) const;
        std::uint16_t Find(std::u16string_view inIdent) const;
        void Append(const String& inIdent);
        void Replace(std::uint16_t inPosition, const String& inIdent);

    private:
        Idents mIdents;
        // Must agree with mIdents after each Append and Replace. A key has one position, so a text
        // that occurred twice in a list could be traced back to only one of its places.
        std::unordered_map<String, std::uint16_t, std::hash<String>, std::equal_to<>> mPositions;
    };

    // Overrides replace the base versions, which handle the ID, flags, default value and base type
    // ID, so those values are stored and loaded only if the base versions are called too.
    void StoreOwnValues() override;
    void LoadOwnValues() override;

    const IdentList& ListOrDefault(const String& inLocale) const;
    IdentList& OwnList(const String& inLocale);
    void Append(IdentList& ioList, const String& inIdent);
    void Change(IdentList& ioList, const String& inOld, const String& inNew);
    void FinishChange(bool inIsStoring);

    void CheckIdentText(const String& inIdent) const;
    void CheckIdentTexts(const Idents& inIdents, bool inMustBeNew) const;
    void CheckIsNewToType(const String& inIdent) const;

    /// The lists as the schema keeps them, such as :en:red,green,:de:rot,gruen,
    String MakeText() const;
    void ParseText(std::u16string_view inText);

    IdentList mDefaultList;
    // Adding a locale to a std::map leaves references to the other lists valid; dropping one ends
    // the references to its list.
    std::map<String, IdentList> mLocaleLists;
    std::int32_t mLongestIdent = 0;
    std::uint16_t mMaxIdentCount = kEnum8Capacity;
};

}  // namespace ork
