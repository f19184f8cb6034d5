#pragma once

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <span>
#include <stdexcept>

#include "bench/Sql/Data.h"

namespace bench {

inline constexpr std::uint32_t kCacheSize = 256 * 1024 * 1024;
inline constexpr char kInsertOrder[] = "INSERT INTO orders VALUES (?, ?, ?, ?, ?)";

/// A digest of every value that was fetched, in its order.
class Answer {
public:
    void AddInteger(std::int64_t inNumber) { mDigest = (mDigest + inNumber) * kMultiplier; }
    /// To the cent, since the last bits of a sum depend on the order of adding.
    void AddAmount(double inAmount) { AddInteger(std::lrint(inAmount * 100)); }

    /// The texts are ASCII, so their encoding makes no difference.
    template <class Unit>
    void AddText(std::span<const Unit> inText) {
        for (const Unit unit : inText) {
            AddInteger(unit);
        }
    }

    bool operator==(const Answer&) const = default;

private:
    static constexpr std::uint64_t kMultiplier = 0x100000001B3;

    std::uint64_t mDigest = 1;
};

/// An open database on disk, with a cache of kCacheSize and its engine's default crash safety.
/// Failures are exceptions.
class Engine {
public:
    virtual ~Engine() = default;

    /// Whether it speaks Quillfern's dialect, where the catalogue is read with SHOW.
    virtual bool get_IsOurs() const = 0;
    /// Whether it plans each statement anew, so that many statements of literal rows load slowly.
    virtual bool get_IsColumnStore() const { return false; }
    /// Whether a grouping answers its groups in the order of its keys, and a sort keeps the order of ties.
    virtual bool get_KeepsGroupOrder() const { return true; }

    /// What lies between these two becomes durable at once.
    virtual void Begin() = 0;
    virtual void Commit() = 0;

    virtual void Execute(const std::string& inSql) = 0;
    /// Runs kInsertOrder, which is prepared once, for each order.
    virtual void Insert(std::span<const Order> inOrders) = 0;

    virtual Answer Query(const std::string& inSql) = 0;
    /// Prepares a query with one marker and runs it for each key.
    virtual Answer QueryEach(const std::string& inSql, std::span<const std::int32_t> inKeys) = 0;

    // Copies by the engine's own means into the folder, which exists and holds nothing else; each answers the
    // main file of the copy.

    /// A new database with the same tables and rows.
    virtual std::filesystem::path Clone(const std::filesystem::path& inFolder) = 0;
    /// A copy of the database's files.
    virtual std::filesystem::path Backup(const std::filesystem::path& inFolder) = 0;
    /// Puts the backup in the place of the database inTarget, closed, which may exist already.
    virtual void Restore(const std::filesystem::path& inBackup, const std::filesystem::path& inTarget) = 0;

    /// Writes the database into inFile as a text that rebuilds it, by the engine's own means.
    virtual void DumpText(const std::filesystem::path&) {
        throw std::logic_error("this engine writes no dump");
    }
    /// Makes the new database inTarget from such a text.
    virtual void LoadText(const std::filesystem::path&, const std::filesystem::path&) {
        throw std::logic_error("this engine reads no dump");
    }

    /// The same as a script of SQL, where the engine has a form of its own for it.
    virtual void DumpScript(const std::filesystem::path& inFile) { DumpText(inFile); }
    virtual void LoadScript(const std::filesystem::path& inDump, const std::filesystem::path& inTarget) {
        LoadText(inDump, inTarget);
    }

    // Delimited text and JSON, by the engine's own means, over the table `items` of the dump set.

    /// Writes every row of `items` to inFile as comma-separated text without a header, NULL as nothing.
    virtual void ExportCsv(const std::filesystem::path&) {
        throw std::logic_error("this engine writes no delimited text");
    }
    /// Adds a row to inTable, which exists, for each line of such a file.
    virtual void ImportCsv(const std::filesystem::path&, const std::string&) {
        throw std::logic_error("this engine reads no delimited text");
    }
    /// Makes the JSON text of every row of `items` and answers its length in bytes; the column store writes
    /// it to inFile, the others take it as one value.
    virtual std::uint64_t MakeJson(const std::filesystem::path&) {
        throw std::logic_error("this engine writes no JSON");
    }

    /// Runs a query on another database of the engine, which is opened for it and closed again.
    virtual Answer QueryFile(const std::filesystem::path& inFile, const std::string& inSql) = 0;

    // What an SQLite file is read by, through the kernel or by SQLite's own interface and shell.

    /// Reads every value of the query through a cursor that has read all its rows first.
    virtual Answer QueryWhole(const std::string& inSql) { return Query(inSql); }
    /// Has the engine's shell print the query's rows into a discarded output.
    virtual void PrintRows(const std::string&) { throw std::logic_error("this engine prints no rows"); }
    /// Writes the query's rows as JSON text, into memory or into a discarded output.
    virtual void QueryAsJson(const std::string&) { throw std::logic_error("this engine writes no JSON"); }
    /// Makes the new native database inTarget with the same tables and rows.
    virtual void ConvertToNative(const std::filesystem::path&) {
        throw std::logic_error("this engine converts nothing");
    }
};

/// Binds the five values of each order to a statement of kInsertOrder and runs it: inBind(place from 0,
/// value) takes the integers as std::int32_t, the amount as double and the texts as views of UTF-8.
template <class Bind, class Run>
void InsertEach(std::span<const Order> inOrders, Bind inBind, Run inRun) {
    for (const Order& order : inOrders) {
        inBind(0, order.id);
        inBind(1, order.customer);
        inBind(2, order.amount);
        inBind(3, order.status);
        inBind(4, std::string_view(order.note));
        inRun();
    }
}

/// The text as one word of the shell.
inline std::string ShellWord(const std::string& inText) {
    std::string word = "'";
    for (const char character : inText) {
        word += character == '\'' ? std::string("'\\''") : std::string(1, character);
    }
    return word + "'";
}
inline std::string ShellWord(const std::filesystem::path& inPath) {
    return ShellWord(inPath.string());
}

/// Runs a command of the shell, which must succeed.
inline void RunShell(const std::string& inCommand) {
    if (std::system(inCommand.c_str()) != 0) {
        throw std::runtime_error("failed: " + inCommand);
    }
}

/// SQLite's own copy of a database, into the folder, through either road to it.
inline std::filesystem::path CloneByVacuum(Engine& ioEngine, const std::filesystem::path& inFolder) {
    const std::filesystem::path copy = inFolder / "clone.db";
    ioEngine.Execute("VACUUM INTO '" + copy.string() + "'");
    return copy;
}

// These create the database if it is missing.

std::unique_ptr<Engine> OpenQuillfern(const std::filesystem::path& inFile);
std::unique_ptr<Engine> OpenSqlite(const std::filesystem::path& inFile);
/// An SQLite file through the kernel's SQLite objects.
std::unique_ptr<Engine> OpenBridge(const std::filesystem::path& inFile);

/// Loads the column store's library, whose engines then open on inThreads threads, or on all if 0.
void LoadDuckdb(const std::filesystem::path& inLibrary);
bool IsDuckdbLoaded();
std::unique_ptr<Engine> OpenDuckdb(const std::filesystem::path& inFile, int inThreads);

}  // namespace bench
