#include "ZSQL/Nodes/Quillfern_nodes/Triggers/ZSQL_Node_TriggerDef.h"

#include <bit>

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_View.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Engine/ZSQL_TableOrView.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

/// The word of an event code in messages: a code of several events has none.
String EventText(TriggerEvents inEvent) {
    return std::has_single_bit(inEvent) ? TriggerEventToText(inEvent) : String("Unknown");
}

I_Trigger* FindQuietly(const I_DatabaseEx& inDatabase, const String& inName) {
    const StWarningsMuter quiet;
    return inDatabase.FindTrigger(inName);
}

/// What CREATE OR REPLACE needs to put a trigger back as it was.
TriggerDefinition DefinitionOf(const I_Trigger& inTrigger) {
    return {.mName = inTrigger.get_Name(),
            .mSqlText = inTrigger.get_SqlText(),
            .mTime = inTrigger.get_ActionTime(),
            .mEvents = inTrigger.get_Events(),
            .mTable = inTrigger.get_Table(),
            .mView = inTrigger.get_View(),
            .mForEachRow = inTrigger.get_ForEachRow(),
            .mIsEnabled = inTrigger.get_IsEnabled()};
}

}  // namespace

Node_Trigger_Def::Node_Trigger_Def(String inName, Options inOptions, Children<Node_Trigger_Event> inEvents,
                                   String inObjectName, smart_ptr<ENode_Pred> inCondition,
                                   smart_ptr<I_SqlNode> inBody)
    : mName(std::move(inName)),
      mOptions(inOptions),
      mEvents(std::move(inEvents)),
      mObjectName(std::move(inObjectName)),
      mCondition(std::move(inCondition)),
      mBody(std::move(inBody)) {}

std::vector<String> Node_Trigger_Def::get_UpdateColumns() const {
    for (const auto& event : mEvents) {
        if (event->get_Event() == kOnUpdate) {
            return event->get_Columns();
        }
    }
    return {};
}

void Node_Trigger_Def::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mEventMask = 0;
    if (!mObjectName.isEmpty()) {
        TableOrView target = GetTableOrViewNode(ioEnvironment, mObjectName);
        if (!target.table && !target.view) {
            throw xTableError(ERR_TABLE_NOT_FOUND, mObjectName);
        }
        mTable = target.view ? nullptr : std::move(target.table);
        mView = target.view;
    }
    for (const auto& event : mEvents) {
        if (event->get_Event() & mEventMask) {
            throw xTriggerError(ERR_TRIGGER_EXISTS, mName, EventText(event->get_Event()), mObjectName);
        }
        mEventMask |= event->get_Event();
    }
}

smart_ptr<I_Trigger> Node_Trigger_Def::Create(I_DatabaseEx& ioDatabase, const String& inSqlText) const {
    const smart_ptr<I_Trigger> trigger = ioDatabase.CreateTrigger({.mName = mName,
                                                                   .mSqlText = inSqlText,
                                                                   .mTime = mOptions.time,
                                                                   .mEvents = mEventMask,
                                                                   .mTable = mTable.get(),
                                                                   .mView = mView,
                                                                   .mForEachRow = mOptions.forEachRow,
                                                                   .mIsEnabled = true});
    if (!GetCurrentLazySQLCompilation()) {
        try {
            trigger->Prepare();
        } catch (...) {
            ioDatabase.DropTrigger(trigger);
            throw;
        }
    }
    return trigger;
}

void Node_Trigger_Def::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    I_Trigger* older = (mOptions.orReplace || mOptions.ifNotExists) ? FindQuietly(database, mName) : nullptr;
    if (older && !mOptions.orReplace) {
        return;
    }
    const String sqlText(Trimmed(ioEnvironment.get_SqlText().view()));
    if (!older) {
        Create(database, sqlText);
        ioEnvironment.NoteSchemaChange();
        return;
    }

    // The old trigger must stand aside for the new one to take its name and its positions; a refusal
    // puts it back.
    const TriggerDefinition previous = DefinitionOf(*older);
    database.DropTrigger(older);
    try {
        Create(database, sqlText);
    } catch (...) {
        database.CreateTrigger(previous);
        throw;
    }
    ioEnvironment.NoteSchemaChange();
}

void Node_TriggerAlterDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    I_Trigger* trigger = FindQuietly(ioEnvironment.get_Database(), mName);
    if (!trigger) {
        throw xTriggerError(ERR_TRIGGER_NOT_FOUND, mName);
    }
    trigger->put_IsEnabled(mEnable);
    ioEnvironment.NoteSchemaChange();
}

void Node_TriggerDropDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    if (I_Trigger* trigger = FindQuietly(database, mName)) {
        database.DropTrigger(trigger);
    } else if (!mIfExists) {
        throw xTriggerError(ERR_TRIGGER_NOT_FOUND, mName);
    }
    ioEnvironment.NoteSchemaChange();
}

void Node_Trigger_Event::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("TriggerEvent");
    form.Nested([&] {
        form.Line(ToString(std::int64_t{mEvent}));
        for (const String& column : mColumns) {
            form.Line(column);
        }
    });
}

void Node_Trigger_Def::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("TriggerCreate");
    form.Nested([&] {
        form.Line(mName);
        form.Line(mOptions.orReplace ? "1" : "0");
        form.Line(mOptions.ifNotExists ? "1" : "0");
        form.Line(ToString(static_cast<std::int64_t>(mOptions.time)));
        for (const auto& event : mEvents) {
            form.Node(event.get());
        }
        form.Name(mObjectName);
        form.Line(mOptions.forEachRow ? "1" : "0");
        form.Expression(mCondition.get());
        form.Node(mBody.get());
    });
}

void Node_TriggerAlterDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("TriggerAlter");
    form.Nested([&] {
        form.Line(mName);
        if (mEnable) {
            form.Value("IfEnabled", 1);
        }
    });
}

void Node_TriggerDropDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("TriggerDrop");
    form.Nested([&] {
        form.Line(mName);
        if (mIfExists) {
            form.Value("IfExists", 1);
        }
    });
}

}  // namespace ork::zsql
