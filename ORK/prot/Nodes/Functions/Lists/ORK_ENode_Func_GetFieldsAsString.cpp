/*
 * Joins the fields of a statement's tables into one text for a record. OnResolved puts the field
 * nodes behind the written arguments and their names into mFieldNames, and Calculate walks both in
 * step. The length of mFieldNames thus also tells where the written arguments end. If the names in
 * the call are literals, the fields are filtered once in OnResolved, otherwise for each record in
 * Calculate.
 */
#include <algorithm>

#include "ORK/prot/Nodes/Expressions/Fields/ORK_ENode_Field.h"
#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"
#include "ORK/prot/Nodes/Functions/Strings/ORK_ENode_Func_Text.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Values/I_Value.h"

namespace ork {
namespace {

constexpr std::string_view kParams =
    "[fld_delimiter = ',' ], [show_field_names_flag = true], [ field_value_delimiter = '=' ], [ "
    "field_name_list ]";
constexpr std::string_view kHelp =
    "Returns the string that results from concatenating all fields of the tables which take part in the "
    "query. Returns NULL if no fields detected. May have one, two or three arguments.";

constexpr FunctionDescriptor kInclude{
    "get_fields_as_string_include", EFuncCategory::kList, 0, kAnyArgCount, kParams, kHelp};
// Needs four arguments, so at least one name to leave out is written.
constexpr FunctionDescriptor kExclude{
    "get_fields_as_string_exclude", EFuncCategory::kList, 4, kAnyArgCount, kParams, kHelp};

/// Prints the fields of the query's tables as "ID=1,Name=Bob": all, the named ones, or all but those.
///
/// When the node is resolved, a node for each field joins the written arguments, so that the fields follow
/// the query through joins and grouping as any column does.
class ENode_Func_GetFieldsAsString final : public Cloneable<ENode_Func_GetFieldsAsString, ENode_Func_String> {
public:
    explicit ENode_Func_GetFieldsAsString(bool inInclude)
        : Cloneable(inInclude ? kInclude : kExclude), mInclude(inInclude) {}

    // The written arguments may all be constants, yet the result depends on the record.
    bool get_IsConstant() const override { return false; }

private:
    enum EArgument { kFieldDelimiter, kShowNames, kValueDelimiter, kFirstName };

    // Also right before the node is resolved, when mFieldNames is still empty and all arguments
    // are written ones.
    std::size_t WrittenArgCount() const { return get_ArgCount() - mFieldNames.size(); }

    std::span<const Child<ENode>> NameArgs() const {
        // The start is limited to the number of written arguments, since a subspan must not begin
        // beyond the end. With two written arguments the list of names is empty.
        return get_Args()
            .first(WrittenArgCount())
            .subspan(std::min<std::size_t>(kFirstName, WrittenArgCount()));
    }

    bool IsWanted(const String& inField, RecID inRecID) const {
        const auto namesField = [&](const auto& inArg) {
            return inField.caseCompare(inArg->GetString(inRecID)) == 0;
        };
        // Without names every field is wanted. Otherwise a match has to agree with the mode: with
        // ID listed, the include form keeps ID alone and the exclude form keeps all but ID.
        return NameArgs().empty() || std::ranges::any_of(NameArgs(), namesField) == mInclude;
    }

    void OnResolved(Environment& ioEnvironment) override {
        // Drops the field nodes of an earlier pass. This has to come before mFieldNames is
        // cleared, because WrittenArgCount subtracts its size and would otherwise count the old
        // nodes as written.
        mArgs.resize(WrittenArgCount());
        mFieldNames.clear();
        // One name that is not a literal is enough to put off the filtering. Without names this
        // stays false.
        mNamesVary = !std::ranges::all_of(NameArgs(), [](const auto& inArg) { return IsLiteral(*inArg); });

        std::uint32_t tableIndex = 0;
        for (const TableOrAlias& source : ioEnvironment.mTables) {
            AddFieldsOf(*source.table, ++tableIndex);
        }
    }

    void AddFieldsOf(const I_TableEx& inTable, std::uint32_t inTableIndex) {
        // Positions run from 1 up to and including the count. The counter is wider than the 16
        // bits passed on, so it cannot wrap around at 65535.
        for (std::uint32_t position = 1; position <= inTable.get_FieldCount(); ++position) {
            I_FieldEx& field = *inTable.get_FieldPtr(static_cast<std::uint16_t>(position));
            // Literals read the same for any record, so 0 will do as the RecID. If the names vary,
            // all fields get a node, since any of them may be wanted later.
            if (mNamesVary || IsWanted(field.get_Name(), 0)) {
                // The node and its name must be added together, as Calculate finds both by the
                // same index.
                AddArg(CreateENodeField(field, inTableIndex));
                mFieldNames.push_back(field.get_Name());
            }
        }
    }

    NullableText Calculate(RecID inRecID) override {
        const std::size_t written = WrittenArgCount();
        const FunctionCall call(*this, inRecID);
        // An argument that is not written and one that is NULL both end up as the default further
        // down.
        const auto delimiter = written > kFieldDelimiter ? call.Text(kFieldDelimiter) : std::nullopt;
        const bool showNames = written <= kShowNames || call.Flag(kShowNames, true);
        const auto valueDelimiter = written > kValueDelimiter ? call.Text(kValueDelimiter) : std::nullopt;

        String& result = TextBuffer();
        result.clear();
        NullableText separator;
        for (std::size_t index = 0; index < mFieldNames.size(); ++index) {
            if (mNamesVary && !IsWanted(mFieldNames[index], inRecID)) {
                continue;
            }
            // The exchange returns the previous separator, which is empty before the first printed
            // field and the delimiter before later ones. Fields that are skipped leave no stray
            // delimiter this way.
            AppendToResult(std::exchange(separator, delimiter.value_or(kDefaultDelimiter)).value_or(u""),
                           result);
            if (showNames) {
                result.append(mFieldNames[index]).append(valueDelimiter.value_or(u"="));
            }
            // With 2 written arguments, the field at index 1 is argument 3.
            call.Value(written + index).AppendString(result);
        }
        // The separator was set by the first printed field, so it also tells whether there was
        // one. If not, the answer is NULL and not an empty text.
        return separator ? NullableText(result) : std::nullopt;
    }

    bool mInclude;
    bool mNamesVary = false;

    /// Of each field node, which are the last of the arguments.
    std::vector<String> mFieldNames;
};

}  // namespace

void RegisterFieldListFunctions(FunctionMap& ioMap) {
    ioMap.Register<ENode_Func_GetFieldsAsString>({"get_fields_as_string", "get_fields_as_string_include"},
                                                 true);
    ioMap.Register<ENode_Func_GetFieldsAsString>({"get_fields_as_string_exclude"}, false);
}

}  // namespace ork
