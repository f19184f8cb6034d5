#pragma once

#include "ORK/publ/Field/ORK_I_FieldEx.h"

namespace ork {

enum class EOnDeletion : std::uint32_t;

/// What an OBJECTPTR field adds. Its value is the RecID of a record of the target table, or 0 or NULL
/// for none. The field is also the link between the two tables, and answers I_Link.
class I_FldObjectPtr : public Interface<I_FldObjectPtr, 0x25C> {
public:
    /// Makes the link known to both tables and the database, once the field has joined its table.
    virtual void Register() = 0;

    virtual smart_ptr<I_Table> get_Target() const = 0;
    virtual void put_Target(I_Table* inTarget) = 0;
    virtual EOnDeletion get_OnDeletion() const = 0;
    virtual void put_OnDeletion(EOnDeletion inRule) = 0;

    /// The current value. The setter refuses a record that the target table does not have.
    virtual RecID get_TargetRecID() const = 0;
    virtual void put_TargetRecID(RecID inRecID) = 0;

    /// Points each record at the target record whose inKey equals the record's inForeign.
    virtual void BuildFromKeyFields(I_FieldEx& inKey, I_FieldEx& inForeign) = 0;
    /// True when no pointer names a missing record.
    virtual bool Diagnose(I_OStream* ioReport, EVerboseLevel inLevel) = 0;
};

/// Whether a new target table, or a change of type to or from OBJECTPTR, makes every pointer NULL.
inline bool gOnChangeTypeZeroedObjectPtr = true;

/// A bare object-pointer field. The links provide it, for the field factory.
smart_ptr<I_FieldEx> CreateBareObjectPtrField(const String& inName);

}  // namespace ork
