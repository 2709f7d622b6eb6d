/* The texts that the export subsystem's setting blocks show, written once. A compile that runs
 * out of memory reports the model's own text (rfSyntaxNoMemory). */
#ifndef QW_GRID_EXPORT_MESSAGES_H
#define QW_GRID_EXPORT_MESSAGES_H

namespace qw::grid::exporting::msg {

// Holds the message and trace texts as compile-time character arrays, with no logic of its own.
// Several are printf-style formats, so the number, order and types of their conversions must match
// the arguments at the place of formatting; change both together. Being inline, each array is one
// object shared by the sources that include the header.
inline constexpr char kUnknownKeyword[] = "Unknown keyword '%.60s' in %s.";
// The precision bounds the quoted name: of a 75-byte name only the first 60 bytes appear.
inline constexpr char kUnknownBlock[] = "Unknown section '%.60s'.";
inline constexpr char kTemplateExpected[] = "template=( ... ) expected in %s.";
inline constexpr char kTemplatePropertyExpected[] = "A template property or ')' expected in %s.";
inline constexpr char kTemplateNeedsText[] = "A template property needs a quoted text in %s.";
inline constexpr char kTraceFileNeedsName[] = "tracefile needs a quoted name in %s.";
// Worded to fit after "in" in the formats above, as in "Unknown keyword 'abc' in the syntax."
inline constexpr char kWholeSyntax[] = "the syntax";

/* The XML importer's error reports and trace lines. */
inline constexpr char kXmlService[] =
    "Error initializing XML Service.\nPlease check whether XML parser libraries can be located in the path.";
inline constexpr char kXmlColumnArgument[] = "Error with column argument.";
// Ends at the colon with no space or line break, so text appended to it must bring its own
// separator.
inline constexpr char kXmlParseDocument[] = "Error parsing XML document:";
inline constexpr char kXmlDefaultHandler[] = "Error setting SAX default import handler.";
inline constexpr char kXmlRowSize[] = "Error setting rowsize.";
inline constexpr char kXmlNoTemplate[] = "Error getting XML import template or template doesn't exist.";
inline constexpr char kXmlSourceHandler[] = "Error setting SAX template source handler.";
inline constexpr char kXmlTemplateInternal[] = "Internal error with XML template.";
inline constexpr char kXmlParseTemplate[] = "Error parsing XML import template:";
inline constexpr char kXmlImportHandler[] = "Error setting SAX template import handler.";
inline constexpr char kXmlNoColumnReference[] = "No matching Rowframe column reference within XML template.";
inline constexpr char kXmlParsingCaption[] = "XML Parsing Error";
inline constexpr char kXmlImportCaption[] = "XML Import Error";
// Takes two ints, the line first; swapped arguments would still compile and report the wrong
// place.
inline constexpr char kXmlPosition[] = "Line: %d, Position: %d.";
inline constexpr char kTraceCreatingParser[] = "CREATING SAX PARSER.";
inline constexpr char kTraceDefaultImport[] = "NO XML IMPORT TEMPLATE SET - STARTING XML DEFAULT IMPORT.";
inline constexpr char kTraceRowSize[] = "ROWFRAME ROWSIZE USED FOR IMPORT: %d";
inline constexpr char kTraceUsingTemplate[] = "USING XML IMPORT TEMPLATE: %s";
inline constexpr char kTraceMapping[] = "XML NAMES MAPPING TO ROWFRAME IMPORT COLUMNS: ";
inline constexpr char kTraceElement[] = "ELEMENT: %s";
inline constexpr char kTraceAttribute[] = "ATTRIBUTE: %s NAME: '%s'";
// The int comes before the string, as in kTraceColumn, whereas kTraceNotAColumn takes a string
// alone.
inline constexpr char kTraceDuplicate[] =
    ">>> DUPLICATE ROWFRAME COLUMN REFERENCE: %d, NAME: '%s' - ITEM WILL BE IGNORED";
inline constexpr char kTraceReserved[] = ">>> RESERVED TEMPLATE NAME - ITEM WILL BE IGNORED";
inline constexpr char kTraceNotAColumn[] = ">>> NOT A ROWFRAME COLUMN: '%s' - ITEM WILL BE IGNORED";
inline constexpr char kTraceColumn[] = "ROWFRAME COLUMN: %d, NAME: '%s'";

}  // namespace qw::grid::exporting::msg

#endif
