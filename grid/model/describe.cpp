/* Describe: the request's items (separated by blanks) each answer one line, joined by "\n". An
 * item is target.path; the target is rowframe, #n (a column), an object name (through the name
 * index), a band name, or else the whole path is taken as a rowframe property (so DATA.XML and
 * EXPORT.PDF.METHOD work without the prefix). Unknown properties answer "?", errors and
 * properties whose owner is not built answer "!". Values are the stored texts, unquoted and
 * unescaped. Object, band and rowframe attributes are found in the compiler's keyword tables. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include "grid/model/attrs.h"
#include "grid/model/hooks.h"

namespace rfmodel {
namespace {

/* One answer line, built in the grid's storage. */
struct Line {
    RF_SYNTAX_WRITER w;
    // The writer starts with no text at all; w.text stays null until something is appended, so
    // whoever reads it has to treat null as the empty answer, as rfDescribeCore does.
    explicit Line(RF_INSTANCE* inst) : w{inst->stg, inst->stg_pool, nullptr, 0, 0, 0} {}
    // The line owns its text until here, so rfDescribeCore has to append it to the whole answer
    // before the Line goes out of scope.
    ~Line() { qwstg_fee(w.stg, w.text); }
    // Null is written as the empty text, which lets callers pass stored pointers such as
    // def->sort_text or an object's name without testing them first.
    void put(const char* text) { rfWriterAppend(&w, text ? text : ""); }
    void number(long n) { rfWriterPrintf(&w, "%ld", n); }
    void yesno(bool yes) { put(yes ? msg::kYes : msg::kNo); }
};

/* The value of a generic attribute (base null: a pointer sub-block never made, so the value is
 * the empty one). False for a kind the section's own code answers. */
bool genericValue(const AttrDesc& d, const char* base, Line& line)
{
    const char* b = base;
    // With no block to read, the answer depends on the kind alone: empty text, no, or 0.
    // AK_SPECIAL is let through, since it reads nothing from base here and ends in the switch's
    // default.
    if (!base && d.kind != AK_SPECIAL) {
        if (d.kind <= AK_TEXT || d.kind == AK_EDIT_TEXT || d.kind == AK_EDIT_FMT)
            line.put("");
        else if (d.kind == AK_FLAG8 || d.kind == AK_FLAG16 || d.kind == AK_BIT16 || d.kind == AK_BIT32)
            line.yesno(false);
        else
            line.number(0);
        return true;
    }
    // These kinds store a pointer whose text has to be fetched through rootText, so they are
    // answered before the switch reads fields directly.
    if (holdsRoot(d.kind)) {
        line.put(rootText(fieldAt<const void*>(b, d.offset)));
        return true;
    }
    switch (d.kind) {
    case AK_TEXT:
    case AK_EDIT_TEXT:
        line.put(fieldAt<const char*>(b, d.offset));
        return true;
    case AK_I16:
    case AK_EDIT_I16:
        line.number(fieldAt<int16_t>(b, d.offset));
        return true;
    case AK_I32:
        line.number(fieldAt<int32_t>(b, d.offset));
        return true;
    case AK_FLAG8:
        line.yesno(fieldAt<uint8_t>(b, d.offset) != 0);
        return true;
    case AK_FLAG16:
    case AK_EDIT_FLAG16:
        line.yesno(fieldAt<uint16_t>(b, d.offset) != 0);
        return true;
    case AK_BIT16:
        // For the plain bit kinds, extra is the mask inside the field.
        line.yesno((fieldAt<uint16_t>(b, d.offset) & d.extra) != 0);
        return true;
    case AK_BIT32:
        line.yesno((fieldAt<uint32_t>(b, d.offset) & d.extra) != 0);
        return true;
    case AK_EDIT_BIT:
        // The mask is in extra2 because extra of an edit attribute already holds the edit style
        // that objectProperty compares.
        line.yesno((fieldAt<uint32_t>(b, d.offset) & d.extra2) != 0);
        return true;
    case AK_EDIT_CASE: {
        uint32_t flags = fieldAt<uint32_t>(b, d.offset);
        // Two neighbouring bits hold the case: extra2 is upper and the bit just below it is lower.
        // With extra2 0x20, flags 0x20 answer "upper", 0x10 "lower", neither "any"; upper wins
        // when both are set.
        line.put((flags & d.extra2) ? "upper" : (flags & (d.extra2 >> 1)) ? "lower" : "any");
        return true;
    }
    default:
        return false;
    }
}

/* ---- objects */
void objectProperty(RF_GOB* g, const char* attr, Line& line)
{
    ObjectKind k{};
    if (!objectKindOf(g->kind, &k))
        return line.put(msg::kAnswerUnknown);
    Found f{};
    // The block of the object's own kind is searched before the one common to objects, so a name
    // found in both is answered from the part. Each lookup also leaves in f the base that the
    // descriptor's offset counts from.
    bool found = (k.part && g->part && lookupAttr(*k.part, static_cast<char*>(g->part), attr, &f)) ||
                 (k.common && lookupAttr(kObjectBlock, reinterpret_cast<char*>(g), attr, &f));
    if (!found) {
        // The word for the object's kind is a fallback only: an attribute called "type" in either
        // table would have been found above and is answered from there.
        if (_stricmp(attr, "type") == 0)
            return line.put(objectKindWord(g->kind));
        return line.put(msg::kAnswerUnknown);
    }
    const AttrDesc& d = *f.desc;
    // The range test relies on the edit kinds lying next to each other in the enumeration, and the
    // cast on their being used for columns only. For them extra is the edit style the attribute
    // belongs to.
    if (d.kind >= AK_EDIT_BIT && d.kind <= AK_EDIT_FLAG16 &&
        (static_cast<RF_GOB_COLUMN*>(g->part)->edit_flags & RF_EDIT_KIND_MASK) != d.extra)
        return line.put(msg::kAnswerUnknown); /* an attribute of another edit style */
    if (d.kind != AK_SPECIAL) {
        if (!genericValue(d, f.base, line))
            line.put(msg::kAnswerUnknown);
        return;
    }
    // For a special attribute extra is neither mask nor style but the code that selects the answer
    // below.
    switch (d.extra) {
    case SP_BAND:
    case SP_CROSSTAB_BAND:
        return line.put(g->band && g->band->name ? g->band->name : "");
    case SP_NAME:
        return line.put(g->name);
    case SP_SLIDEUP:
        // The wider setting is tested first, so an object with both flags answers "allabove".
        return line.put((g->flags & RF_GOBF_SLIDEUP_ALL) ? "allabove" : (g->flags & RF_GOBF_SLIDEUP_DIRECT) ? "directlyabove" : msg::kNo);
    case SP_ROW_IN_DETAIL:
        // The stored value counts from 0 and the answer from 1: a stored 0 is answered as 1.
        return line.number(static_cast<RF_GOB_COLUMN*>(g->part)->row_in_detail + 1);
    default:
        return line.put(msg::kAnswerUnknown);
    }
}

// The name must already be in lower case, since the search is made with it as given; describeItem
// lowers it first. A grid without a name index has no object to find here.
RF_GOB* objectByName(RF_INSTANCE* inst, const char* lower_name)
{
    if (inst->name_index) {
        auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(inst->name_index, lower_name));
        return e ? e->object : nullptr;
    }
    return nullptr;
}

/* ---- columns (#n) */
void columnProperty(RF_INSTANCE* inst, int number, const char* attr, Line& line)
{
    RF_DEFINITION* def = inst->definition;
    // The limit is exclusive and slot 0 is not addressable: with column_limit 5, #1 to #4 are
    // answered and #0 and #5 give the error answer.
    if (number < 1 || number >= def->column_limit)
        return line.put(msg::kAnswerError);
    RF_COLUMN& col = def->columns[number];
    // Room for the column type's word. It has to live as long as kTexts, whose entry may point
    // into it.
    char buf[32];
    struct Flag {
        const char* name;
        uint16_t bit;
        bool inverted;
    };
    static const Flag kFlags[] = {{"update", RF_COLF_UPDATE, false},          {"key", RF_COLF_KEY, false},
                                  {"identity", RF_COLF_IDENTITY, false},      {"criteria.dialog", RF_COLF_CRITERIA_DIALOG, false},
                                  {"updatewhereclause", RF_COLF_NOT_IN_WHERE, true}};
    for (const Flag& f : kFlags)
        if (_stricmp(attr, f.name) == 0)
            return line.yesno(((col.flags & f.bit) != 0) != f.inverted);
    // Unlike the flags this table cannot be static: its pointers belong to the one column asked
    // for and are gathered again on each call.
    const struct {
        const char* name;
        const char* text;
    } kTexts[] = {{"dbname", col.db_name},
                  {"name", col.name},
                  {"initial", col.initial},
                  {"values", col.values},
                  {"validation", rootText(col.validation)},
                  {"validationmsg", rootText(col.validation_msg)},
                  {"compute", rootText(col.compute)},
                  {"coltype", columnTypeWord(col, buf, sizeof buf)}};
    for (const auto& t : kTexts)
        if (_stricmp(attr, t.name) == 0)
            return line.put(t.text);
    if (_stricmp(attr, "id") == 0)
        return line.number(number);
    // The column's own attributes come first, so "name" or "initial" is taken from the definition
    // even when an object shows the column. The rest goes to that object, and "type" then means
    // the object's kind.
    if (col.object)
        return objectProperty(col.object, attr, line);
    // Without an object, "type" falls back to the column's data type, the same word coltype gives.
    line.put(_stricmp(attr, "type") == 0 ? columnTypeWord(col, buf, sizeof buf) : msg::kAnswerUnknown);
}

/* ---- bands */
void bandProperty(RF_BAND* band, const char* attr, Line& line)
{
    Found f{};
    // The order matters: f.desc is filled only by a successful lookup, and the second test follows
    // it.
    if (!lookupAttr(kBandBlock, reinterpret_cast<char*>(band), attr, &f) || !genericValue(*f.desc, f.base, line))
        line.put(msg::kAnswerUnknown);
}

/* ---- rowframe properties */
void defaultPrinter(Line& line)
{
    char device[256] = "";
    // The profile entry has the form name,driver,port and only the name is wanted:
    // "Laser,winspool,Ne00:" is cut to "Laser". With no entry the answer is empty.
    GetProfileStringA("windows", "device", "", device, sizeof device);
    if (char* comma = strchr(device, ','))
        *comma = 0;
    line.put(device);
}

// The first crosstab in the object order speaks for the grid; null when it has none.
RF_GOB_CROSSTAB* firstCrosstab(RF_INSTANCE* inst)
{
    for (int i = 0; i < inst->object_count; i++)
        if (inst->object_order[i]->kind == RF_KIND_CROSSTAB)
            return static_cast<RF_GOB_CROSSTAB*>(inst->object_order[i]->part);
    return nullptr;
}

bool startsWith(const char* s, const char* prefix)
{
    return _strnicmp(s, prefix, strlen(prefix)) == 0;
}

/* path: without the "rowframe." prefix; rest: the item's text after the path (an index form). */
void rowframeProperty(RF_INSTANCE* inst, const char* path, const char* rest, Line& line)
{
    // The tests run from the computed properties down to the attribute table, and the first match
    // answers. A name handled on the way hides a table entry of the same name.
    RF_DEFINITION* def = inst->definition;
    if (_stricmp(path, "syntax") == 0) {
        char* text = rfSyntaxWrite(inst);
        line.put(text ? text : msg::kAnswerError);
        // The syntax text comes from the grid's pool and is given back once it has been written
        // into the line.
        rfPoolFree(inst, text);
        return;
    }
    // This branch stands before the test of rest because export and import properties may carry an
    // index form, which the hook reads as tokens.
    if (startsWith(path, "export.") || startsWith(path, "import.")) {
        const RF_MODEL_HOOKS& hooks = rfModelHooks();
        if (!hooks.describe)
            return line.put(msg::kAnswerError);
        shtokenizer* tok = shtokenInit(inst->stg, inst->stg_pool, rest);
        // The hook's result has three cases: positive when it wrote the answer, 0 for an unknown
        // property, negative for an error. A tokenizer that could not be made counts as an error.
        int answered = tok ? hooks.describe(inst, path, tok, &line.w) : -1;
        shtokenEnd(tok);
        if (answered == 0)
            line.put(msg::kAnswerUnknown);
        else if (answered < 0) {
            // Setting the length back drops whatever the hook wrote before it failed; otherwise
            // the error mark would follow half an answer.
            line.w.length = 0;
            line.put(msg::kAnswerError);
        }
        return;
    }
    if (*rest) { /* only crosstabdata(n) takes an index form here */
        int n = 0;
        char close[4];
        // The number must be followed by ")" and nothing else. "(2)" gives n = 2 and close ")",
        // while "(2)x" gives close ")x" and is unknown. The width 3 leaves room for the terminator
        // in close.
        if (_stricmp(path, "table.crosstabdata") != 0 || sscanf(rest, "(%d%3s", &n, close) != 2 || strcmp(close, ")") != 0)
            return line.put(msg::kAnswerUnknown);
        // A line number outside 1 to the count is an empty answer, not an error; the lines
        // themselves are stored from 0.
        if (n < 1 || n > def->crosstab_data_count)
            return line.put("");
        return line.put(def->crosstab_data_lines[n - 1]);
    }
    /* the rows' text and the selection, from their owners above the model */
    if (_stricmp(path, "data") == 0) {
        const RF_MODEL_HOOKS& hooks = rfModelHooks();
        if (!hooks.describe_data || !hooks.describe_data(inst, &line.w)) {
            line.w.length = 0;
            line.put(msg::kAnswerError);
        }
        return;
    }
    if (_stricmp(path, "selected") == 0 || _stricmp(path, "selected.data") == 0) {
        const RF_MODEL_HOOKS& hooks = rfModelHooks();
        auto row = _stricmp(path, "selected") == 0 ? hooks.describe_selection : hooks.describe_selected_data;
        // A missing hook and a null text both mean an error, while an empty text is a valid
        // answer. The text belongs to this function afterwards and is freed in the grid's storage,
        // not through rfPoolFree.
        char* text = row ? row(inst) : nullptr;
        if (!text)
            return line.put(msg::kAnswerError);
        line.put(text);
        qwstg_fee(inst->stg, text);
        return;
    }
    if (_stricmp(path, "data.html") == 0 || _stricmp(path, "data.htmltable") == 0) {
        const RF_MODEL_HOOKS& hooks = rfModelHooks();
        if (!hooks.html_page_text)
            return line.put(msg::kAnswerError);
        // The hook writes the head and the body of the page to separate writers. Only the body
        // goes into the answer, so the head is collected here and thrown away.
        RF_SYNTAX_WRITER head{inst->stg, inst->stg_pool, nullptr, 0, 0, 0};
        hooks.html_page_text(inst, _stricmp(path, "data.htmltable") == 0 ? 1 : 0, 0, &head, &line.w);
        qwstg_fee(head.stg, head.text);
        return line.put("");
    }
    if (_stricmp(path, "data.xslfo") == 0) {
        const RF_MODEL_HOOKS& hooks = rfModelHooks();
        if (!hooks.xslfo_text)
            return line.put(msg::kAnswerError);
        hooks.xslfo_text(inst, &line.w);
        return line.put("");
    }
    // The position in this list is the kind passed to describe_xml, so the order is part of the
    // agreement with the hook: 0 xml, 1 xmldtd, 2 xmlschema.
    static const char* const kXml[] = {"data.xml", "data.xmldtd", "data.xmlschema"};
    for (int kind = 0; kind < 3; ++kind)
        if (_stricmp(path, kXml[kind]) == 0) {
            const RF_MODEL_HOOKS& hooks = rfModelHooks();
            if (!hooks.describe_xml || !hooks.describe_xml(inst, kind, &line.w)) {
                line.w.length = 0;
                line.put(msg::kAnswerError);
            }
            return;
        }
    if (_stricmp(path, "syntax.modified") == 0)
        return line.yesno((inst->model_flags & RF_MODEL_SYNTAX_MODIFIED) != 0);
    // A stored zoom of 0 is answered as 100 percent; the preview zoom below follows the same rule.
    if (_stricmp(path, "zoom") == 0)
        return line.number(inst->zoom_percent ? inst->zoom_percent : 100);
    if (_stricmp(path, "print.preview.zoom") == 0)
        return line.number(inst->print_zoom_percent ? inst->print_zoom_percent : 100);
    if (_stricmp(path, "units") == 0)
        return line.number(inst->units);
    if (_stricmp(path, "printer") == 0) {
        // A grid without a printer name of its own, null or empty, answers the system's default
        // printer.
        if (inst->printer_name && *inst->printer_name)
            return line.put(inst->printer_name);
        return defaultPrinter(line);
    }
    // Visible rows are stored from 0 and answered from 1.
    if (_stricmp(path, "firstrowonpage") == 0)
        return line.number(def->first_visible_row + 1);
    if (_stricmp(path, "lastrowonpage") == 0)
        return line.number(def->last_visible_row + 1);
    // A missing update table is answered as unknown, whereas a missing sort or filter text below
    // is simply empty.
    if (_stricmp(path, "table.updatetable") == 0)
        return line.put(def->update_table ? def->update_table : msg::kAnswerUnknown);
    if (_stricmp(path, "table.sort") == 0)
        return line.put(def->sort_text);
    if (_stricmp(path, "table.filter") == 0)
        return line.put(def->filter_text);
    if (_stricmp(path, "table.select") == 0) {
        rfSyntaxSelectText(def, &line.w);
        return;
    }
    if (_stricmp(path, "table.data.storage") == 0)
        return line.put(def->storage_mode == RF_STORAGE_DISK ? "disk" : "memory");
    if (_stricmp(path, "table.crosstabdata") == 0)
        return line.put(def->crosstab_data);
    if (_stricmp(path, "table.arguments") == 0) {
        static const char* const kWords[] = {"string", "string", "number", "datetime", "date", "time"};
        for (unsigned a = 0; def->args && a < def->args->count; a++) {
            const RF_ARG_DECL& d = rfArgEntries(def->args)[a];
            // Each argument is its name, a TAB and its type, with "list" added for an array, and a
            // newline stands before every one but the first. A region of type 1 and an array ids
            // of type 2 give "region", TAB, "string", newline, "ids", TAB, "numberlist". A type
            // above 5 reads as "string", which keeps the index inside kWords.
            rfWriterPrintf(&line.w, "%s%s\t%s%s", a ? "\n" : "", d.name, kWords[d.type <= 5 ? d.type : 0],
                           d.array ? "list" : "");
        }
        return line.put("");
    }
    if (startsWith(path, "crosstab.")) {
        RF_GOB_CROSSTAB* xt = firstCrosstab(inst);
        const char* what = path + 9;
        // This flag lives in the model and not in the crosstab, so it is answered before the test
        // for a crosstab object.
        if (_stricmp(what, "dynamic") == 0)
            return line.yesno((inst->model_flags & RF_MODEL_CROSSTAB_DYNAMIC) != 0);
        // Without a crosstab every other crosstab property is empty, even a name that would be
        // unknown with one.
        if (!xt)
            return line.put("");
        const struct {
            const char* name;
            const char* text;
        } kTexts[] = {{"columns", xt->columns}, {"rows", xt->rows}, {"values", xt->values}, {"sourcenames", xt->source_names}};
        for (const auto& t : kTexts)
            if (_stricmp(what, t.name) == 0)
                return line.put(t.text);
        if (_stricmp(what, "crosstabonly") == 0)
            return line.yesno(xt->crosstab_only != 0);
        if (_stricmp(what, "staticmode") == 0)
            return line.yesno(xt->static_mode != 0);
        if (_stricmp(what, "ignorenew") == 0)
            return line.yesno(xt->ignore_new != 0);
        return line.put(msg::kAnswerUnknown);
    }
    if (startsWith(path, "help.typeid.")) {
        // The first topic whose dialog matches the text after the 12 characters of "help.typeid."
        // answers; none gives the empty text.
        for (int i = 0; i < inst->help_typeid_count; i++)
            if (_stricmp(inst->help_topics[i].dialog, path + 12) == 0)
                return line.put(inst->help_topics[i].topic);
        return line.put("");
    }
    /* the web generation's settings, as Modify sets them */
    if (startsWith(path, "htmlgen.") || startsWith(path, "htmltable.")) {
        const bool gen = startsWith(path, "htmlgen.");
        char* record = gen ? reinterpret_cast<char*>(inst->htmlgen) : reinterpret_cast<char*>(inst->htmltable);
        Found h{};
        // The prefix lengths, 8 for "htmlgen." and 10 for "htmltable.", leave the attribute's own
        // name. The chain stops at the first failure, so a record never made is not searched and
        // h.desc is not read before a lookup has filled it.
        if (!record || !lookupAttr(gen ? kHtmlGenBlock : kHtmlTableBlock, record, path + (gen ? 8 : 10), &h) ||
            h.desc->kind == AK_SPECIAL || !genericValue(*h.desc, h.base, line))
            line.put(msg::kAnswerUnknown);
        return;
    }
    Found f{};
    if (!lookupAttr(kRowframeBlock, reinterpret_cast<char*>(inst), path, &f))
        return line.put(msg::kAnswerUnknown);
    if (f.desc->kind != AK_SPECIAL) {
        if (!genericValue(*f.desc, f.base, line))
            line.put(msg::kAnswerUnknown);
        return;
    }
    // Only the special attributes named here have an answer; another special code found in the
    // table is unknown to Describe.
    switch (f.desc->extra) {
    case SP_LABEL_SHAPE:
        return line.put(inst->label_shape == 3 ? "oval" : inst->label_shape == 5 ? "rectangle"
                        : inst->label_shape == 6 ? "roundrectangle" : "");
    case SP_CROSSTAB_DYNAMIC:
        return line.yesno((inst->model_flags & RF_MODEL_CROSSTAB_DYNAMIC) != 0);
    default:
        return line.put(msg::kAnswerUnknown);
    }
}

// Dots count as name characters, so a whole dotted path is taken in one run, and "[" or "(" ends
// it. The unsigned parameter keeps bytes from 128 up valid for isalnum and allows them in names.
bool nameChar(unsigned char ch)
{
    return isalnum(ch) || ch == '_' || ch == '$' || ch == '#' || ch == '.' || ch >= 128;
}

/* evaluate('expression', row): args is the text after "(". The expression is a quoted text with
 * the tilde escapes of Describe requests; the row is 1-based. */
void evaluateItem(RF_INSTANCE* inst, const char* args, Line& line)
{
    const char* s = args;
    while (*s == ' ')
        s++;
    char quote = *s;
    if (quote != '\'' && quote != '"')
        return line.put(msg::kAnswerError);
    char expression[1024];
    size_t n = 0;
    for (s++; *s && *s != quote; s++) {
        char ch = *s;
        // A tilde takes the next character with it: ~t, ~n and ~r become control characters and
        // any other stands for itself, so ~' puts a quote into the expression without ending it.
        if (ch == '~' && s[1]) {
            ch = *++s;
            ch = ch == 't' ? '\t' : ch == 'n' ? '\n' : ch == 'r' ? '\r' : ch;
        }
        // One byte is kept for the terminator, so an expression holds at most 1023 characters
        // after its escapes are resolved.
        if (n + 1 >= sizeof expression)
            return line.put(msg::kAnswerError);
        expression[n++] = ch;
    }
    expression[n] = 0;
    if (*s != quote)
        return line.put(msg::kAnswerError);
    s++;
    while (*s == ' ')
        s++;
    if (*s++ != ',')
        return line.put(msg::kAnswerError);
    char* end = nullptr;
    long row = strtol(s, &end, 10);
    // strtol skips leading blanks itself; an unmoved end means there was no number.
    if (end == s)
        return line.put(msg::kAnswerError);
    s = end;
    while (*s == ' ')
        s++;
    // The closing parenthesis has to be the item's last character, so evaluate('a', 1).x is an
    // error.
    if (*s != ')' || s[1])
        return line.put(msg::kAnswerError);
    auto evaluate = rfModelHooks().evaluate;
    char* text = evaluate ? evaluate(inst, expression, row) : nullptr;
    if (!text)
        return line.put(msg::kAnswerError);
    // The result is pool memory: it is written into the line first and then given back.
    line.put(text);
    rfPoolFree(inst, text);
}

/* One item of the request. */
void describeItem(RF_INSTANCE* inst, const char* item, Line& line)
{
    /* the path: name characters and dots; what follows ("[2].name", "(1)") is its index form */
    size_t n = 0;
    while (item[n] && nameChar(static_cast<unsigned char>(item[n])))
        n++;
    char path[RF_NAME_MAX * 2 + 2];
    const char* dot = strchr(item, '.');
    // The target ends at the first dot, but only when that dot lies inside the path. In
    // header[2].height the path is just "header" (n = 6) and the dot comes later, so the whole
    // path is the target.
    size_t first = dot && static_cast<size_t>(dot - item) < n ? static_cast<size_t>(dot - item) : n;
    // These limits are what the copies below rely on: first must fit target and lower, n must fit
    // path, each with its terminator.
    if (first > RF_NAME_MAX || n >= sizeof path)
        return line.put(msg::kAnswerError);
    memcpy(path, item, n);
    path[n] = 0;
    const char* rest = item + n;
    // This comes before all name lookups, so no object or band can take over the word when a
    // parenthesis follows it. Dots inside the expression do not matter, since the path already
    // ended at "(".
    if (_strnicmp(item, "evaluate", 8) == 0 && item[8] == '(')
        return evaluateItem(inst, item + 9, line);
    if (path[0] == '#') {
        char* end = nullptr;
        long number = strtol(path + 1, &end, 10);
        // A number followed by "_" names a nameless object by its place. Its target keeps the "#"
        // and runs to the first dot, and the attribute follows that dot.
        if (*end == '_' && dot && !*rest) {
            char target[RF_NAME_MAX + 2];
            snprintf(target, sizeof target, "%.*s", static_cast<int>(first), path);
            RF_GOB* g = namelessObject(inst, target);
            // The room for objectAsDefined stays in this block until objectProperty has written
            // the answer.
            RF_GOB scratch;
            return g ? objectProperty(objectAsDefined(inst, g, &scratch), path + first + 1, line)
                     : line.put(msg::kAnswerError);
        }
        // A column needs at least one digit, then a dot and no index form: #12.dbname asks column
        // 12 for dbname, while #12 alone is an error.
        if (end == path + 1 || *end != '.' || *rest)
            return line.put(msg::kAnswerError);
        return columnProperty(inst, static_cast<int>(number), end + 1, line);
    }
    char target[RF_NAME_MAX + 2];
    memcpy(target, path, first);
    target[first] = 0;
    const char* attr = first < n ? path + first + 1 : "";
    // The word rowframe is tested before the name index, so an object of that name cannot hide the
    // grid's own properties.
    if (_stricmp(target, "rowframe") == 0)
        return rowframeProperty(inst, attr, rest, line);
    char lower[RF_NAME_MAX + 2];
    // Copying first + 1 bytes brings the terminator along.
    memcpy(lower, target, first + 1);
    fjstrlwr(lower);
    // Objects are looked up before bands, so an object that shares a band's name is the one that
    // answers. An object takes no index form.
    if (RF_GOB* g = objectByName(inst, lower)) {
        RF_GOB scratch;
        return *rest ? line.put(msg::kAnswerUnknown)
                     : objectProperty(objectAsDefined(inst, g, &scratch), attr, line);
    }
    /* bands: header[n].attr, header.g.attr, trailer.g.attr, detail.attr ... */
    if (rest[0] == '[' && _stricmp(target, "header") == 0) {
        int number = 0;
        char tail[RF_NAME_MAX + 2] = "";
        // In header[2].height the path stopped at "[", so number and attribute are read from rest:
        // 2 and "height", for the band "header[2]". The scan width has to stay below the size of
        // tail, which follows RF_NAME_MAX.
        if (sscanf(rest, "[%d].%261s", &number, tail) == 2) {
            char band_name[32];
            snprintf(band_name, sizeof band_name, "header[%d]", number);
            if (RF_BAND* b = bandNamed(inst, band_name))
                return bandProperty(b, tail, line);
        }
        return line.put(msg::kAnswerUnknown);
    }
    if (!*rest) {
        // A digit after header or trailer is a group number, not an attribute. For
        // header.1.height, sub points at the second dot, the band is "header.1" and the attribute
        // "height"; without a second dot the answer is unknown.
        if ((_stricmp(target, "header") == 0 || _stricmp(target, "trailer") == 0) && isdigit(static_cast<unsigned char>(*attr))) {
            const char* sub = strchr(attr, '.');
            char band_name[40];
            snprintf(band_name, sizeof band_name, "%s.%.*s", target, sub ? static_cast<int>(sub - attr) : 0, attr);
            RF_BAND* b = sub ? bandNamed(inst, band_name) : nullptr;
            return b ? bandProperty(b, sub + 1, line) : line.put(msg::kAnswerUnknown);
        }
        if (RF_BAND* b = bandNamed(inst, target))
            return bandProperty(b, attr, line);
    }
    // The full path is passed on and not just attr, since its first word belongs to the property
    // here.
    rowframeProperty(inst, path, rest, line);
}

} // namespace
} // namespace rfmodel

using namespace rfmodel;

// Null means there is no grid or definition to ask. Otherwise the text comes from the grid's
// storage and the caller gives it back, through rfPoolFree or, with only a window at hand,
// rfStgFree.
char* rfDescribeCore(RF_INSTANCE* inst, const char* request)
{
    if (!rfIsInstance(inst) || !inst->definition)
        return nullptr;
    RF_SYNTAX_WRITER out{inst->stg, inst->stg_pool, nullptr, 0, 0, 0};
    const char* s = request ? request : "";
    char item[1024];
    while (*s) {
        // Runs of blanks are skipped as one, so doubled or leading blanks do not produce lines of
        // their own.
        while (*s == ' ' || *s == '\t' || *s == '\r' || *s == '\n')
            s++;
        if (!*s)
            break;
        /* an item ends at a blank outside quotes and parentheses */
        size_t n = 0;
        int depth = 0;
        char quote = 0;
        bool overlong = false;
        // Keeps one byte for the terminator. When the item is full the scan still goes on to its
        // end, so only this item answers with an error and the next one starts at the right place.
        auto push = [&](char ch) {
            if (n + 1 < sizeof item)
                item[n++] = ch;
            else
                overlong = true;
        };
        for (; *s; s++) {
            char ch = *s;
            if (quote) {
                // The pair is copied unchanged and in one step, so an escaped quote does not close
                // the text; evaluateItem resolves the tilde later.
                if (ch == '~' && s[1]) {
                    push(ch);
                    push(*++s);
                    continue;
                }
                if (ch == quote)
                    quote = 0;
            } else if (ch == '"' || ch == '\'') {
                quote = ch;
            } else if (ch == '(') {
                depth++;
            } else if (ch == ')') {
                depth--;
            } else if ((ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n') && depth <= 0) {
                break;
            }
            push(ch);
        }
        item[n] = 0;
        // Each item gets a fresh line, freed at the end of the round, so an error in one leaves
        // the other answers as they are.
        Line line(inst);
        if (overlong)
            line.put(msg::kAnswerError);
        else
            describeItem(inst, item, line);
        // A writer failure in any line is carried into the answer's writer and stays set.
        out.failed |= line.w.failed;
        // An empty answer is appended too, which keeps answers and items matched by position.
        rfSyntaxAppendLine(&out, line.w.text ? line.w.text : "");
    }
    return rfWriterTake(&out);
}

char* rfDescribeGrid(RF_INSTANCE* inst, const char* request)
{
    /* a nested child answers with the rows of the parent row it is bound to. A grid in query mode
       leaves it for the work, without a refresh, and enters it again after. */
    rfmodel::NestBinding binding(inst);
    const RF_MODEL_HOOKS& hooks = rfModelHooks();
    // The instance test stands first because state_flags may be read only from a live grid.
    // Without the hook query mode is left alone.
    const bool query = rfIsInstance(inst) && (inst->state_flags & RF_STATE_QUERY_MODE) && hooks.query_mode;
    if (query)
        hooks.query_mode(inst, 0, 0);
    char* answer = rfDescribeCore(inst, request);
    // The work may have changed the grid, so it is tested again before query mode is restored, and
    // a grid already back in that mode is not entered twice.
    if (query && rfIsInstance(inst) && !(inst->state_flags & RF_STATE_QUERY_MODE))
        hooks.query_mode(inst, 1, 0);
    return answer;
}

RF_INSTANCE* rfInstanceOfWindow(HWND hwnd)
{
    // The instance pointer is kept in the window's extra bytes, so a class with too few of them
    // for a pointer cannot be a grid and is turned away before the read.
    if (!hwnd || !IsWindow(hwnd) || GetClassLongA(hwnd, GCL_CBWNDEXTRA) < static_cast<LONG>(sizeof(LONG_PTR)))
        return nullptr;
    auto* inst = reinterpret_cast<RF_INSTANCE*>(GetWindowLongPtrA(hwnd, 0));
    // The tests go from readable memory to a valid instance to the link back: the instance must
    // name this very window, which rules out another window's data at the same offset.
    if (!inst || IsBadReadPtr(inst, sizeof(RF_INSTANCE)) || !rfIsInstance(inst) || inst->hwnd != hwnd)
        return nullptr;
    return inst;
}

// The outer entry point: no C++ exception leaves it, and a failure answers null. A text it returns
// is released with rfStgFree for the same window.
QW_EXTERN_C char* QWAPI rfDescribe(HWND grid, const char* request)
{
    try {
        RF_INSTANCE* inst = rfInstanceOfWindow(grid);
        return inst ? rfDescribeGrid(inst, request) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

QW_EXTERN_C void QWAPI rfStgFree(HWND grid, char* text)
{
    try {
        // The text goes back to the pool of the grid it came from, so the window must still be
        // there; once it is gone nothing is done here.
        if (RF_INSTANCE* inst = rfInstanceOfWindow(grid))
            rfPoolFree(inst, text);
    } catch (...) {
    }
}
