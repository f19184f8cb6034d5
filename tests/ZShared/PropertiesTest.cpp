#include <gtest/gtest.h>

#include "ZShared/Properties/StandardProperties.h"

namespace ork::test {
namespace {

TEST(PropertiesTest, AreFoundInAnyCaseAndReadInAnyForm) {
    const auto object = MakeProperties();
    const auto options = MakeProperties(
        {MakeRef<Prop_MaxLen>(40), MakeRef<Prop_MethodSql>("12"), MakeRef<Prop_Check>(object)});
    EXPECT_EQ(GetStringProperty(options.get(), "MAXLEN"), "40");
    EXPECT_EQ(GetLongProperty(options.get(), Prop_MethodSql::kName), 12);
    EXPECT_EQ(GetLongProperty(nullptr, Prop_MaxLen::kName, 20), 20);
    EXPECT_EQ(GetObjectProperty<I_PropertyContainer>(options.get(), "CHECK"), object);
    EXPECT_FALSE(GetObjectProperty<I_Property>(options.get(), "CHECK"));

    options->get_Property(1)->Clone()->put_Long(1);
    EXPECT_EQ(options->get_Property(1)->get_Long(), 40);

    options->RemoveByName("maxlen");
    options->RemoveByName("missing");
    EXPECT_EQ(options->get_Property(1)->get_Name(), "METHOD_TEXT");
    EXPECT_FALSE(options->get_Property(3));
}

}  // namespace
}  // namespace ork::test
