// Builds statement and expression nodes from syntax trees. The build joins this file and the other files
// of this folder into one grammar; docs/sql-grammar.md says how to add a family of rules.

#include "ZSQL/TreeParser/ZSQL_TreeParserBase.h"

options {
    language = "Cpp";
    namespace = "ork::zsql";
    namespaceAntlr = "syntax";
    namespaceStd = "std";
    genHashLines = false;
}

class ZSQL_TreeParser extends TreeParser("TreeParserBase");

options {
    defaultErrorHandler = false;
    noConstructors = true;
    importVocab = ZSQL;
    exportVocab = ZSQL_TreeParser;
}

{
public:
    using TreeParserBase::TreeParserBase;
}

// The result is null for an empty statement.
sqlStatement returns [smart_ptr<I_SqlNode> node]
    :   #(SQL_STATEMENT node=statementDispatch)
    |   SQL_STATEMENT_EMPTY
    ;

// The first alternative that fits is taken; the last one takes every statement that has no rule.
statementDispatch returns [smart_ptr<I_SqlNode> node]
    :   (   options { generateAmbigWarnings = false; }
        :   node=transactionStatement
        |   node=tableStatement
        |   node=dataStatement
        |   node=directSelectStatement
        |   node=withStatement
        |   node=schemaObjectStatement
        |   node=alterTypeStatement
        |   node=linkStatement
        |   node=keyValueStoreStatement
        |   node=maintenanceStatement
        |   node=proceduralDispatch
        |   node=copyStatement
        |   node=administrationStatement
        |   node=routineStatement
        |   node=triggerStatement
        |   node=eventStatement
        |   head:. { ThrowNotSupported(head); }
        )
    ;
