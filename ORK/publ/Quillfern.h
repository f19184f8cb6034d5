#pragma once

// The one header that a host includes.

#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Containers/Array.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
