/* The table section: columns with their types and flags, the data source and its stored select
 * (retrieval-argument references replaced by the byte 0x01, with one marker per reference), the
 * retrieval arguments, update settings, stored-procedure methods, sort, filter and the crosstab
 * header-key lines. Column computes, validation rules, sort and filter are parsed once the parse
 * context exists (buildTableExpressions). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/model/compiler.h"

namespace rfmodel {
namespace {

/* ---- keyword tables */
enum TableAttr : uint16_t {
    // The delete, insert and update names must stay grouped in this order: buildTable finds the
    // method of a keyword by comparing its id with TA_DELETE_TYPE and TA_INSERT_TYPE. A new value
    // placed among them could send a keyword to the wrong method.
    TA_ARGUMENTS, TA_CROSSTABDATA, TA_DATA_STORAGE, TA_DELETE_ARGUMENTS, TA_DELETE_METHOD, TA_DELETE_TYPE,
    TA_FILTER, TA_INSERT_ARGUMENTS, TA_INSERT_METHOD, TA_INSERT_TYPE, TA_LANGUAGE, TA_PROCEDURE, TA_RETRIEVE,
    TA_RETRIEVE_ASNEEDED, TA_SORT, TA_UNBOUND, TA_UPDATE, TA_UPDATE_ARGUMENTS, TA_UPDATE_METHOD,
    TA_UPDATE_TYPE, TA_UPDATEKEYINPLACE, TA_UPDATEWHERE, TA_COLUMN
};
constexpr RF_KEYWORD kTableAttrs[] = {
    {"arguments", TA_ARGUMENTS}, {"column", TA_COLUMN}, {"crosstabdata", TA_CROSSTABDATA},
    {"data.storage", TA_DATA_STORAGE}, {"delete.arguments", TA_DELETE_ARGUMENTS},
    {"delete.method", TA_DELETE_METHOD}, {"delete.type", TA_DELETE_TYPE}, {"filter", TA_FILTER},
    {"insert.arguments", TA_INSERT_ARGUMENTS}, {"insert.method", TA_INSERT_METHOD},
    {"insert.type", TA_INSERT_TYPE}, {"language", TA_LANGUAGE}, {"procedure", TA_PROCEDURE},
    {"retrieve", TA_RETRIEVE}, {"retrieve.asneeded", TA_RETRIEVE_ASNEEDED}, {"sort", TA_SORT},
    {"unbound", TA_UNBOUND}, {"update", TA_UPDATE}, {"update.arguments", TA_UPDATE_ARGUMENTS},
    {"update.method", TA_UPDATE_METHOD}, {"update.type", TA_UPDATE_TYPE},
    {"updatekeyinplace", TA_UPDATEKEYINPLACE}, {"updatewhere", TA_UPDATEWHERE},
};

enum ColumnAttr : uint16_t {
    CA_COMPUTE, CA_CRITERIA_DIALOG, CA_DBNAME, CA_IDENTITY, CA_INITIAL, CA_KEY, CA_NAME, CA_TYPE, CA_UPDATE,
    CA_UPDATEWHERECLAUSE, CA_VALIDATION, CA_VALIDATIONMSG, CA_VALUES
};
constexpr RF_KEYWORD kColumnAttrs[] = {
    {"compute", CA_COMPUTE}, {"criteria.dialog", CA_CRITERIA_DIALOG}, {"dbname", CA_DBNAME},
    {"identity", CA_IDENTITY}, {"initial", CA_INITIAL}, {"key", CA_KEY}, {"name", CA_NAME},
    {"type", CA_TYPE}, {"update", CA_UPDATE}, {"updatewhereclause", CA_UPDATEWHERECLAUSE},
    {"validation", CA_VALIDATION}, {"validationmsg", CA_VALIDATIONMSG}, {"values", CA_VALUES},
};

/* Column types: code, value size, display length. char and decimal take "(n)". */
struct ColumnType {
    uint8_t coltype;
    // Both sizes are 0 for char in the table, since columnType works them out from the declared
    // length.
    int32_t length;
    int32_t display;
};
// Each id is the row of the same type in kTypes, so the two tables must be changed together.
constexpr RF_KEYWORD kTypeWords[] = {
    {"blob", 0}, {"char", 1}, {"date", 2}, {"datetime", 3}, {"decimal", 4}, {"long", 5},
    {"number", 6}, {"real", 7}, {"time", 8}, {"timestamp", 9}, {"ulong", 10},
};
// Indexed by the ids of kTypeWords: "long" has id 5 and so reads the sixth row, value size 4 and
// display length 11.
constexpr ColumnType kTypes[] = {
    {RF_COLTYPE_BLOB, 0, 0},        {RF_COLTYPE_CHAR, 0, 0},     {RF_COLTYPE_DATE, 12, 10},
    {RF_COLTYPE_DATETIME, 12, 26},  {RF_COLTYPE_DECIMAL, 16, 30}, {RF_COLTYPE_LONG, 4, 11},
    {RF_COLTYPE_NUMBER, 8, 20},     {RF_COLTYPE_REAL, 4, 14},    {RF_COLTYPE_TIME, 12, 15},
    {RF_COLTYPE_TIMESTAMP, 27, 26}, {RF_COLTYPE_ULONG, 4, 10},
};

/* Argument types; the list forms set the array flag. */
constexpr RF_KEYWORD kArgTypes[] = {
    {"date", RF_ARG_TYPE_DATE},         {"datelist", 0x100 | RF_ARG_TYPE_DATE},
    {"datetime", RF_ARG_TYPE_DATETIME}, {"datetimelist", 0x100 | RF_ARG_TYPE_DATETIME},
    {"number", RF_ARG_TYPE_NUMBER},     {"numberlist", 0x100 | RF_ARG_TYPE_NUMBER},
    {"string", RF_ARG_TYPE_STRING},     {"stringlist", 0x100 | RF_ARG_TYPE_STRING},
    {"time", RF_ARG_TYPE_TIME},         {"timelist", 0x100 | RF_ARG_TYPE_TIME},
};

template <size_t N>
unsigned lookup(const char* word, const RF_KEYWORD (&table)[N])
{
    // A null word gives RF_KEYWORD_NONE, so callers can pass the name of an unnamed item, or a
    // failed valueText, without testing it first.
    return word ? rfKeywordLookup(word, table, N) : RF_KEYWORD_NONE;
}

/* ---- columns */

bool columnType(Compile& c, RF_COLUMN& col, const RawValue& v, int number)
{
    if (v.kind == RV_MISSING) {
        // Returns before any size is set, so the length and display length of the column stay as
        // they were.
        col.coltype = RF_COLTYPE_BLOB_UNTYPED; /* a column without a type text */
        return true;
    }
    // A type is either a bare word, as in long, or a call form, as in char(10). Any other kind
    // leaves word null, which the lookup turns into the unknown-type error.
    const char* word = (v.kind == RV_WORD || v.kind == RV_CALL) ? v.text : nullptr;
    unsigned id = lookup(word, kTypeWords);
    if (id == RF_KEYWORD_NONE)
        return rfSyntaxError(&c.ctx, msg::kColumnUnknownType, number, word ? word : valueText(v) ? valueText(v) : "");
    const ColumnType& t = kTypes[id];
    col.coltype = t.coltype;
    col.length = t.length;
    col.display_length = t.display;
    // Stays -1 when the type was written without parentheses. The tests below use the sign to tell
    // "no length given" from a given 0.
    long n = -1;
    // The call form must hold exactly one number that is not negative. This is checked before the
    // type is looked at, so char(1,2) fails here for any type word.
    if (v.kind == RV_CALL && (v.count != 1 || !valueLong(v.items[0].value, &n) || n < 0))
        return rfSyntaxError(&c.ctx, msg::kColumnTypeNeedsLength, number, word);
    if (t.coltype == RF_COLTYPE_CHAR) {
        if (n < 0)
            return rfSyntaxError(&c.ctx, msg::kColumnCharNeedsLength, number);
        // The value size has one byte more than the declared length: char(10) gives length 11 and
        // display length 10. columnTypeWord takes the 1 off again, so both places must change
        // together.
        col.length = static_cast<int32_t>(n + 1);
        col.display_length = static_cast<int32_t>(n);
    } else if (t.coltype == RF_COLTYPE_DECIMAL) {
        // For decimal the number is the scale, not a size: decimal(2) keeps length 16 and sets
        // scale 2, and a plain decimal gets scale 0.
        col.scale = static_cast<uint16_t>(n < 0 ? 0 : n);
    } else if (n >= 0) {
        return rfSyntaxError(&c.ctx, msg::kColumnTypeTakesNoLength, number, word);
    }
    return true;
}

} // namespace

/* A values text as a code table: entries "display<TAB>data" separated by "/", "//" one "/". */
bool codeTable(Compile& c, const char* text, RF_CODE_TABLE** out)
{
    // A false result is reported as lack of memory, whatever the text holds.
    if (rfCodeTableFromValues(c.ctx.stg, c.ctx.pool, text, out))
        return true;
    return rfSyntaxNoMemory(&c.ctx);
}

namespace {

// Fills one column from its attribute list, in the order written, so a repeated attribute
// overrides the earlier one. Expressions are only checked for their kind here;
// buildTableExpressions walks the same list again to parse them.
bool buildColumn(Compile& c, RF_COLUMN& col, const RawValue& list, int number)
{
    if (list.kind != RV_LIST)
        return rfSyntaxError(&c.ctx, msg::kColumnExpected, number);
    // Remembers whether a type attribute was seen at all, because the column must still get a
    // coltype when none is given.
    bool typed = false;
    for (int i = 0; i < list.count; i++) {
        const RawItem& item = list.items[i];
        unsigned id = lookup(item.name, kColumnAttrs);
        if (id == RF_KEYWORD_NONE)
            return rfSyntaxError(&c.ctx, msg::kColumnUnknownKeyword,
                                 item.name ? item.name : valueText(item.value) ? valueText(item.value) : "", number);
        // Read for every attribute but used only by the yes/no ones; a negative result means the
        // value is neither yes nor no.
        int yes = valueBool(item.value);
        switch (id) {
        case CA_TYPE:
            if (!columnType(c, col, item.value, number))
                return false;
            typed = true;
            break;
        case CA_UPDATE:
        case CA_KEY:
        case CA_IDENTITY:
        case CA_CRITERIA_DIALOG:
        case CA_UPDATEWHERECLAUSE: {
            if (yes < 0)
                return rfSyntaxError(&c.ctx, msg::kColumnNeedsYesNo, number, item.name);
            uint16_t bit = id == CA_UPDATE ? RF_COLF_UPDATE
                           : id == CA_KEY ? RF_COLF_KEY
                           : id == CA_IDENTITY ? RF_COLF_IDENTITY
                           : id == CA_CRITERIA_DIALOG ? RF_COLF_CRITERIA_DIALOG
                                                      : RF_COLF_NOT_IN_WHERE;
            // updatewhereclause=no gives yes = 0, turned into 1 here, so the bit is set.
            // updatewhereclause=yes clears it.
            if (id == CA_UPDATEWHERECLAUSE)
                yes = !yes; /* the bit means "left out of the WHERE clause" */
            col.flags = static_cast<uint16_t>(yes ? (col.flags | bit) : (col.flags & ~bit));
            break;
        }
        case CA_NAME:
        case CA_DBNAME:
        case CA_INITIAL:
        case CA_VALUES: {
            const char* text = valueText(item.value);
            if (!text)
                return rfSyntaxError(&c.ctx, msg::kColumnNeedsText, number, item.name);
            // Only the column name is lowered; the database name, initial value and values text
            // keep their case.
            char* s = id == CA_NAME ? lowerCopy(c, text) : copy(c, text);
            if (!s)
                return false;
            char** slot = id == CA_NAME ? &col.name : id == CA_DBNAME ? &col.db_name : id == CA_INITIAL ? &col.initial : &col.values;
            *slot = s;
            // The code table is built from the stored copy, not from the raw text.
            if (id == CA_VALUES && !codeTable(c, s, &col.code_table))
                return false;
            break;
        }
        default: /* compute, validation, validationmsg: parsed with the context */
            // Insisting on a string here lets buildTableExpressions use the text of these
            // attributes without checking the kind again.
            if (item.value.kind != RV_STRING)
                return rfSyntaxError(&c.ctx, msg::kColumnNeedsExpression, number, item.name);
            // The mark is set before the expression is parsed because buildTable counts computed
            // columns and builds the key list from it at the end of its own pass.
            if (id == CA_COMPUTE)
                col.marks |= RF_COLM_NOT_FETCHED;
            break;
        }
    }
    if (!typed)
        col.coltype = RF_COLTYPE_BLOB_UNTYPED;
    return true;
}

/* ---- arguments: (("name", type), ...) */
bool buildArguments(Compile& c, RF_DEFINITION* def, const RawValue& v)
{
    if (v.kind != RV_LIST)
        return rfSyntaxError(&c.ctx, msg::kArgumentsExpected);
    // One block holds the header and the declarations. The count is raised from the value alloc
    // leaves in it, so this relies on zeroed memory.
    auto* list = static_cast<RF_ARG_LIST*>(alloc(c, offsetof(RF_ARG_LIST, entries) + sizeof(RF_ARG_DECL) * (v.count + 1)));
    if (!list)
        return false;
    for (int i = 0; i < v.count; i++) {
        const RawValue& a = v.items[i].value;
        // An argument must be a pair of name and type. Any other shape leaves name null, which
        // makes type RF_KEYWORD_NONE and ends in the same error as an unknown type word.
        const char* name = a.kind == RV_LIST && a.count == 2 ? valueText(a.items[0].value) : nullptr;
        unsigned type = name ? lookup(valueText(a.items[1].value), kArgTypes) : RF_KEYWORD_NONE;
        if (type == RF_KEYWORD_NONE)
            return rfSyntaxError(&c.ctx, msg::kArgumentMalformed, i + 1);
        RF_ARG_DECL& d = rfArgEntries(list)[list->count++];
        d.name = copy(c, name);
        // The low byte is the type and bit 0x100 the list form: "numberlist" is stored as
        // RF_ARG_TYPE_NUMBER with array 1, "number" as the same type with array 0.
        d.type = static_cast<uint16_t>(type & 0xFF);
        d.array = (type & 0x100) ? 1 : 0;
        if (!d.name)
            return false;
    }
    // Attached only once each entry is complete, so a failure halfway leaves the definition
    // without the partial list.
    def->args = list;
    return true;
}

bool nameChar(unsigned char ch)
{
    // Bytes from 128 up count as name characters, so names with national letters are read to their
    // end.
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
           ch == '$' || ch == '#' || ch >= 128;
}

/* The stored select: each ":name" of a declared argument becomes 0x01 with a marker. A painter
 * select is scanned in full; SQL is scanned outside its single-quoted literals. */
bool storeSelect(Compile& c, RF_DEFINITION* def, const char* text)
{
    // The output cannot outgrow the input, since a reference of at least two bytes shrinks to one.
    // The same length plus the terminator is therefore enough.
    size_t n = strlen(text);
    char* out = static_cast<char*>(alloc(c, n + 1));
    // There can be no more references than colons, so counting colons gives an upper bound for the
    // markers, with one entry to spare.
    int capacity = 1;
    for (const char* s = text; *s; s++)
        capacity += *s == ':';
    auto* markers = static_cast<RF_ARG_MARKERS*>(alloc(c, offsetof(RF_ARG_MARKERS, entries) + sizeof(RF_ARG_MARKER) * capacity));
    if (!out || !markers)
        return false;
    // With a painter select the quote test below is skipped, so literal stays false and references
    // inside quotes are replaced too.
    bool painter = _strnicmp(text, "QWSELECT", 8) == 0;
    bool dbcs = IsDBCS() != 0;
    bool literal = false;
    size_t o = 0;
    for (size_t i = 0; i < n;) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        // Both bytes of a double-byte character are copied together, so the second is never taken
        // for a quote or a colon. The test of the next byte keeps a lone lead byte at the end from
        // running past the terminator.
        if (dbcs && IsDBCSLeadByte(ch) && text[i + 1]) {
            out[o++] = text[i++];
            out[o++] = text[i++];
            continue;
        }
        // A doubled quote inside a literal flips the state twice and so leaves it unchanged: in
        // 'it''s :x' the :x is still inside the literal and is kept as text.
        if (ch == '\'' && !painter)
            literal = !literal;
        if (ch == ':' && !literal && def->args) {
            size_t len = 0;
            while (i + 1 + len < n && nameChar(static_cast<unsigned char>(text[i + 1 + len])))
                len++;
            int index = -1;
            for (unsigned a = 0; len > 0 && a < def->args->count; a++) {
                const char* name = rfArgEntries(def->args)[a].name;
                // The lengths must agree before the names are compared, so ":id2" does not match
                // an argument "id". Case is ignored, and the first declared match wins.
                if (strlen(name) == len && _strnicmp(name, text + i + 1, len) == 0) {
                    index = static_cast<int>(a);
                    break;
                }
            }
            if (index >= 0) {
                // Room for the colon, the name and a terminator. Only the first two are copied, so
                // the terminator comes from the zeroed block.
                char* reference = static_cast<char*>(alloc(c, len + 2));
                if (!reference)
                    return false;
                memcpy(reference, text + i, len + 1);
                RF_ARG_MARKER& m = rfMarkerEntries(markers)[markers->count++];
                m.reference = reference;
                m.index = static_cast<uint16_t>(index);
                // With "id" declared first, "where a = :id" is stored as "where a = " and the byte
                // 0x01, with a marker holding ":id" and index 0. Markers follow the order of the
                // 0x01 bytes, and an argument used twice gets two of them.
                out[o++] = 0x01;
                i += len + 1;
                continue;
            }
        }
        // A colon that starts no declared name lands here as well and is copied as plain text.
        out[o++] = text[i++];
    }
    out[o] = 0;
    def->select = out;
    def->markers = markers;
    return true;
}

/* ---- stored-procedure methods: <op>.method, <op>.type, <op>.arguments */
bool methodArguments(Compile& c, RF_METHOD& m, const RawValue& v, const char* op)
{
    if (v.kind != RV_LIST)
        return rfSyntaxError(&c.ctx, msg::kMethodArgumentsExpected, op);
    m.args = static_cast<RF_METHOD_ARG*>(alloc(c, sizeof(RF_METHOD_ARG) * (v.count + 1)));
    if (!m.args)
        return false;
    // Bare words and the field each one sets, through a member pointer. A later word for the same
    // field overrides an earlier one.
    static const struct {
        const char* word;
        uint16_t RF_METHOD_ARG::*field;
        uint16_t value;
    } kWords[] = {
        {"unused", &RF_METHOD_ARG::source, RF_MARG_UNUSED}, {"in", &RF_METHOD_ARG::direction, 1},
        {"out", &RF_METHOD_ARG::direction, 2},              {"inout", &RF_METHOD_ARG::direction, 3},
        {"orig", &RF_METHOD_ARG::value, 4},                 {"new", &RF_METHOD_ARG::value, 5},
    };
    for (int i = 0; i < v.count; i++) {
        const RawValue& a = v.items[i].value;
        if (a.kind != RV_LIST || a.count < 1 || a.items[0].value.kind != RV_STRING)
            return rfSyntaxError(&c.ctx, msg::kMethodArgumentName, op, i + 1);
        RF_METHOD_ARG& arg = m.args[m.arg_count++];
        arg.name = copy(c, a.items[0].value.text);
        // Direction 1 is "in", so an argument that names no direction counts as input.
        arg.direction = 1;
        // Starts at 1 because item 0 is the name. For ("p", column="id", inout, orig) the result
        // is source RF_MARG_COLUMN, compute_name "id", direction 3 and value 4.
        for (int j = 1; j < a.count; j++) {
            const RawItem& it = a.items[j];
            const char* text = valueText(it.value);
            bool known = false;
            if (it.name && text) {
                if (strcmp(it.name, "column") == 0) {
                    arg.source = RF_MARG_COLUMN;
                    // The number cannot be looked up yet, as the columns may come later in the
                    // section; compute_name holds the column name until the end of buildTable.
                    arg.compute_name = copy(c, text); /* resolved to a number below */
                    known = true;
                } else if (strcmp(it.name, "compute") == 0) {
                    arg.source = RF_MARG_COMPUTE;
                    arg.compute_name = copy(c, text);
                    known = true;
                } else if (strcmp(it.name, "expression") == 0) {
                    arg.source = RF_MARG_EXPRESSION;
                    known = true; /* parsed with the context */
                }
            } else if (text) {
                for (const auto& w : kWords)
                    if (_stricmp(text, w.word) == 0) {
                        arg.*w.field = w.value;
                        known = true;
                    }
            }
            if (!known)
                return rfSyntaxError(&c.ctx, msg::kMethodArgumentNotUnderstood, op, i + 1,
                                     it.name ? it.name : text ? text : "");
        }
    }
    return true;
}

RF_EXPR_NODE* parseIn(Compile& c, const char* text, unsigned kind, const char* what)
{
    return parseRoot(c, text, kind, 0, what);
}

} // namespace

// Turns a stored column back into its type text, the reverse of columnType. Only char and decimal
// are written to buf, for example "char(10)" for length 11; other types return a constant word and
// leave buf untouched, so callers must use the returned pointer.
const char* columnTypeWord(const RF_COLUMN& col, char* buf, size_t size)
{
    for (const RF_KEYWORD& word : kTypeWords) {
        if (kTypes[word.id].coltype != col.coltype)
            continue;
        if (col.coltype == RF_COLTYPE_CHAR)
            snprintf(buf, size, "char(%ld)", static_cast<long>(col.length - 1));
        else if (col.coltype == RF_COLTYPE_DECIMAL)
            snprintf(buf, size, "decimal(%u)", col.scale);
        else
            return word.name;
        return buf;
    }
    return "blob"; /* a column declared without a type */
}

// Collects the numbers of the key columns that are fetched, in column order. With keys 1, 2 and 3,
// where 2 is computed, the list holds 1 and 3. It works in two passes, first to size the list and
// then to fill it, so both must use the same test.
bool buildKeyList(Compile& c, RF_DEFINITION* def)
{
    auto key = [def](int i) {
        return (def->columns[i].flags & RF_COLF_KEY) && !(def->columns[i].marks & RF_COLM_NOT_FETCHED);
    };
    int keys = 0;
    for (int i = 1; i < def->column_limit; i++)
        keys += key(i);
    auto* list = static_cast<RF_KEY_LIST*>(alloc(c, sizeof(uint16_t) * (keys + 2)));
    if (!list)
        return false;
    for (int i = 1; i < def->column_limit; i++)
        if (key(i))
            list->columns[list->count++] = static_cast<uint16_t>(i);
    // The old list is given up only after the new one is complete, so a failed allocation leaves
    // the definition with the list it had.
    qwstg_fee(c.ctx.stg, def->keys);
    def->keys = list;
    return true;
}

// Builds the definition in one pass over the section, then finishes what depends on several items
// at once: the select, the column totals, the key list and the column names in method arguments.
// Items may therefore come in any order.
bool buildTable(Compile& c, const RawSection& s)
{
    RF_DEFINITION* def = c.ctx.instance->definition;
    // The column array is allocated even when the section has no columns, so a pointer that is set
    // shows that a table was already built.
    if (def->columns)
        return rfSyntaxError(&c.ctx, msg::kTableTwice);
    // Columns are counted first so that the array is allocated once at its final size; the main
    // loop then indexes it by running number.
    int columns = 0;
    for (int i = 0; i < s.count; i++)
        columns += s.items[i].name && strcmp(s.items[i].name, "column") == 0;
    def->columns = static_cast<RF_COLUMN*>(alloc(c, sizeof(RF_COLUMN) * (columns + 1)));
    if (!def->columns)
        return false;
    // Columns are numbered from 1 and slot 0 is not used. Three columns give a limit of 4, and
    // loops run from 1 while below it.
    def->column_limit = static_cast<int16_t>(columns + 1);
    def->source_kind = RF_SOURCE_NONE;
    const char* select = nullptr;
    int number = 0;
    for (int i = 0; i < s.count; i++) {
        const RawItem& item = s.items[i];
        unsigned id = lookup(item.name, kTableAttrs);
        if (id == RF_KEYWORD_NONE)
            return rfSyntaxError(&c.ctx, msg::kTableUnknownKeyword,
                                 item.name ? item.name : valueText(item.value) ? valueText(item.value) : "");
        const char* text = valueText(item.value);
        long n = 0;
        int yes = valueBool(item.value);
        int op = -1;
        switch (id) {
        case TA_COLUMN:
            number++;
            if (!buildColumn(c, def->columns[number], item.value, number))
                return false;
            break;
        case TA_RETRIEVE:
        case TA_PROCEDURE:
            if (!text)
                return rfSyntaxError(&c.ctx, msg::kTableNeedsQuotedText, item.name);
            def->source_kind = id == TA_RETRIEVE ? RF_SOURCE_RETRIEVE : RF_SOURCE_PROCEDURE;
            // Only remembered here, because the arguments that its references need may come later
            // in the section. If several sources are given, the last text is the one stored.
            select = text;
            break;
        case TA_UNBOUND:
            if (yes < 0)
                return rfSyntaxError(&c.ctx, msg::kUnboundYesNo);
            // unbound=no changes nothing, so it does not undo a retrieve or procedure given before
            // it.
            if (yes)
                def->source_kind = RF_SOURCE_UNBOUND;
            break;
        case TA_UPDATE:
            // The message is for a missing text; when the copy fails, only false is returned.
            if (!text || !(def->update_table = copy(c, text)))
                return text ? false : rfSyntaxError(&c.ctx, msg::kUpdateNeedsTable);
            break;
        case TA_UPDATEWHERE:
            if (!valueLong(item.value, &n) || n < 0 || n > 2)
                return rfSyntaxError(&c.ctx, msg::kUpdatewhereValues);
            def->where_option = static_cast<uint16_t>(n);
            break;
        case TA_UPDATEKEYINPLACE:
        case TA_RETRIEVE_ASNEEDED:
            if (yes < 0)
                return rfSyntaxError(&c.ctx, msg::kNeedsYesNo, item.name);
            if (id == TA_UPDATEKEYINPLACE)
                def->flags = yes ? (def->flags | RF_DEFF_KEY_IN_PLACE) : (def->flags & ~RF_DEFF_KEY_IN_PLACE);
            else
                def->retrieve_flags = yes ? (def->retrieve_flags | RF_RETRIEVE_AS_NEEDED)
                                          : (def->retrieve_flags & ~RF_RETRIEVE_AS_NEEDED);
            break;
        case TA_ARGUMENTS:
            if (!buildArguments(c, def, item.value))
                return false;
            break;
        case TA_SORT:
        case TA_FILTER:
        case TA_LANGUAGE:
            if (!text)
                return rfSyntaxError(&c.ctx, msg::kTableNeedsQuotedText, item.name);
            if (!(*(id == TA_SORT ? &def->sort_text : id == TA_FILTER ? &def->filter_text : &def->language) = copy(c, text)))
                return false;
            break;
        case TA_DATA_STORAGE:
            if (text && _stricmp(text, "memory") == 0)
                def->storage_mode = RF_STORAGE_MEMORY;
            else if (text && _stricmp(text, "disk") == 0)
                def->storage_mode = RF_STORAGE_DISK;
            else
                return rfSyntaxError(&c.ctx, msg::kStorageValues);
            break;
        case TA_CROSSTABDATA: {
            if (!text)
                return rfSyntaxError(&c.ctx, msg::kCrosstabDataQuoted);
            char* line = copy(c, text);
            if (!line)
                return false;
            // A negative index means the keyword was written without one, and the text then goes
            // to the single crosstab_data field instead of the numbered lines.
            if (item.index < 0) {
                def->crosstab_data = line;
                break;
            }
            if (item.index < 1 || item.index > 1000)
                return rfSyntaxError(&c.ctx, msg::kCrosstabDataRange, item.index);
            if (item.index > def->crosstab_data_count) {
                auto* grown = static_cast<char**>(qwstg_realc(c.ctx.stg, def->crosstab_data_lines,
                                                              sizeof(char*) * item.index, c.ctx.pool));
                if (!grown)
                    return rfSyntaxError(&c.ctx, msg::kNoMemory);
                for (int k = def->crosstab_data_count; k < item.index; k++)
                    grown[k] = nullptr;
                def->crosstab_data_lines = grown;
                def->crosstab_data_count = item.index;
            }
            def->crosstab_data_lines[item.index - 1] = line;
            break;
        }
        default: { /* the methods */
            // Works by the order of TableAttr: of the keywords that reach this default, the delete
            // ones come first, then insert, then update. insert.type is above TA_DELETE_TYPE but
            // not above TA_INSERT_TYPE, so it selects the insert method.
            op = id <= TA_DELETE_TYPE ? RF_METHOD_DELETE : id <= TA_INSERT_TYPE ? RF_METHOD_INSERT : RF_METHOD_UPDATE;
            static const char* const kOps[] = {"delete", "insert", "update"};
            RF_METHOD& m = def->methods[op];
            if (id == TA_DELETE_METHOD || id == TA_INSERT_METHOD || id == TA_UPDATE_METHOD) {
                if (!text || !(m.procedure = copy(c, text)))
                    return text ? false : rfSyntaxError(&c.ctx, msg::kNeedsProcedureName, item.name);
            } else if (id == TA_DELETE_TYPE || id == TA_INSERT_TYPE || id == TA_UPDATE_TYPE) {
                if (text && _stricmp(text, "sql") == 0)
                    m.kind = 0;
                else if (text && _stricmp(text, "sp") == 0)
                    m.kind = 1;
                else
                    return rfSyntaxError(&c.ctx, msg::kSourceKindValues, item.name);
            } else if (!methodArguments(c, m, item.value, kOps[op])) {
                return false;
            }
            break;
        }
        }
    }
    // Must come after the loop, when def->args is set; without the arguments no reference would be
    // recognised and the colons would stay in the text.
    if (select && !storeSelect(c, def, select))
        return false;
    /* the derived facts of the column set */
    for (int i = 1; i <= columns; i++) {
        RF_COLUMN& col = def->columns[i];
        if (col.coltype == RF_COLTYPE_BLOB || col.coltype == RF_COLTYPE_BLOB_UNTYPED) {
            def->has_blob_columns = 1;
            def->blob_column_count++;
        }
        if (col.marks & RF_COLM_NOT_FETCHED)
            def->computed_column_count++;
        // Ends as the widest display length: with char(40) and datetime, which has 26, it becomes
        // 40.
        if (col.display_length > def->text_limit)
            def->text_limit = col.display_length;
    }
    if (!buildKeyList(c, def))
        return false;
    for (auto& m : def->methods)
        for (int a = 0; a < m.arg_count; a++) {
            RF_METHOD_ARG& arg = m.args[a];
            if (arg.source != RF_MARG_COLUMN)
                continue;
            // Column numbers start at 1, so 0 means "not found yet" and also ends the search at
            // the first match. The names are compared without case.
            for (int i = 1; i <= columns && !arg.column; i++)
                if (def->columns[i].name && _stricmp(def->columns[i].name, arg.compute_name) == 0)
                    arg.column = static_cast<uint16_t>(i);
            if (!arg.column)
                return rfSyntaxError(&c.ctx, msg::kMethodArgumentNoColumn, arg.compute_name);
        }
    return true;
}

// Second pass over the section that buildTable has already accepted, run when expressions can be
// parsed. It relies on that pass for the column array, the method arguments and the kinds of the
// raw values.
bool buildTableExpressions(Compile& c, const RawSection& s)
{
    RF_DEFINITION* def = c.ctx.instance->definition;
    int number = 0;
    for (int i = 0; i < s.count; i++) {
        const RawItem& item = s.items[i];
        if (!item.name)
            continue;
        if (strcmp(item.name, "column") == 0) {
            // Counts the column items just as buildTable did, so the same item reaches the same
            // column.
            RF_COLUMN& col = def->columns[++number];
            for (int j = 0; j < item.value.count; j++) {
                const RawItem& a = item.value.items[j];
                unsigned id = lookup(a.name, kColumnAttrs);
                // Names the place for error messages, for example "column 3 validation"; snprintf
                // cuts longer text to fit.
                char what[48];
                snprintf(what, sizeof what, "column %d %s", number, a.name ? a.name : "");
                if (id == CA_COMPUTE) {
                    col.compute = reinterpret_cast<RF_ATTR_VALUE*>(parseIn(c, a.value.text, RF_ANY_ROOT, what));
                    // An empty result without an error means there is no compute to run, so the
                    // mark set by buildColumn is taken off again.
                    if (!col.compute && !c.ctx.error)
                        col.marks &= ~RF_COLM_NOT_FETCHED;
                } else if (id == CA_VALIDATION) {
                    col.validation = parseIn(c, a.value.text, RF_ROOT_BOOLEAN, what);
                } else if (id == CA_VALIDATIONMSG) {
                    col.validation_msg = parseIn(c, a.value.text, RF_ROOT_STRING, what);
                }
                // One test serves all three parses, because a null result alone does not mean
                // failure; only the error in the context does.
                if (c.ctx.error)
                    return false;
            }
        } else if (strstr(item.name, ".arguments") && item.value.kind == RV_LIST) {
            int op = item.name[0] == 'd' ? RF_METHOD_DELETE : item.name[0] == 'i' ? RF_METHOD_INSERT : RF_METHOD_UPDATE;
            RF_METHOD& m = def->methods[op];
            // methodArguments adds one entry per list item, so position a is the same argument in
            // the raw list and in m.args.
            for (int a = 0; a < item.value.count && a < m.arg_count; a++) {
                const RawValue& list = item.value.items[a].value;
                for (int j = 1; j < list.count; j++)
                    if (list.items[j].name && strcmp(list.items[j].name, "expression") == 0 &&
                        !(m.args[a].expression = parseIn(c, list.items[j].value.text, RF_ANY_ROOT, item.name)))
                        return c.ctx.error ? false : rfSyntaxError(&c.ctx, msg::kEmptyExpression, item.name);
            }
        }
    }
    return true;
}

} // namespace rfmodel

const char* rfColumnTypeWord(const RF_COLUMN* column, char* buf, size_t size)
{
    // The column is dereferenced at once and must not be null.
    return rfmodel::columnTypeWord(*column, buf, size);
}
