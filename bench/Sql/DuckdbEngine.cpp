// The column store of the comparison, through its C interface. The library is loaded when the benchmark
// starts, from the file that scripts/bench installs, so that building the benchmark does not need it. The
// few functions and types used are declared here as the interface defines them.

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

#include "bench/Sql/Engine.h"

namespace bench {
namespace {

using Handle = void*;
using Index = std::uint64_t;
using State = int;  // 0 for success.

/// Its result is a value of six words, whose fields are read only through the interface's functions.
struct Result {
    // fetchChunk takes the struct by value, so its size and layout must match the library's even
    // though no field is read here.
    Index deprecatedColumnCount;
    Index deprecatedRowCount;
    Index deprecatedRowsChanged;
    void* deprecatedColumns;
    char* deprecatedError;
    void* internal;
};

/// A text in a vector: up to twelve bytes in place after its length, longer ones behind the pointer.
struct Text {
    // The four bytes of prefix and the eight of pointer, which follow each other in memory.
    static constexpr std::uint32_t kMostInPlace = 12;

    std::uint32_t length;
    char prefix[4];
    const char* pointer;

    // A short text runs on from prefix into the bytes of pointer, so the view points into this
    // very object. Call it on the element inside the vector, not on a copy, and use the view
    // before the chunk is destroyed.
    std::string_view get_View() const { return {length <= kMostInPlace ? prefix : pointer, length}; }
};

// Stands for upper * 2^64 + lower, in two's complement.
struct HugeInteger {
    std::uint64_t lower;
    std::int64_t upper;
};

// The column types that the benchmark's queries answer.
enum EColumnType : int {
    kBoolean = 1,
    kTinyInt = 2,
    kSmallInt = 3,
    kInteger = 4,
    kBigInt = 5,
    kDouble = 11,
    kHugeInt = 16,
    kVarChar = 17,
};

// The library's functions, null until LoadDuckdb fills them in. dlsym gives a bare address, so the
// compiler cannot check these signatures: an argument or return type that differs from the
// library's shows only when the call goes astray.
struct Library {
    State (*createConfig)(Handle*);
    State (*setConfig)(Handle, const char*, const char*);
    void (*destroyConfig)(Handle*);
    State (*openExt)(const char*, Handle*, Handle, char**);
    void (*close)(Handle*);
    State (*connect)(Handle, Handle*);
    void (*disconnect)(Handle*);
    State (*query)(Handle, const char*, Result*);
    void (*destroyResult)(Result*);
    const char* (*resultError)(Result*);
    Index (*columnCount)(Result*);
    int (*columnType)(Result*, Index);
    Handle (*fetchChunk)(Result);
    Index (*chunkSize)(Handle);
    Handle (*chunkVector)(Handle, Index);
    void (*destroyChunk)(Handle*);
    void* (*vectorData)(Handle);
    std::uint64_t* (*vectorValidity)(Handle);
    State (*prepare)(Handle, const char*, Handle*);
    const char* (*prepareError)(Handle);
    State (*bindInt32)(Handle, Index, std::int32_t);
    State (*executePrepared)(Handle, Result*);
    void (*destroyPrepare)(Handle*);
    State (*appenderCreate)(Handle, const char*, const char*, Handle*);
    const char* (*appenderError)(Handle);
    State (*appendInt32)(Handle, std::int32_t);
    State (*appendDouble)(Handle, double);
    State (*appendVarChar)(Handle, const char*, Index);
    State (*appenderEndRow)(Handle);
    State (*appenderDestroy)(Handle*);
};

Library gLibrary;
bool gIsLoaded = false;

// Function is deduced from the member to be filled, so the cast takes on the signature declared in
// Library. A missing symbol throws here, at loading, rather than at the first call through a null
// pointer.
template <class Function>
void Bind(void* inLibrary, const char* inName, Function*& outFunction) {
    void* const symbol = dlsym(inLibrary, inName);
    if (!symbol) {
        throw std::runtime_error(std::string("the column store's library lacks ") + inName);
    }
    outFunction = reinterpret_cast<Function*>(symbol);
}

// Destroys the result on the way out of a scope, after a failed query as well, since the error
// text belongs to the result. It cannot be copied, because two copies would release the same
// internal data.
class OwnedResult {
public:
    OwnedResult() = default;
    OwnedResult(const OwnedResult&) = delete;
    ~OwnedResult() { gLibrary.destroyResult(&mResult); }
    Result* get() { return &mResult; }

private:
    Result mResult{};
};

// Adds the values of a chunk row by row, though the library stores them column by column. The
// pointers of the columns are therefore gathered first, and the loops then go across them, so that
// the answer takes in the values in the order of the rows.
void AddChunk(Handle inChunk, const std::vector<int>& inTypes, Answer& ioAnswer) {
    const Index rows = gLibrary.chunkSize(inChunk);
    std::vector<const void*> data;
    std::vector<const std::uint64_t*> validity;
    for (Index column = 0; column < inTypes.size(); ++column) {
        const Handle vector = gLibrary.chunkVector(inChunk, column);
        data.push_back(gLibrary.vectorData(vector));
        validity.push_back(gLibrary.vectorValidity(vector));
    }
    for (Index row = 0; row < rows; ++row) {
        for (std::size_t column = 0; column < inTypes.size(); ++column) {
            // A null mask means that the column has no NULL in this chunk. Otherwise a row has one
            // bit, set when the value is there: row 70 is bit 6 of word 1. A NULL goes into the
            // answer as the integer 0, and its slot in the data is not read.
            const std::uint64_t* const valid = validity[column];
            if (valid && !((valid[row / 64] >> (row % 64)) & 1)) {
                ioAnswer.AddInteger(0);
                continue;
            }
            const void* const values = data[column];
            switch (inTypes[column]) {
                case kBoolean:
                case kTinyInt: ioAnswer.AddInteger(static_cast<const std::int8_t*>(values)[row]); break;
                case kSmallInt: ioAnswer.AddInteger(static_cast<const std::int16_t*>(values)[row]); break;
                case kInteger: ioAnswer.AddInteger(static_cast<const std::int32_t*>(values)[row]); break;
                case kBigInt: ioAnswer.AddInteger(static_cast<const std::int64_t*>(values)[row]); break;
                // The sums of the benchmark fit in 64 bits.
                case kHugeInt:
                    // Read as signed, the lower word is right for negative sums too: -1 has all
                    // bits of lower set, which gives -1 again.
                    ioAnswer.AddInteger(
                        static_cast<std::int64_t>(static_cast<const HugeInteger*>(values)[row].lower));
                    break;
                case kDouble: ioAnswer.AddAmount(static_cast<const double*>(values)[row]); break;
                case kVarChar: {
                    const std::string_view text = static_cast<const Text*>(values)[row].get_View();
                    ioAnswer.AddText(std::span(text.data(), text.size()));
                    break;
                }
                // A query that answers another type, such as a date or a decimal, stops the run
                // instead of being left out of the answer.
                default: throw std::runtime_error("the column store answered a type that is not compared");
            }
        }
    }
}

class DuckdbEngine final : public Engine {
public:
    DuckdbEngine(const std::filesystem::path& inFile, int inThreads) : mFile(inFile), mThreads(inThreads) {
        mDatabase = OpenDatabase(inFile, inThreads);
        Check(gLibrary.connect(mDatabase, &mConnection), "cannot connect");
    }

    ~DuckdbEngine() override {
        // The appender goes first, as it writes through the connection, and the connection goes
        // before the database it belongs to.
        DropAppender();
        gLibrary.disconnect(&mConnection);
        gLibrary.close(&mDatabase);
    }

    bool get_IsOurs() const override { return false; }
    bool get_KeepsGroupOrder() const override { return false; }
    bool get_IsColumnStore() const override { return true; }

    void Begin() override { Execute("BEGIN TRANSACTION"); }
    void Commit() override {
        // The appender may still hold rows in its buffer. Destroying it writes them while the
        // transaction is open, so that COMMIT covers them; the next Insert makes a new one.
        DropAppender();
        Execute("COMMIT");
    }

    void Execute(const std::string& inSql) override {
        OwnedResult result;
        Run(mConnection, inSql, result);
    }

    /// By its appender, its own road for rows that a program hands it one by one.
    void Insert(std::span<const Order> inOrders) override {
        // Made at the first batch and kept for the following ones until Commit, so its cost is not
        // paid per batch. Rows may wait in its buffer, and a query before Commit may not see them.
        // The null schema stands for the default one.
        if (!mAppender) {
            Check(gLibrary.appenderCreate(mConnection, nullptr, "orders", &mAppender), "cannot append");
        }
        for (const Order& order : inOrders) {
            // The values must come in the order of the table's columns. A state other than 0
            // counts as true, so the chain stops at the first call that fails. Texts go with their
            // lengths, since a string_view need not end in a zero.
            const bool failed = gLibrary.appendInt32(mAppender, order.id) ||
                                gLibrary.appendInt32(mAppender, order.customer) ||
                                gLibrary.appendDouble(mAppender, order.amount) ||
                                gLibrary.appendVarChar(mAppender, order.status.data(), order.status.size()) ||
                                gLibrary.appendVarChar(mAppender, order.note.data(), order.note.size()) ||
                                gLibrary.appenderEndRow(mAppender);
            if (failed) {
                throw std::runtime_error(gLibrary.appenderError(mAppender));
            }
        }
    }

    Answer Query(const std::string& inSql) override {
        OwnedResult result;
        Run(mConnection, inSql, result);
        Answer answer;
        Fetch(*result.get(), answer);
        return answer;
    }

    // Prepares the statement once and runs it per key, gathering the rows of all runs in one
    // answer, in the order of inKeys. The statement takes a single parameter.
    Answer QueryEach(const std::string& inSql, std::span<const std::int32_t> inKeys) override {
        Handle statement = nullptr;
        if (gLibrary.prepare(mConnection, inSql.c_str(), &statement)) {
            // The message belongs to the statement, so it is copied before the statement is
            // destroyed. A statement that failed to prepare has to be destroyed as well.
            const std::string error = gLibrary.prepareError(statement);
            gLibrary.destroyPrepare(&statement);
            throw std::runtime_error(error);
        }
        Answer answer;
        for (const std::int32_t key : inKeys) {
            // Parameters count from 1.
            gLibrary.bindInt32(statement, 1, key);
            OwnedResult result;
            if (gLibrary.executePrepared(statement, result.get())) {
                gLibrary.destroyPrepare(&statement);
                throw std::runtime_error(gLibrary.resultError(result.get()));
            }
            Fetch(*result.get(), answer);
        }
        gLibrary.destroyPrepare(&statement);
        return answer;
    }

    std::filesystem::path Clone(const std::filesystem::path& inFolder) override {
        const std::filesystem::path copy = inFolder / "clone.duckdb";
        // The library names an open database after its file without the extension, so bench.duckdb
        // is copied from "bench"; the quotes allow for a stem that is no plain identifier. DETACH
        // lets go of the new file before its path is handed out.
        Execute("ATTACH '" + copy.string() + "' AS clone; COPY FROM DATABASE \"" + mFile.stem().string() +
                "\" TO clone; DETACH clone");
        return copy;
    }

    /// A checkpoint leaves everything in the main file, which is then copied.
    std::filesystem::path Backup(const std::filesystem::path& inFolder) override {
        Execute("CHECKPOINT");
        const std::filesystem::path copy = inFolder / "backup.duckdb";
        // Without an option to overwrite, copy_file throws when the folder already holds a
        // backup.duckdb.
        std::filesystem::copy_file(mFile, copy);
        return copy;
    }

    void Restore(const std::filesystem::path& inBackup, const std::filesystem::path& inTarget) override {
        // A write-ahead log left beside the target would belong to the old contents and must not
        // be replayed on the restored file. Its name is the whole file name with .wal added, as in
        // a.duckdb.wal. A log that does not exist is no error.
        std::filesystem::remove(inTarget.string() + ".wal");
        std::filesystem::copy_file(inBackup, inTarget, std::filesystem::copy_options::overwrite_existing);
    }

    /// Its own export of a database: a folder holding the schema as SQL and each table as CSV.
    void DumpText(const std::filesystem::path& inFolder) override {
        Execute("EXPORT DATABASE '" + inFolder.string() + "'");
    }

    // Reads a folder written by DumpText into the database at inTarget, on a connection of its
    // own, so this engine's database stays as it is.
    void LoadText(const std::filesystem::path& inFolder, const std::filesystem::path& inTarget) override {
        WithConnection(inTarget, [&](Handle inConnection) {
            OwnedResult result;
            Run(inConnection, "IMPORT DATABASE '" + inFolder.string() + "'", result);
        });
    }

    void ExportCsv(const std::filesystem::path& inFile) override {
        // ImportCsv reads with the same options. If the two disagreed about the header, a row
        // would be lost or the column names would be read as a row.
        Execute("COPY items TO '" + inFile.string() + "' (FORMAT CSV, HEADER false)");
    }

    void ImportCsv(const std::filesystem::path& inFile, const std::string& inTable) override {
        Execute("COPY " + inTable + " FROM '" + inFile.string() + "' (FORMAT CSV, HEADER false)");
    }

    /// Its own road to a JSON text, which goes to a file.
    std::uint64_t MakeJson(const std::filesystem::path& inFile) override {
        Execute("COPY items TO '" + inFile.string() + "' (FORMAT JSON)");
        // COPY has finished the file when Execute returns, so the size is that of the whole text.
        return std::filesystem::file_size(inFile);
    }

    // Opens inFile as a database apart from this engine's own, so the time of a call includes
    // opening and closing it.
    Answer QueryFile(const std::filesystem::path& inFile, const std::string& inSql) override {
        Answer answer;
        WithConnection(inFile, [&](Handle inConnection) {
            OwnedResult result;
            Run(inConnection, inSql, result);
            Fetch(*result.get(), answer);
        });
        return answer;
    }

    /// Runs the work on a connection of its own to the file, which is closed again whatever happens.
    template <class Work>
    void WithConnection(const std::filesystem::path& inFile, Work&& inWork) {
        // Opened with the engine's own number of threads, so that work on another file runs under
        // the same setting.
        Handle database = OpenDatabase(inFile, mThreads);
        Handle connection = nullptr;
        if (gLibrary.connect(database, &connection)) {
            gLibrary.close(&database);
            throw std::runtime_error("cannot connect to " + inFile.string());
        }
        try {
            // inWork must destroy its results before it returns, as the connection is closed right
            // after; the callers here do so by keeping an OwnedResult inside the lambda.
            inWork(connection);
        } catch (...) {
            gLibrary.disconnect(&connection);
            gLibrary.close(&database);
            throw;
        }
        gLibrary.disconnect(&connection);
        gLibrary.close(&database);
    }

private:
    static void Check(State inState, const std::string& inWhat) {
        if (inState) {
            throw std::runtime_error("the column store " + inWhat);
        }
    }

    /// Its memory is left at its default; kCacheSize would bound the work of its operators too.
    static Handle OpenDatabase(const std::filesystem::path& inFile, int inThreads) {
        Handle config = nullptr;
        Check(gLibrary.createConfig(&config), "cannot make a configuration");
        // With 0 or less the library chooses the number of threads itself.
        if (inThreads > 0) {
            gLibrary.setConfig(config, "threads", std::to_string(inThreads).c_str());
        }
        Handle database = nullptr;
        char* error = nullptr;
        const State state = gLibrary.openExt(inFile.c_str(), &database, config, &error);
        // The configuration is needed only while opening. Released before the state is looked at,
        // it is freed on failure as well as on success.
        gLibrary.destroyConfig(&config);
        if (state) {
            throw std::runtime_error(error ? error : "the column store cannot open " + inFile.string());
        }
        return database;
    }

    // The caller owns outResult and so keeps it alive while the error text is read from it; the
    // exception holds its own copy. Several statements may stand in inSql, as in Clone.
    static void Run(Handle inConnection, const std::string& inSql, OwnedResult& outResult) {
        if (gLibrary.query(inConnection, inSql.c_str(), outResult.get())) {
            throw std::runtime_error(gLibrary.resultError(outResult.get()));
        }
    }

    // Takes the column types once, as they hold for the whole result, then fetches chunks until a
    // null handle ends it. A result without rows adds nothing to the answer.
    static void Fetch(Result& ioResult, Answer& ioAnswer) {
        std::vector<int> types;
        for (Index column = 0, count = gLibrary.columnCount(&ioResult); column < count; ++column) {
            types.push_back(gLibrary.columnType(&ioResult, column));
        }
        while (Handle chunk = gLibrary.fetchChunk(ioResult)) {
            AddChunk(chunk, types, ioAnswer);
            // Only now, because the texts that AddChunk reads may lie in the chunk's memory.
            gLibrary.destroyChunk(&chunk);
        }
    }

    void DropAppender() {
        if (mAppender) {
            const State state = gLibrary.appenderDestroy(&mAppender);
            // Cleared before the check, which may throw, so that a later call does not destroy the
            // same appender again. Destroying writes out the buffered rows, so an error in them
            // may come up only here.
            mAppender = nullptr;
            Check(state, "cannot write the appended rows");
        }
    }

    // Kept for Clone, which needs its stem, and for Backup, which copies it.
    std::filesystem::path mFile;
    int mThreads;
    Handle mDatabase = nullptr;
    Handle mConnection = nullptr;
    // Null while no rows are being appended.
    Handle mAppender = nullptr;
};

}  // namespace

// Must succeed before OpenDuckdb is called, since the engine calls through gLibrary without
// checking. The library is never closed again, so the pointers hold until the program ends.
void LoadDuckdb(const std::filesystem::path& inLibrary) {
    // RTLD_NOW resolves the library's undefined functions at once, so one that cannot be found
    // fails here and not in the middle of a measurement. RTLD_LOCAL keeps its symbols out of the
    // lookups of libraries loaded later.
    void* const library = dlopen(inLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        throw std::runtime_error(dlerror());
    }
    Library& f = gLibrary;
    Bind(library, "duckdb_create_config", f.createConfig);
    Bind(library, "duckdb_set_config", f.setConfig);
    Bind(library, "duckdb_destroy_config", f.destroyConfig);
    Bind(library, "duckdb_open_ext", f.openExt);
    Bind(library, "duckdb_close", f.close);
    Bind(library, "duckdb_connect", f.connect);
    Bind(library, "duckdb_disconnect", f.disconnect);
    Bind(library, "duckdb_query", f.query);
    Bind(library, "duckdb_destroy_result", f.destroyResult);
    Bind(library, "duckdb_result_error", f.resultError);
    Bind(library, "duckdb_column_count", f.columnCount);
    Bind(library, "duckdb_column_type", f.columnType);
    Bind(library, "duckdb_fetch_chunk", f.fetchChunk);
    Bind(library, "duckdb_data_chunk_get_size", f.chunkSize);
    Bind(library, "duckdb_data_chunk_get_vector", f.chunkVector);
    Bind(library, "duckdb_destroy_data_chunk", f.destroyChunk);
    Bind(library, "duckdb_vector_get_data", f.vectorData);
    Bind(library, "duckdb_vector_get_validity", f.vectorValidity);
    Bind(library, "duckdb_prepare", f.prepare);
    Bind(library, "duckdb_prepare_error", f.prepareError);
    Bind(library, "duckdb_bind_int32", f.bindInt32);
    Bind(library, "duckdb_execute_prepared", f.executePrepared);
    Bind(library, "duckdb_destroy_prepare", f.destroyPrepare);
    Bind(library, "duckdb_appender_create", f.appenderCreate);
    Bind(library, "duckdb_appender_error", f.appenderError);
    Bind(library, "duckdb_append_int32", f.appendInt32);
    Bind(library, "duckdb_append_double", f.appendDouble);
    // The variant that takes a length, which Insert relies on.
    Bind(library, "duckdb_append_varchar_length", f.appendVarChar);
    Bind(library, "duckdb_appender_end_row", f.appenderEndRow);
    Bind(library, "duckdb_appender_destroy", f.appenderDestroy);
    // Set last: if a Bind throws, the flag stays false although part of the table is filled.
    gIsLoaded = true;
}

bool IsDuckdbLoaded() {
    return gIsLoaded;
}

std::unique_ptr<Engine> OpenDuckdb(const std::filesystem::path& inFile, int inThreads) {
    return std::make_unique<DuckdbEngine>(inFile, inThreads);
}

}  // namespace bench
