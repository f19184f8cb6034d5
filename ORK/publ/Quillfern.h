#pragma once

// The one header that a host includes.

#include "ZShared/Containers/Array.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
