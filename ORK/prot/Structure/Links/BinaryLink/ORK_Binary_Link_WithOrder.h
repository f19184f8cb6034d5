#pragma once

#include "ORK/prot/Structure/Links/BinaryLink/ORK_Binary_Link_Imp.h"

namespace ork {

/// A binary link whose records of one side keep their partners in an order that the host sets: the right
/// side of a many-to-one link, else the left one. A pair that is linked singly joins the end of the list.
class Binary_Link_WithOrder final : public RefCounted<Binary_Link_Imp, I_Link2_WithOrder> {
public:
    /// Throws for a one-to-one link.
    Binary_Link_WithOrder(const LinkIdentity& inIdentity, const BinaryLinkDefinition& inDefinition);

    void SetLinkedRecords(RecID inRecID, std::span<const RecID> inLinked) override;

private:
    ELinkSide get_OrderedSide() const {
        return HasColumn(ELinkSide::kLeft) ? ELinkSide::kRight : ELinkSide::kLeft;
    }
    ELinkKind get_StoredKind() const override { return ELinkKind::kBinaryWithOrder; }
    EIndexKind GetIndexKind(ELinkSide inSide) const override;
};

}  // namespace ork
