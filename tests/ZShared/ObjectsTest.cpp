/*
 * Checks that an object reached through several interfaces has one reference count and dies once,
 * and that Array counts its positions from one.
 */
#include <gtest/gtest.h>

#include "ZShared/Containers/Array.h"
#include "ZShared/Objects/ForeignPlugin.h"

namespace ork {
namespace {

class I_Base : public Interface<I_Base, 9001> {};
class I_Derived : public Interface<I_Derived, 9002, I_Base> {};
class I_Unrelated : public Interface<I_Unrelated, 9003> {};

class Probe final : public RefCounted<I_Derived, ForeignPlugin_imp> {
public:
    explicit Probe(int& ioDeaths) : mDeaths(ioDeaths) {}
    ~Probe() override {
        // Counts a reference up and down again during destruction; were this to start a second
        // destruction, deaths would go past 1.
        const smart_ptr<I_Base> briefly(this);
        ++mDeaths;
    }

private:
    int& mDeaths;
};

TEST(CountedObject, AllFacesShareOneCountAndDieOnce) {
    int deaths = 0;
    smart_ptr<I_Base> base = MakeRef<Probe>(deaths);
    smart_ptr<I_ForeignPlugin> other = QueryAs<I_ForeignPlugin>(base);

    EXPECT_EQ(base, other);
    EXPECT_EQ(QueryAs<I_Derived>(other), dynamic_cast<I_Derived*>(base.get()));
    EXPECT_EQ(QueryAs<I_Base>(other), base.get());
    EXPECT_EQ(QueryAs<I_Unrelated>(other), nullptr);
    EXPECT_FALSE(DynamicCast<I_Unrelated>(base));
    EXPECT_EQ(DynamicCast<I_Derived>(other), base);

    const smart_ptr<I_Base>& same = base;
    // Assigning a pointer to itself must leave the count at 2, one for base and one for other.
    base = same;
    EXPECT_EQ(base->get_RefCount(), 2U);

    base.reset();
    EXPECT_EQ(deaths, 0);
    other = nullptr;
    EXPECT_EQ(deaths, 1);
}

TEST(Array, CountsFromOneAndInsertsAfterThePosition) {
    Array<int> items{10, 30};
    items.InsertItem(20, 1);
    items.InsertItem(5, 0);
    // A position past the end appends, giving 5, 10, 20, 30, 40.
    items.InsertItem(40, 99);
    // Neither 0 nor 6 is a position among five items, so both removals do nothing.
    items.RemoveItemAt(0);
    items.RemoveItemAt(6);
    items.RemoveItem(30);

    EXPECT_EQ(items.get_Items(), (std::vector{5, 10, 20, 40}));
    EXPECT_EQ(items.get_ItemAt(1), 5);
    EXPECT_EQ(items.FindIndex(40), 4U);
    // 0 means not found, which no item's position can be.
    EXPECT_EQ(items.FindIndex(30), 0U);
}

}  // namespace
}  // namespace ork
