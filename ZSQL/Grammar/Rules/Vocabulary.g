// Every token type of the lexer, the parser and the tree parser. A word in quotes is a keyword: the
// lexer builds its table from this list. In C++ the keyword "select" is LITERAL_select.

tokens {
    // Image tokens: several words that the lexer folds into one. Those of SHOW stay together.
    IMG_ALTER_DOMAIN; IMG_ALTER_EVENT; IMG_ALTER_LINK; IMG_ALTER_SCHEMA; IMG_ALTER_TABLE; IMG_ALTER_TRIGGER;
    IMG_ALTER_TYPE; IMG_ALTER_VIEW; IMG_BACKUP_DATABASE; IMG_BACKUP_DATABASE_SQLITE; IMG_BACKUP_PROJECT;
    IMG_BEGIN_TRANSACTION; IMG_CLONE_DATABASE; IMG_CLONE_PROJECT; IMG_CURRENT_ROW; IMG_CREATE_BINARY_LINK;
    IMG_CREATE_DATABASE; IMG_CREATE_DOMAIN; IMG_CREATE_EVENT; IMG_CREATE_FUNCTION; IMG_CREATE_INDEX;
    IMG_CREATE_KEYVALUE; IMG_CREATE_PROCEDURE; IMG_CREATE_SCHEMA; IMG_CREATE_SEQUENCE; IMG_CREATE_TABLE;
    IMG_CREATE_TRIGGER; IMG_CREATE_TYPE; IMG_CREATE_VIEW; IMG_CREATE_USER; IMG_DROP_CONNECTIONS;
    IMG_DROP_DATABASE; IMG_DROP_DOMAIN; IMG_DROP_EVENT; IMG_DROP_FUNCTION; IMG_DROP_INDEX;
    IMG_DROP_KEYVALUE; IMG_DROP_LINK; IMG_DROP_LOG; IMG_DROP_PROCEDURE; IMG_DROP_PROJECT; IMG_DROP_SCHEMA;
    IMG_DROP_SEQUENCE; IMG_DROP_TABLE; IMG_DROP_TRIGGER; IMG_DROP_TYPE; IMG_DROP_USER; IMG_DROP_VIEW;
    IMG_GET_PROPERTY; IMG_INSERT_INTO; IMG_END_CASE; IMG_END_IF; IMG_END_LOOP; IMG_END_REPEAT;
    IMG_END_WHILE; IMG_LINK_RECORDS; IMG_REGISTER_DATABASE; IMG_REGISTER_PROJECT;
    IMG_RESTORE_BACKUP_DATABASE; IMG_RESTORE_BACKUP_DATABASE_SQLITE; IMG_RESTORE_BACKUP_PROJECT;
    IMG_SET_PASSWORD; IMG_SET_PROPERTY; IMG_SET_TRANSACTION; IMG_SHOW_BACKUPS; IMG_SHOW_CHANNELS;
    IMG_SHOW_CHECKS; IMG_SHOW_COLUMNS; IMG_SHOW_CONNECTIONS; IMG_SHOW_CONSTRAINTS; IMG_SHOW_DATABASES;
    IMG_SHOW_GRANTS; IMG_SHOW_EVENTS; IMG_SHOW_INDEXES; IMG_SHOW_INDEX_STYLES; IMG_SHOW_KEYVALUES;
    IMG_SHOW_LINKS; IMG_SHOW_LOGS; IMG_SHOW_PROCEDURES; IMG_SHOW_PROJECTS; IMG_SHOW_PROPERTIES;
    IMG_SHOW_SEQUENCES; IMG_SHOW_SERVER_LOG; IMG_SHOW_STATUS; IMG_SHOW_TABLES; IMG_SHOW_TRIGGERS;
    IMG_SHOW_TYPES; IMG_SHOW_USERS; IMG_SHOW_VARIABLES; IMG_SHOW_ZERRORS; IMG_SHOW_ZIDENTS;
    IMG_SHOW_ZKEYWORDS; IMG_UNBOUNDED_PRECEDING; IMG_UNBOUNDED_FOLLOWING; IMG_UNLINK_RECORDS;
    IMG_UNREGISTER_DATABASE; IMG_UNREGISTER_PROJECT;

    // Kinds of tree nodes that no token stands for.
    ARRAY_BOUND; ARRAY_BOUNDS; ARRAY_BY_QUERY; ARRAY_SLICE; ARRAY_TYPE; ARRAY_VALUE; ASSIGN_SIMPLE_LIST;
    ATTACH_LIST; ATTRIBUTE_DEF; BINDING; BIT_AND_AGGR; BIT_OR_AGGR; BIT_XOR_AGGR; CASE_SIMPLE;
    CASE_SEARCHED; CHECK_TEXT; COLUMN_CONSTRAINT; COLUMN_CONSTRAINT_LIST; COLUMN_DEF; COLUMN_NAME_LIST;
    COLUMN_REFERENCE; CONST_STR; CONST_STR_HEX; CONST_NEG_UINT; CONST_NEG_DOUBLE; CONST_UINT; CONST_DOUBLE;
    CONST_DATE; CONST_DATETIME; CONST_TIME; CONST_TIMESTAMP; CONST_BOOLEAN; CONST_INT_BYTE; CONST_INT_SHORT;
    CONST_INT_USHORT; CONST_INT_MEDIUM; CONST_INT_UMEDIUM; CONST_INT_LONG; CONST_INT_ULONG; CONST_INT_LLONG;
    CONST_INT_ULLONG; CONST_BINARY_FIXED; CONST_BINARY_VAR; CONST_FLOAT; CONST_MONEY; CONST_BLOB;
    CONST_BLOB_PICTURE; CONST_BLOB_TEXT; COLUMNS_LENS_LIST; DECLARE_CURSOR; DECLARE_VARIABLE;
    DROP_DOMAIN_CONSTRAINT; DROP_DOMAIN_DEFAULT; ENUM_LOCALE_DEF; EXPR; EXCEPTION_ERRORCODE; EXPR_RANGE;
    FIELD_REFERENCE; FUNC; IN_PREDICATE_VALUE; INDEX_CONSTRAINT_DEF; KV_LIST_KV; LINK_NAME_LIST; MAX_LENGTH;
    NON_JOIN_TABLE; NULLS_ORDER_FIRST; PG_CAST; PRECISION; PRED_BOOL_AND; PRED_BOOL_OR; PRED_BOOL_NOT;
    PRED_BOOL_TEST; PRED_BETWEEN; PRED_COMPARE; PRED_COMPARE_QUANTIFIED; PRED_DISTINCT; PRED_ILIKE; PRED_IN;
    PRED_LIKE; PRED_LIKE_REGEX; PRED_MATCH; PRED_MEMBER; PRED_NULL; PRED_OVERLAPS; PRED_REGEX; PRED_SIMILAR;
    PRED_SUBMULTISET; PRED_TYPE; PREDEFINED_TYPE; PIVOT_FLAG; PROPERTY_NAME_LIST; QUERY_EXPRESSION;
    RAISE_ERROR; ROW_TYPE; ROW_VALUE_EXPR; ROW_VALUE_EXPR_LIST; SCALE; SET_CLAUSE_LIST; SELECT_LIST;
    SELECT_ELEM_LIST; SQL_STATEMENT; SQL_STATEMENT_EMPTY; TABLE_DOT_COLUMN; TABLE_DOT_COLUMN_LIST;
    TABLE_NAME_LIST; TBL_ELEM_LIST; TBL_CONSTRAINT_DEF; TRIGGER_DB; TRIGGER_DDL; TRIGGER_DML; TRIM_ARGS;
    TYPE_OPTION; UDF_TYPE_NAME; UNARY_MINUS; USER_CREATE; USER_DROP; VARIABLE_NAME_LIST; VIEW_NAME_LIST;
    WINDOW_DEF; ZONE;

    // Names and constants.
    IDENT; STRING_LITERAL; STRING_LITERAL_HEX; UINT; NUM_FLOAT; NUM_HEX; SQLSTATE;

    // Punctuation. ZSQL_Vocabulary.cpp has the spellings, and tests for the operators as ranges.
    SEMI; COMMA; DOT; COLON; DOUBLE_COLON; LPAREN; RPAREN; LBRACKET; RBRACKET; QUESTION; DOLLAR; ARROW;
    PLUS; MINUS; STAR; DOUBLE_STAR; SLASH; PERCENT; CONCAT; SHIFT_LEFT; SHIFT_RIGHT; EQUAL; NOT_EQUAL; LESS;
    GREATER; LESS_EQUAL; GREATER_EQUAL; STAR_EQUAL; EQUAL_STAR; STAR_EQUAL_STAR;

    // Keywords.
    "are"; "cube"; "current"; "current_catalog"; "current_path"; "current_role"; "current_schema"; "deref";
    "describe"; "deterministic"; "disconnect"; "dynamic"; "external"; "extract"; "filter"; "free"; "fusion";
    "grouping"; "hold"; "hour"; "indicator"; "intersection"; "ignore"; "infile"; "language"; "large";
    "like_regex"; "localtime"; "localtimestamp"; "lines"; "load"; "member"; "modifies"; "module";
    "multiset"; "overlay"; "parameter"; "partition"; "position_regex"; "prepare"; "ref"; "release";
    "result"; "row_number"; "savepoint"; "scroll"; "search"; "similar"; "specific"; "specifictype";
    "submultiset"; "substring_regex"; "symmetric"; "tablesample"; "terminated"; "unnest"; "window";
    "whenever"; "within"; "without"; "backup"; "backups"; "binary"; "channels"; "checks"; "constraints";
    "clone"; "connections"; "database"; "databases"; "domain"; "event"; "events"; "fields"; "grants";
    "indexes"; "logs"; "keyvalues"; "procedures"; "projects"; "properties"; "property"; "register";
    "restore"; "unregister"; "sequences"; "schema"; "sqlite"; "statistic"; "show"; "status"; "styles";
    "tran"; "transaction"; "triggers"; "types"; "unlink"; "users"; "variables"; "zerrors"; "zidents";
    "view"; "zkeywords"; "unbounded"; "date"; "time"; "datetime"; "timestamp"; "bit"; "tinyint"; "smallint";
    "mediumint"; "integer"; "int"; "bigint"; "boolean"; "byte"; "uchar"; "short"; "ushort"; "medium";
    "umedium"; "long"; "ulong"; "llong"; "ullong"; "float"; "double"; "money"; "fixedbinary"; "varbinary";
    "blob"; "picture"; "tinytext"; "text"; "mediumtext"; "longtext"; "x"; "character"; "char"; "varying";
    "varchar"; "string"; "unsigned"; "zerofill"; LITERAL_serial32="serial32"; LITERAL_serial64="serial64";
    "variant"; "numeric"; "decimal"; "dec"; "real"; "precision"; "with"; "zone"; "json"; "objectptr"; "row";
    "scope"; "array"; "over"; "user"; "current_user"; "session_user"; "system_user"; "value"; "null";
    "default"; "new"; "old"; "rank"; "dense_rank"; "percent_rank"; "cume_dist"; "nullif"; "coalesce";
    "case"; "end"; "when"; "then"; "else"; "if"; "cast"; "as"; "left"; "log"; "right"; "not"; "replace";
    "insert"; "repeat"; "truncate"; "position"; "in"; "char_length"; "character_length"; "octet_length";
    "bit_length"; "bit_and"; "bit_or"; "bit_xor"; "substring"; "from"; "for"; "upper"; "lower"; "trim";
    "leading"; "trailing"; "both"; "current_timestamp"; "or"; "and"; "is"; "true"; "false"; "unknown";
    "values"; "distinct"; "natural"; "join"; "on"; "using"; "pivot"; "to"; "ParentDirection";
    "ChildDirection"; "full"; "outer"; "inner"; "cross"; "where"; "group"; "by"; "rollup"; "having";
    "order"; "rows"; "range"; "preceding"; "between"; "following"; "exclude"; "ties"; "no"; "others";
    "select"; "into"; "union"; "except"; "all"; "intersect"; "table"; "link"; "descendants"; "ascendants";
    "ancestors"; "brothers"; "of"; "last"; "level"; "root"; "roots"; "column"; "columns"; "is_leaf";
    "asymmetric"; "like"; "escape"; "ilike"; "regex"; "regexp"; "flag"; "some"; "any"; "exists"; "unique";
    "match"; "simple"; "partial"; "overlaps"; "only"; "routine"; "function"; "procedure"; "instance";
    "static"; "constructor"; "method"; "constraint"; "deferrable"; "initially"; "deferred"; "immediate";
    "count"; "group_concat"; "separator"; "max_length"; "first"; "avg"; "max"; "min"; "sum"; "std";
    "stddev"; "stddev_pop"; "corr"; "covar"; "asc"; "desc"; "nulls"; "authorization"; "cascade"; "restrict";
    "rename"; "owner"; "global"; "local"; "temporary"; "ram"; "system"; "commit"; "delete"; "preserve";
    "indexed"; "words"; "hash"; "compressed"; "autoincrement"; "auto_increment"; "identity"; "collate";
    "update"; "index"; "key"; "primary"; "foreign"; "references"; "action"; "set"; "check"; "add"; "alter";
    "drop"; "change"; "modify"; "option"; "create"; "assertion"; "before"; "after"; "instead";
    "referencing"; "each"; "statement"; "logon"; "logoff"; "startup"; "shutdown"; "grant"; "ddl"; "enable";
    "disable"; "instantiable"; "under"; "enum"; LITERAL_enum8="enum8"; LITERAL_enum16="enum16"; "final";
    "overriding"; "attribute"; "returns"; "out"; "inout"; "increment"; "minvalue"; "maxvalue"; "start";
    "cycle"; "auto"; "tables"; "one"; "many"; "privileges"; "none"; "read"; "project"; "revoke";
    "identified"; "password"; "admin"; "begin"; "execute"; "declare"; "cursor"; "raise"; "raiseerror";
    "exception"; "elseif"; "while"; "do"; "until"; "loop"; "iterate"; "leave"; "open"; "fetch"; "next";
    "prior"; "absolute"; "relative"; "forward"; "backward"; "close"; "duplicate"; "merge"; "matched";
    "source"; "target"; "record"; "records"; "keyvalue"; "upsert"; "get"; "rlike"; "call"; "return";
    "write"; "isolation"; "uncommitted"; "committed"; "repeatable"; "serializable"; "work"; "rollback";
    "xmlelement"; "xmlattributes"; "xmlforest"; "xmlagg"; "limit"; "offset"; "xml"; "raw"; "element";
    "elements"; "use"; "cdata"; "report"; "pdf"; "html"; "jpg"; "pages"; "encode"; LITERAL_base64="base64";
    "diagnose"; "data"; "structure"; "convert"; "rdblink"; "copy"; "links"; "print"; "connection"; "style";
    "field"; "sequence"; "server"; "trigger"; "type"; "compact"; "defragment"; "repair"; "reindex";
    "verbose"; "low"; "normal"; "high"; "veryhigh"; "__mail"; "__from"; "__to"; "__subject"; "__body";
    "__attach"; "__smtp"; "__port"; "__timeout"; "__user"; "__password"; "__ssl"; "subscribe"; "channel";
    "unsubscribe"; "notify"; "schedule"; "completion"; "enabled"; "disabled"; "comment"; "at"; "interval";
    "every"; "starts"; "ends";
}
