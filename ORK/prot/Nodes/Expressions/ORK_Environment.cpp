/*
 * Looks up tables by name, records the schema objects a statement uses and opens the scopes of
 * sub-queries. Names are compared under the database's case rule, and both the table lookup and
 * the list of objects count positions from 1, with 0 for not found.
 */
#include "ORK/prot/Nodes/Expressions/ORK_Environment.h"

#include "ORK/publ/Database/ORK_I_DatabaseEx.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ORK/publ/Table/ORK_I_TableEx.h"
#include "ZShared/Unicode/I_Localizable.h"

namespace ork {

const String& TableOrAlias::get_Name() const {
    return alias.isEmpty() ? table->get_Name() : alias;
}

std::uint32_t FindTableOrAlias(std::span<const TableOrAlias> inItems, const String& inName) {
    if (inItems.empty() || inName.isEmpty()) {
        return 0;
    }
    // The first table's database sets the case rule for the whole list; without a database, case
    // is ignored.
    const I_DatabaseEx* database = inItems.front().table->get_DatabasePtr();
    const bool caseSensitive = database && database->get_IdentsCaseSensitive();
    // Names starting with # are compared with the client suffix added. The test for an empty name
    // above makes reading the first character valid.
    const String name = inName[0] == u'#' ? AddClientSuffix(inName) : inName;
    for (std::uint32_t index = 0; index < inItems.size(); ++index) {
        if (StringCompare(inItems[index].get_Name(), name, caseSensitive) == 0) {
            return index + 1;
        }
    }
    return 0;
}

bool Environment::IsSameName(std::u16string_view inLeft, std::u16string_view inRight) const {
    return StringCompare(inLeft, inRight, mpDatabase && mpDatabase->get_IdentsCaseSensitive()) == 0;
}

const I_Collator* Environment::get_Collator() const {
    const auto* localizable = QueryAs<I_Localizable>(mpDatabase);
    return localizable ? localizable->get_Collator() : nullptr;
}

void SharedGoods::Add(I_Goods& inGoods) {
    const smart_ptr<ArrayOfPtrs<I_Goods>>& list = Shared();
    if (list->FindIndex(&inGoods) == 0) {
        list->AddItem(&inGoods);
    }
}

std::span<I_Goods* const> SharedGoods::get_Items() const {
    return mList ? std::span<I_Goods* const>(mList->get_Items()) : std::span<I_Goods* const>();
}

const smart_ptr<ArrayOfPtrs<I_Goods>>& SharedGoods::Shared() const {
    if (!mList) {
        mList = MakeRef<ArrayOfPtrs<I_Goods>>();
    }
    return mList;
}

void Environment::AddGoods(I_Goods& inGoods) {
    mGoods.Add(inGoods);
}

void Environment::EnterSubquery() {
    auto scope = MakeRef<OuterScope>();
    scope->mTables = std::exchange(mTables, {});
    // The former scope is handed over before mOuterScope is replaced, or the chain would be lost:
    // after two nested calls, mOuterScope holds the middle query's tables and its mpOuter those of
    // the outermost.
    scope->mpOuter = std::move(mOuterScope);
    mOuterScope = std::move(scope);
}

}  // namespace ork
