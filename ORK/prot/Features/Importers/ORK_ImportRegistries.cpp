/*
 * Keeps two tables from kind number to factory, one for exporters and one for importers, and makes
 * objects through them. The register functions fill the tables with the built-in kinds, the create
 * functions look a kind up and call what they find, and the unregister functions empty them.
 * Callers see a null pointer for a kind that is not served.
 */
#include <map>
#include <mutex>

#include "ORK/publ/Dump/ORK_I_Exporter.h"
#include "ORK/publ/Dump/ORK_I_Importer.h"

namespace ork {
namespace {

/// The factories of the format kinds, filled at start-up and emptied at shutdown; any thread may look up.
template <class Factory>
class Registry {
public:
    bool Register(std::uint32_t inKind, Factory inFactory) {
        const std::lock_guard lock(mMutex);
        // The first factory of a kind stays: emplace does not overwrite, and a second registration
        // returns false.
        return mFactories.emplace(inKind, inFactory).second;
    }

    Factory Find(std::uint32_t inKind) const {
        const std::lock_guard lock(mMutex);
        const auto found = mFactories.find(inKind);
        // The factory is returned by value, so the caller runs it after the lock is released and a
        // slow or failing factory does not hold up other lookups.
        return found == mFactories.end() ? nullptr : found->second;
    }

    void Clear() {
        const std::lock_guard lock(mMutex);
        mFactories.clear();
    }

private:
    mutable std::mutex mMutex;
    std::map<std::uint32_t, Factory> mFactories;
};

Registry<ExporterFactory> gExporters;
Registry<ImporterFactory> gImporters;

/// Kinds 1 and 2 are known by number, and this kernel has nothing for them.
smart_ptr<I_Exporter> CreateNoExporter(I_TableEx&, const I_Location&, const I_PropertyContainer*) {
    // Holding an entry keeps the kind taken, so a later registration of 1 or 2 returns false; a
    // caller still gets null, as for an unknown kind.
    return nullptr;
}

smart_ptr<I_Importer> CreateNoImporter(I_TableEx*, const I_Location&, const I_PropertyContainer*) {
    return nullptr;
}

}  // namespace

bool RegisterExporterFactory(std::uint32_t inKind, ExporterFactory inFactory) {
    return gExporters.Register(inKind, inFactory);
}

smart_ptr<I_Exporter> CreateExporter(std::uint32_t inKind, I_TableEx& ioTable, const I_Location& inTarget,
                                     const I_PropertyContainer* inOptions) {
    const ExporterFactory factory = gExporters.Find(inKind);
    return factory ? factory(ioTable, inTarget, inOptions) : nullptr;
}

void RegisterExporterFactories() {
    RegisterExporterFactory(0, CreateExporter_Text);
    RegisterExporterFactory(1, CreateNoExporter);
    RegisterExporterFactory(2, CreateNoExporter);
}

void UnregisterExporterFactories() {
    gExporters.Clear();
}

bool RegisterImporterFactory(std::uint32_t inKind, ImporterFactory inFactory) {
    return gImporters.Register(inKind, inFactory);
}

// The table may be null, as it is when a source is only analysed. Note that the factory takes the
// table first and the source second.
smart_ptr<I_Importer> CreateImporter(std::uint32_t inKind, const I_Location& inSource, I_TableEx* ioTable,
                                     const I_PropertyContainer* inOptions) {
    const ImporterFactory factory = gImporters.Find(inKind);
    return factory ? factory(ioTable, inSource, inOptions) : nullptr;
}

void RegisterImporterFactories() {
    RegisterImporterFactory(0, CreateImporter_Text);
    RegisterImporterFactory(1, CreateNoImporter);
    RegisterImporterFactory(2, CreateNoImporter);
}

void UnregisterImporterFactories() {
    gImporters.Clear();
}

}  // namespace ork
