// The SQL dialect. The build joins this file, Vocabulary.g and the files of the statement families
// into one grammar; docs/sql-grammar.md explains the notation and how decisions are made.

#include "ZSQL/Grammar/Runtime/ZSQL_ParserBase.h"

options {
    language = "Cpp";
    namespace = "ork::zsql";
    namespaceAntlr = "syntax";
    namespaceStd = "std";
    genHashLines = false;
}

class ZSQL_Parser extends Parser("ParserBase");

options {
    k = 1;
    buildAST = true;
    defaultErrorHandler = false;
    noConstructors = true;
    exportVocab = ZSQL;
}
