/*
 * Turns names into schema objects and schema objects into name lists for tables, indexes and
 * primary keys. MakeFieldNameList and ParseFieldNameList work as a pair: the first ends every name
 * with a comma, and the second relies on that last comma to know where the list stops. The lists
 * for quoted and primary key names are output only. All functions are free functions without state
 * of their own, and the table and field pointers they return are borrowed from the tables.
 */
#include "ORK/publ/Table/ORK_TableNames.h"

#include <algorithm>

#include "ORK/publ/Constraint/ORK_I_Constraint.h"
#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

namespace {

String QuoteName(const String& inName) {
    // The first quote sign that does not occur in the name wins, so a"b becomes `a"b`. Nothing is
    // escaped, hence a name holding both signs is refused.
    for (const char16_t quote : {u'"', u'`'}) {
        if (inName.find(quote) == String::kNotFound) {
            return String(1, quote) + inName + String(1, quote);
        }
    }
    throw xFieldError(ERR_FIELD_BAD_NAME, inName);
}

}  // namespace

I_Table* FindTableByName(std::span<const smart_ptr<I_Table>> inTables, const String& inName) {
    if (!inName.isEmpty() && !inTables.empty()) {
        const String name = ResolveClientTableName(inName);
        // The first table's database decides on case for the whole span, so the tables should
        // belong to one database.
        const bool isCaseSensitive =
            QueryAs<I_DatabaseEx>(inTables.front()->get_Database())->get_IdentsCaseSensitive();
        for (const auto& table : inTables) {
            if (StringCompare(table->get_Name(), name, isCaseSensitive) == 0) {
                return table.get();
            }
        }
    }
    // An empty name and an empty span end here too, with the same warning and a null result.
    LogWarning("Get Table", "No table with name " + inName);
    return nullptr;
}

void CheckFieldNameIsUnique(const I_TableEx& inTable, const String& inName) {
    // Any hit counts, so a field already in the table clashes even with its own present name.
    if (inTable.FindField(inName)) {
        throw xFieldError(ERR_FIELD_NAME_NOT_UNIQUE, inName);
    }
}

String MakeFieldNameList(const I_Index& inIndex) {
    String list;
    for (std::uint16_t position = 1; position <= inIndex.get_FieldCount(); ++position) {
        list += inIndex.get_Field(position)->get_Name() + ",";
    }
    return list;
}

String MakeQuotedNameList(const I_Index& inIndex) {
    String list;
    for (std::uint16_t position = 1; position <= inIndex.get_FieldCount(); ++position) {
        list += (position > 1 ? "," : "") + QuoteName(inIndex.get_Field(position)->get_Name());
    }
    return list;
}

// With fields "a,b" and "c", the text "a,b,c," gives end = 6. Start 4 finds "c"; start 2 finds
// neither "b" nor "b,c" and stays null; start 0 therefore skips "a" and takes "a,b". The walk
// forward then goes 0, 4, 6.
std::vector<I_FieldEx*> ParseFieldNameList(const I_TableEx& inTable, const String& inText) {
    // A name may end at any comma, so work back from the end: firstFrom[start] is the shortest name at start
    // after which the rest of the list can be read too.
    const int end = inText.reverseFind(u',') + 1;
    std::vector<I_FieldEx*> firstFrom(end);
    for (int start = end - 1; start >= 0; --start) {
        if (start != 0 && inText[start - 1] != u',') {
            continue;
        }
        for (int comma = inText.find(u',', start); comma != String::kNotFound && !firstFrom[start];
             comma = inText.find(u',', comma + 1)) {
            // The last comma lies at end - 1, so comma + 1 is either end itself or a valid place
            // in firstFrom.
            if (comma + 1 == end || firstFrom[comma + 1]) {
                firstFrom[start] = inTable.FindField(inText.mid(start, comma - start));
            }
        }
    }

    std::vector<I_FieldEx*> fields;
    // Each step passes the name and its comma, which needs the field's name to be as long as the
    // text that found it.
    for (int start = 0; start < end; start += fields.back()->get_Name().length() + 1) {
        if (!firstFrom[start]) {
            throw xInternalError(ERR_INTERNAL_ERROR);
        }
        fields.push_back(firstFrom[start]);
    }
    return fields;
}

String GetPrimaryKeyName(const I_TableEx& inTable) {
    const I_Constraint* key = inTable.get_PrimaryKey();
    return key ? key->get_Name() : String();
}

String GetPrimaryKeyFieldNames(const I_TableEx& inTable) {
    String names;
    if (const I_Constraint* key = inTable.get_PrimaryKey()) {
        for (std::uint16_t position = 1; position <= key->get_FieldCount(); ++position) {
            names += (position == 1 ? "" : " ") + key->get_Field(position)->get_Name();
        }
    }
    return names;
}

bool IsPrimaryKey(const I_FieldEx& inField) {
    const I_Constraint* key = inField.get_TablePtr()->get_PrimaryKey();
    return key && key->IsOnField(inField);
}

std::vector<I_FieldEx*> GetDumpFields(const I_TableEx& inTable) {
    std::vector<I_FieldEx*> fields;
    for (const auto& field : inTable.get_Fields()) {
        if (!field->get_IsHidden()) {
            fields.push_back(field.get());
        }
    }
    // Otherwise the fields stay in the table's own order.
    if (GetCurrentDumpSortOrder() == EDumpSortOrder::kByName) {
        std::ranges::sort(fields, {}, &I_FieldEx::get_Name);
    }
    return fields;
}

}  // namespace ork
