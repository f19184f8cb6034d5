/*
 * Checks the rules for named types in a database, above all enumerated ones: how their item lists
 * grow, are renamed and translated, and when a type may be changed or dropped. Each test starts
 * from one enum of two items and changes it through the type interfaces. Several then reopen the
 * database, so that what they check next has been stored. Refusals are checked by error code.
 */
#include "ORK/publ/Type/ORK_TypeRules.h"
#include "tests/Fields/FieldTest.h"

namespace ork::test {
namespace {

using Idents = I_Type_Enumerated::Idents;

class TypesTest : public FieldTest {
protected:
    TypesTest() { AddEnumType("color", {"red", "green"}); }

    // Looks the type up at each call, so it can be used again after Reopen. The result is
    // dereferenced unchecked: the name must exist, and a test for absence calls FindType itself.
    I_Type& Type(const String& inName = "color") const { return *mDatabase->FindType(inName); }
    I_Type_Enumerated& Colors() const { return *QueryAs<I_Type_Enumerated>(&Type()); }
};

TEST_F(TypesTest, BuiltInTypesCannotBeChanged) {
    EXPECT_EQ(Type("DateTime").get_MaxChars(), 24);
    EXPECT_EQ(TypeKindToText(Type("Integer")), "zcIntegerType");
    EXPECT_EQ(TypeKindToText(Type()), "zcEnumeratedType8");
    EXPECT_ERROR(ERR_TYPE_HAS_INTERNAL_CATEGORY, Type("Integer").put_Name("Whole"));
    EXPECT_ERROR(ERR_TYPE_UNKNOWN_CATEGORY, CreateTypeOfKind(1, *mDatabase, ETypeCategory::kComposite));
}

TEST_F(TypesTest, ItemsAndLanguagesSurviveReopening) {
    Idents many;
    for (int i = 0; i < 3000; ++i) {
        many.push_back("item" + ToString(i));
    }
    Colors().AddLocaleIdents("de", {"rot", "grün"});
    // Must come before AddIdents, as 3000 more items do not fit the small enum.
    Colors().put_MaxIdentCount(65535);
    Colors().AddIdents(many);
    Type().put_DefaultValue("red");
    Colors().ChangeIdent("red", "crimson");
    Colors().ChangeLocaleIdent("de", "item0", "Ding");
    Reopen();

    EXPECT_EQ(Colors().get_IdentsCount(), 3002);
    // Indexes count from 1 and 0 means not found: red and green take 1 and 2, item0 takes 3, so
    // item2999 is 3002.
    EXPECT_EQ(Colors().get_IdentIndex(u"item2999"), 3002);
    EXPECT_EQ(Colors().get_IdentIndex(u"red"), 0);
    EXPECT_EQ(Colors().get_LocaleIdentString("de", 3), "Ding");
    // There is no "fr" list, so the item's main name is returned, already renamed.
    EXPECT_EQ(Colors().get_LocaleIdentString("fr", 1), "crimson");
    EXPECT_EQ(Colors().get_IdentString(3003), "");
    EXPECT_EQ(Type().get_DefaultValue(), "crimson");
    EXPECT_ERROR(ERR_TYPE_INSUFFICIENT_SPACE, Colors().put_MaxIdentCount(255));
}

TEST_F(TypesTest, ARefusedChangeLeavesTheLists) {
    I_Type_Enumerated& colors = Colors();
    colors.AddLocaleIdents("de", {"rot", "grün"});
    EXPECT_ERROR(ERR_ENUM_VALUE_INVALID, colors.AddIdents({"blue", "a,b"}));
    EXPECT_ERROR(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, colors.AddIdents({"x", "y", "x"}));
    // The first entry that fails is the one reported.
    EXPECT_ERROR(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, colors.AddIdents({"red", "a,b"}));
    EXPECT_ERROR(ERR_ENUM_VALUE_INVALID, colors.AddIdents({"a,b", "red"}));
    // "rot" is only a German name, yet it clashes: a new item may not repeat a name of another
    // language.
    EXPECT_ERROR(ERR_DATABASE_AMBIGUOUS_IDENTIFIER, colors.AddIdent("rot"));
    // 2 + 254 = 256 items, one too many for 255. The count is reported although the entries also
    // repeat each other.
    EXPECT_ERROR(ERR_TYPE_INSUFFICIENT_SPACE, colors.AddIdents(Idents(254, "x")));
    EXPECT_ERROR(ERR_TYPE_LOCALE_NAME_NOT_UNIQUE, colors.AddLocaleIdents("en", {"a", "b"}));
    EXPECT_ERROR(ERR_TYPE_LOCALE_WRONG_PARAMS_COUNT, colors.AddLocaleIdents("fr", {"a"}));
    EXPECT_ERROR(ERR_ENUM_VALUE_INVALID, colors.AddLocaleIdents("f:r", {"a", "b"}));
    EXPECT_ERROR(ERR_TYPE_LOCALE_NAME_NOT_FOUND, colors.DropLocale("en"));
    EXPECT_ERROR(ERR_DB_IDENTIFIER_NOT_FOUND, colors.ChangeIdent("blue", "navy"));
    EXPECT_ERROR(ERR_FEATURE_NOT_SUPPORTED, colors.put_MaxIdentCount(1000));
    // "blue" was valid but came with a bad entry, so a refused list adds none of its items.
    EXPECT_EQ(colors.get_IdentsList(), (Idents{"red", "green"}));
    EXPECT_EQ(colors.get_Locales(), Idents{"de"});
}

TEST_F(TypesTest, AFieldHoldsItsTypeUntilItIsDropped) {
    AddField(EValueType::kEnum8, kFieldNullable, {MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(&Type()))});
    Field().put_DefaultValue(Text("green").get());
    Colors().ChangeIdent("green", "lime");
    Reopen();

    AddRow(T(), {});
    // The row was added without a value and took the default, which followed the rename from green
    // to lime.
    EXPECT_EQ(ItemsOf(Field().FindValue(*Text("lime"))), RecIDs{1});
    EXPECT_ERROR(ERR_ENUM_VALUE_INVALID, Field().FindValue(*Text("green")));
    Field().put_DefaultExpression("");
    EXPECT_ERROR(ERR_TYPE_IN_USE, Type().put_IsFinal(true));
    EXPECT_ERROR(ERR_TYPE_IN_USE, mDatabase->DropType(&Type()));

    T().DropField(Field());
    mDatabase->DropType(&Type());
    EXPECT_FALSE(mDatabase->FindType("color"));
}

TEST_F(TypesTest, AHierarchyIsStoredAndDroppedFromTheBottom) {
    for (const auto& [name, base] : {std::pair{"child", "color"}, {"grandchild", "child"}}) {
        AddEnumType(name, {"a"})->put_BaseType(&Type(base));
    }
    // Would close a ring: color, grandchild, child, color.
    EXPECT_ERROR(ERR_TYPE_WRONG_BASETYPE, Type().put_BaseType(&Type("grandchild")));
    Reopen();

    AddField(EValueType::kEnum8, kFieldNullable,
             {MakeRef<Prop_EnumType>(smart_ptr<I_Unknown>(&Type("grandchild")))});
    String user;
    // The field uses only the grandchild, but asking about the root covers its whole tree.
    EXPECT_FALSE(IsTypeTreeNotUsed(Type(), user));
    EXPECT_EQ(user, "field 't.f'");

    T().DropField(Field());
    DropTypeDescendants(*mDatabase, Type());
    EXPECT_EQ(Type().get_DerivedTypeCount(), 0);
    EXPECT_FALSE(mDatabase->FindType("grandchild"));
}

}  // namespace
}  // namespace ork::test
