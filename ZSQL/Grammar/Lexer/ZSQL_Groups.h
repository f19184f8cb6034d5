#pragma once

#include <span>

#include "ZSQL/Grammar/Lexer/ZSQL_Token.h"

namespace ork::zsql {

/// Tells every '(' what it encloses and where it ends, in one pass. With that the parser never has to try
/// an alternative and back out. A '(' that is not closed keeps a group length of 0.
void MarkGroups(std::span<ZToken> ioTokens);

}  // namespace ork::zsql
