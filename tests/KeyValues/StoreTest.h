/*
 * Gives the tests of key-value stores their common helpers: conversions between interfaces and
 * texts, a reader that walks a whole store into a map, and a fixture that finds stores, tables and
 * the link. The finders dereference what the lookup returns, so a test must create the objects
 * first, as CreateLinkedTables does.
 */
#pragma once

#include <map>
#include <string>

#include "ORK/publ/Link/ORK_LinkProperties.h"
#include "tests/Support/ExpectError.h"
#include "tests/Support/SqlTest.h"

namespace ork::test {

/// The texts of keys and values.
using Pairs = std::map<std::string, std::string>;

inline smart_ptr<I_KeyValueEx> Ex(const smart_ptr<I_KeyValue>& inStore) {
    return QueryAs<I_KeyValueEx>(inStore);
}

inline smart_ptr<I_Value> Text(const String& inText) {
    return CreateValueString(inText);
}

inline Pairs ReadPairs(I_KeyValueEx& ioStore) {
    Pairs pairs;
    const smart_ptr<I_KeyValueIterator> walk = ioStore.CreateIterator();
    for (bool isOnPair = walk->First(); isOnPair; isOnPair = walk->Next()) {
        // KeyToString turns a structured key into its text, so that keys of any structure can be
        // compared with the texts that the tests wrote.
        pairs[ioStore.KeyToString(*walk->GetKey()).toUtf8()] = walk->GetValue()->get_String().toUtf8();
    }
    return pairs;
}

class StoreTest : public SqlTest {
protected:
    smart_ptr<I_KeyValueEx> Store(const String& inName) const { return Ex(mDatabase->get_KeyValue(inName)); }
    I_TableEx& Table(const String& inName) const { return *mDatabase->FindTable(inName); }
    I_Link& Link() const { return *mDatabase->FindLink("ab"); }

    /// The tables a and b, each with the records 1 to 3, and the many-to-many link ab between them.
    void CreateLinkedTables() {
        Execute("CREATE TABLE a (n INT); INSERT INTO a VALUES (1), (2), (3)");
        Execute("CREATE TABLE b (n INT); INSERT INTO b VALUES (1), (2), (3)");
        const auto properties = Create_Binary_Link_Properties(Table("a"), Table("b"), ELinkType::kMany,
                                                              ELinkType::kMany, EOnDeletion::kSetNull);
        mDatabase->CreateLink("ab", ELinkKind::kBinary, properties.get());
    }
};

}  // namespace ork::test
