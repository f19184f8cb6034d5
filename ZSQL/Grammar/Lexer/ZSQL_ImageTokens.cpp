/*
 * Rewrites a token list in place so that keyword phrases become single tokens. Compile-time tables
 * hold the phrases, and an index by second word finds the one that begins at a given token. Folder
 * walks the list once with a read and a write index, sends the types that matter through FoldNext
 * and moves the rest down unchanged. On the way it keeps a stack of open blocks and a flag that
 * tells whether a statement may begin here, because END, IF and REPEAT mean different things in
 * different places. Both depend on the tokens already passed, so the walk must go strictly from
 * left to right.
 */
#include "ZSQL/Grammar/Lexer/ZSQL_ImageTokens.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <span>

#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"

namespace ork::zsql {
namespace {

// One to three token types and the image type that replaces them. Zero marks an unused place, so
// no word of a phrase may have type 0.
struct Phrase {
    std::array<int, 3> words;  ///< Filled up with zeros.
    int image;

    // The index of the first zero: {alter, table, 0} gives 2. When all three places are filled,
    // find returns the end and the length is 3.
    std::size_t length() const { return std::ranges::find(words, 0) - words.begin(); }
};

// The phrases of one head stand together.
constexpr Phrase kHeadPhrases[] = {
    {{Tok::LITERAL_alter, Tok::LITERAL_domain}, Tok::IMG_ALTER_DOMAIN},
    {{Tok::LITERAL_alter, Tok::LITERAL_event}, Tok::IMG_ALTER_EVENT},
    {{Tok::LITERAL_alter, Tok::LITERAL_link}, Tok::IMG_ALTER_LINK},
    {{Tok::LITERAL_alter, Tok::LITERAL_schema}, Tok::IMG_ALTER_SCHEMA},
    {{Tok::LITERAL_alter, Tok::LITERAL_table}, Tok::IMG_ALTER_TABLE},
    {{Tok::LITERAL_alter, Tok::LITERAL_trigger}, Tok::IMG_ALTER_TRIGGER},
    {{Tok::LITERAL_alter, Tok::LITERAL_type}, Tok::IMG_ALTER_TYPE},
    {{Tok::LITERAL_alter, Tok::LITERAL_view}, Tok::IMG_ALTER_VIEW},
    {{Tok::LITERAL_backup, Tok::LITERAL_database}, Tok::IMG_BACKUP_DATABASE},
    {{Tok::LITERAL_backup, Tok::LITERAL_project}, Tok::IMG_BACKUP_PROJECT},
    {{Tok::LITERAL_backup, Tok::LITERAL_sqlite, Tok::LITERAL_database}, Tok::IMG_BACKUP_DATABASE_SQLITE},
    {{Tok::LITERAL_begin, Tok::LITERAL_tran}, Tok::IMG_BEGIN_TRANSACTION},
    {{Tok::LITERAL_begin, Tok::LITERAL_transaction}, Tok::IMG_BEGIN_TRANSACTION},
    {{Tok::LITERAL_clone, Tok::LITERAL_database}, Tok::IMG_CLONE_DATABASE},
    {{Tok::LITERAL_clone, Tok::LITERAL_project}, Tok::IMG_CLONE_PROJECT},
    {{Tok::LITERAL_current, Tok::LITERAL_row}, Tok::IMG_CURRENT_ROW},
    {{Tok::LITERAL_drop, Tok::LITERAL_connections}, Tok::IMG_DROP_CONNECTIONS},
    {{Tok::LITERAL_drop, Tok::LITERAL_database}, Tok::IMG_DROP_DATABASE},
    {{Tok::LITERAL_drop, Tok::LITERAL_domain}, Tok::IMG_DROP_DOMAIN},
    {{Tok::LITERAL_drop, Tok::LITERAL_event}, Tok::IMG_DROP_EVENT},
    {{Tok::LITERAL_drop, Tok::LITERAL_function}, Tok::IMG_DROP_FUNCTION},
    {{Tok::LITERAL_drop, Tok::LITERAL_index}, Tok::IMG_DROP_INDEX},
    {{Tok::LITERAL_drop, Tok::LITERAL_keyvalue}, Tok::IMG_DROP_KEYVALUE},
    {{Tok::LITERAL_drop, Tok::LITERAL_link}, Tok::IMG_DROP_LINK},
    {{Tok::LITERAL_drop, Tok::LITERAL_log}, Tok::IMG_DROP_LOG},
    {{Tok::LITERAL_drop, Tok::LITERAL_procedure}, Tok::IMG_DROP_PROCEDURE},
    {{Tok::LITERAL_drop, Tok::LITERAL_project}, Tok::IMG_DROP_PROJECT},
    {{Tok::LITERAL_drop, Tok::LITERAL_schema}, Tok::IMG_DROP_SCHEMA},
    {{Tok::LITERAL_drop, Tok::LITERAL_sequence}, Tok::IMG_DROP_SEQUENCE},
    {{Tok::LITERAL_drop, Tok::LITERAL_table}, Tok::IMG_DROP_TABLE},
    {{Tok::LITERAL_drop, Tok::LITERAL_trigger}, Tok::IMG_DROP_TRIGGER},
    {{Tok::LITERAL_drop, Tok::LITERAL_type}, Tok::IMG_DROP_TYPE},
    {{Tok::LITERAL_drop, Tok::LITERAL_user}, Tok::IMG_DROP_USER},
    {{Tok::LITERAL_drop, Tok::LITERAL_view}, Tok::IMG_DROP_VIEW},
    {{Tok::LITERAL_get, Tok::LITERAL_property}, Tok::IMG_GET_PROPERTY},
    {{Tok::LITERAL_insert, Tok::LITERAL_into}, Tok::IMG_INSERT_INTO},
    {{Tok::LITERAL_link, Tok::LITERAL_record}, Tok::IMG_LINK_RECORDS},
    {{Tok::LITERAL_link, Tok::LITERAL_records}, Tok::IMG_LINK_RECORDS},
    {{Tok::LITERAL_register, Tok::LITERAL_database}, Tok::IMG_REGISTER_DATABASE},
    {{Tok::LITERAL_register, Tok::LITERAL_project}, Tok::IMG_REGISTER_PROJECT},
    {{Tok::LITERAL_restore, Tok::LITERAL_database}, Tok::IMG_RESTORE_BACKUP_DATABASE},
    {{Tok::LITERAL_restore, Tok::LITERAL_project}, Tok::IMG_RESTORE_BACKUP_PROJECT},
    {{Tok::LITERAL_restore, Tok::LITERAL_sqlite, Tok::LITERAL_database},
     Tok::IMG_RESTORE_BACKUP_DATABASE_SQLITE},
    {{Tok::LITERAL_set, Tok::LITERAL_password}, Tok::IMG_SET_PASSWORD},
    {{Tok::LITERAL_set, Tok::LITERAL_property}, Tok::IMG_SET_PROPERTY},
    {{Tok::LITERAL_set, Tok::LITERAL_transaction}, Tok::IMG_SET_TRANSACTION},
    {{Tok::LITERAL_show, Tok::LITERAL_backup}, Tok::IMG_SHOW_BACKUPS},
    {{Tok::LITERAL_show, Tok::LITERAL_backups}, Tok::IMG_SHOW_BACKUPS},
    {{Tok::LITERAL_show, Tok::LITERAL_channels}, Tok::IMG_SHOW_CHANNELS},
    {{Tok::LITERAL_show, Tok::LITERAL_checks}, Tok::IMG_SHOW_CHECKS},
    {{Tok::LITERAL_show, Tok::LITERAL_columns}, Tok::IMG_SHOW_COLUMNS},
    {{Tok::LITERAL_show, Tok::LITERAL_connections}, Tok::IMG_SHOW_CONNECTIONS},
    {{Tok::LITERAL_show, Tok::LITERAL_constraints}, Tok::IMG_SHOW_CONSTRAINTS},
    {{Tok::LITERAL_show, Tok::LITERAL_databases}, Tok::IMG_SHOW_DATABASES},
    {{Tok::LITERAL_show, Tok::LITERAL_events}, Tok::IMG_SHOW_EVENTS},
    {{Tok::LITERAL_show, Tok::LITERAL_grants}, Tok::IMG_SHOW_GRANTS},
    {{Tok::LITERAL_show, Tok::LITERAL_indexes}, Tok::IMG_SHOW_INDEXES},
    {{Tok::LITERAL_show, Tok::LITERAL_keyvalues}, Tok::IMG_SHOW_KEYVALUES},
    {{Tok::LITERAL_show, Tok::LITERAL_links}, Tok::IMG_SHOW_LINKS},
    {{Tok::LITERAL_show, Tok::LITERAL_logs}, Tok::IMG_SHOW_LOGS},
    {{Tok::LITERAL_show, Tok::LITERAL_procedures}, Tok::IMG_SHOW_PROCEDURES},
    {{Tok::LITERAL_show, Tok::LITERAL_projects}, Tok::IMG_SHOW_PROJECTS},
    {{Tok::LITERAL_show, Tok::LITERAL_properties}, Tok::IMG_SHOW_PROPERTIES},
    {{Tok::LITERAL_show, Tok::LITERAL_sequences}, Tok::IMG_SHOW_SEQUENCES},
    {{Tok::LITERAL_show, Tok::LITERAL_status}, Tok::IMG_SHOW_STATUS},
    {{Tok::LITERAL_show, Tok::LITERAL_tables}, Tok::IMG_SHOW_TABLES},
    {{Tok::LITERAL_show, Tok::LITERAL_triggers}, Tok::IMG_SHOW_TRIGGERS},
    {{Tok::LITERAL_show, Tok::LITERAL_types}, Tok::IMG_SHOW_TYPES},
    {{Tok::LITERAL_show, Tok::LITERAL_users}, Tok::IMG_SHOW_USERS},
    {{Tok::LITERAL_show, Tok::LITERAL_variables}, Tok::IMG_SHOW_VARIABLES},
    {{Tok::LITERAL_show, Tok::LITERAL_zerrors}, Tok::IMG_SHOW_ZERRORS},
    {{Tok::LITERAL_show, Tok::LITERAL_zidents}, Tok::IMG_SHOW_ZIDENTS},
    {{Tok::LITERAL_show, Tok::LITERAL_zkeywords}, Tok::IMG_SHOW_ZKEYWORDS},
    {{Tok::LITERAL_show, Tok::LITERAL_index, Tok::LITERAL_styles}, Tok::IMG_SHOW_INDEX_STYLES},
    {{Tok::LITERAL_show, Tok::LITERAL_log}, Tok::IMG_SHOW_SERVER_LOG},
    {{Tok::LITERAL_show, Tok::LITERAL_server, Tok::LITERAL_log}, Tok::IMG_SHOW_SERVER_LOG},
    {{Tok::LITERAL_unbounded, Tok::LITERAL_following}, Tok::IMG_UNBOUNDED_FOLLOWING},
    {{Tok::LITERAL_unbounded, Tok::LITERAL_preceding}, Tok::IMG_UNBOUNDED_PRECEDING},
    {{Tok::LITERAL_unlink, Tok::LITERAL_record}, Tok::IMG_UNLINK_RECORDS},
    {{Tok::LITERAL_unlink, Tok::LITERAL_records}, Tok::IMG_UNLINK_RECORDS},
    {{Tok::LITERAL_unregister, Tok::LITERAL_database}, Tok::IMG_UNREGISTER_DATABASE},
    {{Tok::LITERAL_unregister, Tok::LITERAL_project}, Tok::IMG_UNREGISTER_PROJECT},
};

// Matched against the tokens after CREATE, which is not part of these phrases. The length
// therefore counts the object alone: 1 for TABLE, 2 for BINARY LINK.
constexpr Phrase kCreatedObjects[] = {
    {{Tok::LITERAL_binary, Tok::LITERAL_link}, Tok::IMG_CREATE_BINARY_LINK},
    {{Tok::LITERAL_database}, Tok::IMG_CREATE_DATABASE},
    {{Tok::LITERAL_domain}, Tok::IMG_CREATE_DOMAIN},
    {{Tok::LITERAL_event}, Tok::IMG_CREATE_EVENT},
    {{Tok::LITERAL_function}, Tok::IMG_CREATE_FUNCTION},
    {{Tok::LITERAL_index}, Tok::IMG_CREATE_INDEX},
    {{Tok::LITERAL_keyvalue}, Tok::IMG_CREATE_KEYVALUE},
    {{Tok::LITERAL_procedure}, Tok::IMG_CREATE_PROCEDURE},
    {{Tok::LITERAL_schema}, Tok::IMG_CREATE_SCHEMA},
    {{Tok::LITERAL_sequence}, Tok::IMG_CREATE_SEQUENCE},
    {{Tok::LITERAL_table}, Tok::IMG_CREATE_TABLE},
    {{Tok::LITERAL_trigger}, Tok::IMG_CREATE_TRIGGER},
    {{Tok::LITERAL_type}, Tok::IMG_CREATE_TYPE},
    {{Tok::LITERAL_user}, Tok::IMG_CREATE_USER},
    {{Tok::LITERAL_view}, Tok::IMG_CREATE_VIEW},
};

// These include END itself, so a match covers both tokens. BEGIN has no entry, which leaves the
// END of a BEGIN block a plain END.
constexpr Phrase kBlockEnds[] = {
    {{Tok::LITERAL_end, Tok::LITERAL_case}, Tok::IMG_END_CASE},
    {{Tok::LITERAL_end, Tok::LITERAL_if}, Tok::IMG_END_IF},
    {{Tok::LITERAL_end, Tok::LITERAL_loop}, Tok::IMG_END_LOOP},
    {{Tok::LITERAL_end, Tok::LITERAL_repeat}, Tok::IMG_END_REPEAT},
    {{Tok::LITERAL_end, Tok::LITERAL_while}, Tok::IMG_END_WHILE},
};

// Bounds the search in FoldCreate: with six words in between, the object begins at the seventh
// token after CREATE at the latest.
constexpr std::size_t kMostWordsAfterCreate = 6;

// Also serves as the projection by which the largest head is found.
constexpr int HeadOf(const Phrase& inPhrase) {
    return inPhrase.words[0];
}

// Zero for a phrase of one word, which only kCreatedObjects may hold.
constexpr int SecondOf(const Phrase& inPhrase) {
    return inPhrase.words[1];
}

// One past the largest head type, so it can size a table indexed by type. With a projection, max
// still returns the whole phrase, hence the outer HeadOf.
constexpr std::size_t kHeadLimit = HeadOf(std::ranges::max(kHeadPhrases, {}, HeadOf)) + 1;
constexpr std::size_t kSecondLimit = SecondOf(std::ranges::max(kHeadPhrases, {}, SecondOf)) + 1;

// A phrase of one word would be filed under second word 0. MatchHeadPhrase looks under the type of
// the token that really follows, and would miss it.
static_assert(std::ranges::none_of(kHeadPhrases,
                                   [](const Phrase& inPhrase) { return SecondOf(inPhrase) == 0; }),
              "every phrase of a head has a second word");

/// The positions in kHeadPhrases ordered by the phrases' second words; those of one second word keep their
/// order. A head such as SHOW has dozens of phrases, which its next word tells apart at once.
constexpr auto kBySecondWord = [] {
    // Positions here, and both fields of PhraseRun, are kept in one byte.
    static_assert(std::size(kHeadPhrases) <= std::numeric_limits<std::uint8_t>::max());
    std::array<std::uint8_t, std::size(kHeadPhrases)> order{};
    std::size_t next = 0;
    // Picking by ascending second word, and within it by ascending position, is a stable sort. Its
    // many passes cost nothing at run time.
    for (std::size_t second = 0; second < kSecondLimit; ++second) {
        for (std::size_t position = 0; position < std::size(kHeadPhrases); ++position) {
            if (static_cast<std::size_t>(SecondOf(kHeadPhrases[position])) == second) {
                order[next++] = static_cast<std::uint8_t>(position);
            }
        }
    }
    return order;
}();

// Lets MatchHeadPhrase turn away a type that begins no phrase before it walks a run.
constexpr auto kIsHead = [] {
    std::array<bool, kHeadLimit> isHead{};
    for (const Phrase& phrase : kHeadPhrases) {
        isHead[HeadOf(phrase)] = true;
    }
    return isHead;
}();

/// Where the phrases of each second word stand in kBySecondWord.
struct PhraseRun {
    // An index into kBySecondWord, with a meaning only when count is not 0.
    std::uint8_t first = 0;
    std::uint8_t count = 0;
};

// Phrases with the same second word are neighbours in kBySecondWord, so a start and a count
// describe them. LOG has a run of 2, DROP LOG and SHOW LOG; a type that is no second word keeps a
// count of 0 and yields an empty run.
constexpr auto kSecondWordRuns = [] {
    std::array<PhraseRun, kSecondLimit> runs{};
    for (std::size_t place = 0; place < kBySecondWord.size(); ++place) {
        PhraseRun& run = runs[SecondOf(kHeadPhrases[kBySecondWord[place]])];
        // A count of 0 means that this is the first phrase of its run; later ones only raise the
        // count.
        if (run.count == 0) {
            run.first = static_cast<std::uint8_t>(place);
        }
        ++run.count;
    }
    return runs;
}();

/// The types of the tokens that may begin a phrase or open or close a block, or after which a statement may
/// begin; a token of any other type stays as it is.
constexpr int kFoldingTypes[] = {
    Tok::LITERAL_status, Tok::LITERAL_create, Tok::LITERAL_end,     Tok::LITERAL_begin,
    Tok::LITERAL_loop,   Tok::LITERAL_while,  Tok::LITERAL_case,    Tok::LITERAL_if,
    Tok::LITERAL_repeat, Tok::LITERAL_then,   Tok::LITERAL_else,    Tok::SEMI,
    Tok::LITERAL_do,     Tok::LITERAL_leave,  Tok::LITERAL_iterate, Tok::IDENT,
};

// The table is indexed by heads and by kFoldingTypes, so it must reach past the larger of the two.
// A table that is too short would not compile, since a constant expression may not write out of
// range.
constexpr std::size_t kFoldingLimit =
    std::max<std::size_t>(kHeadLimit, *std::ranges::max_element(kFoldingTypes) + 1);

// Heads come straight from kHeadPhrases. INSERT and SHOW are therefore seen without an entry in
// kFoldingTypes, and so is the head of a newly added phrase.
constexpr auto kIsFolding = [] {
    std::array<bool, kFoldingLimit> isFolding{};
    for (const Phrase& phrase : kHeadPhrases) {
        isFolding[HeadOf(phrase)] = true;
    }
    for (const int type : kFoldingTypes) {
        isFolding[type] = true;
    }
    return isFolding;
}();

// The cast turns a negative type into a huge number, so one comparison guards both ends of the
// table. It must come before the lookup.
bool IsFolding(int inType) {
    return static_cast<std::size_t>(inType) < kFoldingLimit && kIsFolding[inType];
}

/// Folds a list in place: tokens are read at mRead and written, never more of them, at mWrite.
class Folder {
public:
    // Keeps a reference, so the list must outlive the folder. The indexes are not reset, so one
    // folder serves for one Run.
    explicit Folder(std::vector<ZToken>& ioTokens) : mTokens(ioTokens) {}

    void Run() {
        while (mRead < mTokens.size()) {
            if (IsFolding(mTokens[mRead].type)) {
                FoldNext();
            } else {
                Keep();
            }
        }
        // Each folded phrase lets mRead gain on mWrite. What stands from mWrite on is left over
        // and has already been copied down or folded.
        mTokens.resize(mWrite);
    }

private:
    // A block that still waits for its END.
    struct Block {
        // The token type that opened the block; FoldEnd compares it with the word after END.
        int word;
        bool isStatement;  ///< False for a CASE expression.
    };

    void FoldNext() {
        const int type = mTokens[mRead].type;
        // Phrases come first. BEGIN TRANSACTION is thus folded before TrackBlocks could take its
        // BEGIN for a block, which would then wait for an END.
        if (const Phrase* const phrase = MatchHeadPhrase(type)) {
            Emit(phrase->image, phrase->length());
            return;
        }
        switch (type) {
            case Tok::LITERAL_insert:
                // INSERT t means the same as INSERT INTO t. Only INSERT is replaced, with a count
                // of 1, so the name stays in the list. Before anything but a name, INSERT keeps
                // its own type.
                if (TypeAt(1) == Tok::IDENT) {
                    Emit(Tok::IMG_INSERT_INTO, 1);
                    return;
                }
                break;
            case Tok::LITERAL_show:
                // This word arrives as an IDENT and has no type of its own to put in kHeadPhrases,
                // so it is compared by spelling.
                if (IsWordAt(1, "statistics")) {
                    Emit(Tok::IMG_SHOW_STATUS, 2);
                    return;
                }
                break;
            // A keyword only after SHOW, and a common column name.
            case Tok::LITERAL_status: Emit(Tok::IDENT, 1); return;
            case Tok::LITERAL_create: FoldCreate(); return;
            case Tok::LITERAL_end: FoldEnd(); return;
            default: break;
        }
        // This has to run before Emit, which clears mAtStatement and changes what PreviousType
        // returns. The answer is stored after Emit for the same reason.
        const bool statementFollows = TrackBlocks(type);
        Emit(type, 1);
        mAtStatement = statementFollows;
    }

    // Looks for the nearest object after CREATE and gives up at a token that cannot stand between
    // them. For CREATE OR REPLACE VIEW the match comes at ahead = 3: four tokens are read and
    // three written, IMG_CREATE_VIEW, OR and REPLACE.
    void FoldCreate() {
        for (std::size_t ahead = 1; ahead <= kMostWordsAfterCreate + 1 && MayFollowCreate(ahead); ++ahead) {
            if (const Phrase* const object = Match(kCreatedObjects, ahead)) {
                const std::size_t objectLength = object->length();
                // Takes the place of CREATE alone and keeps its source, since the words in between
                // still have to follow.
                Emit(object->image, 1);
                for (std::size_t kept = 1; kept < ahead; ++kept) {
                    // Each Emit moves mRead on, so TypeAt(0) is the next word to keep each time.
                    Emit(TypeAt(0), 1);
                }
                // The object's own words are read but not written; the image type already stands
                // for them.
                mRead += objectLength;
                return;
            }
        }
        Emit(Tok::LITERAL_create, 1);
    }

    /// False where CREATE is the event of a trigger, as in AFTER CREATE OR DROP ON DATABASE.
    bool MayFollowCreate(std::size_t inAhead) const {
        switch (TypeAt(inAhead)) {
            case Tok::LITERAL_on:
            case Tok::COMMA:
            case Tok::SEMI: return false;
            // OR REPLACE leads on to an object, while any other OR joins a further event.
            case Tok::LITERAL_or: return TypeAt(inAhead + 1) == Tok::LITERAL_replace;
            default: return true;
        }
    }

    /// END IF is one token only where END closes an IF: after a nested block, IF begins a statement.
    void FoldEnd() {
        // In FROM END the word is a position, not the end of a block, so the stack must stay
        // untouched.
        const bool isLogPosition = PreviousType() == Tok::LITERAL_from;
        if (mBlocks.empty() || isLogPosition) {
            Emit(Tok::LITERAL_end, 1);
            return;
        }
        // The block is closed whether or not END repeats its word, so it is popped before the form
        // is known.
        const Block block = mBlocks.back();
        mBlocks.pop_back();
        // In IF a THEN BEGIN x; END IF b THEN, the innermost block is BEGIN, so END stays alone
        // and the second IF opens a block of its own.
        const Phrase* const phrase = TypeAt(1) == block.word ? Match(kBlockEnds, 0) : nullptr;
        if (phrase) {
            Emit(phrase->image, phrase->length());
        } else {
            Emit(Tok::LITERAL_end, 1);
        }
        // After a CASE expression the surrounding expression goes on, so no statement may begin
        // there. Set last, because Emit clears the flag.
        mAtStatement = block.isStatement;
    }

    /// Notes the block that the token opens, and answers whether a statement may begin after it.
    bool TrackBlocks(int inType) {
        switch (inType) {
            case Tok::LITERAL_begin:
            case Tok::LITERAL_loop: mBlocks.push_back({inType, true}); return true;
            // The condition comes first; the DO after it lets a statement begin.
            case Tok::LITERAL_while: mBlocks.push_back({inType, true}); return false;
            // CASE is a statement only where one may begin. In SELECT CASE the flag is false, so a
            // THEN inside it leads to a value.
            case Tok::LITERAL_case: mBlocks.push_back({inType, mAtStatement}); return false;
            case Tok::LITERAL_if:
            case Tok::LITERAL_repeat:
                // Elsewhere they are functions, or the IF of IF EXISTS.
                if (mAtStatement) {
                    mBlocks.push_back({inType, true});
                }
                // The body of REPEAT follows at once, whereas IF has a condition first and its
                // statements begin after THEN.
                return mAtStatement && inType == Tok::LITERAL_repeat;
            case Tok::LITERAL_then:
            // The innermost block decides: a CASE expression within an IF gives values after its
            // THEN, not statements.
            case Tok::LITERAL_else: return !mBlocks.empty() && mBlocks.back().isStatement;
            case Tok::SEMI:
            case Tok::LITERAL_do:
            case Tok::LITERAL_leave:
            case Tok::LITERAL_iterate: return true;
            case Tok::IDENT:
                // A name right after LEAVE or ITERATE is its label, after which the next statement
                // may begin. After any other name none may.
                return PreviousType() == Tok::LITERAL_leave || PreviousType() == Tok::LITERAL_iterate;
            default: return false;
        }
    }

    /// The phrase of kHeadPhrases that begins with the next token, of type inHead.
    const Phrase* MatchHeadPhrase(int inHead) const {
        const auto second = static_cast<std::size_t>(TypeAt(1));
        // Both bounds are checked before the tables are read. At the end of the list the second
        // type is Tok::EOF_, which is in no phrase.
        if (static_cast<std::size_t>(inHead) >= kHeadLimit || !kIsHead[inHead] || second >= kSecondLimit) {
            return nullptr;
        }
        const PhraseRun run = kSecondWordRuns[second];
        for (const std::uint8_t position : std::span(kBySecondWord).subspan(run.first, run.count)) {
            const Phrase& phrase = kHeadPhrases[position];
            // The first hit in table order wins, so a phrase of three words must stand before one
            // of two words that begins alike.
            if (HeadOf(phrase) == inHead && (phrase.words[2] == 0 || phrase.words[2] == TypeAt(2))) {
                return &phrase;
            }
        }
        return nullptr;
    }

    // Tries the phrases in order at inAhead tokens past mRead and returns the first that matches
    // in full. It serves the short tables, where phrases of one word occur as well.
    const Phrase* Match(std::span<const Phrase> inPhrases, std::size_t inAhead) const {
        if (inPhrases.empty()) {
            return nullptr;
        }
        // A head such as SHOW has dozens of phrases, most of which its next word tells apart at once.
        const int next = TypeAt(inAhead + 1);
        for (const Phrase& phrase : inPhrases) {
            if (phrase.words[1] != 0 && phrase.words[1] != next) {
                continue;
            }
            const std::size_t length = phrase.length();
            std::size_t matched = 0;
            // Past the end TypeAt gives Tok::EOF_, which equals no word of a phrase, so the
            // comparison stops there.
            while (matched < length && phrase.words[matched] == TypeAt(inAhead + matched)) {
                ++matched;
            }
            if (matched == length) {
                return &phrase;
            }
        }
        return nullptr;
    }

    /// Moves the next token, which is no part of a phrase, to its place.
    void Keep() {
        if (mWrite != mRead) {
            mTokens[mWrite] = mTokens[mRead];
        }
        ++mWrite;
        ++mRead;
        // FoldNext and FoldEnd set the flag again after their Emit where a statement may follow.
        mAtStatement = false;
    }

    /// Writes one token in place of the next inCount.
    void Emit(int inType, std::size_t inCount) {
        // mWrite is never ahead of mRead, so no unread token is overwritten.
        ZToken& token = mTokens[mWrite];
        // Until a phrase has been folded, the tokens stay where they are.
        if (mWrite != mRead) {
            token = mTokens[mRead];
        }
        token.type = inType;
        if (inCount > 1) {
            // Both views lie in the same text, so the new source runs from the first word to the
            // end of the last, with the white space and comments between them. The text remains
            // that of the first word.
            token.source = {token.source.begin(), mTokens[mRead + inCount - 1].source.end()};
        }
        ++mWrite;
        mRead += inCount;
        mAtStatement = false;
    }

    // Answers past the end too, so callers may look ahead without checking the size.
    int TypeAt(std::size_t inAhead) const {
        return mRead + inAhead < mTokens.size() ? mTokens[mRead + inAhead].type : Tok::EOF_;
    }

    bool IsWordAt(std::size_t inAhead, std::string_view inWord) const {
        // The type check comes first and keeps the index within the list. The source of a quoted
        // name includes its quotes, so such a name does not match.
        return TypeAt(inAhead) == Tok::IDENT && StrCaseCompare(mTokens[mRead + inAhead].source, inWord);
    }

    // Reads what was written, so after a fold this is the image type and not the phrase's last
    // word.
    int PreviousType() const { return mWrite > 0 ? mTokens[mWrite - 1].type : Tok::EOF_; }

    std::vector<ZToken>& mTokens;
    // Never less than mWrite.
    std::size_t mRead = 0;
    std::size_t mWrite = 0;
    // Innermost block last.
    std::vector<Block> mBlocks;
    // True at first, because the text may open with a statement.
    bool mAtStatement = true;
};

}  // namespace

// GetAllTokens calls this before MarkGroups, so groups are marked on the shortened list.
void FoldImageTokens(std::vector<ZToken>& ioTokens) {
    Folder(ioTokens).Run();
}

}  // namespace ork::zsql
