/*
 * Runs GET by one of three routes into a KeyValueResult, which is published at the end even if it
 * is empty. ReadListed looks the keys up one by one, ReadByMask leaves the matching to the store,
 * and Scan walks the pairs for ALL or a regular expression. LimitWindow counts LIMIT and OFFSET,
 * except for a mask, where they are passed to the store.
 */
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_Node_KeyValue_Get.h"

#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Nodes/Quillfern_nodes/KeyValues/ZSQL_KeyValueResult.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Unicode/RegExp_ICU.h"

namespace ork::zsql {
namespace {

using EMatch = KeySelection::EMatch;

/// Counts the pairs that were found against LIMIT and OFFSET.
class LimitWindow {
public:
    explicit LimitWindow(Node_QueryExpr::Limit inLimit) : mLeft(inLimit) {}

    bool get_IsFull() const { return mLeft.rows == 0; }

    /// Whether the next pair belongs to the result.
    bool Take() {
        // With OFFSET 1 and LIMIT 2, pairs A to D give false, true, true; the window is then full
        // and D is not asked about. Callers test get_IsFull first, since rows is lowered without a
        // check.
        if (mLeft.offset != 0) {
            --mLeft.offset;
            return false;
        }
        --mLeft.rows;
        return true;
    }

private:
    Node_QueryExpr::Limit mLeft;
};

}  // namespace

void Node_KeyValue_Get::PreprocessSql(SqlEnvironment& ioEnvironment) {
    mSelection.Prepare(ioEnvironment, "Getting");
    // Called for its exceptions: a missing owner or store fails at preparation. The pointer is
    // dropped, and ExecuteSql looks the store up again.
    mTarget.GetStore(ioEnvironment.get_Database());
}

void Node_KeyValue_Get::ExecuteSql(SqlEnvironment& ioEnvironment, Node_Explain*) {
    I_DatabaseEx& database = ioEnvironment.get_Database();
    const smart_ptr<I_KeyValueEx> store = mTarget.GetStore(database);
    const bool scans = mSelection.keys.empty() || mSelection.match == EMatch::kRLike;
    // A scan is sized by the whole store, before the filter or LIMIT cuts it down.
    const auto result = KeyValueResult::Make(database, scans ? store->get_Count() : mSelection.keys.size());
    if (scans) {
        Scan(*store, *result);
    } else if (mSelection.match == EMatch::kLike) {
        ReadByMask(*store, *result);
    } else {
        ReadListed(*store, *result);
    }
    result->Publish(ioEnvironment);
}

/// A row shows the key as the statement gave it.
void Node_KeyValue_Get::ReadListed(I_KeyValueEx& ioStore, KeyValueResult& ioResult) const {
    const smart_ptr<I_Value> key = ioStore.MakeKey();
    LimitWindow window(mLimit);
    for (auto item = mSelection.keys.begin(); item != mSelection.keys.end() && !window.get_IsFull(); ++item) {
        (*item)->Reset();
        const std::optional<std::u16string_view> text = (*item)->TryString(0);
        // A NULL, unparsable or absent key gives 0; the && below then skips Take, so the key uses
        // up neither OFFSET nor LIMIT.
        const RecID recID = text && ioStore.TryParseKey(*text, *key) ? ioStore.GetRecID(*key) : 0;
        if (recID != 0 && window.Take()) {
            ioResult.AddRow(*text, *ioStore.GetVariantByRecID(recID));
        }
    }
}

void Node_KeyValue_Get::ReadByMask(I_KeyValueEx& ioStore, KeyValueResult& ioResult) const {
    if (ioStore.get_Kind() == EKeyValueKind::kOnIndex) {
        throw xFeatureError(ERR_FEATURE_NOT_SUPPORTED, "Getting not-structured keyValues by key-mask");
    }
    if (const std::optional<String> mask = mSelection.ReadPattern()) {
        for (const KeyValuePair& pair : ioStore.GetByMask(*mask, mLimit.rows, mLimit.offset)) {
            ioResult.AddRow(ioStore.KeyToString(*pair.key), *pair.value);
        }
    }
}

void Node_KeyValue_Get::Scan(I_KeyValueEx& ioStore, KeyValueResult& ioResult) const {
    RegExp_ICU filter;
    if (mSelection.match == EMatch::kRLike) {
        // The early return matters: an unopened filter lets all pairs through below, so a NULL or
        // invalid pattern would otherwise list the store.
        if (const std::optional<String> pattern = mSelection.ReadPattern();
            !pattern || !filter.Open(*pattern)) {
            return;
        }
    }
    const smart_ptr<I_KeyValueIterator> pairs = ioStore.CreateIterator();
    const auto keyText = [&] { return ioStore.KeyToString(*pairs->GetKey()); };
    LimitWindow window(mLimit);
    for (bool isOnPair = pairs->First(); isOnPair && !window.get_IsFull(); isOnPair = pairs->Next()) {
        // The filter comes first so that OFFSET and LIMIT count matching pairs, not scanned ones.
        if ((!filter.get_IsOpen() || filter.Find(keyText())) && window.Take()) {
            ioResult.AddRow(keyText(), *pairs->GetValue());
        }
    }
}

}  // namespace ork::zsql
