/*
 * Carries out the statements that change pairs. Preparation resolves the key and value
 * expressions; execution checks rights, finds the store, and then evaluates and writes or deletes.
 * Node_KeyValue_Set puts the record ids of a FOR clause before the key text, while
 * Node_KeyValue_Delete takes a list, ALL or a pattern and reports the count that the store
 * returns.
 */
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_Node_KeyValue_Changes.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/ZSQL_AccessCheck.h"
#include "ZShared/Errors/Exception.h"

namespace ork::zsql {

// INSERT, UPDATE and UPSERT

void Node_KeyValue_Set::AddPair(smart_ptr<ENode> inKey, smart_ptr<ENode> inValue) {
    mPairs.push_back({std::move(inKey), std::move(inValue)});
}

void Node_KeyValue_Set::put_Record(RecID inRecID) {
    // Replaces the kind of owner but leaves ownerName as the target gave it.
    mTarget.owner = KeyValueTarget::EOwner::kTable;
    mRecID = inRecID;
}

void Node_KeyValue_Set::put_Records(smart_ptr<Node_Link_ListOfRecords> inRecords) {
    mTarget.owner = KeyValueTarget::EOwner::kLink;
    mRecords = std::move(inRecords);
}

void Node_KeyValue_Set::PreprocessSql(SqlEnvironment& ioEnvironment) {
    for (Pair& pair : mPairs) {
        ResolveInPlace(pair.key, ioEnvironment);
        ResolveInPlace(pair.value, ioEnvironment);
    }
    if (mRecords) {
        mRecords->PreprocessSql(ioEnvironment);
    }
}

void Node_KeyValue_Set::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) {
    // Rights are checked before the store is looked up, so a refusal does not depend on whether
    // the store exists.
    CheckRights(ioEnvironment);
    const smart_ptr<I_KeyValueEx> store = mTarget.GetStore(ioEnvironment.get_Database());
    const String prefix = MakeKeyPrefix(ioEnvironment, ioExplain);
    const smart_ptr<I_Value> scratch = store->MakeKey();
    for (const Pair& pair : mPairs) {
        // The key refers to scratch or to the expression's own value, so it must be written before
        // the next pair is evaluated.
        const I_Value& key = EvaluateKey(*pair.key, *store, *scratch, prefix);
        pair.value->Reset();
        Write(*store, key, pair.value->GetValue(0));
    }
}

void Node_KeyValue_Set::CheckRights(const SqlEnvironment& inEnvironment) const {
    // UPSERT passes both tests and so needs both rights, since it may insert or update.
    if (mOperation != EOperation::kUpdate) {
        CheckAccess(inEnvironment, EAccessRight::kInsert, "INSERT");
    }
    if (mOperation != EOperation::kInsert) {
        CheckAccess(inEnvironment, EAccessRight::kUpdate, "UPDATE");
    }
}

String Node_KeyValue_Set::MakeKeyPrefix(SqlEnvironment& ioEnvironment, Node_Explain* ioExplain) const {
    std::vector<RecID> recIDs;
    if (mRecords) {
        recIDs = mRecords->ReadRecIDs(ioEnvironment, ioExplain);
        // An odd count is refused; an empty list passes, because 0 % 2 is 0, and gives an empty
        // prefix.
        if (recIDs.size() % 2 != 0) {
            throw xCardinalitySQLError(ERR_TOO_MUCH_VALUES);
        }
    } else if (mRecID != 0) {
        recIDs.push_back(mRecID);
    }
    String prefix;
    for (const RecID recID : recIDs) {
        // With ids 7 and 9 and a delimiter of "." the prefix is "7.9.", so the key text "a" is
        // parsed as "7.9.a". EvaluateKey leaves the prefix out for a kOnIndex store.
        prefix.addULLong(recID).append(ioEnvironment.get_Database().get_KeyDelimiter());
    }
    return prefix;
}

void Node_KeyValue_Set::Write(I_KeyValue& ioStore, const I_Value& inKey, const I_Value& inValue) const {
    switch (mOperation) {
        case EOperation::kInsert: return ioStore.Insert(inKey, inValue);
        case EOperation::kUpdate: return ioStore.Update(inKey, inValue);
        case EOperation::kUpsert: return ioStore.Upsert(inKey, inValue);
    }
}

// DELETE

void Node_KeyValue_Delete::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mSelection.Prepare(ioEnvironment, "Deleting");
}

void Node_KeyValue_Delete::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    CheckAccess(ioEnvironment, EAccessRight::kDelete, "DELETE");
    const smart_ptr<I_KeyValueEx> store = mTarget.GetStore(ioEnvironment.get_Database());
    const bool isListed = mSelection.match == KeySelection::EMatch::kExact;
    ioEnvironment.mAffectedRecords =
        static_cast<std::uint32_t>(isListed ? DeleteListed(*store) : DeleteMatching(*store));
}

std::uint64_t Node_KeyValue_Delete::DeleteListed(I_KeyValueEx& ioStore) const {
    // ALL arrives as kExact with no keys; the loop below would delete nothing for it.
    if (mSelection.keys.empty()) {
        return ioStore.DeleteAll();
    }
    const smart_ptr<I_Value> scratch = ioStore.MakeKey();
    std::uint64_t count = 0;
    for (const Child<ENode>& key : mSelection.keys) {
        count += ioStore.Delete(EvaluateKey(*key, ioStore, *scratch));
    }
    return count;
}

std::uint64_t Node_KeyValue_Delete::DeleteMatching(I_KeyValueEx& ioStore) const {
    const bool isMask = mSelection.match == KeySelection::EMatch::kLike;
    // The kind is known once the store is found, so this refusal comes at execution and not in
    // Prepare.
    if (isMask && ioStore.get_Kind() == EKeyValueKind::kOnIndex) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Delete not-structured keyValues by key-mask");
    }
    const std::optional<String> pattern = mSelection.ReadPattern();
    if (!pattern) {
        // A NULL pattern matches no pair, so nothing is deleted.
        return 0;
    }
    return isMask ? ioStore.DeleteByMask(*pattern) : ioStore.DeleteByRegEx(*pattern);
}

}  // namespace ork::zsql
