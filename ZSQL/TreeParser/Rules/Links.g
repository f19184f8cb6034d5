// The statements on links, and the queries that walk them.

#include "ZSQL/Nodes/Query_nodes/Links/ZSQL_Node_QueryLink.h"
#include "ZSQL/Nodes/Query_nodes/Links/ZSQL_Node_QueryRecursive.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_Node_LinkConversion.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_Node_LinkDef.h"
#include "ZSQL/Nodes/Quillfern_nodes/Links/ZSQL_Node_LinkRecords.h"

linkStatement returns [smart_ptr<I_SqlNode> node]
    :   node=createBinaryLinkStatement
    |   node=alterLinkStatement
    |   node=convertRdbLinkStatement
    |   node=copyLinksStatement
    |   #(IMG_DROP_LINK (lenient:"exists")? name:IDENT) { node = MakeRef<Node_DropLink>(Text(name), lenient != nullptr); }
    |   #(IMG_LINK_RECORDS node=recordPairs[Node_LinkRecords::EAction::kLink])
    |   #(IMG_UNLINK_RECORDS node=recordPairs[Node_LinkRecords::EAction::kUnlink])
    ;

createBinaryLinkStatement returns [smart_ptr<Node_CreateBinaryLink> node = MakeRef<Node_CreateBinaryLink>()]
    { ELinkType firstType, secondType; EOnDeletion rule; }
    :   #(  IMG_CREATE_BINARY_LINK
            ("replace" { node->mOrReplace = true; })?
            (("global" | "local")? "temporary" { node->mIsTemporary = true; })?
            ("ram" { node->mIsInRam = true; } | "system" { node->mIsSystem = true; })?
            ("order" { node->mKind = ELinkKind::kBinaryWithOrder; })?
            ("exists" { node->mIfNotExists = true; })?
            name:IDENT first:IDENT second:IDENT firstType=linkKind secondType=linkKind
            (rule=referentialAction { node->mOnDeletion = rule; })?
            (owner:IDENT { node->mOwnerName = Text(owner); })?
        )
        {
            node->mName = Text(name);
            node->mFirst = {Text(first), firstType};
            node->mSecond = {Text(second), secondType};
        }
    ;

linkKind returns [ELinkType type = ELinkType::kMany]
    :   "one" { type = ELinkType::kOne; }
    |   "many"
    |   count:UINT { type = static_cast<ELinkType>(ReadUnsigned(count->getText(), UINT16_MAX)); }
    ;

alterLinkStatement returns [smart_ptr<Node_AlterLink> node = MakeRef<Node_AlterLink>()]
    :   #(IMG_ALTER_LINK name:IDENT alterLinkAction[*node]) { node->mName = Text(name); }
    ;

alterLinkAction[Node_AlterLink& statement] { EOnDeletion rule; }
    :   #("rename" name:IDENT) { statement.mNewName = Text(name); }
    |   #(  "alter"
            (   "delete" rule=referentialAction { statement.mOnDeletion = rule; }
            |   "update" rule=referentialAction { statement.mOnUpdate = static_cast<EOnUpdate>(rule); }
            )+
        )
    ;

convertRdbLinkStatement returns [smart_ptr<I_SqlNode> node] { smart_ptr<ENode_Field_Desc> first, second, target; }
    :   #("rdblink" first=tableDotColumn second=tableDotColumn target=columnReference)
        { node = MakeRef<Node_Convert_RDBLink>(first, second, target); }
    ;

copyLinksStatement returns [smart_ptr<I_SqlNode> node] { std::vector<String> sources, targets; }
    :   #("links" sources=identifiers "to" targets=identifiers)
        { node = MakeRef<Node_CopyLinks>(std::move(sources), std::move(targets)); }
    ;

recordPairs[Node_LinkRecords::EAction action] returns [smart_ptr<Node_LinkRecords> node = MakeRef<Node_LinkRecords>(action)]
    { smart_ptr<Node_Link_ListOfRecords> records; }
    :   records=recordList[TableOfRecordList(_t)] first:IDENT { node->mFirst = {records, Text(first)}; }
        ("each" { node->mIsEach = true; })?
        (records=recordList[TableOfRecordList(_t)] { node->mSecond.records = records; })?
        (second:IDENT { node->mSecond.tableName = Text(second); })?
        ("using" link:IDENT { node->mLinkName = Text(link); })?
        ("exists" { node->mIsLenient = true; })?
    ;

linkQuery returns [smart_ptr<Node_QueryExpr> node]
    :   #("link" name:IDENT) { node = MakeRef<Node_QueryLink>(Text(name)); }
    |   node=recursiveQuery
    ;

recursiveQuery returns [smart_ptr<Node_QueryRecursive> node = MakeRef<Node_QueryRecursive>()]
    { smart_ptr<ENode> value; smart_ptr<ENode_Pred> condition; }
    :   (   "descendants"
        |   ("ascendants" | "ancestors") { node->mKind = ELinkWalkKind::kAncestors; }
        |   "brothers"                   { node->mKind = ELinkWalkKind::kBrothers; }
        )
        (   value=columnOrUnsigned    { node->mStart = value; }
        |   condition=searchCondition { node->mStart = UnwrapPredExpr(condition); }
        )
        (("on" { node->mOnLevelOnly = true; } | "to") ("last" | value=columnOrUnsigned { node->mLevel = value; }))?
        (   link:IDENT                { node->mLinkName = Text(link); }
        |   condition=searchCondition { node->mLinkCondition = condition; }
        )
        (options { greedy = true; } : ("root" | "roots") { node->mWithRoot = true; })?
        (options { greedy = true; } : ("column" | "columns") (options { greedy = true; } : recursiveColumn[*node])+)?
    ;

recursiveColumn[Node_QueryRecursive& query] { String name; }
    :   "level" name=columnNameOr["LEVEL"]     { query.mLevelName = name; }
    |   "is_leaf" name=columnNameOr["IS_LEAF"] { query.mLeafName = name; }
    ;

columnNameOr[const char* keyword] returns [String name = keyword]
    :   (options { greedy = true; } : alias:IDENT { name = Text(alias); })?
    ;
