/*
 * Looks up each option by name and replaces the struct's default only where the container supplies
 * something usable.
 */
#include "ORK/prot/Features/Importers/ORK_DelimitedOptions.h"

#include "ZShared/Properties/PropertyContainer.h"
#include "ZShared/Properties/StandardProperties.h"

namespace ork {

DelimitedOptions DelimitedOptions::Read(const I_PropertyContainer* inOptions) {
    DelimitedOptions options;
    if (const auto field = FindProperty(inOptions, u"FieldDelimiter");
        field && !field->get_String().isEmpty()) {
        // An empty delimiter leaves the comma in place, because the exporter and the lexer both
        // take the delimiter's first unit.
        options.fieldDelimiter = field->get_String();
    }
    if (const auto record = FindProperty(inOptions, u"RecordDelimiter")) {
        // The flag tells an absent option from an empty one: absent, the exporter ends lines with
        // "\r\n" and the lexer takes "\n" or "\r\n"; empty, both use "\n" alone.
        options.hasRecordDelimiter = true;
        options.recordDelimiter = record->get_String();
        if (options.recordDelimiter.isEmpty()) {
            options.recordDelimiter = u"\n";
        }
    }
    options.encoding = GetStringProperty(inOptions, u"Encoding").toUtf8();
    if (const auto header = FindProperty(inOptions, u"HasColumnHeader")) {
        options.hasHeader = header->get_Boolean();
    }
    options.maxRecords = GetLongProperty(inOptions, Prop_MaxRecordsToImport::kName);
    return options;
}

}  // namespace ork
