/*
 * Creates, alters, drops and lists events, which are stored as records of "sysevent" and may be
 * linked to a "sysdatabase" record. Each statement binds the tables during preprocessing for the
 * sake of the checks, then binds them again to execute. Schedules are read in preprocessing and
 * kept in mValues, so CREATE and ALTER must be preprocessed before they are executed. Field values
 * belong to the table's current record, so a record is selected or blanked before its columns are
 * read or written. The three changing statements flush "master" after a change and note the schema
 * change in the environment.
 */
#include "ZSQL/Nodes/Quillfern_nodes/Events/ZSQL_Node_EventDef.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/Events/ZSQL_EventTables.h"
#include "ZShared/DateTime/CalendarFacilities.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/RowSetIterator.h"
#include "ZShared/Values/I_Value.h"

namespace ork::zsql {
namespace {

using enum EEventColumn;

/// Writes a time, or NULL for 0.
void PutTime(I_FieldEx& ioField, DateTimeEncoded inTime, EUpdateMode inMode) {
    // The mode must match the call that stores the record later: kForAdd before AddRecord,
    // kForUpdate before UpdateRecord.
    I_Value& value = *ioField.get_ValueForUpdate(inMode);
    value.put_IsNull(inTime == 0);
    if (inTime != 0) {
        value.put_LLong(inTime);
    }
}

void PutNumber(I_FieldEx& ioField, std::int64_t inNumber, EUpdateMode inMode) {
    I_Value& value = *ioField.get_ValueForUpdate(inMode);
    // In an update the column may still hold NULL from the stored record, so the flag is cleared
    // along with writing the number.
    value.put_IsNull(false);
    value.put_LLong(inNumber);
}

void PutText(I_FieldEx& ioField, const String& inText, EUpdateMode inMode) {
    I_Value& value = *ioField.get_ValueForUpdate(inMode);
    value.put_IsNull(false);
    value.put_String(inText);
}

/// The columns of a schedule, the other form's set to NULL, so that every reader sees one form.
void PutSchedule(const EventTables& inTables, const ScheduleValues& inValues, EUpdateMode inMode) {
    // A time in executeAt decides the form. With it set, starts and ends are written as NULL even
    // if the values carry them; with 0, executeAt itself becomes NULL. An ALTER from a repeating
    // to a one-time schedule thus leaves no old limits behind. The interval's count and unit are
    // written in both forms.
    const bool isOnce = inValues.executeAt != 0;
    PutTime(inTables[kExecuteAt], inValues.executeAt, inMode);
    PutTime(inTables[kStarts], isOnce ? 0 : inValues.starts, inMode);
    PutTime(inTables[kEnds], isOnce ? 0 : inValues.ends, inMode);
    PutNumber(inTables[kIntervalValue], inValues.count, inMode);
    PutNumber(inTables[kIntervalUnit], static_cast<std::uint16_t>(inValues.unit), inMode);
}

/// An event record as it is, to be put back when its replacement is refused.
struct SavedEvent {
    // Makes the record current in the events table, so it must run before the record is deleted.
    // The values are cloned with their contents, because the fields will be reused for the
    // replacement.
    SavedEvent(const EventTables& inTables, RecID inRecID) {
        inTables.events->put_RecID(inRecID);
        for (const smart_ptr<I_FieldEx>& column : inTables.columns) {
            values.push_back(column->get_Value()->Clone(true));
        }
        const smart_ptr<I_RowSet> owners =
            inTables.link->FindLinked(inRecID, *inTables.events, *inTables.databases);
        // The owner is kept apart from the columns, as it is reached through the link; 0 stands
        // for an event of no database.
        database = owners ? RowSetIterator(*owners).FirstItem() : 0;
    }

    void Restore(const EventTables& inTables) const {
        // Blanking drops whatever the refused replacement left in the fields.
        inTables.events->SetBlank(EUpdateMode::kForAdd);
        for (std::size_t column = 0; column < values.size(); ++column) {
            inTables.columns[column]->get_ValueForUpdate(EUpdateMode::kForAdd)->Assign(*values[column]);
        }
        // The event comes back as a newly added record whose RecID need not be the old one, so the
        // link to its database has to be made again with the new one.
        const RecID recID = inTables.events->AddRecord();
        if (database != 0) {
            inTables.link->LinkRecords({database, recID});
        }
    }

    // Parallel to EventTables::columns: the value at an index belongs to the column at that index.
    std::vector<smart_ptr<I_Value>> values;
    RecID database = 0;
};

}  // namespace

// The base

EventTables Node_Event::BindTables(const SqlEnvironment& inEnvironment) const {
    // Binding comes before the name check, so a missing "master" is reported even for an event
    // without a name.
    EventTables tables = EventTables::Bind(inEnvironment);
    if (mName.isEmpty()) {
        throw xScheduleError(ERR_EMPTY_EVENT_NAME);
    }
    return tables;
}

// For statements that cannot go on without the event. DROP EVENT searches for itself, because IF
// EXISTS lets it pass over a missing one.
RecID Node_Event::FindExisting(const EventTables& inTables) const {
    const RecID recID = inTables.FindEvent(mName);
    if (recID == 0) {
        throw xScheduleError(ERR_EVENT_NOT_FOUND, mName);
    }
    return recID;
}

// CREATE EVENT

Node_EventCreateDef::Node_EventCreateDef(String inName, Options inOptions, String inDatabaseName,
                                         smart_ptr<Node_Schedule> inSchedule, EventClauses inClauses)
    : Cloneable(std::move(inName)),
      mOptions(inOptions),
      mDatabaseName(std::move(inDatabaseName)),
      mSchedule(std::move(inSchedule)),
      mClauses(std::move(inClauses)) {}

void Node_EventCreateDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    // The bound tables are discarded; the call is made for its exceptions, so that a bad setup or
    // an empty name fails before execution.
    BindTables(ioEnvironment);
    mValues = mSchedule->Read(ioEnvironment, mName);
    if (mClauses.actionText.isEmpty()) {
        throw xScheduleError(ERR_EMPTY_EVENT_ACTION, mName);
    }
}

void Node_EventCreateDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    const EventTables tables = BindTables(ioEnvironment);
    RecID database = 0;
    if (!mDatabaseName.isEmpty()) {
        // The lookup rewrites its argument, so it gets a copy. The node keeps the name as written,
        // and the error shows the name that was searched for.
        String searched = mDatabaseName;
        database = tables.FindDatabaseRecord(ioEnvironment, searched);
        // This is settled before anything is deleted, so an unknown database under OR REPLACE
        // leaves the older event in place.
        if (database == 0) {
            throw xScheduleError(ERR_DATABASE_NOT_REGISTERED, mName, searched);
        }
    }

    std::optional<SavedEvent> replaced;
    if (mOptions.orReplace) {
        if (const RecID older = tables.FindEvent(mName)) {
            // Saving must precede the deletion, and the deletion must precede the adding, since
            // event names are unique. The optional stays empty when there was no event to replace.
            replaced.emplace(tables, older);
            tables.events->DeleteRecord(older);
        }
    }

    constexpr EUpdateMode kMode = EUpdateMode::kForAdd;
    I_TableEx& events = *tables.events;
    // Stays 0 until AddRecord succeeds, which tells the handler below whether there is a new
    // record to take back.
    RecID recID = 0;
    try {
        events.SetBlank(kMode);
        PutText(tables[kName], mName, kMode);
        // Clauses not written get their defaults here: the event is enabled and is not preserved
        // on completion.
        PutNumber(tables[kEnabled], mClauses.enabled.value_or(true), kMode);
        PutNumber(tables[kPreserve], mClauses.preserve.value_or(false), kMode);
        PutText(tables[kAction], mClauses.actionText, kMode);
        // An empty comment is not written, so the column keeps what SetBlank gave it.
        if (!mClauses.comment.isEmpty()) {
            PutText(tables[kComment], mClauses.comment, kMode);
        }
        PutTime(tables[kCreated], GetCurrentDateTime(), kMode);
        PutSchedule(tables, mValues, kMode);
        recID = events.AddRecord();
        if (database != 0) {
            tables.link->LinkRecords({database, recID});
        }
    } catch (const xException& error) {
        // A record number here means that the adding worked and the linking failed. The new record
        // has to go before the saved one is restored, or the two would clash over the same name.
        if (recID != 0) {
            events.DeleteRecord(recID);
        }
        if (replaced) {
            replaced->Restore(tables);
        }
        // Failures other than a duplicate are passed on unchanged, but only after the older event
        // is back.
        if (error.get_ErrorCode() != ERR_CONSTRAINT_UNIQUE_VIOLATION) {
            throw;
        }
        // A duplicate under IF NOT EXISTS ends the statement quietly; otherwise the general
        // constraint error is replaced by one that names the event.
        if (!mOptions.ifNotExists) {
            throw xScheduleError(ERR_EVENT_NAME_NOT_UNIQUE, mName);
        }
    }
    // When AddRecord refused a duplicate that IF NOT EXISTS lets pass, recID is still 0 and no
    // record is counted.
    if (recID != 0) {
        ++ioEnvironment.mAffectedRecords;
    }
    tables.master->Flush();
    ioEnvironment.NoteSchemaChange();
}

// ALTER EVENT

Node_EventAlterDef::Node_EventAlterDef(String inName, String inNewName, smart_ptr<Node_Schedule> inSchedule,
                                       EventClauses inClauses)
    : Cloneable(std::move(inName)),
      mNewName(std::move(inNewName)),
      mSchedule(std::move(inSchedule)),
      mClauses(std::move(inClauses)) {}

void Node_EventAlterDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    BindTables(ioEnvironment);
    // Cleared first, so that a Read that throws leaves no schedule from an earlier preprocessing.
    // An empty mValues tells ExecuteSql to leave the stored schedule alone.
    mValues.reset();
    if (mSchedule) {
        mValues = mSchedule->Read(ioEnvironment, mName);
    }
}

void Node_EventAlterDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    const EventTables tables = BindTables(ioEnvironment);
    const RecID recID = FindExisting(tables);
    I_TableEx& events = *tables.events;
    // Selecting the record first makes the kForUpdate writes below apply to it; columns that are
    // not written keep their stored values.
    events.put_RecID(recID);

    constexpr EUpdateMode kMode = EUpdateMode::kForUpdate;
    if (!mNewName.isEmpty()) {
        PutText(tables[kName], mNewName, kMode);
    }
    // The flags are optionals, so a clause that says false is told apart from one not written. For
    // texts an empty string means not written, so the stored action or comment stays.
    if (mClauses.enabled) {
        PutNumber(tables[kEnabled], *mClauses.enabled, kMode);
    }
    if (mClauses.preserve) {
        PutNumber(tables[kPreserve], *mClauses.preserve, kMode);
    }
    if (!mClauses.actionText.isEmpty()) {
        PutText(tables[kAction], mClauses.actionText, kMode);
    }
    if (!mClauses.comment.isEmpty()) {
        PutText(tables[kComment], mClauses.comment, kMode);
    }
    // Written even when no clause changes anything else.
    PutTime(tables[kModified], GetCurrentDateTime(), kMode);
    if (mValues) {
        PutSchedule(tables, *mValues, kMode);
    }
    try {
        // The writes above only fill the field values, so a clash of the new name with another
        // event shows up here. That one error is translated to name the new name; other constraint
        // errors go on as they are.
        events.UpdateRecord(0);
    } catch (const xConstraintError& error) {
        if (error.get_ErrorCode() == ERR_CONSTRAINT_UNIQUE_VIOLATION) {
            throw xScheduleError(ERR_EVENT_NAME_NOT_UNIQUE, mNewName);
        }
        throw;
    }
    ++ioEnvironment.mAffectedRecords;
    ioEnvironment.NoteSchemaChange();
    tables.master->Flush();
}

// DROP EVENT

void Node_EventDropDef::PreprocessSql(SqlEnvironment& ioEnvironment) {
    BindTables(ioEnvironment);
}

void Node_EventDropDef::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    const EventTables tables = BindTables(ioEnvironment);
    // With IF EXISTS a missing event passes without a flush or a counted record, though the schema
    // change is still noted.
    if (const RecID recID = tables.FindEvent(mName)) {
        tables.events->DeleteRecord(recID);
        tables.master->Flush();
        ++ioEnvironment.mAffectedRecords;
    } else if (!mIfExists) {
        throw xScheduleError(ERR_EVENT_NOT_FOUND, mName);
    }
    ioEnvironment.NoteSchemaChange();
}

// SHOW EVENTS

void Node_EventsShowDef::PrintNode(std::vector<String>& ioLines) const {
    // The lines are indented by hand here. For the database "shop" they are "Show Events", "  All
    // events: ", "  0", "  From DB name:" and "  shop"; for all events the list ends after "  1".
    ioLines.emplace_back("Show Events");
    ioLines.emplace_back("  All events: ");
    ioLines.push_back(mAllEvents ? String("  1") : String("  0"));
    if (!mAllEvents) {
        ioLines.emplace_back("  From DB name:");
        ioLines.push_back("  " + mDatabaseName);
    }
}

void Node_EventsShowDef::DoPreprocessSql(SqlEnvironment& ioEnvironment) {
    EventTables::Bind(ioEnvironment);
}

void Node_EventsShowDef::BuildResultTable(SqlEnvironment& ioEnvironment, ShowResult& ioResult,
                                          Node_Explain*) {
    const EventTables tables = EventTables::Bind(ioEnvironment);
    I_TableEx& events = *tables.events;

    smart_ptr<I_RowSet> selected;
    if (mAllEvents) {
        selected = events.SelectAllRecords();
    } else if (mDatabaseName.isEmpty()) {
        // Without a database name, the events that belong to no database are listed: those whose
        // database pointer is NULL.
        selected = tables.databasePointer->FindNullsEx(nullptr, ESearch::kPreferIndexed, nullptr);
    } else {
        String searched = mDatabaseName;
        const RecID database = tables.FindDatabaseRecord(ioEnvironment, searched);
        if (database == 0) {
            throw xDBError(ERR_DB_NOT_FOUND, searched);
        }
        selected = tables.link->FindLinked(database, *tables.databases, events);
    }

    I_Value& name = ioResult.AddVarChar("fld_name");
    // The owner's column exists only in the listing of all events. The null pointer is tested
    // again for each row.
    I_Value* databaseName = mAllEvents ? &ioResult.AddVarChar("fld_db_name", kFieldNullable) : nullptr;
    I_Value& enabled = ioResult.AddColumn("fld_enabled", EValueType::kBoolean);
    I_Value& preserve = ioResult.AddColumn("fld_preserve_on_completion", EValueType::kBoolean);
    I_Value& action = ioResult.AddVarChar("fld_action");
    // A stored NULL shows as NULL.
    I_Value& comment = ioResult.AddVarChar("fld_comment", kFieldNullable);
    constexpr EEventColumn kTimes[] = {kCreated, kModified, kLastExecuted, kExecuteAt};
    // Parallel to kTimes; the row loop pairs the two by index.
    std::vector<I_Value*> times;
    for (const EEventColumn column : kTimes) {
        times.push_back(
            &ioResult.AddColumn(tables[column].get_Name(), EValueType::kDateTime, kFieldNullable));
    }
    I_Value& count = ioResult.AddColumn("fld_interval_value", EValueType::kUShort);
    I_Value& unit = ioResult.AddString("fld_interval_unit", 20);
    I_Value& starts = ioResult.AddColumn("fld_starts", EValueType::kDateTime, kFieldNullable);
    I_Value& ends = ioResult.AddColumn("fld_ends", EValueType::kDateTime, kFieldNullable);
    I_Value& next = ioResult.AddColumn("fld_next_execution", EValueType::kDateTime, kFieldNullable);
    // The columns are already declared at this point, so an empty selection still gives a table
    // with its headings and no rows.
    if (!selected) {
        return;
    }

    const auto copyTime = [&](I_Value& ioTarget, EEventColumn inColumn) {
        const I_Value& source = *tables[inColumn].get_Value();
        // A stored NULL writes nothing, which leaves the nullable target as BeginRow set it up.
        if (!source.get_IsNull()) {
            ioTarget.put_IsNull(false);
            ioTarget.put_LLong(source.get_LLong());
        }
    };
    // One calendar for the whole listing.
    CalendarFacilities calendar;
    // Taken once, so that the next runs of all rows are reckoned from the same moment.
    const DateTimeEncoded now = GetCurrentDateTime();
    // These are pointers to the fields, so one set made before the loop serves each record that
    // put_RecID makes current.
    const EventScheduleFields scheduleFields = tables.get_ScheduleFields();
    RowSetIterator records(*selected);
    for (RecID record = records.FirstItem(); record != 0; record = records.NextItem()) {
        // Has to come before the reads below, which take their values from the current record.
        events.put_RecID(record);
        ioResult.BeginRow();
        name.put_String(tables[kName].get_Value()->get_String());
        if (databaseName) {
            const smart_ptr<I_RowSet> owners = tables.link->FindLinked(record, events, *tables.databases);
            if (const RecID owner = owners ? RowSetIterator(*owners).FirstItem() : 0) {
                // The owner is made current in its own table, so that the name field reads its
                // record. An event without an owner leaves the name unset.
                tables.databases->put_RecID(owner);
                databaseName->put_IsNull(false);
                databaseName->put_String(tables.databaseName->get_Value()->get_String());
            }
        }
        const bool isEnabled = tables[kEnabled].get_Value()->get_Boolean();
        enabled.put_Boolean(isEnabled);
        preserve.put_Boolean(tables[kPreserve].get_Value()->get_Boolean());
        action.put_String(tables[kAction].get_Value()->get_String());
        if (const I_Value& text = *tables[kComment].get_Value(); !text.get_IsNull()) {
            comment.put_IsNull(false);
            comment.put_String(text.get_String());
        }
        for (std::size_t index = 0; index < std::size(kTimes); ++index) {
            copyTime(*times[index], kTimes[index]);
        }
        count.put_UShort(tables[kIntervalValue].get_Value()->get_UShort());
        unit.put_String(IntervalUnitName(tables[kIntervalUnit].get_Value()->get_UShort()));
        copyTime(starts, kStarts);
        copyTime(ends, kEnds);
        // A next run is worked out only for enabled events. When the schedule yields none,
        // GetEffectiveStartTime returns kNeverDateTime and the column is left unset, just as for a
        // disabled event.
        if (isEnabled) {
            EventSchedule schedule;
            const DateTimeEncoded nextRun = GetEffectiveStartTime(scheduleFields, now, calendar, schedule);
            if (nextRun != kNeverDateTime) {
                next.put_IsNull(false);
                next.put_LLong(nextRun);
            }
        }
        ioResult.AddRow();
    }
}

// An ALTER prints the flags that a clause not written would give a new event; the DO statement is kept as
// its text.

void Node_EventCreateDef::PrintNode(std::vector<String>& ioLines) const {
    // The two flag lines without a label are told apart only by their position, preserve before
    // enabled, so their order is part of the printed form.
    PrintForm form(ioLines);
    form.Line("EventCreateDef");
    form.Nested([&] {
        form.Name(mName);
        form.Name(mDatabaseName);
        form.Node(mSchedule.get());
        form.Value("OrReplace", mOptions.orReplace ? 1 : 0);
        form.Value("IfNotExists", mOptions.ifNotExists ? 1 : 0);
        form.Line(mClauses.preserve.value_or(false) ? "0" : "1");
        form.Line(mClauses.enabled.value_or(true) ? "1" : "0");
        form.Name(mClauses.comment);
        form.Name(mClauses.actionText);
    });
}

void Node_EventAlterDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("EventAlterDef");
    form.Nested([&] {
        form.Name(mName);
        form.Name(mNewName);
        // The schedule pointer is null when the ALTER has no schedule clause, and the new name is
        // empty when the event is not renamed.
        form.Node(mSchedule.get());
        form.Line(mClauses.preserve.value_or(false) ? "0" : "1");
        form.Line(mClauses.enabled.value_or(true) ? "1" : "0");
        form.Name(mClauses.comment);
        form.Name(mClauses.actionText);
    });
}

void Node_EventDropDef::PrintNode(std::vector<String>& ioLines) const {
    PrintForm form(ioLines);
    form.Line("EventDropDef");
    form.Nested([&] {
        form.Name(mName);
        form.Line(mIfExists ? "1" : "0");
    });
}

}  // namespace ork::zsql
