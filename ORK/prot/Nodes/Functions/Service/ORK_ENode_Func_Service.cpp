// The functions that reach the engine itself: last RecIDs, the user, diagnosis and a pause.

#include <algorithm>
#include <chrono>
#include <thread>

#include "ORK/prot/Nodes/Expressions/Constants/ORK_ENode_Const.h"
#include "ORK/prot/Nodes/Functions/ORK_FunctionRegistry.h"
#include "ORK/publ/Database/ORK_DatabaseProbes.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {
namespace {

using enum EFuncCategory;

/// Base of the functions whose first argument, when they are given all, names an open database. Names are
/// looked up at each evaluation, because a statement can outlive another database and its tables.
class ENode_Func_OnDatabase : public ENode_Func_Int {
public:
    using ENode_Func_Int::ENode_Func_Int;

protected:
    /// Whether the names can be checked before any record is read.
    bool HasOnlyLiterals() const {
        return std::ranges::all_of(
            mArgs, [](const auto& inArg) { return dynamic_cast<const ENode_Str*>(inArg.get()) != nullptr; });
    }

    smart_ptr<I_DatabaseEx> FindDatabase(RecID inRecID) {
        const bool isNamed = get_ArgCount() == get_Descriptor().maxArgs;
        const String name = isNamed ? Arg(0).GetString(inRecID) : u"";
        smart_ptr<I_DatabaseEx> database =
            isNamed ? QueryAs<I_DatabaseEx>(ork::get_Database(name)) : get_Database();
        if (!database) {
            throw xDBError(ERR_DB_NOT_FOUND, name);
        }
        return database;
    }
};

constexpr FunctionDescriptor kLastRecID{
    "Last_RecID",
    kService,
    0,
    1,
    "dbName = currentDb",
    "Returns the last RecID inserted in the database. If dbName is specified then returns the last RecID for "
    "the specified database. Otherwise for the current database."};

class ENode_Func_LastRecID final : public Cloneable<ENode_Func_LastRecID, ENode_Func_OnDatabase> {
public:
    ENode_Func_LastRecID() : Cloneable(kLastRecID) {}

private:
    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        return FindDatabase(inRecID)->get_LastRecID();
    }
};

constexpr FunctionDescriptor kLastRecIDOfTable{"Last_RecID_Of_Table",
                                               kService,
                                               1,
                                               2,
                                               "[db_name = current_db], table_name",
                                               "Returns the last RecID inserted in the particular table. If "
                                               "dbName is specified then table is seeking in "
                                               "that database, otherwise in the current database."};

class ENode_Func_LastRecID_Of_Table final
    : public Cloneable<ENode_Func_LastRecID_Of_Table, ENode_Func_OnDatabase> {
public:
    ENode_Func_LastRecID_Of_Table() : Cloneable(kLastRecIDOfTable) {}

private:
    void OnResolved(Environment&) override {
        if (HasOnlyLiterals()) {
            FindTable(0);
        }
    }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        return FindTable(inRecID).get_LastRecID();
    }

    I_TableEx& FindTable(RecID inRecID) {
        const auto database = FindDatabase(inRecID);
        const String name = mArgs.back()->GetString(inRecID);
        I_TableEx* table = database->FindTable(name);
        if (!table) {
            throw xTableError(ERR_TABLE_NOT_FOUND, name);
        }
        return *table;
    }
};

constexpr FunctionDescriptor kDiagnose{
    "Diagnose_db", kService, 0, 1, "[db_name = current_db]", "Returns 1 if db is ok 0 otherwise."};

class ENode_Diagnose final : public Cloneable<ENode_Diagnose, ENode_Func_OnDatabase> {
public:
    ENode_Diagnose() : Cloneable(kDiagnose) {}

private:
    void OnResolved(Environment&) override {
        if (HasOnlyLiterals()) {
            FindDatabase(0);
        }
    }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        return FindDatabase(inRecID)->Diagnose();
    }
};

constexpr FunctionDescriptor kCurrentUserID{"Current_UserID", kService, 0, 0, "", "Returns current UserID."};

class ENode_Func_Current_UserID final : public Cloneable<ENode_Func_Current_UserID, ENode_Func_Int> {
public:
    ENode_Func_Current_UserID() : Cloneable(kCurrentUserID) {}

private:
    std::optional<std::int64_t> Calculate(RecID) override {
        const std::uint32_t user = GetClientContext()->mUserID;
        return user != 0 ? std::optional(user) : std::nullopt;
    }
};

constexpr FunctionDescriptor kSleep{
    "Sleep",
    kService,
    1,
    1,
    "inSec",
    "This function using for debugging. Returns 1 if function was successfully completed, otherwise 0.\n"
    "This function has the following restrictions:\n"
    "1) The maximum sleep time is 10 minutes. If the received number is more than 10 minutes, it is reduced "
    "to 10 minutes\n"
    "2) Argument must be constant value\".\n"
    "3) It will be executed only once (Not for each record in \"SELECT sleep(10) FROM t1\".\n"
    "4) Only admin can use it under zServer"};

/// Waits, and answers 1, at the first evaluation of an execution only.
class ENode_Func_Sleep final : public Cloneable<ENode_Func_Sleep, ENode_Func_Int> {
public:
    ENode_Func_Sleep() : Cloneable(kSleep) {}

    bool get_IsVolatile() const override { return true; }

    void Reset() override {
        ENode::Reset();
        mHasRun = false;
    }

private:
    static constexpr std::chrono::seconds kLongestPause = std::chrono::minutes(10);

    void OnResolved(Environment&) override {
        if (!Arg(0).get_IsConstant()) {
            throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Not-constant argument for Sleep()");
        }
    }

    std::optional<std::int64_t> Calculate(RecID inRecID) override {
        const I_ClientHandler* client = GetClientHandler();
        if (std::exchange(mHasRun, true) || (client && !client->get_IsAdministrator())) {
            return 0;
        }
        const std::chrono::seconds pause(Arg(0).TryLLong(inRecID).value_or(0));
        std::this_thread::sleep_for(std::clamp(pause, std::chrono::seconds::zero(), kLongestPause));
        return 1;
    }

    bool mHasRun = false;
};

}  // namespace

void RegisterServiceFunctions(FunctionMap& ioMap) {
    ioMap.Register<ENode_Func_LastRecID>({"last_recid"});
    ioMap.Register<ENode_Func_LastRecID_Of_Table>({"last_recid_of_table"});
    ioMap.Register<ENode_Func_Current_UserID>({"current_user_id"});
    ioMap.Register<ENode_Diagnose>({"diagnose_db"});
    ioMap.Register<ENode_Func_Sleep>({"sleep"});
}

}  // namespace ork
