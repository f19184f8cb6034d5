#pragma once

#include <vector>

#include "ORK/publ/Schema/ORK_I_Goods.h"

namespace ork {

/// The list of the objects that a schema object depends on. The object supplies its kind and description;
/// one that compiles something against its goods also supplies Invalidate and get_ConsumerName.
class Consumer_Imp : public I_Consumer {
public:
    String get_ConsumerName() const override { return get_Description(); }
    std::uint32_t get_GoodsCount() const override;
    I_Goods* get_Goods(std::uint32_t inPosition) const override;
    void AddGoods(I_Goods& ioGoods) override;
    void RemoveGoods(I_Goods& ioGoods) override;
    void RemoveGoodsOfKind(EDependencyKind inKind) override;
    void RemoveFromAllGoods() final;
    bool get_GoodsDropped() const override { return mGoodsDropped; }
    void put_GoodsDropped(bool inDropped) override { mGoodsDropped = inDropped; }
    void ReleaseGoods() override;
    void NotifyRename() override;
    void Invalidate() override {}

protected:
    Consumer_Imp() = default;
    /// Leaves the lists of all its goods.
    ~Consumer_Imp() override;

private:
    void TellEachGoods(void (I_Goods::*inNotice)(I_Consumer&));

    std::vector<I_Goods*> mGoods;
    bool mGoodsDropped = false;
};

}  // namespace ork
