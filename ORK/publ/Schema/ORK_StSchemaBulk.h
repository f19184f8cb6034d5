#pragma once

#include <exception>

#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Schema/ORK_I_Schema.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

/// Writes the items of a schema in bulk for as long as it lives (I_Schema::BeginBulk), as while the many
/// fields of one table are stored, and brings the schema up to date when it ends. A failure to do so at the
/// end fails the scope; while another exception passes it is only logged, since the indexes that could not
/// take the new items are then discarded and built again when next needed.
class StSchemaBulk : noncopyable {
public:
    /// Does nothing without a schema. ioSchema outlives the scope.
    explicit StSchemaBulk(I_Schema* ioSchema) : mSchema(ioSchema) {
        if (mSchema) {
            mSchema->BeginBulk();
        }
    }

    ~StSchemaBulk() noexcept(false) {
        if (!mSchema) {
            return;
        }
        if (std::uncaught_exceptions() == mExceptions) {
            mSchema->EndBulk();
            return;
        }
        try {
            mSchema->EndBulk();
        } catch (const xException& error) {
            LogWarning("Schema items left out of their indexes", error.get_ErrorString());
        }
    }

private:
    I_Schema* mSchema;
    int mExceptions = std::uncaught_exceptions();
};

}  // namespace ork
