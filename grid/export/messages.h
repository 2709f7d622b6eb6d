/* The texts that the export subsystem's setting blocks show, written once. A compile that runs
 * out of memory reports the model's own text (rfSyntaxNoMemory). */
#ifndef QW_GRID_EXPORT_MESSAGES_H
#define QW_GRID_EXPORT_MESSAGES_H

namespace qw::grid::exporting::msg {

inline constexpr char kUnknownKeyword[] = "Unknown keyword '%.60s' in %s.";
inline constexpr char kUnknownBlock[] = "Unknown section '%.60s'.";
inline constexpr char kTemplateExpected[] = "template=( ... ) expected in %s.";
inline constexpr char kTemplatePropertyExpected[] = "A template property or ')' expected in %s.";
inline constexpr char kTemplateNeedsText[] = "A template property needs a quoted text in %s.";
inline constexpr char kTraceFileNeedsName[] = "tracefile needs a quoted name in %s.";
inline constexpr char kWholeSyntax[] = "the syntax";

}  // namespace qw::grid::exporting::msg

#endif
