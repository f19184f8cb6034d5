#pragma once

#include "ORK/prot/Structure/Links/BinaryLink/ORK_PartnerStore.h"

namespace ork {

class I_Table;

/// True when inChecked holds every pair of inEtalon, the store of the other side, and those pairs name only
/// records that inEtalonTable has. Writes a section with its findings; ioReport may be null.
bool CheckStoreMirrors(PartnerStore& inChecked, PartnerStore& inEtalon, const I_Table& inEtalonTable,
                       I_OStream* ioReport, EVerboseLevel inLevel);

}  // namespace ork
