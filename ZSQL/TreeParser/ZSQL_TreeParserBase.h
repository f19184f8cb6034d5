#pragma once

#include "ORK/prot/Nodes/Expressions/ORK_Node.h"
#include "ZSQL/Grammar/Runtime/ZSQL_Runtime.h"
#include "ZShared/DateTime/DateTime.h"
#include "ZShared/Objects/Unknown.h"
#include "ZShared/Platform/Stack.h"
#include "ZShared/Strings/String.h"

namespace ork {
class ENode;
class ENode_Pred;
class ENode_TypeDef;
class I_DatabaseEx;
}  // namespace ork

namespace ork::zsql {

class I_SqlNode;

/// The base of the generated ZSQL_TreeParser: its state, and the functions that all families of rules call.
/// A tree parser costs nothing to make, so each walk has its own.
class TreeParserBase {
public:
    /// The database, if any, is the one whose stored functions calls may name. It outlives the walk.
    explicit TreeParserBase(I_DatabaseEx* inDatabase) : mDatabase(inDatabase) {}

protected:
    /// Stands for the node after the last sibling.
    static const syntax::RefAST ASTNULL;

    /// The rules descend through here, and their frames are far larger than those of any later walk.
    void match(syntax::RefAST inNode, int inType) const {
        mStackRoom.Require();
        if (!inNode || inNode->getType() != inType) {
            throw syntax::MismatchedTokenException(inNode, inType);
        }
    }

    static void match(syntax::RefAST inNode, const syntax::BitSet& inTypes) {
        if (!inNode || !inTypes.member(inNode->getType())) {
            throw syntax::NoViableAltException(inNode);
        }
    }

    static String Text(syntax::RefAST inNode) { return String(inNode->getText()); }

    /// A pattern ignores the children after those it names. Ending it with { RequireEnd(_t); } refuses them.
    static void RequireEnd(syntax::RefAST inNext);

    /// Throws ERR_FEATURE_NOT_SUPPORTED, naming the construct that the node stands for.
    [[noreturn]] static void ThrowNotSupported(syntax::RefAST inNode);

    /// Whether a run of statements in a block goes on with the node: not when it is absent or belongs to
    /// the construct around the run (ELSEIF, ELSE, WHEN, OTHERS, EXCEPTION, the condition of UNTIL).
    static bool IsStatementHead(syntax::RefAST inNode);

    /// Lets a statement of a block be walked as if it were the last one, so that its rules, which know
    /// nothing of what may follow it there, meet the end of the siblings after it.
    class StStatementAlone : noncopyable {
    public:
        explicit StStatementAlone(syntax::RefAST inStatement);
        ~StStatementAlone() { mLast->setNextSibling(mNext); }

        /// Where the run of statements goes on.
        syntax::RefAST get_Next() const { return mNext ? mNext : ASTNULL; }

    private:
        syntax::RefAST mLast;
        syntax::RefAST mNext;
    };

    /// A call of a built-in function, else of a stored SQL function of the database, or of the function that
    /// is being created. Throws ERR_METHOD_BAD_NAME when there is none.
    smart_ptr<ENode> CallFunction(std::string_view inName, Children<ENode> inArguments) const;

    /// Counts the blocks around the statements being walked, so that a block knows whether it stands in
    /// another.
    class StInsideBlock : noncopyable {
    public:
        explicit StInsideBlock(int& ioDepth) : mDepth(ioDepth) { ++mDepth; }
        ~StInsideBlock() { --mDepth; }

    private:
        int& mDepth;
    };
    int mBlockDepth = 0;

    /// The function whose CREATE is being walked: a call of it in its body is a call of the new function.
    struct CreatingFunction {
        String name;
        smart_ptr<ENode_TypeDef> resultType;
    };
    CreatingFunction mCreatingFunction;

    /// The condition of an ELSE branch.
    static smart_ptr<ENode_Pred> AlwaysTrue();

    /// Whether the node is XMLELEMENT or XMLFOREST, or an expression that is nothing else.
    static bool IsXmlFunction(syntax::RefAST inNode);

    /// The name of the table that follows a list of records in LINK or UNLINK RECORDS; empty without one.
    static String TableOfRecordList(syntax::RefAST inList);
    /// The names that a query and its subqueries read as tables or views, but for those of its WITH
    /// queries: what a view reads, known before it is compiled.
    static std::vector<String> NamesReadBy(syntax::RefAST inQuery);

    /// The unit that the name gives in any letter case, from "year" to "second"; any other name does not fit.
    static ETimeIntervalType IntervalUnit(syntax::RefAST inName);

    // While a CREATE TRIGGER is walked, its REFERENCING names stand for its new and old rows.

    void EnterTrigger();
    void LeaveTrigger() { EnterTrigger(), mInTrigger = false; }
    /// 1 when the qualifier of a column names the new row, 2 the old row, and then empties it; else 0.
    int TakeTriggerRow(String& ioQualifier) const;
    /// Only ASCII letters change, so that the result depends on no locale and UTF-8 stays whole.
    static String FoldAsciiCase(const String& inText);

    I_DatabaseEx* const mDatabase;
    /// A walk stays on the thread that began it.
    const StackRoom mStackRoom;
    bool mInTrigger = false;
    String mNewRowAlias;
    String mOldRowAlias;
};

}  // namespace ork::zsql
