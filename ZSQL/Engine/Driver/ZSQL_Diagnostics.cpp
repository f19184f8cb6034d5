/*
 * Produces what a client or log learns about a statement besides its rows: tuning records, unused
 * bind warnings and the last error. Query text passes through MaskSecrets first, which lets
 * SecretFinder follow the lexer's tokens and replaces secret ones by '***'. SetErrorVariables
 * keeps a clone of the latest error per user ID, under a mutex, and fills the @@Last... variables;
 * RaiseLastError later throws a clone of that error, and ForgetLastErrors drops them all. A
 * StMessageCollector directs warnings, tunes and outputs to a query result for as long as it
 * lives.
 */
#include "ZSQL/Engine/Driver/ZSQL_Diagnostics.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

#include "ORK/prot/Nodes/Expressions/Variables/ORK_ENode_ParameterDef.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Kernel/ORK_ClientContext.h"
#include "ORK/publ/Kernel/ORK_Logs.h"
#include "ORK/publ/Sql/ORK_QueryResult.h"
#include "ZSQL/Engine/ZSQL_SqlEnvironment.h"
#include "ZSQL/Grammar/Lexer/ZSQL_LexerWithAllocator.h"
#include "ZSQL/Grammar/Lexer/ZSQL_Vocabulary.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Streams/TextStreams.h"
#include "ZShared/Strings/CaselessSearch.h"
#include "ZShared/Values/ValueFactory.h"

namespace ork::zsql {
namespace {

constexpr int kTunesRuleLength = 51;

/// Follows the tokens of a text and tells which of them are secret. It errs on the side of hiding: from the
/// word that announces a secret to the end of the statement, every string is one.
class SecretFinder {
public:
    // Must see the tokens of a text in order, each once, because the answer depends on the state
    // that earlier ones left.
    bool IsSecret(const ZToken& inToken) {
        switch (inToken.type) {
            case Tok::SEMI:
            case Tok::EOF_: mState = EState::kPlain; return false;
            case Tok::LITERAL_identified:
            case Tok::LITERAL___password:
            case Tok::IMG_SET_PASSWORD: mState = EState::kSecretStrings; return false;
            case Tok::IMG_SET_PROPERTY: mState = EState::kPropertyNames; return false;
            default: return Follow(inToken);
        }
    }

private:
    enum class EState { kPlain, kSecretStrings, kPropertyNames, kSecretProperty, kSecretValues };

    // Matches parts of names in either case, so a name such as EncryptKey counts as secret.
    static bool NamesSecretProperty(std::string_view inName) {
        const String name = String(inName).toLower();
        return name.find(u"encrypt") != String::kNotFound || name.find(u"password") != String::kNotFound;
    }

    bool Follow(const ZToken& inToken) {
        const bool beginsValues = inToken.type == Tok::LITERAL_to;
        switch (mState) {
            case EState::kSecretStrings:
                // The test is on the source, where the closing quote still stands. A token that
                // the lexer rejects is hidden too, as it may be part of a secret.
                return inToken.source.ends_with('\'') || inToken.type == kInvalidToken;
            // After the word "to" all but the commas is hidden, until a semicolon or the end of
            // the text resets the state.
            case EState::kSecretValues: return inToken.type != Tok::COMMA;
            // One secret name is enough: later names do not lead back, so with names 'a',
            // 'password' and values 'x', 'y' both values are hidden, since they are not matched to
            // names by position.
            case EState::kSecretProperty: mState = beginsValues ? EState::kSecretValues : mState; break;
            case EState::kPropertyNames:
                // None of the names was secret, so the values may be shown.
                if (beginsValues) {
                    mState = EState::kPlain;
                } else if (NamesSecretProperty(inToken.text)) {
                    mState = EState::kSecretProperty;
                }
                break;
            case EState::kPlain: break;
        }
        return false;
    }

    EState mState = EState::kPlain;
};

void WriteToTunesLog(const String& inText) {
    I_OStream* log = (gTunesMode.get() & kLogToFile) != 0 ? GetTunesLog() : nullptr;
    if (log) {
        log->WriteText(inText);
        log->Flush();
    }
}

String ListUnusedBinds(const BitSet& inUsed, std::uint32_t inBindCount) {
    // Tested first, so that a statement using none of its binds gives "ALL" and not a list of
    // every position. With four binds of which 1 and 3 are used, the loop gives "2, 4".
    if (inUsed.get_Count() == 0) {
        return "ALL";
    }
    String list;
    for (std::uint32_t position = 1; position <= inBindCount; ++position) {
        if (!inUsed.Include(position)) {
            list += list.isEmpty() ? ToString(position) : String(", ") + ToString(position);
        }
    }
    return list;
}

/// Only these words lead to a secret, and a text without any of them, as most are, has none to find.
template <class Text>
bool MayHoldSecret(const Text inText) {
    // The last word is cut short to match both "property" and "properties". A new trigger in
    // SecretFinder needs its word here as well, or texts holding it would skip the masking.
    return ContainsCaseless(inText, "identified") || ContainsCaseless(inText, "password") ||
           ContainsCaseless(inText, "propert");
}

/// Whether the text is what MaskSecrets answers for it. ASCII reads back from UTF-8 unchanged, so such a
/// text is answered as it is, without the two copies.
bool IsShownAsItIs(std::u16string_view inSqlText) {
    // One unit of 0x80 or above makes the answer false even without a secret; MaskSecrets then
    // decides on the UTF-8 text.
    return std::ranges::all_of(inSqlText, [](char16_t inUnit) { return inUnit < 0x80; }) &&
           !MayHoldSecret(inSqlText);
}

}  // namespace

String MaskSecrets(const String& inSqlText) {
    if (IsShownAsItIs(inSqlText.view())) {
        return inSqlText;
    }
    // The tokens' sources point into this string, so it must stay alive and unchanged until the
    // last piece is copied.
    const std::string text = inSqlText.toUtf8();
    if (!MayHoldSecret(std::string_view(text))) {
        return text;
    }
    const char* copiedUpTo = text.data();
    std::string masked;
    ZLexerWithAllocator lexer;
    SecretFinder finder;
    for (const ZToken& token : lexer.GetAllTokens(text)) {
        if (finder.IsSecret(token)) {
            // Copies the stretch since the last secret just as written, spaces and comments
            // included, then puts the mask in place of the token: identified by 'abc'; becomes
            // identified by '***';.
            masked.append(copiedUpTo, token.source.data()).append("'***'");
            copiedUpTo = token.source.data() + token.source.size();
        }
    }
    // Adds what follows the last secret, or the whole text if no token was secret.
    return masked.append(copiedUpTo, text.data() + text.size());
}

void LogSqlToTunes(const String& inSqlText, bool inFoundInPool) {
    // Leaves before the text is masked, so that nothing is spent on it while tuning output is off.
    if (gTunesMode.get() == 0) {
        return;
    }
    const String record =
        MaskSecrets(inSqlText) + "\n\nFOUND in the QueryPool: " + (inFoundInPool ? "YES" : "NO");
    if (gTunes) {
        gTunes->AddItem(record);
    }
    const String rule = String("\n") + String(kTunesRuleLength, u'=') + "\n";
    WriteToTunesLog(rule + record + rule);
}

void LogExplainToTunes(const Node_Explain& inExplain) {
    String report;
    String_Stream stream(report);
    inExplain.Print(stream);
    if ((gTunesMode.get() & kLogToQueryResult) != 0 && gTunes) {
        gTunes->AddItem(report);
    }
    WriteToTunesLog(report);
}

void WarnOfUnusedBinds(const SqlEnvironment& inEnvironment) {
    // mUsedBinds is null where use was not tracked. Where it is set, mBinds must be too, as it is
    // read unchecked.
    if (gWarningsMode.get() == 0 || !inEnvironment.mUsedBinds) {
        return;
    }
    const std::uint32_t bindCount = inEnvironment.mBinds->get_Count();
    if (inEnvironment.mUsedBinds->get_Count() < bindCount) {
        LogWarning(
            "Unused binding items detected",
            String("Query: \"") + MaskSecrets(inEnvironment.get_SqlText()) +
                "\". Unused bind item position(s): " + ListUnusedBinds(*inEnvironment.mUsedBinds, bindCount));
    }
}

namespace {

// Guards gLastErrors, which threads of different clients share; hold it for each access to the
// map.
std::mutex gLastErrorsMutex;
std::map<std::uint32_t, std::unique_ptr<xException>> gLastErrors;

}  // namespace

// Returns normally when the user has no stored error or its code is another one, so the caller
// must be ready to go on from there.
void RaiseLastError(ErrorCode inCode) {
    std::unique_ptr<xException> error;
    {
        const std::scoped_lock lock(gLastErrorsMutex);
        const auto found = gLastErrors.find(GetClientContext()->mUserID);
        if (found == gLastErrors.end() || found->second->get_ErrorCode() != inCode) {
            return;
        }
        // Cloned under the lock, since another thread may replace or clear the stored error as
        // soon as the lock is released.
        error = found->second->Clone();
    }
    // Thrown after the block above, when the mutex is already free.
    error->Rethrow();
}

void ForgetLastErrors() {
    const std::scoped_lock lock(gLastErrorsMutex);
    gLastErrors.clear();
}

void SetErrorVariables(const String& inSqlText, const xException& inError) {
    {
        // The inner block limits the lock to the map; the variables below are written without it.
        const std::scoped_lock lock(gLastErrorsMutex);
        gLastErrors[GetClientContext()->mUserID] = inError.Clone();
    }
    // Named once: every failed statement sets them.
    static const String kLastException = "@@LastException";
    static const String kLastErrorNumber = "@@LastErrorNumber";
    static const String kLastErrorMessage = "@@LastErrorMessage";
    static const String kLastErrorQuery = "@@LastErrorQuery";
    // Each variable writes into the value that it holds alone where that is as a new one would be, or else
    // is given a value of its own, made as an assignment's copy would be, so that no value is made only to
    // be copied.
    static const smart_ptr<I_Value> kText = CreateValue(EValueType::kString);
    // The two models only show what type of value a variable should hold; put reads them and does
    // not write to them.
    static const smart_ptr<I_Value> kNumber = CreateValue(EValueType::kLLong);
    const auto put = [](const String& inName, const I_Value& inModel, const auto& inWrite) {
        const smart_ptr<ENode_ParameterDef> variable = GetGlobalVariableDef(inName);
        if (I_Value* const own = variable->ReuseLike(inModel)) {
            inWrite(*own);
            return;
        }
        smart_ptr<I_Value> value = inModel.Clone(false);
        // The value is filled before the variable adopts it, so the variable does not hold a blank
        // one in between.
        inWrite(*value);
        variable->Adopt(std::move(value));
    };
    const auto text = [](std::u16string_view inText) {
        // Captures a view, not a copy, so the string behind it must outlive the call of put. That
        // is why message and masked are named locals.
        return [inText](I_Value& ioValue) { ioValue.put_String(inText); };
    };
    const String message = inError.get_ErrorString();
    put(kLastException, *kText, text(message.view()));
    put(kLastErrorNumber, *kNumber, [&](I_Value& ioValue) { ioValue.put_LLong(inError.get_ErrorCode()); });
    put(kLastErrorMessage, *kText, text(message.view()));
    // Takes the text directly where masking would not change it, which saves a String for most
    // failing statements.
    if (IsShownAsItIs(inSqlText.view())) {
        put(kLastErrorQuery, *kText, text(inSqlText.view()));
    } else {
        // The query is masked here as in the logs, because a client can read the variable back.
        const String masked = MaskSecrets(inSqlText);
        put(kLastErrorQuery, *kText, text(masked.view()));
    }
}

StMessageCollector::StMessageCollector(const QueryResult& inResult) {
    InitQueryOptions(inResult.get_Warnings(), inResult.get_Tunes(), inResult.get_Outputs());
}

// Sets all three targets to null rather than to what they were before, so that later messages do
// not go to a result that may be gone.
StMessageCollector::~StMessageCollector() {
    InitQueryOptions(nullptr, nullptr, nullptr);
}

}  // namespace ork::zsql
