/* The texts that the grid model shows, written once: the syntax compiler's error messages (the
 * formats of rfSyntaxError and the near-token fragments of the read pass) and the grid's message
 * title. Code refers to them by name; a message that is the same in two places is one entry. */
#ifndef QW_GRID_MODEL_MESSAGES_H
#define QW_GRID_MODEL_MESSAGES_H

namespace qw::grid::model::msg {

/* Whole-compile failures and the shared pieces of other messages */
inline constexpr char kNoMemory[] = "Not enough memory to compile the syntax.";
inline constexpr char kNoSyntax[] = "There is no syntax to compile.";
inline constexpr char kNotCompiled[] = "The syntax could not be compiled.";
inline constexpr char kAggregateNoMemory[] = "An aggregate could not be registered (not enough memory).";
inline constexpr char kWholeSyntax[] = "the syntax";
inline constexpr char kNoNameShown[] = "(no name)";
// Spelled the same as kStorageName in instance.cpp but a separate array, so a change to one leaves
// the other as it was.
inline constexpr char kMessageTitle[] = "Rowframe";
// Takes the complaint, the place and the token found, in that order. kEqualsExpected, kWholeSyntax
// and the token abc give: '=' expected in the syntax near 'abc'. None of the three is cut here, so
// the caller has to bound the length of the result.
inline constexpr char kNearFormat[] = "%s in %s near '%s'.";
// The first text stands before a capital "In", so it must be a whole sentence with its own period.
// Only the expression is cut, after 80 characters; the closing quote is still written.
inline constexpr char kExpressionInFormat[] = "%s In %s = \"%.80s\".";

/* The read pass: release line, sections, attributes and values */
inline constexpr char kNoReleaseLine[] = "The syntax must begin with \"release\".";
inline constexpr char kNoReleaseNumber[] = "A release number must follow \"release\".";
// A fragment: it names no place and has no final period, because kNearFormat supplies both. A
// period added here would land in the middle of that sentence.
inline constexpr char kSectionNameExpected[] = "Section name expected";
inline constexpr char kOpenParenExpected[] = "'(' expected after the section name";
inline constexpr char kCloseParenExpected[] = "')' expected";
inline constexpr char kEqualsExpected[] = "'=' expected";
// Unlike kEqualsExpected this is a whole sentence with a place of its own. Handed to kNearFormat
// as an argument, its %s would be printed literally, since formatting does not expand placeholders
// inside arguments.
inline constexpr char kEqualsExpectedIn[] = "'=' expected in %s.";
inline constexpr char kBandNumberExpected[] = "Band number expected";
inline constexpr char kIndexExpected[] = "Index expected";
inline constexpr char kValueExpected[] = "Value expected";
inline constexpr char kNumberAfterMinus[] = "Number expected after '-'";
inline constexpr char kUnterminatedString[] = "Unterminated string or invalid date";
inline constexpr char kMissingCloseParen[] = "Missing ')' at the end of %s.";
// The number comes before the text here, while kNameTooLong takes the text first; a number read as
// %s would be used as an address.
inline constexpr char kListsTooDeep[] = "Lists are nested more than %d deep in %s.";
// The three dots belong to the text, so they appear even after a name shorter than the 40
// characters shown.
inline constexpr char kNameTooLong[] = "The name '%.40s...' is longer than %d characters.";
inline constexpr char kQuotedValueExpected[] = "A quoted value is expected in %s.";
inline constexpr char kNumberExpected[] = "A number is expected in %s.";
inline constexpr char kValueExpectedIn[] = "A value is expected in %s.";
inline constexpr char kYesNoExpectedIn[] = "yes or no expected in %s.";
// The precision bounds the result: 17 characters before the name, at most 60 of it and 2 after
// make 79, or 80 bytes with the terminator.
inline constexpr char kUnknownSection[] = "Unknown section '%.60s'.";
inline constexpr char kUnknownKeyword[] = "Unknown keyword '%.60s' in %s(...).";
// The section comes first and the text found second, the reverse of kUnknownKeyword, which takes
// the keyword first. Both are strings, so a swap compiles and merely prints a misleading message.
inline constexpr char kAttributeExpected[] = "Attribute expected in %s(...), found '%.60s'.";
inline constexpr char kNeedsKind[] = "%s needs %s.";
inline constexpr char kNeedsText[] = "%s needs a text.";
inline constexpr char kNeedsYesNo[] = "%s needs yes or no.";
inline constexpr char kCannotBeSetHere[] = "%s cannot be set here.";
inline constexpr char kTakesNoBandNumber[] = "%s takes no band number.";

/* The rowframe section and the bands */
inline constexpr char kRowframeUnknownKeyword[] = "Unknown keyword '%.60s' in rowframe(...).";
// The section's name is fixed in the text, so this takes one argument where kAttributeExpected
// takes two.
inline constexpr char kRowframeAttributeExpected[] = "Attribute expected in rowframe(...), found '%.60s'.";
inline constexpr char kUnitsValues[] = "units must be 0, 1, 2 or 3.";
inline constexpr char kLabelShapeValues[] = "label.shape must be oval, ellipse, rectangle or roundrectangle.";
inline constexpr char kCrosstabDynamicYesNo[] = "crosstab.dynamic needs yes or no.";
inline constexpr char kCrosstabListNeeded[] = "%s needs a list of expressions.";
inline constexpr char kCrosstabNone[] = "The grid has no crosstab for %s.";
inline constexpr char kNoSuchHeaderBand[] = "header[%d] is no header band (header[1] is the first).";

/* Groups */
inline constexpr char kGroupLevelRange[] = "group(...) needs a level from 1 to %d (the number of groups).";
// The level is printed with %ld and must be passed as a long, whereas kGroupLevelRange takes its
// number of groups as an int.
inline constexpr char kGroupLevelTwice[] = "Two groups have the level %ld.";
inline constexpr char kGroupUnknownKeyword[] = "Unknown keyword '%.60s' in group(...).";
inline constexpr char kGroupNeedsNumber[] = "%s of group %ld needs a number.";
inline constexpr char kGroupNeedsYesNo[] = "%s of group %ld needs yes or no.";
inline constexpr char kGroupKeysQuoted[] = "The keys of group %ld must be quoted expressions.";
inline constexpr char kGroupEmptyKey[] = "Group %ld has an empty key.";
inline constexpr char kGroupSortQuoted[] = "The sort of group %ld must be quoted.";

/* Objects */
inline constexpr char kUnknownBand[] = "%s(...) names the unknown band '%.60s'.";
inline constexpr char kObjectNeedsName[] = "name of %s(...) needs a name.";
inline constexpr char kSlideupValues[] = "slideup must be allabove, directlyabove or no.";
inline constexpr char kRowInDetailFromOne[] = "row_in_detail counts from 1.";
inline constexpr char kNoSuchColumn[] = "%s(...) shows column %d, which the table does not have.";
inline constexpr char kNotBlobColumn[] = "%s(...) shows column %d, which is no blob column.";
inline constexpr char kComputeNotQuoted[] = "The expression of compute(...) must be quoted.";

/* The table section: columns, arguments, sources and methods */
inline constexpr char kTableTwice[] = "The syntax has more than one table section.";
inline constexpr char kTableUnknownKeyword[] = "Unknown keyword '%.60s' in the table section.";
inline constexpr char kColumnExpected[] = "column=( ... ) expected for column %d.";
inline constexpr char kColumnUnknownKeyword[] = "Unknown keyword '%.60s' in column %d of the table.";
// Column number first, then the type's text; kColumnUnknownKeyword just above has them the other
// way round, so the two formats cannot share one argument list.
inline constexpr char kColumnUnknownType[] = "Column %d has the unknown type '%.60s'.";
inline constexpr char kColumnTypeNeedsLength[] = "Column %d: the type %s needs one number in parentheses.";
inline constexpr char kColumnCharNeedsLength[] = "Column %d: char needs its length, as char(n).";
inline constexpr char kColumnTypeTakesNoLength[] = "Column %d: the type %s takes no length.";
inline constexpr char kColumnNeedsYesNo[] = "Column %d: %s needs yes or no.";
inline constexpr char kColumnNeedsText[] = "Column %d: %s needs a text.";
inline constexpr char kColumnNeedsExpression[] = "Column %d: %s needs a quoted expression.";
inline constexpr char kArgumentsExpected[] = "arguments=( (\"name\", type) ... ) expected in the table.";
inline constexpr char kArgumentMalformed[] =
    "Argument %d of the table: (\"name\", type) with a known type expected.";
inline constexpr char kMethodArgumentsExpected[] = "%s.arguments=( ... ) expected in the table.";
inline constexpr char kMethodArgumentName[] = "%s argument %d: (\"name\", ...) expected.";
// Takes one argument more than kMethodArgumentName: after the method's text and the argument's
// number comes the piece that failed, cut at 40 characters.
inline constexpr char kMethodArgumentNotUnderstood[] = "%s argument %d: '%.40s' is not understood.";
inline constexpr char kMethodArgumentNoColumn[] = "Method argument '%.60s' names no column.";
inline constexpr char kTableNeedsQuotedText[] = "%s needs a quoted text in the table.";
inline constexpr char kUnboundYesNo[] = "unbound needs yes or no in the table.";
inline constexpr char kUpdateNeedsTable[] = "update needs the table's name.";
inline constexpr char kUpdatewhereValues[] = "updatewhere must be 0, 1 or 2.";
inline constexpr char kStorageValues[] = "data.storage must be memory or disk.";
inline constexpr char kCrosstabDataQuoted[] = "crosstabdata needs a quoted text.";
inline constexpr char kCrosstabDataRange[] = "crosstabdata(%d) is out of range.";
inline constexpr char kNeedsProcedureName[] = "%s needs the procedure's name.";
inline constexpr char kSourceKindValues[] = "%s must be sql or sp.";
inline constexpr char kEmptyExpression[] = "%s: an empty expression.";

/* The data section (stored rows) */
inline constexpr char kDataTwice[] = "The syntax has more than one data section.";
inline constexpr char kDataWithoutColumns[] = "The data section gives values, but no column keeps any.";
// The values counted come first, the width of a row second. 7 and 3 report 7 values for rows of 3:
// two whole rows and one value left over. Both are ints, so a swap goes unnoticed by the compiler.
inline constexpr char kDataIncompleteRow[] = "The data section ends inside a row (%d values for rows of %d).";
inline constexpr char kDataValuesOnly[] = "The data section holds values only, not '%.60s='.";
// Row, value, column: the text stands between the two numbers.
inline constexpr char kDataValueDoesNotFit[] = "Row %d of the data: the value '%.60s' does not fit column %d.";

/* Describe answers and the syntax writer's words */
inline constexpr char kAnswerUnknown[] = "?"; /* no such property */
inline constexpr char kAnswerError[] = "!";   /* an error, or a property whose owner is not built */
// An array, not a pointer: sizeof gives 4 here and 3 for kNo, the terminator included, so a
// comparison by length must take one off.
inline constexpr char kYes[] = "yes";
inline constexpr char kNo[] = "no";

/* The rows of the subsystems above the model that a compile needs */
inline constexpr char kNoExportBlocks[] = "The export and import settings cannot be read here (%s).";
// Has no period, unlike its neighbours, so that it can stand inside the brackets that
// kNoExportBlocks puts around its %s.
inline constexpr char kBlockNotRead[] = "The block could not be read";
inline constexpr char kNoDefaultLinks[] = "The export and import settings are not available.";
inline constexpr char kNoNameIndex[] = "The name index of the grid is not available.";

/* Modify */
inline constexpr char kModifyError[] = "Modify error at \"%.120s\": %s";
// A whole sentence, because kModifyError ends with its second %s and adds no period after it.
inline constexpr char kModifyEqualsExpected[] = "'=' expected after the property.";
inline constexpr char kModifyTargetExpected[] = "An object, column or property name expected.";
inline constexpr char kModifyTrailing[] = "Unexpected text after the value.";
// Has a placeholder of its own, so it must be formatted before the result goes into kModifyError;
// otherwise the user would see the %.80s itself.
inline constexpr char kModifyUnknownProperty[] = "Unknown property '%.80s'.";
inline constexpr char kModifyNotAvailable[] = "The property '%.80s' is not available in this grid.";
inline constexpr char kModifyNoColumn[] = "There is no column %d.";
inline constexpr char kModifyNoSuchName[] = "There is no object named '%.80s'.";
inline constexpr char kModifyNotAnObject[] = "'%.60s' is not a kind of object that can be created.";
// The limits are part of the text rather than arguments, so a change of the accepted range must be
// repeated here.
inline constexpr char kModifyZoomRange[] = "%s takes a percentage from 10 to 1000.";
inline constexpr char kModifySelection[] = "The selection text '%.80s' names no rows and objects of the grid.";
inline constexpr char kModifyStorageValues[] = "table.data.storage takes memory or disk.";
// Up to 266 characters: 64 before the folder, 200 of it and 2 after. Inside kModifyError, which
// adds up to 140, the whole reaches 406, so a buffer of 256 would not hold either.
inline constexpr char kModifyStorageFile[] = "table.data.storage: no disk file could be opened in the folder '%.200s'.";
inline constexpr char kModifyStorageWrite[] =
    "table.data.storage: the rows could not be written to their disk file in the folder '%.200s'; they stay in memory.";
// Takes no argument, unlike the two storage messages before it. It tells the user where the rows
// are, so it fits only a failure that left them on disk, as kModifyStorageWrite fits only one that
// left them in memory.
inline constexpr char kModifyStorageRead[] =
    "table.data.storage: the rows could not be read back from their disk file; they stay on disk.";
inline constexpr char kModifyBadSort[] = "The sort '%.80s' is not valid.";
// The name opens the sentence without quotes, so an empty name leaves a message that starts with a
// space.
inline constexpr char kInvalidSparseColumn[] = "%.80s is not a valid sparse column.";

}  // namespace qw::grid::model::msg

#endif
