/* The texts the grid's data side writes itself, once; the numbered messages of the engine come
 * from its string table through rfLoadMessageText. */
#ifndef QW_GRID_DATA_MESSAGES_H
#define QW_GRID_DATA_MESSAGES_H

namespace qw::grid::data::msg {
/* The text of a message number that the string table does not hold. */
inline constexpr char kNotInResources[] = "Message %d not in resource file.";
/* The answer of Modify while the object model does not carry it out. */
/* The reason of a row whose timestamp cannot be written into the statement as a literal. */
inline constexpr char kTimestampNotLiteral[] = "The timestamp value is not a valid literal.";
/* The reason of a changed blob that cannot be written because the grid names no key columns. */
inline constexpr char kBlobWithoutKey[] = "A blob column cannot be written without key columns.";
/* The reason a retrieve, reselect or update stops at a value read from the database that the grid
 * cannot keep. */
inline constexpr char kReadValueNotKept[] =
    "A value read from the database could not be kept: the disk storage file is full or memory ran out.";
/* The refusal of a script routine that would change the rows while they are read from an array
 * of their own (a graph loading its data, a comparison of two rows). */
inline constexpr char kRowsLent[] =
    "The rows cannot change now: the grid is reading them for a graph or a comparison of rows.";
/* The out-of-memory message, which is never loaded. */
inline constexpr unsigned kOutOfMemory = 1;
/* "Height of bands exceeds page, increase paper size" */
inline constexpr unsigned kBandsExceedPage = 40;
} // namespace qw::grid::data::msg

#endif
