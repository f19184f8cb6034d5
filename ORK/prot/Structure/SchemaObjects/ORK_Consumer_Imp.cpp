/*
 * Keeps the consumer's half of a two-way link between schema objects. The list holds plain
 * pointers, so the destructor must take this object off the lists of its goods. A change is made
 * here first and then passed to the goods, which keeps the other half.
 */
#include "ORK/prot/Structure/SchemaObjects/ORK_Consumer_Imp.h"

#include <algorithm>

namespace ork {

Consumer_Imp::~Consumer_Imp() {
    RemoveFromAllGoods();
}

std::uint32_t Consumer_Imp::get_GoodsCount() const {
    return static_cast<std::uint32_t>(mGoods.size());
}

I_Goods* Consumer_Imp::get_Goods(std::uint32_t inPosition) const {
    return inPosition >= 1 && inPosition <= mGoods.size() ? mGoods[inPosition - 1] : nullptr;
}

void Consumer_Imp::AddGoods(I_Goods& ioGoods) {
    // Goods_Imp::AddConsumer does not look for duplicates, so a second call for the same goods
    // must stop here.
    if (std::ranges::count(mGoods, &ioGoods) == 0) {
        mGoods.push_back(&ioGoods);
        ioGoods.AddConsumer(*this);
    }
}

void Consumer_Imp::RemoveGoods(I_Goods& ioGoods) {
    std::erase(mGoods, &ioGoods);
    ioGoods.RemoveConsumer(*this);
}

void Consumer_Imp::RemoveGoodsOfKind(EDependencyKind inKind) {
    // RemoveGoods erases from mGoods, so the loop walks a copy.
    for (I_Goods* goods : std::vector(mGoods)) {
        if (goods->get_DependencyKind() == inKind) {
            RemoveGoods(*goods);
        }
    }
}

void Consumer_Imp::RemoveFromAllGoods() {
    for (I_Goods* goods : std::exchange(mGoods, {})) {
        goods->RemoveConsumer(*this);
    }
}

void Consumer_Imp::ReleaseGoods() {
    TellEachGoods(&I_Goods::OnConsumerReleased);
}

void Consumer_Imp::NotifyRename() {
    TellEachGoods(&I_Goods::OnConsumerRenamed);
}

void Consumer_Imp::TellEachGoods(void (I_Goods::*inNotice)(I_Consumer&)) {
    // A goods may leave the list, or be dropped, when it is told.
    const std::vector<smart_ptr<I_Goods>> lastToFirst(mGoods.rbegin(), mGoods.rend());
    for (const smart_ptr<I_Goods>& goods : lastToFirst) {
        (*goods.*inNotice)(*this);
    }
}

}  // namespace ork
