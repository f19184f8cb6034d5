/*
 * Makes and maintains the copies of bind values that a statement is prepared against, and tells
 * whether new values can go into them. CopyBinds makes the copies and ShapesOf reads their limits
 * once; before a later run BindsFit checks the new values in full, or LengthsFit checks only count
 * and lengths where the stamp is unchanged. If they fit, RefillBinds writes them into the copies;
 * if not, new copies are needed.
 */
#include "ZSQL/Engine/Driver/ZSQL_BindCopies.h"

#include <atomic>

#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

std::uint32_t CountOf(const BindValues* inValues) {
    return inValues ? inValues->get_Count() : 0;
}

bool VariesInLength(EValueCategory inCategory) {
    return inCategory == EValueCategory::kString || inCategory == EValueCategory::kBinary;
}

std::uint32_t RoomOf(const I_Value& inCopy) {
    // Text is measured in characters and binary data by what is allocated, to be compared with
    // get_Length.
    return inCopy.get_Category() == EValueCategory::kString ? inCopy.get_MaxChars() : inCopy.get_Allocated();
}

smart_ptr<I_Value> CopyValue(const I_Value& inValue, const I_Value* inEarlier) {
    if (!VariesInLength(inValue.get_Category())) {
        auto copy = inValue.Clone();
        // Fits does not look at nullability, so a copy must be able to take a null value later
        // even where the first value was not nullable.
        copy->put_IsNullable(true);
        return copy;
    }
    const bool inherits =
        inEarlier && inEarlier->get_Type() == inValue.get_Type() && VariesInLength(inEarlier->get_Category());
    // With an earlier room of 20, a value of length 5 gets 20 and one of length 30 gets 30.
    // Without a predecessor of the same type, an empty value still gets room for 1.
    const std::uint32_t room = std::max(inValue.get_Length(), inherits ? RoomOf(*inEarlier) : 1);
    auto copy = CreateValue(inValue.get_Type(), {.maxLength = room});
    copy->Assign(inValue);
    return copy;
}

/// Null stands for no value.
bool Fits(const I_Value* inValue, const BindShape& inShape) {
    if (!inValue || inShape.isMissing) {
        // A missing value fits only a missing position, and a present value only a present one.
        return !inValue && inShape.isMissing;
    }
    const EValueCategory category = inShape.category;
    if (inValue->get_Type() != inShape.type || inValue->get_Category() != category) {
        return false;
    }
    if (VariesInLength(category)) {
        return inValue->get_Length() <= inShape.room;
    }
    // Formats are compared by pointer. A category that is neither numeric, temporal, text nor
    // binary does not fit even when the types agree.
    return IsNumeric(category) || (IsTemporal(category) && inValue->get_DTFormat() == inShape.format);
}

}  // namespace

smart_ptr<BindValues> CopyBinds(const BindValues* inValues, const BindValues* inEarlier) {
    if (CountOf(inValues) == 0) {
        return nullptr;
    }
    auto copies = MakeRef<BindValues>();
    for (const smart_ptr<I_Value>& value : *inValues) {
        // Positions count from 1, so the item about to be added has the present count plus one.
        const std::uint32_t position = copies->get_Count() + 1;
        const I_Value* earlier =
            position <= CountOf(inEarlier) ? inEarlier->get_ItemAt(position).get() : nullptr;
        copies->AddItem(value ? CopyValue(*value, earlier) : nullptr);
    }
    return copies;
}

BindShapes ShapesOf(const BindValues* inCopies) {
    BindShapes shapes;
    for (std::uint32_t position = 1; position <= CountOf(inCopies); ++position) {
        const I_Value* copy = inCopies->get_ItemAt(position).get();
        if (!copy) {
            // A default shape is a missing one; it keeps later shapes at their positions.
            shapes.emplace_back();
            continue;
        }
        const EValueCategory category = copy->get_Category();
        shapes.push_back({.isMissing = false,
                          .type = copy->get_Type(),
                          .category = category,
                          .room = VariesInLength(category) ? RoomOf(*copy) : 0,
                          .format = copy->get_DTFormat()});
    }
    return shapes;
}

bool BindsFit(const BindShapes& inShapes, const BindValues* inValues) {
    if (CountOf(inValues) != inShapes.size()) {
        return false;
    }
    // Returns before the loop, as inValues may be null here. Past this point the counts are equal,
    // so shape cannot run off the end.
    if (inShapes.empty()) {
        return true;
    }
    const BindShape* shape = inShapes.data();
    for (const smart_ptr<I_Value>& value : *inValues) {
        if (!Fits(value.get(), *shape++)) {
            return false;
        }
    }
    return true;
}

std::uint64_t NewShapeStamp() {
    static std::atomic<std::uint64_t> sLast = 0;
    // Adding 1 makes the first stamp 1 and leaves 0 unused. Relaxed order is enough, since the
    // numbers need only differ.
    return sLast.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::vector<std::uint32_t> VaryingPositionsOf(const BindShapes& inShapes) {
    std::vector<std::uint32_t> positions;
    for (std::uint32_t position = 0; position < inShapes.size(); ++position) {
        if (!inShapes[position].isMissing && VariesInLength(inShapes[position].category)) {
            // Counted from 0, unlike get_ItemAt, because LengthsFit indexes get_Items and the
            // shapes directly.
            positions.push_back(position);
        }
    }
    return positions;
}

bool LengthsFit(const BindShapes& inShapes, std::span<const std::uint32_t> inVarying,
                const BindValues* inValues) {
    if (CountOf(inValues) != inShapes.size()) {
        return false;
    }
    for (const std::uint32_t position : inVarying) {
        // The value is not tested for null: missing positions are not in inVarying, and an
        // unchanged stamp means the same objects are still there.
        if (inValues->get_Items()[position]->get_Length() > inShapes[position].room) {
            return false;
        }
    }
    return true;
}

void RefillBinds(BindValues* ioCopies, const BindValues* inValues) {
    for (std::uint32_t position = 1; position <= CountOf(inValues); ++position) {
        // A missing value has a null copy, which is skipped. Call this only once the values are
        // known to fit, as the copy is used unchecked.
        if (const I_Value* value = inValues->get_ItemAt(position).get()) {
            ioCopies->get_ItemAt(position)->Assign(*value);
        }
    }
}

}  // namespace ork::zsql
