/*
 * Keeps the goods' half of the link, and detaches and warns the consumers when the object they
 * depend on changes or goes. Consumers are detached through their own RemoveGoods, which calls
 * RemoveConsumer back, so both lists stay in step.
 */
#include "ORK/prot/Structure/SchemaObjects/ORK_Goods_Imp.h"

#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Sequence.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

/// How the warning about an affected consumer begins; null for the kinds that compile nothing.
const char* AffectedKindText(EDependencyKind inKind) {
    switch (inKind) {
        case EDependencyKind::kView: return "View ";
        case EDependencyKind::kTrigger: return "Trigger ";
        case EDependencyKind::kStoredProcedure: return "Stored procedure ";
        case EDependencyKind::kField: return "Field ";
        default: return nullptr;
    }
}

}  // namespace

Goods_Imp::~Goods_Imp() {
    // The list is emptied first, so that the RemoveConsumer call made by RemoveGoods cannot
    // disturb this loop.
    for (I_Consumer* consumer : std::exchange(mConsumers, {})) {
        consumer->RemoveGoods(*this);
        consumer->put_GoodsDropped(true);
    }
}

std::uint32_t Goods_Imp::get_ConsumerCount() const {
    return static_cast<std::uint32_t>(mConsumers.size());
}

I_Consumer* Goods_Imp::get_Consumer(std::uint32_t inPosition) const {
    // Position 1 is the first consumer; 0 and positions past the end give null.
    return inPosition >= 1 && inPosition <= mConsumers.size() ? mConsumers[inPosition - 1] : nullptr;
}

void Goods_Imp::AddConsumer(I_Consumer& inConsumer) {
    mConsumers.push_back(&inConsumer);
}

void Goods_Imp::RemoveConsumer(I_Consumer& inConsumer) {
    std::erase(mConsumers, &inConsumer);
}

void Goods_Imp::CheckConsumers(const String& inLabel) {
    // Each turn detaches the first consumer through RemoveGoods, which shortens the list and so
    // ends the loop. Invalidate may alter the list further, so the front is read anew.
    while (!mConsumers.empty()) {
        I_Consumer& consumer = *mConsumers.front();
        const EDependencyKind kind = consumer.get_DependencyKind();
        if (const auto* sequence = QueryAs<I_Sequence>(this);
            sequence && kind == EDependencyKind::kConstraint) {
            throw xSequenceError(ERR_SEQUENCE_IN_USE, sequence->get_Name(), consumer.get_Description());
        }

        // Detached first, so that a cycle of dependencies is walked only once.
        consumer.RemoveGoods(*this);
        if (const char* kindText = AffectedKindText(kind)) {
            consumer.Invalidate();
            // An empty label silences the warning but not the invalidation.
            if (!inLabel.isEmpty()) {
                LogWarning(inLabel.toUtf8().c_str(),
                           kindText + consumer.get_ConsumerName() + " may be affected");
            }
        }
    }
}

}  // namespace ork
