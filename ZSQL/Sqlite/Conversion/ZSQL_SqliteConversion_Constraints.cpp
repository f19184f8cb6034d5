#include <map>

#include "ZSQL/Grammar/Lexer/ZSQL_LexerWithAllocator.h"
#include "ZSQL/Sqlite/Conversion/ZSQL_SqliteConversion.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {
namespace {

// Compares without regard to case, but folds the token's side alone, so inWord must be given in
// upper case: "Check" in the text matches "CHECK".
bool Is(const ZToken& inToken, std::string_view inWord) {
    return inToken.source.size() == inWord.size() &&
           std::equal(inWord.begin(), inWord.end(), inToken.source.begin(), [](char inLeft, char inRight) {
               return inLeft == std::toupper(static_cast<unsigned char>(inRight));
           });
}

/// The rule of a link for SQLite's name of an action.
const char16_t* SqliteActionToLinkRule(String inAction) {
    inAction.toUpper();
    if (inAction == u"SET NULL") {
        return u"SET NULL";
    }
    if (inAction == u"CASCADE") {
        return u"CASCADE";
    }
    if (inAction == u"SET DEFAULT") {
        return u"SET DEFAULT";
    }
    // Whatever is left, SQLite's default NO ACTION included, becomes RESTRICT.
    return u"RESTRICT";
}

/// The timing and the events that a CREATE TRIGGER text names. SQLite runs a trigger that names no timing
/// before its event.
void ParseSqliteTriggerKind(const String& inText, ETriggerTime& outTime, TriggerEvents& outEvents) {
    // Walks the tokens up to the first event word. For "CREATE TRIGGER t AFTER UPDATE ON x", AFTER
    // sets kAfter, then UPDATE sets kOnUpdate and ends the walk. With no event word outEvents
    // stays 0.
    outTime = ETriggerTime::kUnknown;
    outEvents = 0;
    const std::string text = SqliteTextForEngine(inText).toUtf8();
    ZLexerWithAllocator lexer;
    for (const ZToken& token : lexer.GetAllTokens(text)) {
        if (Is(token, "BEFORE")) {
            outTime = ETriggerTime::kBefore;
        } else if (Is(token, "AFTER")) {
            outTime = ETriggerTime::kAfter;
        } else if (Is(token, "INSTEAD")) {
            // INSTEAD settles the timing by itself; the OF behind it matches no branch and is
            // passed over.
            outTime = ETriggerTime::kInsteadOf;
        } else if (Is(token, "INSERT") || Is(token, "DELETE") || Is(token, "UPDATE")) {
            outEvents = Is(token, "INSERT") ? kOnInsert : Is(token, "DELETE") ? kOnDelete : kOnUpdate;
            // The walk must end here, since the statements in the trigger's body may hold INSERT,
            // DELETE or UPDATE too and would overwrite the event.
            break;
        }
    }
    if (outTime == ETriggerTime::kUnknown) {
        outTime = ETriggerTime::kBefore;
    }
}

}  // namespace

void SqliteConversion::Warn(const String& inName, const String& inTable, ErrorCode inCode,
                            const String& inText) {
    // The count is shared by the whole conversion. The logged text speaks of a foreign key
    // whatever the caller passes.
    ++mWarnings;
    *mLog << "\n\t\tWarning: Copying Foreign Key \"" << inName << "\" in table \"" << inTable
          << "\".\n\t\tQuillfernDB returns: ErrCode: " << std::uint64_t{inCode} << ", ErrStr: " << inText
          << "\n";
}

void SqliteConversion::CopySqliteViews() {
    *mLog << "\n\tCopying view...";
    // Declared outside the try block, so that the handler can name the view that failed and the
    // last line can tell from an empty name that there were no views.
    String name;
    try {
        StSqliteQuery views(*mSqliteDb, u"SELECT name, sql  FROM sqlite_master WHERE type = 'view'");
        for (bool more = views->FirstRecord(); more; more = views->NextRecord()) {
            name = views.Text(0);
            mDatabase->CreateView(name, SqliteTextForEngine(views.Text(1)));
            *mLog << "\n\t\tView \"" << name << "\" copied";
        }
    } catch (const xSqliteError&) {
        // Stands before the general handler, so that a failure of SQLite itself keeps its type and
        // is not turned into a String.
        throw;
    } catch (const xException& error) {
        *mLog << "\n\tFail\n\n";
        throw String(u"Copying View \"")
            .append(name)
            .append(u"\" was aborted.\n\t\t")
            .append(DescribeError(error));
    }
    *mLog << (name.isEmpty() ? "not found\n" : "\n\tDone\n");
}

bool SqliteConversion::CopySqliteTableChecks(I_TableEx& ioTable) {
    const String name = ioTable.get_Name();
    try {
        // The name is compared as a value here, so it is quoted as a string literal and not as an
        // identifier.
        StSqliteQuery table(*mSqliteDb,
                            String(u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ")
                                .append(QuoteSqliteText(name)));
        // FirstRecord comes first because Text reads the current row. The answer is false both
        // when the table has no row in sqlite_master and when its text holds no check.
        return table->FirstRecord() && CopySqliteChecksFromSql(ioTable, table.Text(0));
    } catch (const xSqliteError&) {
        throw;
    } catch (const xException& error) {
        *mLog << "\n\tFail\n\n";
        throw String(u"Copying Check in table \"")
            .append(name)
            .append(u"\".\n\t\t")
            .append(DescribeError(error));
    }
}

// Turns each CHECK in the CREATE TABLE text into an ALTER TABLE on the target. From "a INT
// CONSTRAINT pos CHECK (a > 0)" it takes the name pos and the body "a > 0 ", and runs ADD
// CONSTRAINT "pos" CHECK (a > 0 ). An error from Execute goes up to CopySqliteTableChecks, which
// adds the table's name.
bool SqliteConversion::CopySqliteChecksFromSql(I_TableEx& ioTable, const String& inSql) {
    const std::string text = SqliteTextForEngine(inSql).toUtf8();
    ZLexerWithAllocator lexer;
    const std::span<const ZToken> all = lexer.GetAllTokens(text);
    // The last token ends the text and is no part of it.
    const std::span<const ZToken> tokens = all.empty() ? all : all.first(all.size() - 1);
    bool found = false;
    for (std::size_t position = 0; position < tokens.size(); ++position) {
        String name;
        // The bound makes sure that both the name and the word after it exist before they are
        // read.
        if (Is(tokens[position], "CONSTRAINT") && position + 2 < tokens.size()) {
            name = String(tokens[position + 1].text);
            // Moves to the word after the name. For "CONSTRAINT pk PRIMARY KEY" that is PRIMARY,
            // so the test below drops the constraint together with its name.
            position += 2;
        }
        if (!Is(tokens[position], "CHECK")) {
            continue;
        }
        found = true;
        String body;
        int depth = 0;
        bool first = true;
        // Collects the tokens up to the bracket that closes the check. The outermost pair is left
        // out, as the statement below writes its own, and inner pairs are kept: "((a) > 0)" gives
        // "( a ) > 0 ".
        while (++position < tokens.size()) {
            const std::string_view source = tokens[position].source;
            if (source == "(") {
                ++depth;
                if (std::exchange(first, false)) {
                    continue;
                }
            } else if (source == ")" && --depth == 0) {
                break;
            }
            // The blank keeps neighbouring words apart, as in "a IS NULL".
            body.append(String(source)).append(u' ');
        }
        // A check without a name is named by its own expression. QuoteName then throws if that
        // expression holds both a double quote and a backquote.
        const String constraint = name.isEmpty() ? body : name;
        Execute(String(u"ALTER TABLE ")
                    .append(QuoteName(ioTable.get_Name()))
                    .append(u" ADD CONSTRAINT ")
                    .append(QuoteName(constraint))
                    .append(u" CHECK (")
                    .append(body)
                    .append(u")"));
        *mLog << "\n\t\tCheck \"" << (name.isEmpty() ? String(u"no name") : name) << "\" in table \""
              << ioTable.get_Name() << "\" copied";
    }
    return found;
}

void SqliteConversion::CopySqliteForeignKeys() {
    *mLog << "\n\tCopying FK...";
    // mWarnings also counts what earlier steps reported, so only the difference shows whether this
    // step had failures.
    const std::uint32_t warningsBefore = mWarnings;
    String lastName;
    for (const smart_ptr<I_TableEx>& table : mTables) {
        CopySqliteTableForeignKeys(*table, lastName);
    }
    if (mWarnings != warningsBefore) {
        *mLog << "\tDone with fail(s)\n";
    } else {
        *mLog << (lastName.isEmpty() ? "not found\n" : "\n\tDone\n");
    }
}

void SqliteConversion::CopySqliteTableForeignKeys(I_TableEx& ioTable, String& ioLastName) {
    const String tableName = ioTable.get_Name();
    struct ForeignKey {
        String parent;
        std::vector<std::pair<String, String>> columns;
        String onUpdate;
        String onDelete;
    };
    std::map<std::int64_t, ForeignKey> keys;
    {
        StSqliteQuery list(
            *mSqliteDb, String(u"PRAGMA foreign_key_list(").append(QuoteSqliteText(tableName)).append(u")"));
        for (bool more = list->FirstRecord(); more; more = list->NextRecord()) {
            ForeignKey& key = keys[list->get_Value(0)->get_LLong()];
            key.parent = list.Text(2);
            // The parent column is NULL when the REFERENCES clause names none; the empty text
            // marks the key for the lookup of the primary key below.
            key.columns.emplace_back(list.Text(3), list.IsNull(4) ? String() : list.Text(4));
            key.onUpdate = list.Text(5);
            key.onDelete = list.Text(6);
        }
    }
    for (auto& [id, key] : keys) {
        // front() has an element, since an entry enters the map together with its first pair. The
        // references let the lookup below write the parent column it finds back into the pair.
        auto& [child, parentColumn] = key.columns.front();
        // Column customer_id of table orders, referring to customers, gives
        // "fk_orders:customer_id_customers".
        const String name =
            String(u"fk_").append(tableName).append(u':').append(child).append(u'_').append(key.parent);
        // Set before any check, so that a key which is skipped still counts as found.
        ioLastName = name;
        if (key.columns.size() > 1) {
            // One link for each pair would make each parent column unique on its own.
            Warn(name, tableName, ERR_FEATURE_NOT_SUPPORTED, u"foreign key over several columns");
            continue;
        }
        I_TableEx* parent = mDatabase->FindTable(key.parent);
        // One error code serves both cases: the parent is missing in the target, or the child
        // column has no field there.
        if (!parent || !ioTable.get_Field(child)) {
            Warn(name, tableName, ERR_TABLE_NOT_FOUND,
                 String(u"no converted table or column for ").append(name));
            continue;
        }
        if (parentColumn.isEmpty()) {
            // Without a column list the key is the parent's primary key.
            StSqliteQuery info(
                *mSqliteDb, String(u"PRAGMA table_info(").append(QuoteSqliteText(key.parent)).append(u")"));
            int keyColumns = 0;
            for (bool more = info->FirstRecord(); more; more = info->NextRecord()) {
                // Column 5 of table_info is 0 for a column outside the primary key, and otherwise
                // its position in that key, counted from 1.
                if (info->get_Value(5)->get_LLong() != 0) {
                    ++keyColumns;
                    parentColumn = info.Text(1);
                }
            }
            if (keyColumns > 1) {
                Warn(name, tableName, ERR_FEATURE_NOT_SUPPORTED, u"foreign key over several columns");
                continue;
            }
        }
        try {
            const smart_ptr<I_Field> keyField = parent->get_Field(parentColumn);
            if (!keyField) {
                throw xFieldError(ERR_FIELD_NOT_FOUND, parentColumn);
            }
            // The parent's field is made unique before the link that refers to it is added; a
            // field that already is unique is left alone.
            if (!keyField->get_Unique()) {
                keyField->put_Unique(true);
            }
            Execute(String(u"ALTER TABLE ")
                        .append(QuoteName(tableName))
                        .append(u" ADD CONSTRAINT ")
                        .append(QuoteName(name))
                        .append(u" FOREIGN KEY (")
                        .append(QuoteName(child))
                        .append(u") REFERENCES ")
                        .append(QuoteName(parent->get_Name()))
                        .append(u" (")
                        .append(QuoteName(parentColumn))
                        .append(u") ON DELETE ")
                        .append(SqliteActionToLinkRule(key.onDelete))
                        .append(u" ON UPDATE ")
                        .append(SqliteActionToLinkRule(key.onUpdate)));
            *mLog << "\n\t\tLink \"" << name << "\" copied";
        } catch (const xSqliteError&) {
            throw;
        } catch (const xException& error) {
            // One failed key becomes a warning and the loop goes on with the next, unlike a failed
            // view or trigger, which ends its step.
            Warn(name, tableName, error.get_ErrorCode(), error.get_ErrorString());
        }
    }
}

void SqliteConversion::CopySqliteTriggers() {
    *mLog << "\n\tCopying trigger...";
    String name;
    String tableName;
    try {
        StSqliteQuery triggers(*mSqliteDb,
                               u"SELECT name, tbl_name, sql  FROM sqlite_master WHERE type = 'trigger'");
        for (bool more = triggers->FirstRecord(); more; more = triggers->NextRecord()) {
            name = triggers.Text(0);
            tableName = triggers.Text(1);
            TriggerDefinition definition;
            definition.mName = name;
            definition.mSqlText = triggers.Text(2);
            // SQLite knows row triggers only, so this holds for each trigger it stores.
            definition.mForEachRow = true;
            // Each trigger is created disabled, and this method does not enable it afterwards.
            definition.mIsEnabled = false;
            ParseSqliteTriggerKind(definition.mSqlText, definition.mTime, definition.mEvents);
            const auto made = std::ranges::find_if(mTables, [&](const smart_ptr<I_TableEx>& inTable) {
                // SQLite keeps the table's name as the trigger spells it, and names differ in case alone.
                return inTable->get_Name().caseCompare(tableName) == 0;
            });
            definition.mTable = made != mTables.end() ? made->get() : nullptr;
            // A view is looked up only when no table made by this conversion has the name, so at
            // most one of the two owners is set.
            definition.mView = definition.mTable ? nullptr : mDatabase->FindView(tableName);
            if (!definition.mTable && !definition.mView) {
                // Counted here and not through Warn, whose text speaks of a foreign key. The
                // trigger is skipped and the others are still copied.
                ++mWarnings;
                *mLog << "\n\t\tWarning: Trigger " << name << " has no converted table or view";
                continue;
            }
            mDatabase->CreateTrigger(definition);
            *mLog << "\n\t\tTrigger \"" << name << "\" copied";
        }
    } catch (const xSqliteError&) {
        throw;
    } catch (const xException& error) {
        *mLog << "\n\tFail\n\n";
        throw String(u"Copying Trigger \"")
            .append(name)
            .append(u"\" in table \"")
            .append(tableName)
            .append(u"\".\n")
            .append(DescribeError(error));
    }
    *mLog << (name.isEmpty() ? "not found\n\n" : "\n\tDone\n\n");
}

}  // namespace ork::zsql
