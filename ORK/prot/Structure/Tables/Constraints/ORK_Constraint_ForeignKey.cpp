/*
 * Enforces a foreign key through a link. The link decides whether a record is allowed, carries the
 * stored name and is what gets stored, so this class mainly forwards to it and turns a refusal
 * into a constraint violation.
 */
#include "ORK/prot/Structure/Tables/Constraints/ORK_Constraint_ForeignKey.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Field/ORK_I_FieldEx.h"
#include "ORK/publ/Link/ORK_I_Link.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Errors/Exception.h"

namespace ork {

Constraint_ForeignKey::Constraint_ForeignKey(ConstraintHeading inHeading, I_FieldEx& inPointer,
                                             smart_ptr<I_Link> inLink, Constraint_FieldKey& inKey)
    : Constraint_Imp(EConstraintKind::kForeignKey, std::move(inHeading), *inPointer.get_TablePtr(),
                     {&inPointer}),
      mLink(std::move(inLink)),
      mKey(inKey) {}

void Constraint_ForeignKey::put_Name(const String& inName) {
    // A name is stored only as the link's. The first one, which the table makes up, is not kept.
    if (!get_Name().isEmpty()) {
        mLink->put_Name(inName);
    }
    Constraint_Imp::put_Name(inName);
}

void Constraint_ForeignKey::CheckUpdate(RecID inRecID) {
    if (!mLink->IsUpdateAllowedFor(get_Table(), inRecID)) {
        throw xConstraintError(ERR_CONSTRAINT_FOREIGN_KEY_VIOLATION, get_Table().get_Name(), get_Name());
    }
}

// Stores the link in place of an item for the constraint itself.
void Constraint_ForeignKey::Store(bool inBatch, bool inFlush) {
    I_SchemaStorable& link = *QueryAs<I_SchemaStorable>(mLink);
    // The owner is set before storing, because it gives the link its place in the item tree: under
    // the database, not under this table.
    link.put_SchemaOwner(QueryAs<I_SchemaStorable>(get_Table().get_DatabasePtr()));
    link.Store(inBatch, inFlush);
}

}  // namespace ork
