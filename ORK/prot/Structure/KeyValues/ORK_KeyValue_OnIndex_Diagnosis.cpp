#include "ORK/prot/Structure/KeyValues/ORK_KeyValue_OnIndex_imp.h"

#include "ORK/prot/Kernel/Diagnosis/ORK_DiagnoseReporter.h"
#include "ORK/publ/Expressions/ORK_Node_Explain.h"
#include "ORK/publ/Index/ORK_I_Index.h"
#include "ORK/publ/Index/ORK_I_IndexIterator.h"
#include "ORK/publ/Schema/ORK_NameRules.h"
#include "ZShared/Errors/Exception.h"
#include "ZShared/Files/Location.h"
#include "ZShared/RowSets/BitSet.h"
#include "ZShared/Streams/TextStreams.h"
#include "ZShared/Values/I_Value.h"

namespace ork {

bool KeyValue_OnIndex_imp::Diagnose(I_Location& inReportFile, EVerboseLevel inLevel) {
    const smart_ptr<I_OStream> report = CreateTextStreamOnFile(CreateOrOpenTextFile(&inReportFile));
    const bool isSound = Diagnose(report.get(), inLevel, nullptr);
    report->Flush();
    return isSound;
}

bool KeyValue_OnIndex_imp::Diagnose(I_OStream* ioReport, EVerboseLevel inLevel, Node_Explain* ioExplain) {
    const StExplainItem whole(ioExplain, u"KeyValue", get_Name(), u"Diagnose");
    DiagnoseReporter section(ioReport, inLevel, EDiagnoseSection::kTable, "KeyValue: " + get_Name());
    // A store whose files could not be opened stays listed, but closed.
    if (!mFiles) {
        return section.put_Result(false);
    }
    const auto step = [&](std::u16string_view inKind, const auto& inCheck) {
        const StExplainItem item(whole.get(), inKind, get_Name(), u"Diagnose");
        return inCheck();
    };
    // Every statement on a store names it, and none makes a store under a name that is not an identifier.
    const bool isNameSound = IsIdentifierName(get_Name().view());
    if (!isNameSound && ioReport) {
        *ioReport << "KeyValue name \"" << get_Name() << "\" is not a valid name.\n";
    }
    const bool isIndexSound =
        step(u"KeyValue.Index", [&] { return mFiles->get_Index().Diagnose(ioReport, inLevel); });
    const bool areValuesSound = step(u"KeyValue.VarCharFile", [&] {
        return mFiles->get_ValueFile().DiagnoseValues(ioReport, inLevel, nullptr, kPageSize);
    });
    // The pairs cannot be walked in damaged files.
    return section.put_Result(
        isNameSound && isIndexSound && areValuesSound &&
        step(u"KeyValue.SegmentFile", [&] { return DiagnosePairs(ioReport, inLevel); }));
}

/// Checks that the files agree on the pairs, and that each long value has a sound chain of its own.
bool KeyValue_OnIndex_imp::DiagnosePairs(I_OStream* ioReport, EVerboseLevel inLevel) {
    bool isSound = true;
    const auto report = [&](const auto&... inPieces) {
        isSound = false;
        if (ioReport && inLevel == EVerboseLevel::kVeryHigh) {
            (*ioReport << ... << inPieces) << '\n';
        }
    };
    const smart_ptr<I_IndexIterator> keys = mFiles->get_Index().CreateIterator();
    const auto keyText = [&] {
        keys->get_Value(get_ParsedKey());
        return KeyToString(get_ParsedKey());
    };

    const std::uint32_t segmentCount = mFiles->get_SegmentFile().get_SegmentCount();
    BitSet firstSegments(segmentCount);
    std::uint32_t keyCount = 0;
    for (RecID recID = keys->FirstRecord(); recID != 0; recID = keys->NextRecord()) {
        ++keyCount;
        // The walk reaches every key, and GET reads each one: a key whose bytes do not make one is damage.
        try {
            keys->get_Value(get_ParsedKey());
        } catch (const xValueError& error) {
            report("\t.Key of record ", recID, " cannot be read: ", error.get_ErrorString());
            continue;
        }
        if (!mFiles->IsInUse(recID)) {
            report("\t.Key: \"", keyText(), "\". Record: ", recID, ". not in use.");
            continue;
        }
        const std::uint32_t first = mFiles->GetValueSegment(recID);
        if (first > segmentCount) {
            report("First Segment ", first, " of value for key = \"", keyText(),
                   "\" is bigger of the last segment ", segmentCount);
            return false;
        }
        if (first != 0) {
            if (firstSegments.Include(first)) {
                report("\t.Key: \"", keyText(), "\". Segment: ", first, ". already in use.");
            }
            firstSegments.Append(first);
        }
    }
    if (keyCount != mFiles->get_PairCount()) {
        report("\tPair count must be ", keyCount, " in fact ", mFiles->get_PairCount());
    }
    return (keyCount == 0 || mFiles->get_SegmentFile().Diagnose(ioReport, inLevel, firstSegments)) && isSound;
}

}  // namespace ork
