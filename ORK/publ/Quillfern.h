#pragma once

// The one header that a host includes.

#include "ORK/publ/Constraint/ORK_ConstraintFactory.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_I_GlobalProperties.h"
#include "ORK/publ/Kernel/ORK_I_NotificationCenter.h"
#include "ORK/publ/Kernel/ORK_I_TaskManager.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Kernel/ORK_Startup.h"
#include "ORK/publ/Kernel/ORK_Statistics.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Link/ORK_I_Link2.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Containers/Array.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/Properties/StandardProperties.h"
#include "ZShared/RowSets/ArraySet.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Streams/TextStreams.h"
