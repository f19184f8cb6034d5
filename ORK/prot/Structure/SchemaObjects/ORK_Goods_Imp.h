#pragma once

#include <vector>

#include "ORK/publ/Schema/ORK_I_Goods.h"

namespace ork {

/// The list of a schema object's dependants. The object supplies its kind and description.
class Goods_Imp : public I_Goods {
public:
    std::uint32_t get_ConsumerCount() const override;
    I_Consumer* get_Consumer(std::uint32_t inPosition) const override;
    void AddConsumer(I_Consumer& inConsumer) override;
    void RemoveConsumer(I_Consumer& inConsumer) override;
    void CheckConsumers(const String& inLabel) override;
    void OnConsumerReleased(I_Consumer&) override {}
    void OnConsumerRenamed(I_Consumer&) override {}

protected:
    Goods_Imp() = default;
    /// Leaves the lists of the remaining consumers, and marks them as having lost a goods.
    ~Goods_Imp() override;

private:
    std::vector<I_Consumer*> mConsumers;
};

}  // namespace ork
