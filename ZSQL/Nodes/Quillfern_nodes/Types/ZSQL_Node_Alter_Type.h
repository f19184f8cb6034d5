#pragma once

#include <vector>

#include "ZSQL/Engine/ZSQL_SqlNode.h"
#include "ZShared/Strings/String.h"

namespace ork {
class I_Type;
}  // namespace ork

namespace ork::zsql {

class Node_Alter_Type_Action : public Node {
public:
    /// Makes every check, so that a refused statement changes nothing.
    virtual void Check(const SqlEnvironment& inEnvironment, I_Type& inType) const = 0;
    virtual void Apply(I_Type& ioType) const = 0;
};

/// ALTER TYPE name action. The database is flushed afterwards.
class Node_Alter_Type final : public Cloneable<Node_Alter_Type, SqlNode> {
public:
    Node_Alter_Type(String inTypeName, smart_ptr<Node_Alter_Type_Action> inAction)
        : mTypeName(std::move(inTypeName)), mAction(std::move(inAction)) {}

    void PreprocessSql(SqlEnvironment& ioEnvironment) override;
    void ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) override;

private:
    String mTypeName;
    Child<Node_Alter_Type_Action> mAction;
    I_Type* mType = nullptr;
};

class Node_Alter_Type_Rename final : public Cloneable<Node_Alter_Type_Rename, Node_Alter_Type_Action> {
public:
    explicit Node_Alter_Type_Rename(String inNewName) : mNewName(std::move(inNewName)) {}

    void Check(const SqlEnvironment& inEnvironment, I_Type&) const override;
    void Apply(I_Type& ioType) const override;

private:
    String mNewName;
};

// The other actions refuse a type that is no enumeration.

/// Appends values. A locale that the type has needs a text for each new value, a new locale one for every
/// value.
class Node_Alter_Type_AddValues final : public Cloneable<Node_Alter_Type_AddValues, Node_Alter_Type_Action> {
public:
    explicit Node_Alter_Type_AddValues(std::vector<String> inValues) : mValues(std::move(inValues)) {}

    /// Throws ERR_TYPE_LOCALE_NAME_NOT_UNIQUE for a locale that was given before.
    void AddLocale(String inLocale, std::vector<String> inTexts);

    void Check(const SqlEnvironment&, I_Type& inType) const override;
    void Apply(I_Type& ioType) const override;

private:
    struct LocaleTexts {
        String locale;
        std::vector<String> texts;
    };

    std::vector<String> mValues;
    std::vector<LocaleTexts> mLocales;
};

/// Gives a value another text in one language; an empty locale is the default one.
class Node_Alter_Type_Change final : public Cloneable<Node_Alter_Type_Change, Node_Alter_Type_Action> {
public:
    Node_Alter_Type_Change(String inLocale, String inOldText, String inNewText)
        : mLocale(std::move(inLocale)), mOldText(std::move(inOldText)), mNewText(std::move(inNewText)) {}

    void Check(const SqlEnvironment&, I_Type& inType) const override;
    void Apply(I_Type& ioType) const override;

private:
    String mLocale;
    String mOldText;
    String mNewText;
};

class Node_Alter_Type_Drop_Locale final
    : public Cloneable<Node_Alter_Type_Drop_Locale, Node_Alter_Type_Action> {
public:
    explicit Node_Alter_Type_Drop_Locale(String inLocale) : mLocale(std::move(inLocale)) {}

    void Check(const SqlEnvironment&, I_Type& inType) const override;
    void Apply(I_Type& ioType) const override;

private:
    String mLocale;
};

}  // namespace ork::zsql
