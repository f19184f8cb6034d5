#pragma once

#include <string>

#include "ORK/publ/Quillfern.h"

namespace ork::test {

/// The schema, the records, the links and the stores, as lines of text. A long value appears as its digest.
std::string DescribeContents(zsql::I_SqlDatabase& ioSql);

/// Expects a clean diagnosis, and that a search of each indexed field finds the records that hold the value.
void ExpectSound(zsql::I_SqlDatabase& ioSql);

}  // namespace ork::test
