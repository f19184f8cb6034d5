/*
 * Runs ALTER TYPE in two steps that meet in a plain pointer to the type. PreprocessSql looks the
 * type up by name, stores the pointer and has the statement's action check itself against the
 * type. ExecuteSql then lets the same action change the type, so it relies on PreprocessSql having
 * run first. The actions hold the parsed texts, and Apply does not repeat the checks that Check
 * made on them.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Types/ZSQL_Node_Alter_Type.h"

#include <algorithm>
#include <unordered_set>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Type/ORK_I_Type.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Values/I_Type_Enumerated.h"

namespace ork::zsql {

namespace {

using Texts = std::vector<String>;

I_Type_Enumerated& AsEnumeration(I_Type& inType) {
    auto* enumeration = QueryAs<I_Type_Enumerated>(&inType);
    if (!enumeration) {
        throw xTypeError(ERR_TYPE_WRONG_CATEGORY, inType.get_Name());
    }
    return *enumeration;
}

bool HasLocale(const I_Type_Enumerated& inType, const String& inLocale) {
    return std::ranges::count(inType.get_Locales(), inLocale) != 0;
}

/// Throws unless the texts are valid, and differ from each other and from those that a list has already.
void CheckNewTexts(const I_Type& inType, const Texts& inPresent, const Texts& inNew) {
    // The set holds views into both lists, so the strings of both must outlive it.
    std::unordered_set<std::u16string_view> taken(inPresent.begin(), inPresent.end());
    for (const String& text : inNew) {
        if (!IsValidEnumValueText(text)) {
            throw xValueError(ERR_ENUM_VALUE_INVALID, text, inType.get_Name());
        }
        // Insertion fails for a text that the list has already and for one repeated in the
        // statement: with a present and b, b as new, the second b throws.
        if (!taken.insert(text).second) {
            throw xDBError(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, text);
        }
    }
}

}  // namespace

void Node_Alter_Type::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mType = ioEnvironment.get_Database().FindType(mTypeName);
    if (!mType) {
        throw xTypeError(ERR_TYPE_NOT_FOUND, mTypeName);
    }
    mAction->Check(ioEnvironment, *mType);
}

void Node_Alter_Type::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    mAction->Apply(*mType);
    ioEnvironment.get_Database().Flush();
    ioEnvironment.NoteSchemaChange();
}

// RENAME

void Node_Alter_Type_Rename::Check(const SqlEnvironment& inEnvironment, I_Type&) const {
    CheckTypeNameIsUnique(inEnvironment.get_Database(), mNewName);
}

void Node_Alter_Type_Rename::Apply(I_Type& ioType) const {
    ioType.put_Name(mNewName);
}

// ADD VALUES

void Node_Alter_Type_AddValues::AddLocale(String inLocale, std::vector<String> inTexts) {
    if (std::ranges::find(mLocales, inLocale, &LocaleTexts::locale) != mLocales.end()) {
        throw xTypeError(ERR_TYPE_LOCALE_NAME_NOT_UNIQUE, inLocale);
    }
    mLocales.push_back({std::move(inLocale), std::move(inTexts)});
}

void Node_Alter_Type_AddValues::Check(const SqlEnvironment&, I_Type& inType) const {
    const I_Type_Enumerated& type = AsEnumeration(inType);
    CheckNewTexts(inType, type.get_IdentsList(), mValues);
    for (const auto& [locale, texts] : mLocales) {
        const bool isKnown = HasLocale(type, locale);
        // For a type with 3 values that gains 2, a locale that it has needs 2 texts, and a new
        // locale needs 2 + 3 = 5.
        const std::size_t expected = mValues.size() + (isKnown ? 0 : type.get_IdentsCount());
        if (texts.size() != expected) {
            throw xTypeError(ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT, inType.get_Name(), locale,
                             ToString(expected));
        }
        CheckNewTexts(inType, isKnown ? type.get_LocaleIdents(locale) : Texts(), texts);
    }
}

void Node_Alter_Type_AddValues::Apply(I_Type& ioType) const {
    I_Type_Enumerated& type = AsEnumeration(ioType);
    // The values go in first: a new locale's list covers old and new values together, and the loop
    // below finds each new value in a known locale by its default text.
    type.AddIdents(mValues);
    for (const auto& [locale, texts] : mLocales) {
        if (!HasLocale(type, locale)) {
            type.AddLocaleIdents(locale, texts);
            continue;
        }
        // Each language has received the default texts.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // Check made both lists equally long, so i is valid in both. A text equal to the
            // default one is in place already and is skipped.
            if (texts[i] != mValues[i]) {
                type.ChangeLocaleIdent(locale, mValues[i], texts[i]);
            }
        }
    }
}

// CHANGE VALUE

void Node_Alter_Type_Change::Check(const SqlEnvironment&, I_Type& inType) const {
    const I_Type_Enumerated& type = AsEnumeration(inType);
    // The present texts include the old one, so changing a text to itself is refused as ambiguous.
    CheckNewTexts(inType, type.get_LocaleIdents(mLocale), {mNewText});
    // Index 0 means that the locale has no such text.
    if (type.get_LocaleIdentIndex(mLocale, mOldText) == 0) {
        throw xDBError(ERR_DB_IDENTIFIER_NOT_FOUND, mOldText);
    }
}

void Node_Alter_Type_Change::Apply(I_Type& ioType) const {
    if (mLocale.isEmpty() || mLocale == "en") {
        AsEnumeration(ioType).ChangeIdent(mOldText, mNewText);
    } else {
        AsEnumeration(ioType).ChangeLocaleIdent(mLocale, mOldText, mNewText);
    }
}

// DROP VALUES

void Node_Alter_Type_Drop_Locale::Check(const SqlEnvironment&, I_Type& inType) const {
    // Called for its throw alone; the locale name is not looked up here but goes to DropLocale as
    // written.
    AsEnumeration(inType);
}

void Node_Alter_Type_Drop_Locale::Apply(I_Type& ioType) const {
    AsEnumeration(ioType).DropLocale(mLocale);
}

}  // namespace ork::zsql
