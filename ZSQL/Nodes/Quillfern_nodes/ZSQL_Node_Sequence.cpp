/*
 * Creates and drops sequences in the statement's database. Both statements note the schema change
 * last, so one that throws notes nothing.
 */
#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_Node_Sequence.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

Node_CreateSequence::Node_CreateSequence(String inName, SequenceOptions inOptions, bool inHasStart)
    : mName(std::move(inName)), mOptions(inOptions) {
    SequenceBounds& bounds = mOptions.mBounds;
    if (!inHasStart) {
        // An increment of -1 with the bounds 1 and 100 starts at 100, and an increment of 1 starts
        // at 1.
        bounds.mStart = bounds.mIncrement > 0 ? bounds.mMin : bounds.mMax;
    }
}

std::int64_t Node_CreateSequence::ReadValue(ENode& ioLiteral) {
    const std::int64_t value = ioLiteral.GetLLong(0);
    // An unsigned literal above 9223372036854775807 wraps to a negative number, as
    // 18446744073709551615 reads as -1. A negative value that is not unsigned is a real one and
    // passes.
    if (value < 0 && ioLiteral.get_IsUnsigned()) {
        throw xValueError(ERR_NUMERIC_VALUE_OUT_OF_RANGE, ioLiteral.GetString(0));
    }
    return value;
}

void Node_CreateSequence::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    // The database would make a name up.
    if (mName.isEmpty()) {
        throw xSequenceError(ERR_SEQUENCE_BAD_NAME, mName);
    }
    ioEnvironment.get_Database().CreateSequence(mName, mOptions);
    ioEnvironment.NoteSchemaChange();
}

void Node_DropSequence::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    const smart_ptr<I_Sequence> sequence = database.get_Sequence(mName);
    if (!sequence) {
        throw xSequenceError(ERR_SEQUENCE_NOT_FOUND, mName);
    }
    database.DropSequence(sequence);
    ioEnvironment.NoteSchemaChange();
}

}  // namespace ork::zsql
