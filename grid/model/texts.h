/* Texts that the syntax writer, Describe and the model's service rows show or answer, written
 * once (until the model's one message table takes them). */
#ifndef QW_GRID_MODEL_TEXTS_H
#define QW_GRID_MODEL_TEXTS_H

namespace rfmodel {

/* Describe answers. */
inline constexpr char kAnswerUnknown[] = "?"; /* no such property */
inline constexpr char kAnswerError[] = "!";   /* an error, or a property whose owner is not built */
inline constexpr char kYes[] = "yes";
inline constexpr char kNo[] = "no";

/* Service rows of the upper subsystems that a compile needs. */
inline constexpr char kMsgNoExportBlocks[] = "The export and import settings cannot be read here (%s).";
inline constexpr char kMsgNoDefaultLinks[] = "The export and import settings are not available.";
inline constexpr char kMsgNoNameIndex[] = "The name index of the grid is not available.";
inline constexpr char kMsgNameIndexMemory[] = "Not enough memory to compile the syntax.";

} // namespace rfmodel

#endif
