#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_Goods;

/// The kinds of schema object that take part in dependencies.
enum class EDependencyKind : std::uint32_t {
    kTable = 1,
    kView = 3,
    kTrigger = 4,
    kStoredProcedure = 5,
    kField = 6,
    kSequence = 7,
    kType = 8,
    kConstraint = 9,
};

/// A schema object that depends on others, its goods. Dependencies are made and broken from this side;
/// neither side keeps the other alive.
class I_Consumer : public Interface<I_Consumer, 353> {
public:
    virtual EDependencyKind get_DependencyKind() const = 0;
    /// How messages name the object, as in "view 'v1'".
    virtual String get_Description() const = 0;
    /// The bare name, for the warning that the object may be affected by a change.
    virtual String get_ConsumerName() const = 0;

    virtual std::uint32_t get_GoodsCount() const = 0;
    /// Counts from 1; null outside the list.
    virtual I_Goods* get_Goods(std::uint32_t inPosition) const = 0;
    virtual void AddGoods(I_Goods& ioGoods) = 0;
    virtual void RemoveGoods(I_Goods& ioGoods) = 0;
    virtual void RemoveGoodsOfKind(EDependencyKind inKind) = 0;
    virtual void RemoveFromAllGoods() = 0;

    /// Raised when one of the goods was destroyed while this object depended on it.
    virtual bool get_GoodsDropped() const = 0;
    virtual void put_GoodsDropped(bool inDropped) = 0;

    /// Tells every goods that this object is being dropped.
    virtual void ReleaseGoods() = 0;
    /// Tells every goods that this object has a new name.
    virtual void NotifyRename() = 0;
    /// One of the goods is changing: forgets what was compiled against it.
    virtual void Invalidate() = 0;
};

/// A schema object on which others, its consumers, depend.
class I_Goods : public Interface<I_Goods, 751> {
public:
    virtual EDependencyKind get_DependencyKind() const = 0;
    virtual String get_Description() const = 0;

    virtual std::uint32_t get_ConsumerCount() const = 0;
    /// Counts from 1; null outside the list.
    virtual I_Consumer* get_Consumer(std::uint32_t inPosition) const = 0;
    /// This side's halves of I_Consumer::AddGoods and RemoveGoods; nobody else calls them.
    virtual void AddConsumer(I_Consumer& inConsumer) = 0;
    virtual void RemoveConsumer(I_Consumer& inConsumer) = 0;

    /// Called before the object changes or is dropped: invalidates and detaches every consumer, with a
    /// warning under inLabel unless that is empty. A sequence that a constraint uses refuses instead.
    virtual void CheckConsumers(const String& inLabel) = 0;

    virtual void OnConsumerReleased(I_Consumer& ioConsumer) = 0;
    virtual void OnConsumerRenamed(I_Consumer& ioConsumer) = 0;
};

}  // namespace ork
