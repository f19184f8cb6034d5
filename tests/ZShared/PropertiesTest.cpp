/*
 * Checks property containers in two ways: reading single properties by name and type, then adding,
 * removing and clearing against a plain vector of the same pointers. Positions in a container
 * count from 1, and names are matched without regard to case. In the second test, container and
 * vector must get the same operation in each step, since they are compared after every one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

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

// The first properties stand in the container itself and the others in a list: adds, removals and clears in a
// seeded order, across that border both ways, keep the order and count of a plain list.
TEST(PropertiesTest, KeepTheirOrderAsTheyComeAndGoAcrossTheContainersOwnRoom) {
    const auto container = MakeProperties();
    std::vector<smart_ptr<I_Property>> model;
    std::mt19937 random(2027);
    int made = 0;
    for (int step = 0; step < 2000; ++step) {
        // Of the 16 values, 0 clears, 1 to 6 remove and the rest add, so the container tends to
        // fill. A removal drawn while it is empty falls through to the add; an add drawn at six
        // properties does nothing.
        const unsigned choice = random() % 16;
        if (choice == 0) {
            container->Clear();
            model.clear();
        } else if (choice < 7 && !model.empty()) {
            // A copy, not a reference: it keeps the property alive while the container and then
            // the model let go of it.
            const smart_ptr<I_Property> gone = model[random() % model.size()];
            container->Remove(*gone);
            model.erase(std::ranges::find(model, gone));
        } else if (model.size() < 6) {
            const smart_ptr<I_Property> property = MakeRef<Prop_MaxLen>(++made);
            container->Add(property);
            model.push_back(property);
        }
        ASSERT_TRUE(std::ranges::equal(container->get_Properties(), model)) << "step " << step;
    }
    container->Add(nullptr);
    EXPECT_EQ(container->get_Count(), model.size());
}

}  // namespace
}  // namespace ork::test
