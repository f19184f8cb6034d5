#pragma once

#include <vector>

#include "ZSQL/Grammar/Lexer/ZSQL_Token.h"

namespace ork::zsql {

/// Replaces phrases such as DROP TABLE and END IF by one image token each, so that the parser chooses a
/// statement by its first token. The words between CREATE and its object follow the image token:
/// CREATE UNIQUE INDEX becomes IMG_CREATE_INDEX, "unique". The list ends with Tok::EOF_.
void FoldImageTokens(std::vector<ZToken>& ioTokens);

}  // namespace ork::zsql
