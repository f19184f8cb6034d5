/*
 * Builds a random SQL program from a seed and predicts what running it should leave behind.
 * Generate draws a table, a set of routines and a main block as trees; the Print methods turn
 * these into the setup statements and the program text, while RunMain walks the same trees on an
 * in-memory model and records variables, written rows, selected rows and an error code. Both sides
 * share the tree: names serve the printed text, numbers of variables, cursors and routines serve
 * the model. Generation has to finish before printing and running, since calls refer to routines
 * by their index. LEAVE, ITERATE, RETURN and errors travel through the model as C++ exceptions. A
 * run that takes too many steps or grows too long a text ends with an empty program text.
 */
#include "tests/Statements/RoutinesGenerator.h"
#include "tests/Support/Seeds.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string_view>

#include "ZShared/Objects/Scope.h"

namespace ork::test {

// Gives the text form under which written rows are put into the outcome, and which Convert and
// AsText use for values that are not texts. A whole real loses its point here: 3.0 is shown as 3,
// so SQL text goes through Impl::Literal instead.
std::string ModelValue::Shown() const {
    switch (mKind) {
        case EKind::kNull: return "NULL";
        case EKind::kInteger: return std::to_string(mInteger);
        case EKind::kReal: {
            // Seventeen significant digits are enough to read the same double back. The longest
            // such text, with sign, point and a three-digit exponent, has 24 characters, so 40
            // leave room.
            char text[40];
            std::snprintf(text, sizeof text, "%.17g", mReal);
            return text;
        }
        case EKind::kText: return mText;
    }
    return {};
}

namespace {

using Value = ModelValue;
using EKind = ModelValue::EKind;

// The codes are written in hexadecimal so that their digits are the ones SQL text shows: 0x50001
// printed with %X gives 50001, the text that RAISE and WHEN carry.
constexpr std::uint32_t kOutOfRange = 0x22003;
constexpr std::uint32_t kTooMuchValues = 0x21502;
constexpr std::uint32_t kTooFewValues = 0x21501;
constexpr std::uint32_t kSpError = 0x92000;
/// Stands for a text of the engine's own, which the outcome does not compare.
const std::string kAnyText = "\x01";
constexpr std::uint32_t kWrongPosition = 0x56503;
constexpr std::uint32_t kAlreadyOpened = 0x56501;
constexpr std::uint32_t kAlreadyClosed = 0x56502;
constexpr std::uint32_t kCommandNotAllowed = 0x55502;
constexpr std::uint32_t kUserException = 0x50000;

/// The declared types of the variables: INT, DOUBLE and VARCHAR(20).
enum class EType : std::uint8_t { kInteger, kReal, kText };

// Gives the type as CREATE and DECLARE write it. The lengths and ranges are enforced elsewhere:
// Convert checks the INT range, and the inserts cut their text to 20 characters.
const char* TypeName(EType inType) {
    switch (inType) {
        case EType::kInteger: return "INT";
        case EType::kReal: return "DOUBLE";
        case EType::kText: return "VARCHAR(20)";
    }
    return "";
}

// The program as a tree, which prints as SQL and runs on the model.

struct Expr;
using ExprPtr = std::shared_ptr<const Expr>;

// A node of an expression. Nodes are shared as pointers to const, so one subtree may hang in
// several places and be walked by both Print and Evaluate without a copy; nothing may change a
// node once it has been handed out. A node left as constructed is the constant NULL.
struct Expr {
    enum class EOp : std::uint8_t {
        kConstant,
        kLocal,
        kGlobal,
        kBinary,
        kNot,
        kIsNull,
        kCoalesce,
        kCall,
        kLastErrorNumber,
        kLastErrorMessage,
    };
    EOp mOp = EOp::kConstant;
    Value mValue;
    // The number finds the slot in the model's frame, while mName is what gets printed. Two
    // variables of the same name in nested blocks differ in this number only.
    int mLocal = -1;
    std::string mName;  // of a local or user variable, a binary operator or a function
    // The operands in the order in which they are evaluated. The nodes for the last error's number
    // and message hold one null pointer here, because Unary builds them, so a new walk over all
    // the nodes must look at mOp before it follows an argument.
    std::vector<ExprPtr> mArgs;
    // The index into Impl::mRoutines of the function that a kCall node calls, or -1 for the other
    // nodes.
    int mRoutine = -1;
};

/// Where an assignment goes: a local variable by its number, or a user variable by its name.
struct Target {
    // A negative number means a user variable. Assign tests exactly this to decide between a slot,
    // which has a declared type, and the map of user variables, which have none.
    int mLocal = -1;
    std::string mName;
};

struct Stmt;
using StmtPtr = std::shared_ptr<const Stmt>;
using List = std::vector<StmtPtr>;

// One WHEN clause of an EXCEPTION section. mCodeTexts and mCodes run in parallel: the first is
// printed, the second is compared with the error caught, so an entry has to be added to both. The
// OTHERS clause leaves both empty.
struct Handler {
    std::vector<std::string> mCodeTexts;
    std::vector<std::uint32_t> mCodes;
    bool mIsOthers = false;
    List mBody;
};

/// The queries that an assignment or a cursor reads.
struct Query {
    enum class EKind : std::uint8_t {
        kOneById,       // SELECT v, s FROM t WHERE id = K
        kAbove,         // SELECT v, s FROM t WHERE id > K
        kCallsPerRow,   // SELECT COUNT(*), SUM(f(v, ...)) FROM t WHERE id <= K
        kFilterByCall,  // SELECT COUNT(*), MAX(id) FROM t WHERE f(v, ...) > K
        kWritten,       // SELECT COUNT(*), SUM(x) FROM w
    };
    // A cursor's query takes only mK from here. Its SELECT reads id and s, not v and s, and is
    // printed with the cursor's DECLARE rather than by the printer of queries.
    EKind mKind = EKind::kOneById;
    std::int64_t mK = 0;
    // The function that the two calling kinds run for the rows of t, -1 for the rest. Its first
    // argument is the column v, and mMoreArgs supplies the required parameters after that one.
    int mFunction = -1;
    std::vector<ExprPtr> mMoreArgs;
};

// A statement of any kind in one struct: mKind says which of the fields count, and the rest keep
// their defaults. Fields are reused between kinds, so read the printer and Run together before
// giving one of them a new meaning.
struct Stmt {
    enum class EKind : std::uint8_t {
        kDeclare,
        kSet,
        kSetQuery,
        kIf,
        kCase,
        // The three loop kinds must stay next to each other in this order, because LoopStatement
        // picks one by adding 0, 1 or 2 to kWhile.
        kWhile,
        kRepeat,
        kLoop,
        kLeave,
        kIterate,
        kBlock,
        kRaise,
        kReraise,
        kInsert,
        kUpdate,
        kSelect,
        kDeclareCursor,
        kOpen,
        kFetch,
        kClose,
        kCall,
        kReturn,
        kExecute,
    };
    // A statement whose kind is not set is a SET, which many of the builders below rely on when
    // they fill in only mAssignments.
    EKind mKind = EKind::kSet;
    // DECLARE, and the cursor's number for the cursor statements.
    int mLocal = -1;
    // The name of a variable or a cursor. In a SELECT it is the parameter that stands for the
    // bound on id, and empty there means that mKey is the bound.
    std::string mName;
    EType mType = EType::kInteger;
    bool mHasDefault = false;
    Value mDefault;
    // SET, and the INTO list of SET ... = SELECT and FETCH.
    std::vector<std::pair<Target, ExprPtr>> mAssignments;
    std::vector<Target> mTargets;
    Query mQuery;
    // IF and searched CASE: a condition for each branch; a simple CASE: its operand and a value per branch.
    ExprPtr mOperand;
    std::vector<ExprPtr> mConditions;
    std::vector<List> mBranches;
    bool mHasElse = false;
    List mElse;
    // Loops and blocks.
    ExprPtr mCondition;
    List mBody;
    std::vector<Handler> mHandlers;
    // Printed directly behind LEAVE or ITERATE, so a label that is not empty brings its own
    // leading space.
    std::string mLabel;
    // RAISE.
    std::string mCodeText;
    // The number the model raises, whatever form the printed code takes. In an EXECUTE, 0 marks
    // the text that inserts a row, and another value the text that raises.
    std::uint32_t mCode = 0;
    std::string mMessage;
    // INSERT, UPDATE and CALL.
    std::int64_t mKey = 0;
    // The values of an INSERT, the arguments of a CALL, or the arguments after the first for the
    // function of an UPDATE, whose first argument is the column x.
    std::vector<ExprPtr> mArgs;
    // An index into Impl::mRoutines. In an UPDATE or a SELECT, -1 means the plain form that calls
    // no routine.
    int mRoutine = -1;
    // FETCH.
    std::string mDirection;
    // Printed and used for ABSOLUTE and RELATIVE only. The fetches drawn at random set it for the
    // other directions too, where it has no effect.
    std::int64_t mCount = 0;
    // RETURN.
    ExprPtr mValue;
};

// The order matters twice: MakeRoutine draws a mode by its number, and PrintRoutine indexes its
// words by it. kNone prints no mode at all, and CallProcedure then lets the parameter follow its
// argument, as it does for kOut and kInOut.
enum class EMode : std::uint8_t { kIn, kOut, kInOut, kNone };

struct Parameter {
    int mLocal = -1;
    std::string mName;
    EType mType = EType::kInteger;
    EMode mMode = EMode::kIn;
    bool mHasDefault = false;
    Value mDefault;
};

// A routine is named by its position in Impl::mRoutines wherever it is called, so the list may
// only grow at its end.
struct Routine {
    std::string mName;
    bool mIsFunction = false;
    std::vector<Parameter> mParameters;
    // How many parameters have no default. They come first, so a call is complete with this many
    // arguments, and a missing argument is always one that has a default.
    std::size_t mRequired = 0;
    List mBody;
};

// A row of the table t: mV is NULL or an integer and mS a single letter, and the ids ascend
// through the list without repeating.
struct TRow {
    std::int64_t mId;
    Value mV;
    std::string mS;
};

// The generator.

struct VarInfo {
    int mLocal;
    std::string mName;
    EType mType;
    /// A loop's counter, which nothing else assigns; and a parameter, which the body reads only.
    bool mIsAssignable = true;
    /// A variable of a block seen from its exception section, where it may not have been declared yet when
    /// the error came: it hides the outer ones of its name, and nothing reads it.
    bool mIsUsable = true;
};

struct Scope {
    std::vector<VarInfo> mVariables;
};

struct CursorInfo {
    int mCursor;
    std::string mName;
    int mIdVariable;
    int mTextVariable;
};

/// Where the generator stands while it writes a statement.
struct Place {
    // Starts at 0 in the main block and at 2 in a routine, and Body raises it by one. Statement
    // starts nothing nested from 4 on, so a routine has room for two levels and the main block for
    // four.
    int mDepth = 0;
    // The loops around the statement. LoopStatement does not raise mDepth, so this count bounds
    // loops written directly inside loops: Statement starts none where three already surround it.
    int mLoops = 0;
    /// ITERATE reaches the innermost loop without crossing a written BEGIN.
    bool mCanIterate = false;
    // Set for the bodies of handlers and everything nested in them; Statement writes no cursor
    // there.
    bool mInHandler = false;
    /// The handler body's own list, where RAISE alone stands.
    bool mAtHandlerTop = false;
    bool InLoop() const { return mLoops > 0; }
};

// What the routine being written may do. MakeRoutine gives each routine its own number as
// mCallableBelow, so it calls only routines made before it. Recursion therefore comes only from
// the two builders that write it on purpose, with a bound.
struct Limits {
    bool mIsFunction = false;
    bool mIsMain = false;
    /// Routines below this number may be called.
    int mCallableBelow = 0;
};

}  // namespace

// Holds the generator's state and the model in one object, as the model needs the routines and the
// rows of t that the generator made. Generate must run first and once; after it these lists are
// only read, and the pointers that cursors keep into mT rely on that.
struct RoutinesGenerator::Impl {
    // The C++ standard fixes the sequence of this engine for a seed. Below and Between take plain
    // remainders of it, so no library distribution, whose results the standard leaves open, plays
    // a part. Adding or moving a single draw changes everything that the same seed generates after
    // it.
    std::mt19937_64 mRandom;
    std::vector<Routine> mRoutines;
    std::vector<TRow> mT;
    // The innermost scope is the last one. The list follows the nesting of the text being written,
    // so each method that adds a scope has to take it off again before it returns.
    std::vector<Scope> mScopes;
    std::vector<CursorInfo> mCursors;
    // Never reset between routines or blocks, so a number belongs to one declaration in the whole
    // program. That lets a frame keep the variables of all its blocks in one flat map without
    // nested blocks overwriting each other.
    int mNextLocal = 0;
    int mNextCounter = 0;
    // The last key given to a row of w, across the routines and the main block. The key is part of
    // the statement's text, so an insert that runs three times writes three rows with one key.
    int mNextKey = 0;
    int mNextCursor = 0;
    // How many more statements may be started. Statement lowers it before it knows whether
    // anything gets added, so the loops that run until it is used up do end.
    int mStatementBudget = 0;
    Limits mLimits;
    List mMain;
    bool mEndsWithSelect = false;
    // The index of the procedure whose last statement selects, or -1 while there is none. It is
    // set after the random routines are made, so only the main block can refer to it.
    int mSelecting = -1;
    /// The depth below which the recursive routines stop calling themselves.
    std::int64_t mDeepest = 8;

    explicit Impl(std::uint32_t inSeed) : mRandom(inSeed) {}

    // Gives 0 up to inCount - 1. inCount must be at least 1, since 0 would divide by zero; the
    // callers that pick from a list check that it is not empty first.
    int Below(int inCount) { return static_cast<int>(mRandom() % static_cast<std::uint64_t>(inCount)); }
    // Takes one draw each time it is reached. Behind a && or || that is already decided it takes
    // none, so the order of such conditions is part of what a seed means.
    bool Chance(int inPercent) { return Below(100) < inPercent; }
    // Both ends are included: Between(-9, 20) has 30 outcomes, where a remainder of 0 gives -9 and
    // one of 29 gives 20.
    std::int64_t Between(std::int64_t inLeast, std::int64_t inGreatest) {
        return inLeast +
               static_cast<std::int64_t>(mRandom() % static_cast<std::uint64_t>(inGreatest - inLeast + 1));
    }

    // Variables in sight.

    std::vector<VarInfo> Visible() const {
        // Collected from the innermost scope outwards, so that a name met once hides those of the
        // same name further out. Each name appears at most once in the result.
        std::vector<VarInfo> visible;
        std::vector<std::string> hidden;
        for (auto scope = mScopes.rbegin(); scope != mScopes.rend(); ++scope) {
            for (const VarInfo& variable : scope->mVariables) {
                if (variable.mIsUsable &&
                    std::find(hidden.begin(), hidden.end(), variable.mName) == hidden.end()) {
                    visible.push_back(variable);
                }
            }
            // The names go on the hidden list after the whole scope has been looked at, and also
            // for variables that are not usable. A block's own a thus hides an outer a from the
            // exception section even though neither is offered there.
            for (const VarInfo& variable : scope->mVariables) {
                hidden.push_back(variable.mName);
            }
        }
        return visible;
    }

    // With inToAssign, the variables that must not be written are left out as well: loop counters,
    // which would otherwise be set back and keep a loop running, and the parameters that are
    // marked as read only.
    std::vector<VarInfo> VisibleOf(EType inType, bool inToAssign) const {
        std::vector<VarInfo> found;
        for (const VarInfo& variable : Visible()) {
            if (variable.mType == inType && (!inToAssign || variable.mIsAssignable)) {
                found.push_back(variable);
            }
        }
        return found;
    }

    // Only registers the variable in the innermost scope and gives it its number; a scope must be
    // open. The caller still has to add the DECLARE statement with the same number, or list it as
    // a parameter, because the model makes a slot from those alone.
    VarInfo Declare(std::string inName, EType inType, bool inIsAssignable = true) {
        VarInfo variable{mNextLocal++, std::move(inName), inType, inIsAssignable};
        mScopes.back().mVariables.push_back(variable);
        return variable;
    }

    // Looks at the innermost scope only. A name used further out may be declared again, which is
    // how the program comes to have variables that hide others.
    bool IsDeclaredHere(const std::string& inName) const {
        for (const VarInfo& variable : mScopes.back().mVariables) {
            if (variable.mName == inName) {
                return true;
            }
        }
        return false;
    }

    // Expressions.

    static ExprPtr Constant(Value inValue) {
        auto expr = std::make_shared<Expr>();
        expr->mValue = std::move(inValue);
        return expr;
    }
    static ExprPtr Local(const VarInfo& inVariable) {
        auto expr = std::make_shared<Expr>();
        expr->mOp = Expr::EOp::kLocal;
        expr->mLocal = inVariable.mLocal;
        expr->mName = inVariable.mName;
        return expr;
    }
    static ExprPtr Global(std::string inName) {
        auto expr = std::make_shared<Expr>();
        expr->mOp = Expr::EOp::kGlobal;
        expr->mName = std::move(inName);
        return expr;
    }
    static ExprPtr Binary(std::string inOp, ExprPtr inLeft, ExprPtr inRight) {
        auto expr = std::make_shared<Expr>();
        expr->mOp = Expr::EOp::kBinary;
        expr->mName = std::move(inOp);
        expr->mArgs = {std::move(inLeft), std::move(inRight)};
        return expr;
    }
    static ExprPtr Unary(Expr::EOp inOp, ExprPtr inArg) {
        auto expr = std::make_shared<Expr>();
        expr->mOp = inOp;
        expr->mArgs = {std::move(inArg)};
        return expr;
    }

    Value SmallInteger() { return Value::Integer(Between(-9, 20)); }
    // These values are exact in binary, so short sums and products of them come out without
    // rounding and do not depend on how a result was rounded on the way.
    Value SmallReal() {
        static constexpr double kReals[] = {0.5, 1.5, -2.25, 3.0, 0.125, -0.75, 10.5};
        return Value::Real(kReals[Below(7)]);
    }
    // None of these texts holds a quote, so Literal can wrap them as they are. None begins with a
    // number either, so converting one to INT or DOUBLE in the model gives 0.
    Value SmallText() {
        static constexpr const char* kTexts[] = {"a", "bc", "x", "zz", "q1", "hello", "k"};
        return Value::Text(kTexts[Below(7)]);
    }

    // Past depth 2 the draw is cut to the first four choices, which are constants and variables,
    // so the recursion ends: starting at 0, the nodes at depth 3 are leaves. The result may be
    // NULL or beyond the range of INT; it is for the place that takes the value to convert or
    // refuse it.
    ExprPtr IntegerExpr(int inDepth) {
        const int choice = Below(inDepth > 2 ? 4 : 14);
        if (choice < 2) {
            return Constant(SmallInteger());
        }
        if (choice < 4) {
            // With no integer variable in sight the expression falls back to a user variable, so
            // the choice yields a node in any case.
            const std::vector<VarInfo> variables = VisibleOf(EType::kInteger, false);
            if (!variables.empty()) {
                return Local(variables[Below(static_cast<int>(variables.size()))]);
            }
            return Global(Chance(50) ? "@o1" : "@o2");
        }
        switch (choice) {
            // No statement here assigns @nul, so reading it gives NULL. One in five of these draws
            // uses it, to bring NULL into arithmetic, conditions and arguments.
            case 4: return Global(Chance(80) ? (Chance(50) ? "@o1" : "@o2") : "@nul");
            case 5:
            case 6: return Binary("+", IntegerExpr(inDepth + 1), IntegerExpr(inDepth + 1));
            case 7: return Binary("-", IntegerExpr(inDepth + 1), IntegerExpr(inDepth + 1));
            // The right side is a small constant and not another expression, so a loop that
            // multiplies a variable by itself over and over does not arise here.
            case 8: return Binary("*", IntegerExpr(inDepth + 1), Constant(Value::Integer(Between(-3, 3))));
            case 9: {
                auto expr = std::make_shared<Expr>();
                expr->mOp = Expr::EOp::kCoalesce;
                expr->mArgs = {IntegerExpr(inDepth + 1), Constant(SmallInteger())};
                return expr;
            }
            case 10:
            case 11:
                if (const int function = AFunction(); function >= 0) {
                    return CallOf(function, inDepth);
                }
                return Constant(SmallInteger());
            case 12:
                // INT ends at 2147483647, so the sum leaves the range once the right side is 48 or
                // more. Convert then throws kOutOfRange for an INT variable, while a user variable
                // takes the large number as it is.
                if (Chance(20)) {
                    // Beyond what an INT holds, so that an assignment to one is refused.
                    return Binary("+", Constant(Value::Integer(2147483600)), IntegerExpr(inDepth + 1));
                }
                return Constant(SmallInteger());
            default: return Binary("+", IntegerExpr(inDepth + 1), Constant(SmallInteger()));
        }
    }

    // Picks among the functions that the routine being written may call, the recursive one
    // included, and gives -1 where there is none. A draw is taken only when there is something to
    // pick from.
    int AFunction() {
        std::vector<int> functions;
        for (int routine = 0; routine < mLimits.mCallableBelow; ++routine) {
            if (mRoutines[routine].mIsFunction) {
                functions.push_back(routine);
            }
        }
        return functions.empty() ? -1 : functions[Below(static_cast<int>(functions.size()))];
    }

    // The index goes to the model and the name to the text. Both come from a routine that is
    // already finished, because AFunction offers only those before the current one.
    ExprPtr CallOf(int inFunction, int inDepth) {
        const Routine& function = mRoutines[inFunction];
        auto expr = std::make_shared<Expr>();
        expr->mOp = Expr::EOp::kCall;
        expr->mRoutine = inFunction;
        expr->mName = function.mName;
        // Between the required parameters and all of them. With three parameters of which one is
        // required this is 1 + Below(3), so 1 to 3 arguments, and the defaults fill the rest.
        const std::size_t count =
            function.mRequired + static_cast<std::size_t>(Below(
                                     static_cast<int>(function.mParameters.size() - function.mRequired) + 1));
        for (std::size_t i = 0; i < count; ++i) {
            // A function's arguments read neither the counters that its body writes nor anything it changes.
            expr->mArgs.push_back(ArgumentExpr(inDepth + 2));
        }
        return expr;
    }

    // Arguments are made from constants and local variables alone, with no user variable and no
    // further call. They are integers even where the parameter is a VARCHAR, and the call converts
    // them.
    ExprPtr ArgumentExpr(int inDepth) {
        if (Chance(40)) {
            return Constant(SmallInteger());
        }
        const std::vector<VarInfo> variables = VisibleOf(EType::kInteger, false);
        if (!variables.empty() && Chance(70)) {
            ExprPtr variable = Local(variables[Below(static_cast<int>(variables.size()))]);
            return Chance(50) ? variable : Binary("+", variable, Constant(SmallInteger()));
        }
        return inDepth < 3 && Chance(30) ? Binary("-", ArgumentExpr(inDepth + 1), Constant(SmallInteger()))
                                         : Constant(SmallInteger());
    }

    // Past depth 2 three choices are left: a constant, a variable, and an integer expression that
    // is then itself past its limit and a leaf. The rare 1e10 does not fit an INT, so giving it to
    // one is refused.
    ExprPtr RealExpr(int inDepth) {
        switch (Below(inDepth > 2 ? 3 : 6)) {
            case 0: return Constant(Chance(5) ? Value::Real(1e10) : SmallReal());
            case 1: {
                const std::vector<VarInfo> variables = VisibleOf(EType::kReal, false);
                if (!variables.empty()) {
                    return Local(variables[Below(static_cast<int>(variables.size()))]);
                }
                // For an odd seed this variable starts as an integer and may turn into a real once
                // something assigns it.
                return Global("@o4");
            }
            case 2: return IntegerExpr(inDepth + 1);
            case 3: return Binary("+", RealExpr(inDepth + 1), RealExpr(inDepth + 1));
            case 4: return Binary("*", RealExpr(inDepth + 1), Constant(SmallReal()));
            default: return Binary("-", RealExpr(inDepth + 1), Constant(SmallReal()));
        }
    }

    // Past depth 2 only a constant or a variable is left. Appending an integer expression can make
    // the whole text NULL, because || gives NULL when either side is NULL; the COALESCE choice
    // turns such a result back into a text.
    ExprPtr TextExpr(int inDepth) {
        switch (Below(inDepth > 2 ? 2 : 6)) {
            case 0: return Constant(SmallText());
            case 1: {
                const std::vector<VarInfo> variables = VisibleOf(EType::kText, false);
                if (!variables.empty()) {
                    return Local(variables[Below(static_cast<int>(variables.size()))]);
                }
                return Global("@o3");
            }
            // A variable stands on the left only, so that a loop lengthens a text instead of doubling it.
            case 2: return Binary("||", TextExpr(inDepth + 1), Constant(SmallText()));
            case 3: return Binary("||", TextExpr(inDepth + 1), IntegerExpr(inDepth + 1));
            case 4: return Global("@o3");
            default: {
                auto expr = std::make_shared<Expr>();
                expr->mOp = Expr::EOp::kCoalesce;
                expr->mArgs = {TextExpr(inDepth + 1), Constant(SmallText())};
                return expr;
            }
        }
    }

    ExprPtr ExprOf(EType inType, int inDepth) {
        switch (inType) {
            case EType::kInteger: return IntegerExpr(inDepth);
            case EType::kReal: return RealExpr(inDepth);
            case EType::kText: return TextExpr(inDepth);
        }
        return nullptr;
    }

    // Past depth 1 only plain comparisons remain. Texts are tested for equality alone, so no
    // result rests on the order that a collation gives to different texts. A condition may come
    // out as NULL, which the model treats as not holding.
    ExprPtr Condition(int inDepth) {
        static constexpr const char* kComparisons[] = {"=", "<>", "<", ">", "<=", ">="};
        switch (Below(inDepth > 1 ? 3 : 7)) {
            case 0:
            case 1: return Binary(kComparisons[Below(6)], IntegerExpr(inDepth + 1), IntegerExpr(inDepth + 1));
            case 2: return Binary(Chance(50) ? "=" : "<>", TextExpr(inDepth + 1), Constant(SmallText()));
            case 3: return Binary("AND", Condition(inDepth + 1), Condition(inDepth + 1));
            case 4: return Binary("OR", Condition(inDepth + 1), Condition(inDepth + 1));
            case 5: return Unary(Expr::EOp::kNot, Condition(inDepth + 1));
            default: return Unary(Expr::EOp::kIsNull, IntegerExpr(inDepth + 1));
        }
    }

    // Statements.

    static StmtPtr Make(Stmt inStmt) { return std::make_shared<Stmt>(std::move(inStmt)); }

    // Appends a mark to @tr, and with inWhat its value too, so that the final text shows which
    // statements ran and in what order: a loop counter of 2 traced with L adds "L2". COALESCE to
    // -1 is needed because one NULL would turn the entire trace into NULL.
    StmtPtr Trace(const std::string& inMark, ExprPtr inWhat = nullptr) {
        Stmt set;
        ExprPtr value = Binary("||", Global("@tr"), Constant(Value::Text(inMark)));
        if (inWhat) {
            auto coalesced = std::make_shared<Expr>();
            coalesced->mOp = Expr::EOp::kCoalesce;
            coalesced->mArgs = {std::move(inWhat), Constant(Value::Integer(-1))};
            value = Binary("||", value, coalesced);
        }
        set.mAssignments.push_back({Target{-1, "@tr"}, value});
        return Make(std::move(set));
    }

    // The statement used wherever a list must not stay empty. It changes only @tr, so it can stand
    // in any place, a function included.
    StmtPtr TraceMark() {
        const std::vector<VarInfo> integers = VisibleOf(EType::kInteger, false);
        static constexpr const char* kMarks[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
        if (!integers.empty() && Chance(60)) {
            return Trace(kMarks[Below(8)], Local(integers[Below(static_cast<int>(integers.size()))]));
        }
        return Trace(kMarks[Below(8)]);
    }

    // Picks what a SET writes and reports its type, which the value is then made for. Outside a
    // function a local variable is taken in 75 of 100 draws where there is one. A function gets
    // @fc as its only user variable here.
    Target ATarget(EType& outType) {
        const std::vector<VarInfo> visible = Visible();
        std::vector<VarInfo> assignable;
        for (const VarInfo& variable : visible) {
            if (variable.mIsAssignable) {
                assignable.push_back(variable);
            }
        }
        if (!assignable.empty() && (!mLimits.mIsFunction || Chance(90)) && Chance(75)) {
            const VarInfo& variable = assignable[Below(static_cast<int>(assignable.size()))];
            outType = variable.mType;
            return Target{variable.mLocal, variable.mName};
        }
        if (mLimits.mIsFunction) {
            outType = EType::kInteger;
            return Target{-1, "@fc"};
        }
        // The two tables run in parallel: @o1 and @o2 are given integers, @o3 texts and @o4 reals.
        // The expressions read them under the same assumption, so both must change together.
        static constexpr const char* kGlobals[] = {"@o1", "@o2", "@o3", "@o4"};
        static constexpr EType kTypes[] = {EType::kInteger, EType::kInteger, EType::kText, EType::kReal};
        const int which = Below(4);
        outType = kTypes[which];
        return Target{-1, kGlobals[which]};
    }

    // May add nothing: if the innermost scope already has the drawn name, a second DECLARE of it
    // would clash, and the method returns. Body and MakeRoutine make up for lists that stay empty
    // that way.
    void DeclareStatement(List& ioList) {
        static constexpr const char* kNames[] = {"a", "b", "c", "n", "s"};
        std::string name = kNames[Below(5)];
        if (IsDeclaredHere(name)) {
            return;
        }
        Stmt declare;
        declare.mKind = Stmt::EKind::kDeclare;
        // The cast relies on EType having exactly the values 0, 1 and 2.
        declare.mType = static_cast<EType>(Below(3));
        declare.mHasDefault = Chance(70);
        // A default need not have the variable's type: a DOUBLE or VARCHAR may get an integer,
        // which the declaration converts. Without a default the variable starts as NULL.
        if (declare.mHasDefault) {
            switch (declare.mType) {
                case EType::kInteger: declare.mDefault = Chance(10) ? Value() : SmallInteger(); break;
                case EType::kReal: declare.mDefault = Chance(30) ? SmallInteger() : SmallReal(); break;
                case EType::kText: declare.mDefault = Chance(20) ? SmallInteger() : SmallText(); break;
            }
        }
        const VarInfo variable = Declare(name, declare.mType);
        declare.mLocal = variable.mLocal;
        declare.mName = variable.mName;
        ioList.push_back(Make(std::move(declare)));
    }

    // The assignments of one SET take effect one after the other, so a later value may read what
    // an earlier one in the same list wrote. Run does the same by evaluating and assigning in
    // turn.
    void SetStatement(List& ioList) {
        Stmt set;
        const int count = Chance(70) ? 1 : 2 + Below(2);
        for (int i = 0; i < count; ++i) {
            EType type;
            const Target target = ATarget(type);
            // Now and then a value of another type, which the variable converts.
            EType valueType = type;
            // Only a local variable has a declared type to convert to. A user variable just takes
            // on the type of its value, and the expressions expect a fixed type from each of them.
            if (target.mLocal >= 0 && Chance(15)) {
                valueType =
                    type == EType::kText ? EType::kInteger : (Chance(50) ? EType::kInteger : EType::kReal);
            }
            const ExprPtr value = ExprOf(valueType, 0);
            set.mAssignments.push_back({target, Chance(5) ? Constant(Value()) : value});
        }
        ioList.push_back(Make(std::move(set)));
    }

    // A cursor always gets the range query. For a SET, a draw of 0 to 2 gives the single row, 3 or
    // 4 the range, 5 to 7 a query that calls a function, and the rest the query over w. Inside a
    // function, or with no function to call, 5 to 7 also end at the query over w.
    Query AQuery(bool inForCursor) {
        Query query;
        if (inForCursor) {
            query.mKind = Query::EKind::kAbove;
            query.mK = Between(-1, 5);
            return query;
        }
        const int choice = Below(10);
        const int function = AFunction();
        if (choice < 3) {
            query.mKind = Query::EKind::kOneById;
            query.mK = Between(0, 8);
        } else if (choice < 5) {
            // This query may find several rows. The SET that reads it then fails with
            // kTooMuchValues, so the error path gets its share along with the normal one.
            query.mKind = Query::EKind::kAbove;
            query.mK = Between(0, 8);
        } else if (choice < 7 && function >= 0 && !mLimits.mIsFunction) {
            query.mKind = Query::EKind::kCallsPerRow;
            query.mK = Between(0, 8);
            query.mFunction = function;
        } else if (choice < 8 && function >= 0 && !mLimits.mIsFunction) {
            query.mKind = Query::EKind::kFilterByCall;
            query.mK = Between(-5, 15);
            query.mFunction = function;
        } else {
            query.mKind = Query::EKind::kWritten;
        }
        if (query.mFunction >= 0) {
            const Routine& routine = mRoutines[query.mFunction];
            // The column v fills the first parameter, so one less than the required number is left
            // to supply. The comparison comes first because the subtraction is unsigned and would
            // wrap around from 0.
            const std::size_t extra = routine.mRequired > 1 ? routine.mRequired - 1 : 0;
            for (std::size_t i = 0; i < extra; ++i) {
                query.mMoreArgs.push_back(Constant(SmallInteger()));
            }
        }
        return query;
    }

    // The two targets must match what the query yields: an integer and a text for the queries that
    // give v and s, two integers for the counting ones. It may add nothing, namely in a function
    // where no fitting variable is picked, or when both targets turn out to be the same.
    void SetQueryStatement(List& ioList) {
        Stmt set;
        set.mKind = Stmt::EKind::kSetQuery;
        set.mQuery = AQuery(false);
        const bool isPair =
            set.mQuery.mKind == Query::EKind::kOneById || set.mQuery.mKind == Query::EKind::kAbove;
        const EType types[2] = {EType::kInteger, isPair ? EType::kText : EType::kInteger};
        for (const EType type : types) {
            std::vector<VarInfo> variables = VisibleOf(type, true);
            if (!variables.empty() && Chance(70)) {
                const VarInfo& variable = variables[Below(static_cast<int>(variables.size()))];
                set.mTargets.push_back(Target{variable.mLocal, variable.mName});
            } else if (mLimits.mIsFunction) {
                return;
            } else {
                set.mTargets.push_back(
                    Target{-1, type == EType::kText ? "@o3" : (Chance(50) ? "@o1" : "@o2")});
            }
        }
        // The same variable twice in one list would leave its final value to the order of the
        // assignments, so such a statement is dropped.
        if (set.mTargets[0].mName == set.mTargets[1].mName) {
            return;
        }
        ioList.push_back(Make(std::move(set)));
    }

    // Writes the statements of a branch or a block in a scope of their own, so what they declare
    // is out of sight afterwards. With outScope the caller gets that scope back before it is
    // removed; BlockStatement needs it to know which names its exception section sees.
    List Body(const Place& inPlace, bool inIsHandler = false, Scope* outScope = nullptr) {
        mScopes.emplace_back();
        List list;
        Place place = inPlace;
        place.mDepth += 1;
        place.mAtHandlerTop = inIsHandler;
        // One to four statements, or one to two where mDepth is past 2. The loop also stops early
        // once the budget is used up.
        const int count = 1 + Below(place.mDepth > 2 ? 2 : 4);
        for (int i = 0; i < count && mStatementBudget > 0; ++i) {
            Statement(list, place);
        }
        // Statement may add nothing, and the budget may have been spent before the first round, so
        // an empty list is possible here. A mark fills it, so that no branch or block is printed
        // without a statement.
        if (list.empty()) {
            list.push_back(TraceMark());
        }
        if (outScope) {
            *outScope = mScopes.back();
        }
        mScopes.pop_back();
        return list;
    }

    void IfStatement(List& ioList, const Place& inPlace) {
        Stmt ifs;
        ifs.mKind = Stmt::EKind::kIf;
        const int branches = 1 + Below(3);
        for (int i = 0; i < branches; ++i) {
            ifs.mConditions.push_back(Condition(0));
            ifs.mBranches.push_back(Body(inPlace));
        }
        ifs.mHasElse = Chance(50);
        if (ifs.mHasElse) {
            ifs.mElse = Body(inPlace);
        }
        ioList.push_back(Make(std::move(ifs)));
    }

    void CaseStatement(List& ioList, const Place& inPlace) {
        Stmt cases;
        cases.mKind = Stmt::EKind::kCase;
        const bool isSimple = Chance(50);
        if (isSimple) {
            cases.mOperand = IntegerExpr(1);
        }
        const int branches = 1 + Below(3);
        for (int i = 0; i < branches; ++i) {
            // The values of a simple CASE are constants from -2 to 6 and never NULL, which
            // RunBranches relies on when it compares them as numbers without testing for NULL.
            cases.mConditions.push_back(isSimple ? Constant(Value::Integer(Between(-2, 6))) : Condition(0));
            cases.mBranches.push_back(Body(inPlace));
        }
        cases.mHasElse = Chance(50);
        if (cases.mHasElse) {
            cases.mElse = Body(inPlace);
        }
        ioList.push_back(Make(std::move(cases)));
    }

    /// A loop with a counter of its own that its body counts up first, so that it ends.
    void LoopStatement(List& ioList, const Place& inPlace) {
        // The number makes the name unique, so the DECLARE that goes in front of the loop cannot
        // meet another variable of the same scope, even with several loops in one list.
        const std::string counterName = "lc" + std::to_string(mNextCounter++);
        Stmt declare;
        declare.mKind = Stmt::EKind::kDeclare;
        declare.mHasDefault = true;
        declare.mDefault = Value::Integer(0);
        // Declared as not assignable, which keeps it away from SET, from the INTO lists and from
        // parameters that write back to their argument. The only statement that changes it is the
        // one that counts it up.
        const VarInfo counter = Declare(counterName, EType::kInteger, false);
        declare.mLocal = counter.mLocal;
        declare.mName = counter.mName;
        ioList.push_back(Make(std::move(declare)));

        const std::int64_t passes = Between(0, 4);
        Stmt loop;
        // Adds 0, 1 or 2 to kWhile to get WHILE, REPEAT or LOOP.
        loop.mKind = static_cast<Stmt::EKind>(static_cast<int>(Stmt::EKind::kWhile) + Below(3));
        Stmt count;
        count.mAssignments.push_back({Target{counter.mLocal, counter.mName},
                                      Binary("+", Local(counter), Constant(Value::Integer(1)))});
        Place place = inPlace;
        place.mLoops += 1;
        place.mCanIterate = true;
        place.mAtHandlerTop = false;
        mScopes.emplace_back();
        // Counting comes first in the body, so an ITERATE further down can't skip it. Were it at
        // the end, a pass cut short would leave the counter where it was and the loop might not
        // end.
        List body{Make(std::move(count))};
        // LOOP has no condition, so it needs a LEAVE of its own. With passes at 2 the counter
        // reads 1 and 2 for two full passes, and at 3 the loop is left before the trace.
        if (loop.mKind == Stmt::EKind::kLoop) {
            Stmt enough;
            enough.mKind = Stmt::EKind::kIf;
            enough.mConditions.push_back(Binary(">", Local(counter), Constant(Value::Integer(passes))));
            Stmt leave;
            leave.mKind = Stmt::EKind::kLeave;
            enough.mBranches.push_back({Make(std::move(leave))});
            body.push_back(Make(std::move(enough)));
        }
        body.push_back(Trace("L", Local(counter)));
        const int count2 = 1 + Below(3);
        for (int i = 0; i < count2 && mStatementBudget > 0; ++i) {
            Statement(body, place);
        }
        mScopes.pop_back();
        loop.mBody = std::move(body);
        // With passes at 2, WHILE enters at counter 0 and 1, and REPEAT stops after the pass that
        // brings it to 2, so both make two passes. With passes at 0, WHILE makes none and REPEAT
        // still makes one.
        ExprPtr bound = Binary(loop.mKind == Stmt::EKind::kWhile ? "<" : ">=", Local(counter),
                               Constant(Value::Integer(passes)));
        if (loop.mKind == Stmt::EKind::kWhile) {
            // A further condition may only shorten the loop: AND for WHILE, OR for REPEAT below.
            // If it is NULL the loop still ends, because WHILE stops on NULL and the bound alone
            // is enough for UNTIL.
            loop.mCondition = Chance(30) ? Binary("AND", bound, Condition(1)) : bound;
        } else if (loop.mKind == Stmt::EKind::kRepeat) {
            loop.mCondition = Chance(30) ? Binary("OR", bound, Condition(1)) : bound;
        }
        ioList.push_back(Make(std::move(loop)));
    }

    void BlockStatement(List& ioList, const Place& inPlace) {
        Stmt block;
        block.mKind = Stmt::EKind::kBlock;
        Place place = inPlace;
        // An ITERATE from inside a written BEGIN does not reach the loop around it: RunList turns
        // it into kCommandNotAllowed. Statement therefore writes one there only now and then.
        place.mCanIterate = false;
        place.mAtHandlerTop = false;
        Scope own;
        block.mBody = Body(place, false, &own);
        // The exception section may run before the block has reached some of its own DECLAREs, and
        // the model has no slot for a variable that was not declared yet. The names still count,
        // as they hide outer variables of the same name.
        for (VarInfo& variable : own.mVariables) {
            variable.mIsUsable = false;
        }
        // Put back for as long as the handlers are written, so that they see the names of the
        // block. The guard after it removes the scope again at the end of the method.
        mScopes.push_back(std::move(own));
        const StOnExit pop([this] { mScopes.pop_back(); });
        if (Chance(60)) {
            // Some codes appear in several spellings: a number, a name, and a name in lower case.
            // Two entries stand for kUserException, so one error can match more than one clause,
            // and RunBlock then runs each clause that matches.
            static constexpr std::pair<const char*, std::uint32_t> kCodes[] = {
                {"50001", 0x50001},
                {"50002", 0x50002},
                {"ERR_USER_EXCEPTION", kUserException},
                {"err_numeric_value_out_of_range", kOutOfRange},
                {"ERR_TOO_MUCH_VALUES", kTooMuchValues},
                {"ERR_CURSOR_WRONG_POSITION", kWrongPosition},
                {"50000", kUserException},
                {"50003", 0x50003},
            };
            const int clauses = 1 + Below(2);
            // Copied from the place of the block and not from that of its body, so mCanIterate is
            // the one outside. This fits RunBlock, which lets LEAVE and ITERATE pass from a
            // handler to what surrounds the block.
            Place handlerPlace = inPlace;
            handlerPlace.mInHandler = true;
            for (int i = 0; i < clauses; ++i) {
                Handler handler;
                const int codes = 1 + Below(2);
                for (int j = 0; j < codes; ++j) {
                    const auto& [text, code] = kCodes[Below(8)];
                    handler.mCodeTexts.push_back(text);
                    handler.mCodes.push_back(code);
                }
                handler.mBody = HandlerBody(handlerPlace);
                block.mHandlers.push_back(std::move(handler));
            }
            // At most one OTHERS, and always the last clause. The model runs it only if no clause
            // named the code.
            if (Chance(50)) {
                Handler others;
                others.mIsOthers = true;
                others.mBody = HandlerBody(handlerPlace);
                block.mHandlers.push_back(std::move(others));
            }
        }
        ioList.push_back(Make(std::move(block)));
    }

    // Reading the last error's number or message clears it in the model, so these reads stand
    // before anything else that might fail or read them. After them comes the mark H, which shows
    // in the trace that the handler was entered.
    List HandlerBody(const Place& inPlace) {
        mScopes.emplace_back();
        List list;
        if (!mLimits.mIsFunction && Chance(50)) {
            Stmt read;
            read.mAssignments.push_back({Target{-1, "@e"}, Unary(Expr::EOp::kLastErrorNumber, nullptr)});
            list.push_back(Make(std::move(read)));
        }
        if (!mLimits.mIsFunction && Chance(30)) {
            Stmt read;
            read.mAssignments.push_back({Target{-1, "@m"}, Unary(Expr::EOp::kLastErrorMessage, nullptr)});
            list.push_back(Make(std::move(read)));
        }
        list.push_back(Trace("H"));
        Place place = inPlace;
        place.mDepth += 1;
        place.mAtHandlerTop = true;
        if (Chance(50) && mStatementBudget > 0) {
            Statement(list, place);
        }
        // RAISE without a code is written here only, directly in a handler's own list. The model
        // can thus count on there being an error in progress when it runs one.
        if (Chance(20)) {
            Stmt reraise;
            reraise.mKind = Stmt::EKind::kReraise;
            list.push_back(Make(std::move(reraise)));
        }
        mScopes.pop_back();
        return list;
    }

    // Raises one of four user codes. A quarter of the statements carry a constant message, a
    // quarter an expression, and half none.
    void RaiseStatement(List& ioList) {
        Stmt raise;
        raise.mKind = Stmt::EKind::kRaise;
        static constexpr std::pair<const char*, std::uint32_t> kCodes[] = {
            {"50001", 0x50001},
            {"50002", 0x50002},
            {"50003", 0x50003},
            {"ERR_USER_EXCEPTION", kUserException}};
        const auto& [text, code] = kCodes[Below(4)];
        raise.mCodeText = text;
        raise.mCode = code;
        const int message = Below(4);
        if (message == 0) {
            raise.mMessage = "m" + std::to_string(Below(10));
        } else if (message == 1) {
            // A message that is no constant is read when RAISE runs.
            auto expr = std::make_shared<Expr>();
            expr->mOp = Expr::EOp::kCoalesce;
            expr->mArgs = {TextExpr(1), Constant(Value::Text("n"))};
            raise.mValue = std::move(expr);
        }
        List raising;
        // Only a code spelled in digits goes through the variable. The SET and the RAISE stay
        // together in one list, so they end up under the same condition. The model does not read
        // @code for this: mCode keeps the number.
        if (Chance(25) && text[0] == '5') {
            // The code held by a variable.
            Stmt code;
            code.mAssignments.push_back({Target{-1, "@code"}, Constant(Value::Text(text))});
            raising.push_back(Make(std::move(code)));
            raise.mCodeText = "@code";
        }
        raising.push_back(Make(std::move(raise)));
        // Mostly under a condition, so that a program goes on now and then.
        if (Chance(70)) {
            Stmt ifs;
            ifs.mKind = Stmt::EKind::kIf;
            ifs.mConditions.push_back(Condition(1));
            ifs.mBranches.push_back(std::move(raising));
            ioList.push_back(Make(std::move(ifs)));
            return;
        }
        ioList.insert(ioList.end(), raising.begin(), raising.end());
    }

    void WriteStatement(List& ioList) {
        if (Chance(30) && mNextKey > 0) {
            Stmt update;
            update.mKind = Stmt::EKind::kUpdate;
            // Any key given out so far, although its insert may stand in a branch or routine that
            // never ran. Such an update simply finds no row.
            update.mKey = Between(1, mNextKey);
            // A function that runs for each row that the update changes, and may fail half-way.
            if (const int function = AFunction(); function >= 0 && Chance(50)) {
                update.mRoutine = function;
                const Routine& routine = mRoutines[function];
                for (std::size_t i = 1; i < routine.mRequired; ++i) {
                    update.mArgs.push_back(Constant(SmallInteger()));
                }
            }
            ioList.push_back(Make(std::move(update)));
            return;
        }
        Stmt insert;
        insert.mKind = Stmt::EKind::kInsert;
        // The key is fixed here, while the statement is written. The values may still differ each
        // time it runs.
        insert.mKey = ++mNextKey;
        insert.mArgs = {IntegerExpr(1), TextExpr(1)};
        ioList.push_back(Make(std::move(insert)));
    }

    void CallStatement(List& ioList) {
        std::vector<int> procedures;
        for (int routine = 0; routine < mLimits.mCallableBelow; ++routine) {
            if (!mRoutines[routine].mIsFunction) {
                procedures.push_back(routine);
            }
        }
        if (procedures.empty()) {
            return;
        }
        const int which = procedures[Below(static_cast<int>(procedures.size()))];
        const Routine& procedure = mRoutines[which];
        Stmt call;
        call.mKind = Stmt::EKind::kCall;
        call.mRoutine = which;
        // Starts as a correct number of arguments, between the required ones and all of them. The
        // two rare cases after it replace it by a number that the call has to refuse.
        std::size_t count = procedure.mRequired +
                            static_cast<std::size_t>(Below(
                                static_cast<int>(procedure.mParameters.size() - procedure.mRequired) + 1));
        std::vector<std::string> passed;
        // Now and then one argument too few, or one too many.
        const bool isOneMore = Chance(4) && !procedure.mParameters.empty();
        if (isOneMore) {
            count = procedure.mParameters.size();
        } else if (Chance(4) && procedure.mRequired > 0) {
            count = procedure.mRequired - 1;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const Parameter& parameter = procedure.mParameters[i];
            // An IN parameter takes any expression of its type. The others need a variable to
            // write back to, and since MakeRoutine gives VARCHAR to IN parameters only, integer
            // variables are enough for them.
            if (parameter.mMode == EMode::kIn) {
                call.mArgs.push_back(parameter.mType == EType::kInteger ? IntegerExpr(1) : TextExpr(1));
                continue;
            }
            // A variable that follows the parameter: one not passed already, so that no two parameters share
            // it.
            std::vector<ExprPtr> candidates;
            for (const VarInfo& variable : VisibleOf(EType::kInteger, true)) {
                if (std::find(passed.begin(), passed.end(), variable.mName) == passed.end()) {
                    candidates.push_back(Local(variable));
                }
            }
            for (const char* name : {"@o1", "@o2"}) {
                if (!mLimits.mIsFunction && std::find(passed.begin(), passed.end(), name) == passed.end()) {
                    candidates.push_back(Global(name));
                }
            }
            // With no variable left to pass, the whole call is given up and nothing is added.
            if (candidates.empty()) {
                return;
            }
            ExprPtr chosen = candidates[Below(static_cast<int>(candidates.size()))];
            // Names suffice to tell the variables apart, because Visible never offers two with the
            // same name.
            passed.push_back(chosen->mName);
            call.mArgs.push_back(std::move(chosen));
        }
        if (isOneMore) {
            call.mArgs.push_back(Constant(SmallInteger()));
        }
        ioList.push_back(Make(std::move(call)));
    }

    /// A text run by EXECUTE, which sees the block's variables only as the values of its USING list.
    void ExecuteStatement(List& ioList) {
        Stmt execute;
        execute.mKind = Stmt::EKind::kExecute;
        if (Chance(30)) {
            // One of 50001, 50002 and 50003, the user codes whose message the model builds with a
            // number in front.
            execute.mCode = 0x50001 + static_cast<std::uint32_t>(Below(3));
            execute.mMessage = "x" + std::to_string(Below(10));
            char text[64];
            // With code 0x50001 and message x3 this gives BEGIN RAISE 50001, 'x3'; END. The
            // printer doubles the inner quotes when it puts the text into a literal of its own.
            std::snprintf(text, sizeof text, "BEGIN RAISE %X, '%s'; END", execute.mCode,
                          execute.mMessage.c_str());
            execute.mCodeText = text;
            ioList.push_back(Make(std::move(execute)));
            return;
        }
        // The USING list only reads its variables, so loop counters and read-only parameters may
        // appear in it too.
        const std::vector<VarInfo> integers = VisibleOf(EType::kInteger, false);
        const std::vector<VarInfo> texts = VisibleOf(EType::kText, false);
        if (integers.empty() || Chance(30)) {
            execute.mTargets.push_back(Target{-1, "@o1"});
        } else {
            const VarInfo& integer = integers[Below(static_cast<int>(integers.size()))];
            execute.mTargets.push_back(Target{integer.mLocal, integer.mName});
        }
        if (texts.empty() || Chance(30)) {
            execute.mTargets.push_back(Target{-1, "@o3"});
        } else {
            const VarInfo& text = texts[Below(static_cast<int>(texts.size()))];
            execute.mTargets.push_back(Target{text.mLocal, text.mName});
        }
        // The key is written into the text, and the two question marks take the USING values in
        // order: the integer first, then the text.
        execute.mKey = ++mNextKey;
        execute.mCodeText = "INSERT INTO w VALUES (" + std::to_string(execute.mKey) + ", ?, ?)";
        ioList.push_back(Make(std::move(execute)));
    }

    // Writes two variables and a cursor into the surrounding list, followed by a block that opens,
    // fetches and closes. The block has at most one handler, for leaving the rows; other cursor
    // errors go on to whatever surrounds it.
    void CursorStatements(List& ioList) {
        const int cursor = mNextCursor++;
        const std::string name = "cur" + std::to_string(cursor);
        Stmt declareId;
        declareId.mKind = Stmt::EKind::kDeclare;
        const VarInfo id = Declare("ci" + std::to_string(cursor), EType::kInteger);
        declareId.mLocal = id.mLocal;
        declareId.mName = id.mName;
        Stmt declareText;
        declareText.mKind = Stmt::EKind::kDeclare;
        declareText.mType = EType::kText;
        const VarInfo text = Declare("cs" + std::to_string(cursor), EType::kText);
        declareText.mLocal = text.mLocal;
        declareText.mName = text.mName;
        ioList.push_back(Make(std::move(declareId)));
        ioList.push_back(Make(std::move(declareText)));

        Stmt declare;
        declare.mKind = Stmt::EKind::kDeclareCursor;
        declare.mLocal = cursor;
        declare.mName = name;
        declare.mQuery = AQuery(true);
        ioList.push_back(Make(std::move(declare)));

        const auto simple = [&](Stmt::EKind inKind) {
            Stmt stmt;
            stmt.mKind = inKind;
            stmt.mLocal = cursor;
            stmt.mName = name;
            return Make(std::move(stmt));
        };
        const auto fetch = [&](std::string inDirection, std::int64_t inCount) {
            Stmt stmt;
            stmt.mKind = Stmt::EKind::kFetch;
            stmt.mLocal = cursor;
            stmt.mName = name;
            stmt.mDirection = std::move(inDirection);
            stmt.mCount = inCount;
            stmt.mTargets = {Target{id.mLocal, id.mName}, Target{text.mLocal, text.mName}};
            return Make(std::move(stmt));
        };
        // Adds a slash, the id and the text to the trace: the row 3 with k becomes "/3k". NULLs
        // are replaced by -1 and a question mark, as a single NULL would wipe out the trace.
        const auto traceRow = [&] {
            Stmt set;
            auto coalesced = std::make_shared<Expr>();
            coalesced->mOp = Expr::EOp::kCoalesce;
            coalesced->mArgs = {Local(text), Constant(Value::Text("?"))};
            auto number = std::make_shared<Expr>();
            number->mOp = Expr::EOp::kCoalesce;
            number->mArgs = {Local(id), Constant(Value::Integer(-1))};
            set.mAssignments.push_back(
                {Target{-1, "@tr"}, Binary("||", Binary("||", Global("@tr"), Constant(Value::Text("/"))),
                                           Binary("||", number, coalesced))});
            return Make(std::move(set));
        };

        Stmt block;
        block.mKind = Stmt::EKind::kBlock;
        // A fetch before the cursor is open fails with kAlreadyClosed, which the handler below
        // does not name, so the block ends at once.
        if (Chance(20)) {
            block.mBody.push_back(fetch("NEXT", 0));
        }
        block.mBody.push_back(simple(Stmt::EKind::kOpen));
        // A second OPEN of an open cursor gives kAlreadyOpened, again an error that leaves the
        // block.
        if (Chance(10)) {
            block.mBody.push_back(simple(Stmt::EKind::kOpen));
        }
        if (Chance(50)) {
            // This loop has no LEAVE and no counter. It ends because the fetch after the last row
            // throws kWrongPosition: with two rows, the third FETCH leaves the loop and reaches
            // the handler, if there is one.
            Stmt loop;
            loop.mKind = Stmt::EKind::kLoop;
            loop.mBody = {fetch(Chance(80) ? "NEXT" : "FORWARD", 0), traceRow()};
            block.mBody.push_back(Make(std::move(loop)));
        } else {
            // The empty entry is a FETCH without a direction, which reads the current row and does
            // not move. The count drawn with each fetch matters for ABSOLUTE and RELATIVE only.
            static constexpr const char* kDirections[] = {
                "NEXT", "PRIOR", "FIRST", "LAST", "FORWARD", "BACKWARD", "ABSOLUTE", "RELATIVE", ""};
            const int fetches = 2 + Below(6);
            for (int i = 0; i < fetches; ++i) {
                block.mBody.push_back(fetch(kDirections[Below(9)], Between(0, 4)));
                block.mBody.push_back(traceRow());
            }
        }
        if (Chance(70)) {
            block.mBody.push_back(simple(Stmt::EKind::kClose));
        }
        if (Chance(80)) {
            Handler handler;
            handler.mCodeTexts = {"ERR_CURSOR_WRONG_POSITION"};
            handler.mCodes = {kWrongPosition};
            handler.mBody = {Trace("W")};
            // After the error the cursor is still open, since the CLOSE in the body was skipped.
            // Half of the handlers close it, and the others leave it open.
            if (Chance(50)) {
                handler.mBody.push_back(simple(Stmt::EKind::kClose));
            }
            block.mHandlers.push_back(std::move(handler));
        }
        ioList.push_back(Make(std::move(block)));
    }

    // Adds one statement, or none if the drawn kind finds nothing to work with. The draw is
    // compared with rising limits, and a kind that is not allowed here falls through to the next
    // one that fits: at depth 4 a draw of 40 passes all the nested kinds and becomes a RAISE, and
    // in a function outside a loop a draw of 72 becomes a conditional RETURN.
    void Statement(List& ioList, const Place& inPlace) {
        --mStatementBudget;
        const bool canNest = inPlace.mDepth < 4;
        const int choice = Below(100);
        if (choice < 12) {
            DeclareStatement(ioList);
        } else if (choice < 30) {
            SetStatement(ioList);
        } else if (choice < 36) {
            SetQueryStatement(ioList);
        } else if (choice < 44 && canNest) {
            IfStatement(ioList, inPlace);
        } else if (choice < 49 && canNest) {
            CaseStatement(ioList, inPlace);
        } else if (choice < 58 && canNest && inPlace.mLoops < 3) {
            LoopStatement(ioList, inPlace);
        } else if (choice < 65 && canNest) {
            BlockStatement(ioList, inPlace);
        } else if (choice < 70) {
            RaiseStatement(ioList);
        } else if (choice < 75 && !mLimits.mIsFunction) {
            WriteStatement(ioList);
        } else if (choice < 80 && !mLimits.mIsFunction) {
            if (mSelecting >= 0 && Chance(25)) {
                // A query over a call of the procedure that gives rows, which traces each of its runs.
                Stmt select;
                select.mKind = Stmt::EKind::kSelect;
                select.mRoutine = mSelecting;
                select.mKey = Between(0, 6);
                // The key appears twice on purpose: the model calls the procedure with mArgs,
                // while the text of this SELECT is printed from mKey. The two must stay equal.
                select.mArgs = {Constant(Value::Integer(select.mKey))};
                ioList.push_back(Make(std::move(select)));
            } else {
                CallStatement(ioList);
            }
        } else if (choice < 84 && !mLimits.mIsFunction && inPlace.mLoops == 0 && !inPlace.mInHandler &&
                   canNest) {
            // Cursors are kept out of loops and handlers, so the DECLARE of one runs at most once
            // in a run of its list.
            CursorStatements(ioList);
        } else if (choice < 86 && !mLimits.mIsFunction) {
            ExecuteStatement(ioList);
        } else if (choice < 88 && inPlace.InLoop()) {
            Stmt signal;
            // Where a written BEGIN stands in the way an ITERATE is still written in one of ten
            // cases, for the error it gives. The draw that follows turns some of them into LEAVE.
            signal.mKind = inPlace.mCanIterate || Chance(10) ? Stmt::EKind::kIterate : Stmt::EKind::kLeave;
            if (Chance(30)) {
                signal.mKind = Stmt::EKind::kLeave;
            }
            // The label only changes the text; the model throws the same signal with or without
            // it.
            signal.mLabel = Chance(50) ? "" : (Chance(50) ? " l2" : " lbl");
            // The signal stands under a condition, so the statements after it in the loop's body
            // get their chance to run.
            Stmt ifs;
            ifs.mKind = Stmt::EKind::kIf;
            ifs.mConditions.push_back(Condition(1));
            ifs.mBranches.push_back({Make(std::move(signal))});
            ioList.push_back(Make(std::move(ifs)));
        } else if (choice < 89 && !inPlace.InLoop() && !mLimits.mIsFunction) {
            Stmt leave;
            // Outside a loop LEAVE ends the written block around it. At the level of the main
            // block this ends the program, and the final SELECT is then not reached.
            leave.mKind = Stmt::EKind::kLeave;
            Stmt ifs;
            ifs.mKind = Stmt::EKind::kIf;
            ifs.mConditions.push_back(Condition(1));
            ifs.mBranches.push_back({Make(std::move(leave))});
            ioList.push_back(Make(std::move(ifs)));
        } else if (choice < 92 && mLimits.mIsFunction) {
            Stmt ret;
            ret.mKind = Stmt::EKind::kReturn;
            ret.mValue = IntegerExpr(1);
            Stmt ifs;
            ifs.mKind = Stmt::EKind::kIf;
            ifs.mConditions.push_back(Condition(1));
            ifs.mBranches.push_back({Make(std::move(ret))});
            ioList.push_back(Make(std::move(ifs)));
        } else if (choice < 93 && !mLimits.mIsFunction && !mLimits.mIsMain) {
            Stmt ret;
            // A procedure's RETURN has no value. The main block is excluded, so the model never
            // has a RETURN that no call takes up.
            ret.mKind = Stmt::EKind::kReturn;
            Stmt ifs;
            ifs.mKind = Stmt::EKind::kIf;
            ifs.mConditions.push_back(Condition(1));
            ifs.mBranches.push_back({Make(std::move(ret))});
            ioList.push_back(Make(std::move(ifs)));
        } else {
            ioList.push_back(TraceMark());
        }
    }

    // Routines.

    void MakeRoutine(bool inIsFunction) {
        Routine routine;
        routine.mIsFunction = inIsFunction;
        routine.mName = (inIsFunction ? "f" : "p") + std::to_string(mRoutines.size());
        // The scope list is replaced, so a routine sees nothing of what was written before it. The
        // parameters get this outer scope and the body one of its own on top.
        mScopes.assign(1, Scope());
        // A function has one to three parameters and a procedure none to three. A function needs
        // at least one because the queries pass it a column as its first argument.
        const int count = Below(inIsFunction ? 3 : 4) + (inIsFunction ? 1 : 0);
        bool hasDefault = false;
        static constexpr const char* kNames[] = {"x", "y", "z", "w"};
        for (int i = 0; i < count; ++i) {
            Parameter parameter;
            parameter.mName = kNames[i];
            parameter.mMode = inIsFunction ? EMode::kIn : static_cast<EMode>(Below(4));
            parameter.mType = parameter.mMode == EMode::kIn && Chance(20) ? EType::kText : EType::kInteger;
            // The first parameter never has a default, and once one has a default all later ones
            // do too. This is what allows mRequired to be a simple count of the leading
            // parameters.
            if (hasDefault || (i > 0 && Chance(40))) {
                hasDefault = true;
                parameter.mHasDefault = true;
                parameter.mDefault = parameter.mType == EType::kText ? SmallText() : SmallInteger();
            } else {
                ++routine.mRequired;
            }
            // A function reads its parameters and never assigns them; a procedure assigns those that are not
            // IN.
            const VarInfo variable = Declare(parameter.mName, parameter.mType, !inIsFunction);
            parameter.mLocal = variable.mLocal;
            routine.mParameters.push_back(std::move(parameter));
        }
        // The routine is added to the list at the end, so its future index is the current size. As
        // the limit for calls this admits the earlier routines and not the routine itself.
        mLimits = Limits{inIsFunction, false, static_cast<int>(mRoutines.size())};
        mStatementBudget = inIsFunction ? 4 : 8;
        Place place;
        place.mDepth = 2;
        List body;
        mScopes.emplace_back();
        // A function begins by adding one to @fc. The final value shows how often functions ran,
        // and so whether an operand, an argument or a row was evaluated once, twice or not at all.
        if (inIsFunction) {
            Stmt count;
            count.mAssignments.push_back(
                {Target{-1, "@fc"}, Binary("+", Global("@fc"), Constant(Value::Integer(1)))});
            body.push_back(Make(std::move(count)));
        }
        const int statements = 1 + Below(inIsFunction ? 3 : 5);
        for (int i = 0; i < statements && mStatementBudget > 0; ++i) {
            Statement(body, place);
        }
        // One function in ten gets no RETURN at its end. If it runs to the end of its body,
        // CallFunction gives NULL for it.
        if (inIsFunction && Chance(90)) {
            Stmt ret;
            ret.mKind = Stmt::EKind::kReturn;
            ret.mValue = IntegerExpr(1);
            body.push_back(Make(std::move(ret)));
        }
        if (body.empty()) {
            body.push_back(TraceMark());
        }
        mScopes.clear();
        routine.mBody = std::move(body);
        mRoutines.push_back(std::move(routine));
    }

    /// A procedure that calls itself down to 0, passing the same INOUT variable all the way.
    void MakeRecursiveProcedure() {
        // With a factor of 1, n = 2 and acc = 1, the calls go down to n = 0, and on the way back
        // acc becomes 1*2+0 = 2, then 2*2+1 = 5, then 5*2+2 = 12, with the trace r0r1r2. The
        // result is right only if each run keeps its own mine while the inner ones set theirs.
        Routine routine;
        routine.mName = "p" + std::to_string(mRoutines.size());
        mScopes.assign(1, Scope());
        const VarInfo n = Declare("n", EType::kInteger, false);
        const VarInfo acc = Declare("acc", EType::kInteger);
        routine.mParameters = {{n.mLocal, "n", EType::kInteger, EMode::kIn, false, {}},
                               {acc.mLocal, "acc", EType::kInteger, EMode::kInOut, false, {}}};
        routine.mRequired = 2;
        mScopes.emplace_back();
        const VarInfo mine = Declare("mine", EType::kInteger);
        Stmt declare;
        declare.mKind = Stmt::EKind::kDeclare;
        declare.mLocal = mine.mLocal;
        declare.mName = mine.mName;
        Stmt setMine;
        setMine.mAssignments.push_back({Target{mine.mLocal, mine.mName},
                                        Binary("*", Local(n), Constant(Value::Integer(Between(1, 3))))});
        Stmt call;
        call.mKind = Stmt::EKind::kCall;
        // The procedure's own index: it is the current size, because the routine is added at the
        // end. No other routine may be added in between.
        call.mRoutine = static_cast<int>(mRoutines.size());
        call.mArgs = {Binary("-", Local(n), Constant(Value::Integer(1))), Local(acc)};
        Stmt ifs;
        ifs.mKind = Stmt::EKind::kIf;
        // Both bounds are needed: 0 ends the descent, and mDeepest stops a random caller that
        // passes a large n. With mDeepest at 8, a call with 8 or more does not call itself. A NULL
        // n makes the condition NULL, so that run makes no further call either.
        ifs.mConditions.push_back(Binary("AND", Binary(">", Local(n), Constant(Value::Integer(0))),
                                         Binary("<", Local(n), Constant(Value::Integer(mDeepest)))));
        ifs.mBranches.push_back({Make(std::move(call))});
        Stmt setAcc;
        setAcc.mAssignments.push_back(
            {Target{acc.mLocal, acc.mName},
             Binary("+", Binary("*", Local(acc), Constant(Value::Integer(2))), Local(mine))});
        routine.mBody = {Make(std::move(declare)), Make(std::move(setMine)), Make(std::move(ifs)),
                         Make(std::move(setAcc)), Trace("r", Local(mine))};
        mScopes.clear();
        mRoutines.push_back(std::move(routine));
    }

    /// A function that calls itself down to 0.
    void MakeRecursiveFunction() {
        // Gives n + (n - 1) + ... + 1 plus the constant that the stop returns. With a constant of
        // 1, a call with 3 gives 3 + 2 + 1 + 1 = 7 and raises @fc by 4.
        Routine routine;
        routine.mName = "f" + std::to_string(mRoutines.size());
        routine.mIsFunction = true;
        mScopes.assign(1, Scope());
        const VarInfo n = Declare("n", EType::kInteger, false);
        routine.mParameters = {{n.mLocal, "n", EType::kInteger, EMode::kIn, false, {}}};
        routine.mRequired = 1;
        auto self = std::make_shared<Expr>();
        self->mOp = Expr::EOp::kCall;
        // As in the procedure above, the function's own index, valid because it is added last.
        self->mRoutine = static_cast<int>(mRoutines.size());
        self->mName = routine.mName;
        self->mArgs = {Binary("-", Local(n), Constant(Value::Integer(1)))};
        Stmt count;
        count.mAssignments.push_back(
            {Target{-1, "@fc"}, Binary("+", Global("@fc"), Constant(Value::Integer(1)))});
        Stmt stop;
        stop.mKind = Stmt::EKind::kReturn;
        stop.mValue = Constant(Value::Integer(Between(0, 3)));
        Stmt ifs;
        ifs.mKind = Stmt::EKind::kIf;
        // NULL, anything from 0 down and anything above mDeepest return the constant at once.
        // Random calls pass arbitrary numbers, and without the upper bound a large one would nest
        // far deeper than meant.
        ifs.mConditions.push_back(Binary("OR", Unary(Expr::EOp::kIsNull, Local(n)),
                                         Binary("OR", Binary("<=", Local(n), Constant(Value::Integer(0))),
                                                Binary(">", Local(n), Constant(Value::Integer(mDeepest))))));
        ifs.mBranches.push_back({Make(std::move(stop))});
        Stmt ret;
        ret.mKind = Stmt::EKind::kReturn;
        ret.mValue = Binary("+", Local(n), std::move(self));
        routine.mBody = {Make(std::move(count)), Make(std::move(ifs)), Make(std::move(ret))};
        mScopes.clear();
        mRoutines.push_back(std::move(routine));
    }

    // The order decides what may call what: functions come first, so procedures can call them all,
    // while functions reach functions only. The main block is written last and can call every
    // routine.
    void Generate() {
        // Now and then the recursive routines go down to the limit of nesting, and beyond.
        if (Chance(10)) {
            mDeepest = 1000;
        }
        const int rows = Below(7);
        std::int64_t id = 0;
        for (int i = 0; i < rows; ++i) {
            // Ids grow by 1 or 2, so they ascend with gaps and a query for one id may find
            // nothing. RowsAbove and the MAX of a query rely on this ascending order.
            id += 1 + Below(2);
            mT.push_back(
                {id, Chance(20) ? Value() : Value::Integer(Between(-5, 9)), std::string(1, 'a' + Below(26))});
        }
        if (Chance(50)) {
            MakeRecursiveFunction();
        }
        // The limit is drawn again at each test. The first round always runs, the second in half
        // of the cases, and a third never, as the limit is at most 2. The loop for the procedures
        // below works the same way.
        for (int i = 0; i < 1 + Below(2); ++i) {
            MakeRoutine(true);
        }
        if (Chance(50)) {
            MakeRecursiveProcedure();
        }
        for (int i = 0; i < 1 + Below(2); ++i) {
            MakeRoutine(false);
        }
        mEndsWithSelect = Chance(40);
        if (mEndsWithSelect && Chance(60)) {
            MakeSelectingProcedure();
        }
        mLimits = Limits{false, true, static_cast<int>(mRoutines.size())};
        mStatementBudget = 10 + Below(30);
        mScopes.assign(1, Scope());
        Place place;
        // Ends because each call lowers the budget, even one that adds nothing. The list may get
        // longer than the budget, since some kinds add several statements.
        while (mStatementBudget > 0) {
            Statement(mMain, place);
        }
        // A call of the recursive routines at a depth of their own.
        for (int routine = 0; routine < static_cast<int>(mRoutines.size()); ++routine) {
            const Routine& recursive = mRoutines[routine];
            // The recursive routines are recognised by the name of their first parameter. Random
            // routines use x, y, z and w and the selecting one uses k, so a parameter called n in
            // another routine would get it a call here by mistake.
            if (recursive.mParameters.empty() || recursive.mParameters[0].mName != "n") {
                continue;
            }
            if (recursive.mIsFunction) {
                auto call = std::make_shared<Expr>();
                call->mOp = Expr::EOp::kCall;
                call->mRoutine = routine;
                call->mName = recursive.mName;
                // 250 to 258 lie on both sides of the nesting limit of 256. A call with n makes n
                // + 1 nested runs, so 255 still fits with 256 runs, and 256 fails with kSpError.
                call->mArgs = {Constant(Value::Integer(mDeepest > 8 ? Between(250, 258) : Between(0, 6)))};
                Stmt set;
                set.mAssignments.push_back({Target{-1, "@o2"}, call});
                mMain.push_back(Make(std::move(set)));
            } else {
                Stmt call;
                call.mKind = Stmt::EKind::kCall;
                call.mRoutine = routine;
                call.mArgs = {Constant(Value::Integer(mDeepest > 8 ? Between(250, 258) : Between(0, 5))),
                              Global("@o1")};
                mMain.push_back(Make(std::move(call)));
            }
        }
        if (mEndsWithSelect) {
            Stmt select;
            select.mKind = Stmt::EKind::kSelect;
            // The last statement of the main block selects the rows above this key. The
            // constructor reads the key from the same statement to work out the rows it expects.
            select.mKey = Between(0, 6);
            if (mSelecting >= 0) {
                // The rows of a call, or a query over them.
                select.mRoutine = mSelecting;
                select.mArgs = {Constant(Value::Integer(select.mKey))};
                // Half of the time the procedure is called directly, so that its rows are the
                // result; otherwise a SELECT counts them. The argument equals mKey in both forms.
                if (Chance(50)) {
                    select.mKind = Stmt::EKind::kCall;
                }
            }
            mMain.push_back(Make(std::move(select)));
        }
        mScopes.clear();
    }

    /// A procedure whose last statement selects, so that a call of it gives rows.
    void MakeSelectingProcedure() {
        // The model does not produce the rows of this SELECT. It only runs the trace, and the
        // constructor derives the rows from the key that was passed.
        Routine routine;
        routine.mName = "p" + std::to_string(mRoutines.size());
        mScopes.assign(1, Scope());
        const VarInfo k = Declare("k", EType::kInteger, false);
        routine.mParameters = {{k.mLocal, "k", EType::kInteger, EMode::kIn, false, {}}};
        routine.mRequired = 1;
        Stmt select;
        select.mKind = Stmt::EKind::kSelect;
        // The name takes the place of a number in the printed condition, so the text reads id > k.
        select.mName = "k";
        routine.mBody = {Trace("s", Local(k)), Make(std::move(select))};
        mScopes.clear();
        mSelecting = static_cast<int>(mRoutines.size());
        mRoutines.push_back(std::move(routine));
    }

    // Printing.

    static std::string Literal(const Value& inValue) {
        switch (inValue.mKind) {
            case EKind::kNull: return "NULL";
            case EKind::kInteger: return std::to_string(inValue.mInteger);
            case EKind::kReal: {
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", inValue.mReal);
                const std::string shown = text;
                // A whole real needs its point, or the SQL would read it as an integer and
                // calculate with another type than the model: 3 becomes 3.0, and 1e10, printed as
                // 10000000000, becomes 10000000000.0.
                return shown.find_first_of(".e") == std::string::npos ? shown + ".0" : shown;
            }
            case EKind::kText: return "'" + inValue.mText + "'";
        }
        return {};
    }

    // Operators are printed inside parentheses, so the text groups exactly as the tree does and
    // does not lean on precedence. Negative constants get their own, which keeps the sign apart
    // from an operator in front: (5 - (-3)).
    std::string Print(const Expr& inExpr) const {
        switch (inExpr.mOp) {
            case Expr::EOp::kConstant:
                if (inExpr.mValue.mKind == EKind::kInteger && inExpr.mValue.mInteger < 0) {
                    return "(" + Literal(inExpr.mValue) + ")";
                }
                if (inExpr.mValue.mKind == EKind::kReal && inExpr.mValue.mReal < 0) {
                    return "(" + Literal(inExpr.mValue) + ")";
                }
                return Literal(inExpr.mValue);
            case Expr::EOp::kLocal:
            case Expr::EOp::kGlobal: return inExpr.mName;
            case Expr::EOp::kBinary:
                return "(" + Print(*inExpr.mArgs[0]) + " " + inExpr.mName + " " + Print(*inExpr.mArgs[1]) +
                       ")";
            case Expr::EOp::kNot: return "(NOT " + Print(*inExpr.mArgs[0]) + ")";
            case Expr::EOp::kIsNull: return "(" + Print(*inExpr.mArgs[0]) + " IS NULL)";
            case Expr::EOp::kCoalesce:
                return "COALESCE(" + Print(*inExpr.mArgs[0]) + ", " + Print(*inExpr.mArgs[1]) + ")";
            case Expr::EOp::kCall: {
                std::string text = inExpr.mName + "(";
                for (std::size_t i = 0; i < inExpr.mArgs.size(); ++i) {
                    text += (i ? ", " : "") + Print(*inExpr.mArgs[i]);
                }
                return text + ")";
            }
            case Expr::EOp::kLastErrorNumber: return "@@LastErrorNumber";
            case Expr::EOp::kLastErrorMessage: return "@@LastErrorMessage";
        }
        return {};
    }

    std::string Print(const Query& inQuery) const {
        // The column v comes first and the further arguments follow, just as RunQuery builds the
        // call. A change to one needs the same change in the other.
        const auto call = [&] {
            std::string text = mRoutines[inQuery.mFunction].mName + "(v";
            for (const ExprPtr& arg : inQuery.mMoreArgs) {
                text += ", " + Print(*arg);
            }
            return text + ")";
        };
        switch (inQuery.mKind) {
            case Query::EKind::kOneById: return "SELECT v, s FROM t WHERE id = " + std::to_string(inQuery.mK);
            case Query::EKind::kAbove:
                // The order by id is the order in which the model keeps the rows of t.
                return "SELECT v, s FROM t WHERE id > " + std::to_string(inQuery.mK) + " ORDER BY id";
            case Query::EKind::kCallsPerRow:
                return "SELECT COUNT(*), SUM(" + call() +
                       ") FROM t WHERE id <= " + std::to_string(inQuery.mK);
            case Query::EKind::kFilterByCall:
                return "SELECT COUNT(*), MAX(id) FROM t WHERE " + call() + " > " + std::to_string(inQuery.mK);
            case Query::EKind::kWritten: return "SELECT COUNT(*), SUM(x) FROM w";
        }
        return {};
    }

    static std::string Names(const std::vector<Target>& inTargets) {
        std::string text;
        for (const Target& target : inTargets) {
            text += (text.empty() ? "" : ", ") + target.mName;
        }
        return text;
    }

    // A blank follows each statement, and the printers of branches, loops and blocks count on it
    // when they add ELSE, UNTIL or END directly behind a list.
    std::string Print(const List& inList) const {
        std::string text;
        for (const StmtPtr& stmt : inList) {
            text += Print(*stmt) + " ";
        }
        return text;
    }

    // The simple statements bring their own semicolon, while IF, CASE, the loops, blocks, LEAVE
    // and ITERATE are printed without one. What is printed here must mean the same as what Run
    // does with the statement, so a new kind needs both.
    std::string Print(const Stmt& inStmt) const {
        switch (inStmt.mKind) {
            case Stmt::EKind::kDeclare:
                return "DECLARE " + inStmt.mName + " " + TypeName(inStmt.mType) +
                       (inStmt.mHasDefault ? " DEFAULT " + Literal(inStmt.mDefault) : "") + ";";
            case Stmt::EKind::kSet: {
                std::string text = "SET ";
                for (std::size_t i = 0; i < inStmt.mAssignments.size(); ++i) {
                    text += (i ? ", " : "") + inStmt.mAssignments[i].first.mName + " = " +
                            Print(*inStmt.mAssignments[i].second);
                }
                return text + ";";
            }
            case Stmt::EKind::kSetQuery:
                return "SET " + Names(inStmt.mTargets) + " = " + Print(inStmt.mQuery) + ";";
            case Stmt::EKind::kIf: {
                std::string text;
                for (std::size_t i = 0; i < inStmt.mConditions.size(); ++i) {
                    text += (i ? "ELSEIF " : "IF ") + Print(*inStmt.mConditions[i]) + " THEN " +
                            Print(inStmt.mBranches[i]);
                }
                if (inStmt.mHasElse) {
                    text += "ELSE " + Print(inStmt.mElse);
                }
                return text + "END IF";
            }
            case Stmt::EKind::kCase: {
                std::string text = "CASE " + (inStmt.mOperand ? Print(*inStmt.mOperand) + " " : "");
                for (std::size_t i = 0; i < inStmt.mConditions.size(); ++i) {
                    text += "WHEN " + Print(*inStmt.mConditions[i]) + " THEN " + Print(inStmt.mBranches[i]);
                }
                if (inStmt.mHasElse) {
                    text += "ELSE " + Print(inStmt.mElse);
                }
                return text + "END CASE";
            }
            case Stmt::EKind::kWhile:
                return "WHILE " + Print(*inStmt.mCondition) + " DO " + Print(inStmt.mBody) + "END WHILE";
            case Stmt::EKind::kRepeat:
                return "REPEAT " + Print(inStmt.mBody) + "UNTIL " + Print(*inStmt.mCondition) + " END REPEAT";
            case Stmt::EKind::kLoop: return "LOOP " + Print(inStmt.mBody) + "END LOOP";
            case Stmt::EKind::kLeave: return "LEAVE" + inStmt.mLabel;
            case Stmt::EKind::kIterate: return "ITERATE" + inStmt.mLabel;
            case Stmt::EKind::kBlock: {
                std::string text = "BEGIN " + Print(inStmt.mBody);
                if (!inStmt.mHandlers.empty()) {
                    text += "EXCEPTION ";
                    for (const Handler& handler : inStmt.mHandlers) {
                        std::string codes;
                        for (const std::string& code : handler.mCodeTexts) {
                            codes += (codes.empty() ? "" : ", ") + code;
                        }
                        text += "WHEN " + (handler.mIsOthers ? std::string("OTHERS") : codes) + " THEN " +
                                Print(handler.mBody);
                    }
                }
                return text + "END";
            }
            case Stmt::EKind::kRaise:
                // An expression takes precedence over a constant message, and an empty message
                // leaves out the comma as well. mCodeText may be a number, a name or the variable
                // that holds the code.
                return "RAISE " + inStmt.mCodeText +
                       (inStmt.mValue             ? ", " + Print(*inStmt.mValue)
                        : inStmt.mMessage.empty() ? ""
                                                  : ", '" + inStmt.mMessage + "'") +
                       ";";
            case Stmt::EKind::kReraise: return "RAISE;";
            case Stmt::EKind::kInsert:
                return "INSERT INTO w VALUES (" + std::to_string(inStmt.mKey) + ", " +
                       Print(*inStmt.mArgs[0]) + ", " + Print(*inStmt.mArgs[1]) + ");";
            case Stmt::EKind::kUpdate: {
                if (inStmt.mRoutine < 0) {
                    // The plain form changes the rows with this very key, and the form with a
                    // function all keys up to it. Run makes the same distinction.
                    return "UPDATE w SET x = x + 1 WHERE k = " + std::to_string(inStmt.mKey) + ";";
                }
                std::string call = mRoutines[inStmt.mRoutine].mName + "(x";
                for (const ExprPtr& arg : inStmt.mArgs) {
                    call += ", " + Print(*arg);
                }
                return "UPDATE w SET x = " + call + ") WHERE k <= " + std::to_string(inStmt.mKey) + ";";
            }
            case Stmt::EKind::kSelect:
                // Three forms: a count over the rows of a call, a bound given by a parameter's
                // name, and a bound given by a number.
                if (inStmt.mRoutine >= 0) {
                    return "SELECT COUNT(*) FROM (CALL " + mRoutines[inStmt.mRoutine].mName + "(" +
                           std::to_string(inStmt.mKey) + ")) AS c;";
                }
                return "SELECT id, s FROM t WHERE id > " +
                       (inStmt.mName.empty() ? std::to_string(inStmt.mKey) : inStmt.mName) + " ORDER BY id;";
            case Stmt::EKind::kDeclareCursor:
                return "DECLARE " + inStmt.mName + " CURSOR FOR SELECT id, s FROM t WHERE id > " +
                       std::to_string(inStmt.mQuery.mK) + " ORDER BY id;";
            case Stmt::EKind::kOpen: return "OPEN " + inStmt.mName + ";";
            case Stmt::EKind::kClose: return "CLOSE " + inStmt.mName + ";";
            case Stmt::EKind::kFetch: {
                // Only ABSOLUTE and RELATIVE are followed by a count. Without a direction, the
                // FROM is left out too.
                std::string direction = inStmt.mDirection;
                if (direction == "ABSOLUTE" || direction == "RELATIVE") {
                    direction += " " + std::to_string(inStmt.mCount);
                }
                return "FETCH " + (direction.empty() ? "" : direction + " FROM ") + inStmt.mName + " INTO " +
                       Names(inStmt.mTargets) + ";";
            }
            case Stmt::EKind::kCall: {
                std::string text = "CALL " + mRoutines[inStmt.mRoutine].mName + "(";
                for (std::size_t i = 0; i < inStmt.mArgs.size(); ++i) {
                    text += (i ? ", " : "") + Print(*inStmt.mArgs[i]);
                }
                return text + ");";
            }
            case Stmt::EKind::kReturn:
                return inStmt.mValue ? "RETURN " + Print(*inStmt.mValue) + ";" : "RETURN;";
            case Stmt::EKind::kExecute: {
                // The text becomes a literal inside the program, so each quote in it is doubled:
                // 'x3' is printed as ''x3''. The EXECUTE then runs what the variable @q holds.
                std::string quoted;
                for (const char c : inStmt.mCodeText) {
                    quoted += c == '\'' ? std::string("''") : std::string(1, c);
                }
                return "SET @q = '" + quoted + "'; EXECUTE @q" +
                       (inStmt.mTargets.empty() ? "" : " USING " + Names(inStmt.mTargets)) + ";";
            }
        }
        return {};
    }

    std::string PrintRoutine(const Routine& inRoutine) const {
        std::string text = std::string("CREATE ") + (inRoutine.mIsFunction ? "FUNCTION " : "PROCEDURE ") +
                           inRoutine.mName + "(";
        for (std::size_t i = 0; i < inRoutine.mParameters.size(); ++i) {
            const Parameter& parameter = inRoutine.mParameters[i];
            // Indexed by the number of EMode, so both must keep the same order. The modes are
            // printed for procedures only; the parameters of a function are all kIn and carry
            // none.
            static constexpr const char* kModes[] = {"IN ", "OUT ", "INOUT ", ""};
            text += (i ? ", " : "") +
                    std::string(inRoutine.mIsFunction ? "" : kModes[static_cast<int>(parameter.mMode)]) +
                    parameter.mName + " " + TypeName(parameter.mType) +
                    (parameter.mHasDefault ? " = " + Literal(parameter.mDefault) : "");
        }
        text += ")";
        if (inRoutine.mIsFunction) {
            text += " RETURNS INT";
        }
        return text + " BEGIN " + Print(inRoutine.mBody) + "END";
    }

    // The model.

    struct ModelError {
        // An error on its way through the model. A semantic one passes all handlers, and neither
        // RunBlock nor RunList notes it as the last error; it ends the program with its code.
        explicit ModelError(std::uint32_t inCode, bool inIsSemantic = false, std::string inMessage = {})
            : mCode(inCode), mIsSemantic(inIsSemantic), mMessage(std::move(inMessage)) {}
        std::uint32_t mCode;
        bool mIsSemantic;
        std::string mMessage;
    };
    // LEAVE, ITERATE and RETURN are thrown as C++ exceptions of types of their own, so they unwind
    // any depth of nested lists until the loop, block or call that takes them. None of them is a
    // ModelError, so a handler of the program never sees them.
    struct ModelLeave {};
    struct ModelIterate {};
    struct ModelReturn {
        bool mHasValue;
        Value mValue;
    };
    // Gives up the whole run. Nothing inside the model catches it, which takes it out to the
    // constructor from any depth.
    struct RunAway {};

    // A variable or parameter while its routine runs. The declared type stays with the slot,
    // because each assignment converts to it.
    struct Slot {
        Value mValue;
        EType mType = EType::kInteger;
        /// A parameter that follows its argument: the caller's variable, or a user variable.
        Slot* mFollows = nullptr;
        // Used when the argument was a user variable. A slot follows at most one of the two, and
        // when this is empty and mFollows is null, it follows nothing.
        std::string mFollowsGlobal;
    };

    // mPosition is 0 before the first row, 1 to n on a row and n + 1 after the last. mCurrent
    // keeps the last row that was reached, so it can differ from mPosition after a failed move or
    // right after OPEN.
    struct CursorState {
        bool mIsOpen = false;
        std::vector<const TRow*> mRows;
        std::int64_t mPosition = 0;
        /// The row that the result table stands on, 0 for none.
        std::int64_t mCurrent = 0;
        // The bound on id from the cursor's DECLARE, kept until OPEN collects the rows.
        std::int64_t mBelow = 0;
    };

    struct Frame {
        // Parameters that follow a variable hold pointers to slots in the caller's map. A std::map
        // leaves its elements where they are when others are added, so the pointers stay valid; a
        // container that moves its elements would break this.
        std::map<int, Slot> mSlots;
        std::map<int, CursorState> mCursors;
    };

    struct Model {
        std::map<std::string, Value> mGlobals;
        // The rows of w as key, x and y, in the order they were written. A list and not a map,
        // because the same key can be written several times.
        std::vector<std::pair<std::int64_t, std::pair<Value, Value>>> mW;
        std::uint32_t mLastError = 0;
        /// The engine's own messages are not modelled, only those of user errors.
        std::string mLastMessage;
        // The errors whose handlers are running, the innermost last. RAISE without a code throws
        // the last one again.
        std::vector<ModelError> mHandling;
        std::int64_t mSteps = 0;
        int mDepth = 0;
    };

    Model mModel;

    // Counts statements, expression nodes and passes of loops together. Nested loops that call
    // recursive routines can multiply into very long runs, and this stops them after 200000 steps.
    void Step() {
        if (++mModel.mSteps > 200000) {
            throw RunAway();
        }
    }

    // Brings a value to the declared type of a variable or parameter. NULL stays NULL. For INT a
    // real loses its fraction towards zero, so -2.25 becomes -2, a text gives the number it begins
    // with or 0, and anything outside the 32-bit range throws kOutOfRange. A text keeps its full
    // length here.
    static Value Convert(const Value& inValue, EType inType) {
        if (inValue.IsNull()) {
            return {};
        }
        switch (inType) {
            case EType::kInteger: {
                std::int64_t number = 0;
                if (inValue.mKind == EKind::kInteger) {
                    number = inValue.mInteger;
                } else if (inValue.mKind == EKind::kReal) {
                    // Must come before the cast, since converting a double that a 64-bit integer
                    // cannot hold is undefined in C++. Written with the negation, the test also
                    // refuses a NaN, for which every comparison is false.
                    if (!(std::fabs(inValue.mReal) < 9.2e18)) {
                        throw ModelError{kOutOfRange};
                    }
                    number = static_cast<std::int64_t>(std::trunc(inValue.mReal));
                } else {
                    number = std::strtoll(inValue.mText.c_str(), nullptr, 10);
                }
                if (number < INT32_MIN || number > INT32_MAX) {
                    throw ModelError{kOutOfRange};
                }
                return Value::Integer(number);
            }
            case EType::kReal:
                if (inValue.mKind == EKind::kInteger) {
                    return Value::Real(static_cast<double>(inValue.mInteger));
                }
                if (inValue.mKind == EKind::kText) {
                    return Value::Real(std::strtod(inValue.mText.c_str(), nullptr));
                }
                return inValue;
            case EType::kText:
                if (inValue.mKind == EKind::kInteger) {
                    return Value::Text(std::to_string(inValue.mInteger));
                }
                return inValue.mKind == EKind::kText ? inValue : Value::Text(inValue.Shown());
        }
        return {};
    }

    Slot& Resolve(Frame& ioFrame, int inLocal) {
        // Throws if the variable has no slot, so a variable may be used only after its DECLARE has
        // run. The generator sees to that by keeping a block's own variables from its handlers.
        Slot& slot = ioFrame.mSlots.at(inLocal);
        return slot;
    }

    /// A parameter that follows its argument reads its own value, which each assignment also writes through.
    Value Read(Frame& ioFrame, int inLocal) { return Resolve(ioFrame, inLocal).mValue; }

    // Writes through a whole chain: in the recursive procedure, setting acc three calls down also
    // sets acc in each outer run and finally the user variable passed at the start. Each link
    // converts to its own type, and if the first conversion throws, nothing has been changed.
    void Assign(Slot& ioSlot, const Value& inValue) {
        ioSlot.mValue = Convert(inValue, ioSlot.mType);
        if (ioSlot.mFollows) {
            Assign(*ioSlot.mFollows, ioSlot.mValue);
        } else if (!ioSlot.mFollowsGlobal.empty()) {
            mModel.mGlobals[ioSlot.mFollowsGlobal] = ioSlot.mValue;
        }
    }

    void Assign(Frame& ioFrame, const Target& inTarget, const Value& inValue) {
        if (inTarget.mLocal < 0) {
            // A user variable has no declared type: it takes the value unconverted, so no range is
            // checked here.
            mModel.mGlobals[inTarget.mName] = inValue;
            return;
        }
        Slot& slot = Resolve(ioFrame, inTarget.mLocal);
        slot.mValue = Convert(inValue, slot.mType);
        if (slot.mFollows) {
            Assign(*slot.mFollows, slot.mValue);
        } else if (!slot.mFollowsGlobal.empty()) {
            mModel.mGlobals[slot.mFollowsGlobal] = slot.mValue;
        }
    }

    // Says whether a condition counts as true. NULL does not, so an IF goes on to its next branch
    // and a WHILE ends. A text counts by the number it begins with, which makes 'x' false.
    static bool Holds(const Value& inValue) {
        switch (inValue.mKind) {
            case EKind::kNull: return false;
            case EKind::kInteger: return inValue.mInteger != 0;
            case EKind::kReal: return inValue.mReal != 0;
            case EKind::kText: return std::strtod(inValue.mText.c_str(), nullptr) != 0;
        }
        return false;
    }

    // NULL has no number of its own and would come out as 0 here, so callers must rule it out
    // first.
    static double AsReal(const Value& inValue) {
        return inValue.mKind == EKind::kInteger ? static_cast<double>(inValue.mInteger)
               : inValue.mKind == EKind::kReal  ? inValue.mReal
                                                : std::strtod(inValue.mText.c_str(), nullptr);
    }

    static std::string AsText(const Value& inValue) {
        return inValue.mKind == EKind::kText ? inValue.mText : inValue.Shown();
    }

    // Evaluates the operands from left to right, which matters because functions change @fc and
    // @tr and reading the last error clears it. The result carries its own type and is converted
    // only where it is assigned or passed.
    Value Evaluate(Frame& ioFrame, const Expr& inExpr) {
        Step();
        switch (inExpr.mOp) {
            case Expr::EOp::kConstant: return inExpr.mValue;
            case Expr::EOp::kLocal: return Read(ioFrame, inExpr.mLocal);
            // A user variable that was never set is created here as NULL.
            case Expr::EOp::kGlobal: return mModel.mGlobals[inExpr.mName];
            case Expr::EOp::kNot: {
                const Value value = Evaluate(ioFrame, *inExpr.mArgs[0]);
                return value.IsNull() ? Value() : Value::Integer(Holds(value) ? 0 : 1);
            }
            case Expr::EOp::kIsNull:
                return Value::Integer(Evaluate(ioFrame, *inExpr.mArgs[0]).IsNull() ? 1 : 0);
            case Expr::EOp::kCoalesce: {
                Value value = Evaluate(ioFrame, *inExpr.mArgs[0]);
                // The second operand is evaluated only when the first is NULL, so a function in it
                // runs only then.
                return value.IsNull() ? Evaluate(ioFrame, *inExpr.mArgs[1]) : value;
            }
            // Reading resets the number, so a second read without a new error gives 0. The message
            // below behaves likewise and is empty afterwards.
            case Expr::EOp::kLastErrorNumber: {
                const std::uint32_t code = mModel.mLastError;
                mModel.mLastError = 0;
                return Value::Integer(code);
            }
            case Expr::EOp::kLastErrorMessage: {
                Value message = Value::Text(mModel.mLastMessage);
                // Marks a text of which the model knows only that the engine gives some message of
                // its own.
                message.mIsAnyText = mModel.mLastMessage == kAnyText;
                mModel.mLastMessage.clear();
                return message;
            }
            case Expr::EOp::kCall: {
                // All the arguments are ready before the function starts, and an error in one of
                // them prevents the call.
                std::vector<Value> args;
                for (const ExprPtr& arg : inExpr.mArgs) {
                    args.push_back(Evaluate(ioFrame, *arg));
                }
                return CallFunction(inExpr.mRoutine, args);
            }
            case Expr::EOp::kBinary: break;
        }
        const std::string& op = inExpr.mName;
        const Value left = Evaluate(ioFrame, *inExpr.mArgs[0]);
        // The right operand is not evaluated where the left one decides, nor after a NULL on the left of an
        // operator that NULL makes NULL: a function there is not called.
        if (op == "AND" || op == "OR") {
            const bool isAnd = op == "AND";
            // A false left side settles AND, and a true one settles OR. NULL settles neither: NULL
            // AND 0 is 0, while NULL AND 1 is NULL, so the right side is still needed.
            if (!left.IsNull() && Holds(left) != isAnd) {
                return Value::Integer(isAnd ? 0 : 1);
            }
            const Value right = Evaluate(ioFrame, *inExpr.mArgs[1]);
            const bool leftKnown = !left.IsNull();
            const bool rightKnown = !right.IsNull();
            // Three-valued logic: one false operand makes AND false even next to a NULL, and
            // otherwise a NULL makes it NULL. OR below mirrors this with true.
            if (isAnd) {
                if ((leftKnown && !Holds(left)) || (rightKnown && !Holds(right))) {
                    return Value::Integer(0);
                }
                return leftKnown && rightKnown ? Value::Integer(1) : Value();
            }
            if ((leftKnown && Holds(left)) || (rightKnown && Holds(right))) {
                return Value::Integer(1);
            }
            return leftKnown && rightKnown ? Value::Integer(0) : Value();
        }
        if (left.IsNull()) {
            return {};
        }
        const Value right = Evaluate(ioFrame, *inExpr.mArgs[1]);
        if (right.IsNull()) {
            return {};
        }
        if (op == "||") {
            // A text that grows in a loop could fill the memory long before the steps run out, so
            // a left side above 100000 characters ends the run.
            if (left.mText.size() > 100000) {
                throw RunAway();
            }
            return Value::Text(AsText(left) + AsText(right));
        }
        if (op == "+" || op == "-" || op == "*") {
            if (left.mKind == EKind::kInteger && right.mKind == EKind::kInteger) {
                // Calculated without a sign, because overflow wraps around for unsigned numbers,
                // while for signed ones it is undefined in C++. The largest 64-bit integer plus 1
                // thus gives the smallest.
                const auto a = static_cast<std::uint64_t>(left.mInteger);
                const auto b = static_cast<std::uint64_t>(right.mInteger);
                const std::uint64_t result = op == "+" ? a + b : op == "-" ? a - b : a * b;
                return Value::Integer(static_cast<std::int64_t>(result));
            }
            // As soon as one side is not an integer, both are taken as doubles, and the result is
            // a real even when it is whole.
            const double a = AsReal(left);
            const double b = AsReal(right);
            return Value::Real(op == "+" ? a + b : op == "-" ? a - b : a * b);
        }
        // Two texts are compared byte by byte and two integers exactly; any mix is compared as
        // doubles. The six operators then only look at the sign.
        int order = 0;
        if (left.mKind == EKind::kText && right.mKind == EKind::kText) {
            order = left.mText < right.mText ? -1 : left.mText > right.mText ? 1 : 0;
        } else if (left.mKind == EKind::kInteger && right.mKind == EKind::kInteger) {
            order = left.mInteger < right.mInteger ? -1 : left.mInteger > right.mInteger ? 1 : 0;
        } else {
            const double a = AsReal(left);
            const double b = AsReal(right);
            order = a < b ? -1 : a > b ? 1 : 0;
        }
        const bool holds = op == "="    ? order == 0
                           : op == "<>" ? order != 0
                           : op == "<"  ? order < 0
                           : op == ">"  ? order > 0
                           : op == "<=" ? order <= 0
                                        : order >= 0;
        return Value::Integer(holds ? 1 : 0);
    }

    /// Calls and functions nest at most so deep.
    void EnterCall() {
        // Tested before the count goes up: 256 nested calls are allowed, and the next one fails
        // with kSpError. Functions and procedures share the count.
        if (mModel.mDepth >= 256) {
            throw ModelError{kSpError};
        }
        ++mModel.mDepth;
    }

    // Runs the function in a frame of its own, so it reaches nothing of its caller but the user
    // variables. Missing arguments take their defaults, and all are converted to the parameter
    // types before the body starts. Without a RETURN the result stays NULL.
    Value CallFunction(int inRoutine, const std::vector<Value>& inArgs) {
        const Routine& function = mRoutines[inRoutine];
        EnterCall();
        // Stands after EnterCall on purpose: if that throws, the count was not raised and must not
        // be lowered. From here on, the count goes down again whichever way the call ends.
        const StOnExit depth([this] { --mModel.mDepth; });
        Frame frame;
        for (std::size_t i = 0; i < function.mParameters.size(); ++i) {
            const Parameter& parameter = function.mParameters[i];
            Slot& slot = frame.mSlots[parameter.mLocal];
            slot.mType = parameter.mType;
            slot.mValue = Convert(i < inArgs.size() ? inArgs[i] : parameter.mDefault, parameter.mType);
        }
        Value result;
        try {
            RunList(frame, function.mBody, true, false);
        } catch (const ModelReturn& returned) {
            result = returned.mValue;
        }
        return result;
    }

    void CallProcedure(Frame& ioFrame, const Stmt& inCall) {
        const Routine& procedure = mRoutines[inCall.mRoutine];
        EnterCall();
        const StOnExit depth([this] { --mModel.mDepth; });
        // The counts are checked before any argument is evaluated.
        if (inCall.mArgs.size() < procedure.mRequired) {
            throw ModelError{kTooFewValues};
        }
        // A procedure without parameters is not checked, and the generator never passes one an
        // extra argument.
        if (inCall.mArgs.size() > procedure.mParameters.size() && !procedure.mParameters.empty()) {
            throw ModelError{kTooMuchValues};
        }
        Frame frame;
        // The arguments are evaluated before the body runs, and a variable passed to a parameter that is not
        // IN follows it.
        for (std::size_t i = 0; i < procedure.mParameters.size(); ++i) {
            const Parameter& parameter = procedure.mParameters[i];
            Slot& slot = frame.mSlots[parameter.mLocal];
            slot.mType = parameter.mType;
            if (i >= inCall.mArgs.size()) {
                slot.mValue = Convert(parameter.mDefault, parameter.mType);
                continue;
            }
            const Expr& arg = *inCall.mArgs[i];
            // An IN argument is any expression, evaluated now, and later changes do not reach the
            // caller. For the other modes the argument must be a plain variable, since the
            // branches below take its number or its name.
            if (parameter.mMode == EMode::kIn) {
                slot.mValue = Convert(Evaluate(ioFrame, arg), parameter.mType);
            } else if (arg.mOp == Expr::EOp::kLocal) {
                Slot& followed = Resolve(ioFrame, arg.mLocal);
                // Points into the caller's frame, which outlives the call. The parameter also
                // starts with the variable's current value, and does so for kOut as well.
                slot.mFollows = &followed;
                slot.mValue = Convert(followed.mValue, parameter.mType);
            } else {
                // Remembered by name, and each assignment to the parameter writes to the user
                // variable at once, so the body sees the change there too.
                slot.mFollowsGlobal = arg.mName;
                slot.mValue = Convert(mModel.mGlobals[arg.mName], parameter.mType);
            }
        }
        // A RETURN just ends the procedure. Errors pass through, and what the body wrote to
        // followed variables before them remains.
        try {
            RunList(frame, procedure.mBody, true, false);
        } catch (const ModelReturn&) {
        }
    }

    // Serves cursors, the range query and the final result. The rows come in ascending id because
    // mT is kept that way, and the pointers stay valid as long as mT is not changed.
    std::vector<const TRow*> RowsAbove(std::int64_t inK) const {
        std::vector<const TRow*> rows;
        for (const TRow& row : mT) {
            if (row.mId > inK) {
                rows.push_back(&row);
            }
        }
        return rows;
    }

    /// The rows of the query, each a list of values.
    std::vector<std::vector<Value>> RunQuery(Frame& ioFrame, const Query& inQuery) {
        std::vector<std::vector<Value>> rows;
        // The further arguments are evaluated anew for each row, after the value of v is taken.
        const auto call = [&](const TRow& inRow) {
            std::vector<Value> args{inRow.mV};
            for (const ExprPtr& arg : inQuery.mMoreArgs) {
                args.push_back(Evaluate(ioFrame, *arg));
            }
            return CallFunction(inQuery.mFunction, args);
        };
        switch (inQuery.mKind) {
            case Query::EKind::kOneById:
                for (const TRow& row : mT) {
                    if (row.mId == inQuery.mK) {
                        rows.push_back({row.mV, Value::Text(row.mS)});
                    }
                }
                break;
            case Query::EKind::kAbove:
                for (const TRow* row : RowsAbove(inQuery.mK)) {
                    rows.push_back({row->mV, Value::Text(row->mS)});
                }
                break;
            case Query::EKind::kCallsPerRow: {
                std::int64_t count = 0;
                std::optional<std::int64_t> sum;
                for (const TRow& row : mT) {
                    if (row.mId <= inQuery.mK) {
                        ++count;
                        const Value value = call(row);
                        if (!value.IsNull()) {
                            sum = sum.value_or(0) + value.mInteger;
                        }
                    }
                }
                // Rows for which the function gives NULL count but add nothing. With ids 1, 2 and
                // 4 and K at 2, the function runs twice and the count is 2. With no value to add,
                // the sum is 0 here and not NULL.
                rows.push_back({Value::Integer(count), Value::Integer(sum.value_or(0))});
                break;
            }
            case Query::EKind::kFilterByCall: {
                std::int64_t count = 0;
                std::optional<std::int64_t> greatest;
                for (const TRow& row : mT) {
                    // The function runs for every row of t, whether the row passes the filter or
                    // not, and each run shows in @fc.
                    const Value value = call(row);
                    if (!value.IsNull() && value.mInteger > inQuery.mK) {
                        ++count;
                        // The last match is the greatest id, as the rows ascend. With no match the
                        // maximum is NULL, unlike the sums, which are 0.
                        greatest = row.mId;
                    }
                }
                rows.push_back({Value::Integer(count), greatest ? Value::Integer(*greatest) : Value()});
                break;
            }
            case Query::EKind::kWritten: {
                std::optional<std::int64_t> sum;
                for (const auto& row : mModel.mW) {
                    if (!row.second.first.IsNull()) {
                        sum = sum.value_or(0) + row.second.first.mInteger;
                    }
                }
                rows.push_back({Value::Integer(static_cast<std::int64_t>(mModel.mW.size())),
                                Value::Integer(sum.value_or(0))});
                break;
            }
        }
        return rows;
    }

    // Moves the cursor as the direction says and then assigns the row's id and text. If the move
    // fails, kWrongPosition is thrown before either variable is touched, so both keep the values
    // of the fetch before.
    void Fetch(Frame& ioFrame, const Stmt& inFetch) {
        auto found = ioFrame.mCursors.find(inFetch.mLocal);
        if (found == ioFrame.mCursors.end() || !found->second.mIsOpen) {
            throw ModelError{kAlreadyClosed};
        }
        CursorState& cursor = found->second;
        const auto count = static_cast<std::int64_t>(cursor.mRows.size());
        const std::string& direction = inFetch.mDirection;
        // Any target outside 1 to count fails and leaves the position alone. Only the single steps
        // below may place the cursor before the first row or after the last.
        const auto moveTo = [&](std::int64_t inPosition) {
            if (inPosition < 1 || inPosition > count) {
                return false;
            }
            cursor.mPosition = cursor.mCurrent = inPosition;
            return true;
        };
        bool hasMoved = true;
        // With two rows, NEXT gives row 1, row 2 and then an error with the position at 3, where
        // it stays. A PRIOR from there gives row 2 again. Without rows the position stays at 0 and
        // each NEXT fails.
        if (direction == "NEXT" || direction == "FORWARD") {
            if (cursor.mPosition == 0) {
                hasMoved = moveTo(1);
            } else if (cursor.mPosition > count) {
                hasMoved = false;
            } else if (cursor.mPosition == count) {
                cursor.mPosition = count + 1;
                hasMoved = false;
            } else {
                hasMoved = moveTo(cursor.mPosition + 1);
            }
        } else if (direction == "PRIOR" || direction == "BACKWARD") {
            if (cursor.mPosition == 0) {
                hasMoved = false;
            } else if (cursor.mPosition > count) {
                hasMoved = moveTo(count);
            } else if (cursor.mPosition == 1) {
                cursor.mPosition = 0;
                hasMoved = false;
            } else {
                hasMoved = moveTo(cursor.mPosition - 1);
            }
        } else if (direction == "FIRST") {
            hasMoved = moveTo(1);
        } else if (direction == "LAST") {
            hasMoved = moveTo(count);
        } else if (direction == "ABSOLUTE") {
            hasMoved = moveTo(inFetch.mCount);
        } else if (direction == "RELATIVE") {
            // Counted from mPosition, which may lie outside the rows: right after OPEN it is 0, so
            // RELATIVE 2 gives row 2 and RELATIVE 0 fails.
            hasMoved = moveTo(cursor.mPosition + inFetch.mCount);
        }
        if (!hasMoved) {
            throw ModelError{kWrongPosition};
        }
        // Without a direction nothing has moved, and the row is the current one. After OPEN that
        // is row 1 although mPosition is still 0, so a NEXT after it gives row 1 once more. With
        // no rows at all both variables become NULL.
        const TRow* row = cursor.mCurrent > 0 ? cursor.mRows[cursor.mCurrent - 1] : nullptr;
        Assign(ioFrame, inFetch.mTargets[0], row ? Value::Integer(row->mId) : Value());
        Assign(ioFrame, inFetch.mTargets[1], row ? Value::Text(row->mS) : Value());
    }

    // Runs the first branch that applies and no other; if none does, the ELSE, or nothing at all.
    void RunBranches(Frame& ioFrame, const Stmt& inStmt) {
        for (std::size_t i = 0; i < inStmt.mConditions.size(); ++i) {
            bool holds = false;
            if (inStmt.mKind == Stmt::EKind::kCase && inStmt.mOperand) {
                // The operand of a simple CASE is evaluated again for each WHEN that is tried. If
                // it calls a function and the third value matches, the function has run three
                // times, which @fc shows. A NULL operand matches no value.
                const Value operand = Evaluate(ioFrame, *inStmt.mOperand);
                const Value value = Evaluate(ioFrame, *inStmt.mConditions[i]);
                holds = !operand.IsNull() && AsReal(operand) == AsReal(value);
            } else {
                holds = Holds(Evaluate(ioFrame, *inStmt.mConditions[i]));
            }
            if (holds) {
                RunList(ioFrame, inStmt.mBranches[i], false, false);
                return;
            }
        }
        if (inStmt.mHasElse) {
            RunList(ioFrame, inStmt.mElse, false, false);
        }
    }

    void RunLoop(Frame& ioFrame, const Stmt& inLoop) {
        for (;;) {
            Step();
            if (inLoop.mKind == Stmt::EKind::kWhile && !Holds(Evaluate(ioFrame, *inLoop.mCondition))) {
                return;
            }
            // A LEAVE from the body ends this loop, the innermost one. After an ITERATE control
            // goes on behind the body, so a REPEAT still tests its UNTIL condition before the next
            // pass.
            try {
                RunList(ioFrame, inLoop.mBody, false, false);
            } catch (const ModelLeave&) {
                return;
            } catch (const ModelIterate&) {
            }
            if (inLoop.mKind == Stmt::EKind::kRepeat && Holds(Evaluate(ioFrame, *inLoop.mCondition))) {
                return;
            }
        }
    }

    /// Runs a written BEGIN ... END: inUnderList says whether the list that holds it is no written block,
    /// which then takes a LEAVE from it.
    void RunBlock(Frame& ioFrame, const Stmt& inBlock, bool inUnderList) {
        // The error is copied out and the handlers run after the catch clause, so an error from a
        // handler leaves the block and is not offered to the same handlers again.
        std::optional<ModelError> caught;
        try {
            RunList(ioFrame, inBlock.mBody, true, inUnderList);
            return;
        } catch (const ModelError& error) {
            if (error.mIsSemantic) {
                throw;
            }
            caught = error;
        }
        // Noted before any handler runs, so that a handler that reads the last error finds this
        // one.
        NoteError(*caught);
        bool isHandled = false;
        // Stays on the stack while the handlers run and is taken off however they end, be it by an
        // error, a LEAVE or a RETURN.
        mModel.mHandling.push_back(*caught);
        const StOnExit handled([this] { mModel.mHandling.pop_back(); });
        // Every clause that names the code runs, one after the other, and not just the first: an
        // error 50001 with two clauses for it traces H twice. An error or a LEAVE in the first one
        // skips the rest.
        for (const Handler& handler : inBlock.mHandlers) {
            if (handler.mIsOthers) {
                continue;
            }
            if (std::find(handler.mCodes.begin(), handler.mCodes.end(), caught->mCode) !=
                handler.mCodes.end()) {
                isHandled = true;
                // Runs as a list that is not a written block, so LEAVE and ITERATE in a handler go
                // on to what surrounds the block.
                RunList(ioFrame, handler.mBody, false, false);
            }
        }
        if (!isHandled) {
            for (const Handler& handler : inBlock.mHandlers) {
                if (handler.mIsOthers) {
                    isHandled = true;
                    RunList(ioFrame, handler.mBody, false, false);
                }
            }
        }
        // Goes on to the next block outwards. A block without an exception section always ends
        // here after an error.
        if (!isHandled) {
            throw *caught;
        }
    }

    // User codes from 0x50000 to 0x50FFF keep their exact message. For all others a placeholder is
    // stored, which Evaluate recognises when the message is read.
    void NoteError(const ModelError& inError) {
        mModel.mLastError = inError.mCode;
        mModel.mLastMessage =
            inError.mCode >= 0x50000 && inError.mCode <= 0x50FFF ? inError.mMessage : kAnyText;
    }

    /// Runs a list of statements; a written block's own list passes LEAVE on only where inUnderList says.
    void RunList(Frame& ioFrame, const List& inList, bool inIsWritten, bool inUnderList) {
        try {
            for (const StmtPtr& stmt : inList) {
                // Tells a nested BEGIN what kind of list it stands in. Directly in a loop's body,
                // a LEAVE in the BEGIN also leaves the loop; directly in another written block it
                // ends only the inner one, and the statements after that still run.
                Run(ioFrame, *stmt, !inIsWritten);
            }
        } catch (const ModelLeave&) {
            if (!inIsWritten || inUnderList) {
                throw;
            }
        } catch (const ModelIterate&) {
            if (!inIsWritten) {
                throw;
            }
            // Thrown from inside a catch clause, so the clause for errors below does not see it.
            // Being semantic, it passes every handler on its way out.
            throw ModelError{kCommandNotAllowed, true};
        } catch (const ModelError& error) {
            // An error is noted again by each list it leaves. This restores the number if a
            // handler had read and so cleared it before raising the error again.
            if (!error.mIsSemantic) {
                NoteError(error);
            }
            throw;
        }
    }

    void Run(Frame& ioFrame, const Stmt& inStmt, bool inInList) {
        Step();
        switch (inStmt.mKind) {
            case Stmt::EKind::kDeclare: {
                Slot& slot = ioFrame.mSlots[inStmt.mLocal];
                // A DECLARE inside a loop starts afresh in each pass: the old value is gone, and
                // the default, or NULL, takes its place.
                slot = Slot();
                slot.mType = inStmt.mType;
                slot.mValue = inStmt.mHasDefault ? Convert(inStmt.mDefault, inStmt.mType) : Value();
                return;
            }
            case Stmt::EKind::kSet:
                // Each value is evaluated only after the assignment before it has been made. If a
                // later one fails, the earlier ones remain.
                for (const auto& [target, value] : inStmt.mAssignments) {
                    Assign(ioFrame, target, Evaluate(ioFrame, *value));
                }
                return;
            case Stmt::EKind::kSetQuery: {
                const std::vector<std::vector<Value>> rows = RunQuery(ioFrame, inStmt.mQuery);
                // Checked before the first assignment, so the targets keep their values when there
                // are too many rows. With no row at all, they are set to NULL.
                if (rows.size() > 1) {
                    throw ModelError{kTooMuchValues};
                }
                for (std::size_t i = 0; i < inStmt.mTargets.size(); ++i) {
                    Assign(ioFrame, inStmt.mTargets[i], rows.empty() ? Value() : rows[0][i]);
                }
                return;
            }
            case Stmt::EKind::kIf:
            case Stmt::EKind::kCase: RunBranches(ioFrame, inStmt); return;
            case Stmt::EKind::kWhile:
            case Stmt::EKind::kRepeat:
            case Stmt::EKind::kLoop: RunLoop(ioFrame, inStmt); return;
            case Stmt::EKind::kLeave: throw ModelLeave();
            case Stmt::EKind::kIterate: throw ModelIterate();
            case Stmt::EKind::kBlock: RunBlock(ioFrame, inStmt, inInList); return;
            case Stmt::EKind::kRaise: {
                std::string message = inStmt.mMessage;
                if (inStmt.mValue) {
                    message = AsText(Evaluate(ioFrame, *inStmt.mValue));
                }
                // The message file has a text for the code of ERR_USER_EXCEPTION only.
                if (inStmt.mCode == kUserException) {
                    // With the message m3 this reads "An exception was raised: m3", and without
                    // one the colon is left out.
                    throw ModelError{inStmt.mCode, false,
                                     "An exception was raised" + (message.empty() ? "" : ": " + message)};
                }
                char text[32];
                // The other user codes read "Error 0x50001: m3". The colon and the blank stay even
                // if the message is empty.
                std::snprintf(text, sizeof text, "Error 0x%X: ", inStmt.mCode);
                throw ModelError{inStmt.mCode, false, text + message};
            }
            // The error whose handler is running right now, thrown with its code and message
            // unchanged. The stack is not empty here, as only HandlerBody writes this statement.
            case Stmt::EKind::kReraise: throw mModel.mHandling.back();
            case Stmt::EKind::kInsert: {
                const Value x = Evaluate(ioFrame, *inStmt.mArgs[0]);
                Value y = Evaluate(ioFrame, *inStmt.mArgs[1]);
                // The column y of w holds 20 characters, so a longer text is cut. The column x
                // takes the number as it is.
                if (!y.IsNull() && y.mText.size() > 20) {
                    y.mText.resize(20);
                }
                mModel.mW.push_back({inStmt.mKey, {x, y}});
                return;
            }
            case Stmt::EKind::kUpdate:
                // Changes the rows in place, in the order they were written. If the function fails
                // half-way, the rows before the failure keep their new x. The functions called
                // here never write to w; if they did, the list would change under this loop.
                for (auto& row : mModel.mW) {
                    if (inStmt.mRoutine >= 0) {
                        if (row.first <= inStmt.mKey) {
                            std::vector<Value> args{row.second.first};
                            for (const ExprPtr& arg : inStmt.mArgs) {
                                args.push_back(Evaluate(ioFrame, *arg));
                            }
                            row.second.first = CallFunction(inStmt.mRoutine, args);
                        }
                    } else if (row.first == inStmt.mKey && !row.second.first.IsNull()) {
                        row.second.first.mInteger += 1;
                    }
                }
                return;
            case Stmt::EKind::kSelect:
                // Only what the procedure does matters to the model, such as its trace. The rows
                // of the final SELECT are worked out by the constructor.
                if (inStmt.mRoutine >= 0) {
                    CallProcedure(ioFrame, inStmt);
                }
                return;
            case Stmt::EKind::kExecute: RunExecute(ioFrame, inStmt); return;
            case Stmt::EKind::kDeclareCursor:
                // Also creates the state that OPEN and CLOSE look up, and those throw a library
                // error if it is missing, so the DECLARE must have run before them.
                ioFrame.mCursors[inStmt.mLocal].mBelow = inStmt.mQuery.mK;
                return;
            case Stmt::EKind::kOpen: {
                CursorState& cursor = ioFrame.mCursors.at(inStmt.mLocal);
                if (cursor.mIsOpen) {
                    throw ModelError{kAlreadyOpened};
                }
                cursor.mIsOpen = true;
                // The rows are fixed at OPEN, and opening a closed cursor again starts from the
                // beginning. The first row is already the current one, though the position is
                // still before it.
                cursor.mRows = RowsAbove(cursor.mBelow);
                cursor.mPosition = 0;
                cursor.mCurrent = cursor.mRows.empty() ? 0 : 1;
                return;
            }
            case Stmt::EKind::kFetch: Fetch(ioFrame, inStmt); return;
            case Stmt::EKind::kClose: {
                CursorState& cursor = ioFrame.mCursors.at(inStmt.mLocal);
                if (!cursor.mIsOpen) {
                    throw ModelError{kAlreadyClosed};
                }
                cursor.mIsOpen = false;
                return;
            }
            case Stmt::EKind::kCall: CallProcedure(ioFrame, inStmt); return;
            case Stmt::EKind::kReturn:
                // The value is evaluated before the signal is thrown, so an error in it comes out
                // as an error and not as a RETURN.
                throw ModelReturn{inStmt.mValue != nullptr,
                                  inStmt.mValue ? Evaluate(ioFrame, *inStmt.mValue) : Value()};
        }
    }

    /// The texts that EXECUTE runs: an insert of the USING values, or a block that raises.
    void RunExecute(Frame& ioFrame, const Stmt& inExecute) {
        // The text that raises has no parameters. Its codes are 0x50001 to 0x50003, so the message
        // takes the same form as that of a RAISE with these codes.
        if (inExecute.mCode != 0) {
            char text[32];
            std::snprintf(text, sizeof text, "Error 0x%X: ", inExecute.mCode);
            throw ModelError{inExecute.mCode, false, text + inExecute.mMessage};
        }
        // Reads the values at the time of the EXECUTE. The text holds only question marks, so
        // later changes to the variables do not reach the row.
        const auto valueOf = [&](const Target& inTarget) {
            return inTarget.mLocal >= 0 ? Read(ioFrame, inTarget.mLocal) : mModel.mGlobals[inTarget.mName];
        };
        const Value x = valueOf(inExecute.mTargets[0]);
        Value y = valueOf(inExecute.mTargets[1]);
        if (!y.IsNull() && y.mText.size() > 20) {
            y.mText.resize(20);
        }
        mModel.mW.push_back({inExecute.mKey, {x, y}});
    }

    /// Runs the main block and says whether it ran to its end.
    bool RunMain(Outcome& outOutcome) {
        // The trace and the function count start here, and the constructor sets the other user
        // variables. Together they must equal what StartVariables puts into the SQL text.
        mModel.mGlobals["@tr"] = Value::Text("");
        mModel.mGlobals["@fc"] = Value::Integer(0);
        Frame frame;
        bool ranToEnd = false;
        try {
            // Two levels are needed: an ITERATE that reaches the main block becomes an error
            // inside the inner catch, and only an outer try can catch what is thrown there. A
            // LEAVE ends the program without an error, but not at its end.
            try {
                for (const StmtPtr& stmt : mMain) {
                    Run(frame, *stmt, false);
                }
                ranToEnd = true;
            } catch (const ModelLeave&) {
            } catch (const ModelIterate&) {
                throw ModelError{kCommandNotAllowed, true};
            }
        } catch (const ModelError& error) {
            // Only the code is kept. Variables and rows written before the error stay as they are
            // and remain part of the outcome.
            outOutcome.mError = error.mCode;
        }
        return ranToEnd;
    }
};

namespace {

/// Every other seed starts @o4 as an integer, so that the routines and the program's block are prepared
/// while it holds one and read the reals that it is later given.
std::string StartVariables(bool inIsO4Integer) {
    // Used for the setup and again in front of the program, so the program starts from these
    // values whatever preparing the routines left behind.
    return std::string("SET @tr = '', @fc = 0, @o1 = 0, @o2 = 0, @o3 = 'o', @o4 = ") +
           (inIsO4Integer ? "0" : "0.5") + ", @e = 0, @m = ''";
}

}  // namespace

// Generates, prints and then runs the model, all within the constructor; the generator itself is
// gone afterwards, and only the texts and the outcome stay.
RoutinesGenerator::RoutinesGenerator(std::uint32_t inSeed) {
    Impl impl(inSeed);
    impl.Generate();
    // The routines are prepared with the user variables as the program starts them.
    const bool isO4Integer = inSeed % 2 == 1;
    const std::string startVariables = StartVariables(isO4Integer);
    mSetup.push_back(startVariables);
    mSetup.push_back("CREATE TABLE t (id INT, v INT, s VARCHAR(5))");
    for (const TRow& row : impl.mT) {
        mSetup.push_back("INSERT INTO t VALUES (" + std::to_string(row.mId) + ", " + Impl::Literal(row.mV) +
                         ", '" + row.mS + "')");
    }
    // x is wider than INT because the expressions written to it can exceed 32 bits, and the model
    // stores them without a range check.
    mSetup.push_back("CREATE TABLE w (k INT, x LLONG, y VARCHAR(20))");
    // Created in index order, so the routines that one calls already exist, apart from a recursive
    // one calling itself.
    for (const Routine& routine : impl.mRoutines) {
        mSetup.push_back(impl.PrintRoutine(routine));
    }
    mProgram = startVariables + "; BEGIN " + impl.Print(impl.mMain) + "END";
    // Every user variable starts as the text sets it.
    impl.mModel.mGlobals["@o1"] = Value::Integer(0);
    impl.mModel.mGlobals["@o2"] = Value::Integer(0);
    impl.mModel.mGlobals["@o3"] = Value::Text("o");
    impl.mModel.mGlobals["@o4"] = isO4Integer ? Value::Integer(0) : Value::Real(0.5);
    impl.mModel.mGlobals["@e"] = Value::Integer(0);
    impl.mModel.mGlobals["@m"] = Value::Text("");
    try {
        const bool ranToEnd = impl.RunMain(mOutcome);
        // The order must be that of the columns in VariablesQuery, as the values carry no names.
        for (const char* name : {"@o1", "@o2", "@o3", "@o4", "@tr", "@fc", "@e", "@m"}) {
            mOutcome.mVariables.push_back(impl.mModel.mGlobals[name]);
        }
        for (const auto& [key, values] : impl.mModel.mW) {
            mOutcome.mWritten.push_back({std::to_string(key), values.first.Shown(), values.second.Shown()});
        }
        // The rows count only if the program reached its last statement without an error. Generate
        // adds the SELECT or CALL last, so the end of the list is that statement.
        if (ranToEnd && impl.mEndsWithSelect && mOutcome.mError == 0) {
            mOutcome.mHasSelected = true;
            const Stmt& last = *impl.mMain.back();
            const std::vector<const TRow*> rows = impl.RowsAbove(last.mKey);
            // The form that counts the rows of a call gives one row holding the number. A plain
            // SELECT and a direct CALL give the rows themselves, so the loop below runs over an
            // empty list in the first case.
            if (last.mKind == Stmt::EKind::kSelect && last.mRoutine >= 0) {
                mOutcome.mSelected.push_back({std::to_string(rows.size())});
            }
            for (const TRow* row : last.mKind == Stmt::EKind::kSelect && last.mRoutine >= 0
                                       ? std::vector<const TRow*>()
                                       : rows) {
                mOutcome.mSelected.push_back({std::to_string(row->mId), row->mS});
            }
        }
    } catch (const Impl::RunAway&) {
        // The run was too long to predict, so the program text is emptied. The setup statements
        // stay filled in.
        mProgram.clear();
    }
}

RoutinesGenerator::~RoutinesGenerator() = default;

const char* RoutinesGenerator::VariablesQuery() {
    // The same variables in the same order as the constructor collects them for the outcome; a
    // change here must be made there too.
    return "SELECT @o1, @o2, @o3, @o4, @tr, @fc, @e, @m";
}

const char* RoutinesGenerator::WrittenQuery() {
    // The columns match the three texts that the constructor stores for each row of w: key, x and
    // y.
    return "SELECT k, x, y FROM w";
}

std::vector<std::uint32_t> RoutineSeeds() {
    return Seeds("QUILLFERN_ROUTINE_SEEDS", 1, 20);
}

}  // namespace ork::test
