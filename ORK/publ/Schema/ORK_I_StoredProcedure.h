#pragma once

#include <cstdint>

#include "ZShared/Objects/Unknown.h"
#include "ZShared/Strings/String.h"

namespace ork {

class I_DatabaseEx;
class Statistics;

/// Named SQL code. The kernel keeps its text; the SQL layer parses and runs it.
class I_StoredProcedure : public Interface<I_StoredProcedure, 1955> {
public:
    virtual std::int32_t get_ID() const = 0;
    virtual const String& get_Name() const = 0;
    virtual void put_Name(const String& inName) = 0;
    virtual const String& get_SqlText() const = 0;
    virtual void put_SqlText(const String& inText) = 0;
    virtual Statistics& get_Statistics() = 0;

    /// A user-defined function can be called from expressions.
    virtual bool get_IsUDF() const = 0;
    virtual void put_IsUDF(bool inIsFunction) = 0;
    virtual std::uint32_t get_UDFResultLength() const = 0;
    virtual void put_UDFResultLength(std::uint32_t inLength) = 0;

    /// The parsed statement. Each fetch counts as a use; putting null invalidates the dependants.
    virtual smart_ptr<I_Unknown> get_CachedTree() = 0;
    virtual void put_CachedTree(smart_ptr<I_Unknown> inTree) = 0;

    /// The declared arguments are not stored: the SQL layer sets them whenever it parses the text.
    virtual std::uint16_t get_MinArgCount() const = 0;
    virtual std::uint16_t get_MaxArgCount() const = 0;
    virtual void put_ArgCounts(std::uint16_t inMin, std::uint16_t inMax) = 0;
    virtual const String& get_Arguments() const = 0;
    virtual void put_Arguments(const String& inText) = 0;
};

/// Installed by the SQL layer; given every procedure of a database once its schema has been loaded.
extern void (*pUDF_Prepare)(I_DatabaseEx& ioDatabase, I_StoredProcedure& ioProcedure);

}  // namespace ork
