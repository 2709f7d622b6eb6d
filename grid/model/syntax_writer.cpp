/* The canonical syntax writer (Describe "rowframe.syntax"): release line, rowframe, bands, table,
 * stored data, groups, the objects band by band, crosstab, the HTML settings and, last, the
 * export and import setting blocks. Attributes come from the same keyword tables the compiler
 * reads: a root is written whenever its slot holds one, a plain field whenever it differs from
 * what the compiler gives without it, so compiling the text gives the same records and writing
 * them again gives the same text. Lines end with CR LF. */
#include <stdio.h>
#include <string.h>
#include "grid/model/attrs.h"
#include "grid/model/hooks.h"
#include "values/values.h"

namespace rfmodel {
namespace {

constexpr char kEol[] = "\r\n";

/* 1 when text can stand as a name token of the syntax (else it is quoted). */
bool isWord(const char* text)
{
    // Null and empty text are no words, so writeName sends them down the quoted path.
    if (!text || !*text)
        return false;
    // The cast matters where char is signed: a byte such as 0xE4 would be negative there and fail
    // the test for 128 and above, so names with national letters would be quoted.
    auto first = static_cast<unsigned char>(text[0]);
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first >= 128))
        return false;
    for (const char* s = text; *s; s++) {
        auto ch = static_cast<unsigned char>(*s);
        // Digits, #, $ and _ count only after the first character: a_1 is a word, while 1a, _a and
        // a.b are quoted.
        bool ok = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '#' ||
                  ch == '$' || ch == '_' || ch >= 128;
        if (!ok)
            return false;
    }
    return true;
}

// The value ends in a blank, which separates it from the next attribute, so callers add no
// separator of their own. The explicit length 2 covers the equals sign and the opening quote.
void writeQuotedText(RF_SYNTAX_WRITER* w, const char* name, const char* text)
{
    rfWriterAppend(w, name);
    rfWriterAppendN(w, "=\"", 2);
    rfSyntaxEscapeString(w, text);
    rfWriterAppendN(w, "\" ", 2);
}

/* name=word, or name="text" when the text is no word. */
void writeName(RF_SYNTAX_WRITER* w, const char* name, const char* text)
{
    if (!isWord(text))
        return writeQuotedText(w, name, text);
    rfWriterPrintf(w, "%s=%s ", name, text);
}

void writeBool(RF_SYNTAX_WRITER* w, const char* name, bool yes)
{
    rfWriterPrintf(w, "%s=%s ", name, yes ? msg::kYes : msg::kNo);
}

/* The section's own attributes (AK_SPECIAL, edit-style families) are written by its code. */
struct BlockContext {
    RF_SYNTAX_WRITER* w;
    RF_INSTANCE* inst;
    // May be null, as for bands, groups and the HTML sections; visitBlock then writes nothing for
    // AK_SPECIAL and AK_SUB entries.
    void (*special)(BlockContext&, const AttrDesc&, const char* name, const char* rec, const char* ref);
    const RF_GOB* object;
};

/* Writes one differing generic attribute. */
void writeGeneric(RF_SYNTAX_WRITER* w, const AttrDesc& d, const char* name, const char* rec)
{
    if (holdsRoot(d.kind)) {
        // A slot can differ from the reference and still be null; nothing is written then, and the
        // same goes for the texts below.
        if (auto* root = fieldAt<const RF_ATTR_VALUE*>(rec, d.offset))
            rfSyntaxWriteQuotedAttr(w, root, name);
        return;
    }
    switch (d.kind) {
    case AK_TEXT:
    case AK_EDIT_TEXT:
        if (const char* text = fieldAt<const char*>(rec, d.offset))
            writeQuotedText(w, name, text);
        break;
    case AK_I16:
    case AK_EDIT_I16:
        rfWriterPrintf(w, "%s=%d ", name, fieldAt<int16_t>(rec, d.offset));
        break;
    case AK_I32:
        rfWriterPrintf(w, "%s=%ld ", name, static_cast<long>(fieldAt<int32_t>(rec, d.offset)));
        break;
    case AK_FLAG8:
        writeBool(w, name, fieldAt<uint8_t>(rec, d.offset) != 0);
        break;
    case AK_FLAG16:
    case AK_EDIT_FLAG16:
        writeBool(w, name, fieldAt<uint16_t>(rec, d.offset) != 0);
        break;
    case AK_BIT16:
        // Several yes/no attributes can share one word, each with its own mask in extra. With a
        // field of 6, a mask of 4 gives yes and a mask of 1 gives no.
        writeBool(w, name, (fieldAt<uint16_t>(rec, d.offset) & d.extra) != 0);
        break;
    case AK_BIT32:
        writeBool(w, name, (fieldAt<uint32_t>(rec, d.offset) & d.extra) != 0);
        break;
    // The edit-style bit and case kinds end up here and print nothing; writeEditStyle writes them
    // itself because they depend on each other.
    default:
        break;
    }
}

// Called back by eachDifference for a differing attribute. Entries that need knowledge of their
// section go to its special function, the rest to writeGeneric, so a new plain keyword needs only
// a table entry of a kind handled there.
void visitBlock(void* arg, const AttrDesc& d, const char* name, const char* rec, const char* ref)
{
    auto& bc = *static_cast<BlockContext*>(arg);
    if (d.kind == AK_SPECIAL || d.kind == AK_SUB) {
        if (bc.special)
            bc.special(bc, d, name, rec, ref);
        return;
    }
    writeGeneric(bc.w, d, name, rec);
}

// rec and ref must both be records of the layout the block describes, because the attributes are
// read through byte offsets. The prefix lets one table serve two sets of keywords, as writeGroups
// does with its two bands.
void writeBlock(BlockContext& bc, const AttrBlock& block, const void* rec, const void* ref, const char* prefix = "")
{
    eachDifference(block, static_cast<const char*>(rec), static_cast<const char*>(ref), prefix, false, visitBlock, &bc);
}

/* ---- rowframe */
void rowframeSpecial(BlockContext& bc, const AttrDesc& d, const char* name, const char*, const char*)
{
    // The values here are taken from the instance in the context, not from the record pointer,
    // which is why the last two parameters have no names.
    RF_INSTANCE* inst = bc.inst;
    switch (d.extra) {
    case SP_UNITS:
        if (inst->units)
            rfWriterPrintf(bc.w, "%s=%d ", name, inst->units);
        break;
    case SP_LABEL_SHAPE: {
        // Only the shapes 3, 5 and 6 have a word; with another value the attribute is left out.
        const char* word = inst->label_shape == 3 ? "oval" : inst->label_shape == 5 ? "rectangle"
                           : inst->label_shape == 6 ? "roundrectangle" : nullptr;
        if (word)
            rfWriterPrintf(bc.w, "%s=%s ", name, word);
        break;
    }
    case SP_CROSSTAB_DYNAMIC:
        if (inst->model_flags & RF_MODEL_CROSSTAB_DYNAMIC)
            writeBool(bc.w, name, true);
        break;
    default:
        break;
    }
}

// ref holds what instanceDefaults gives, so a plain field that still has its default is not
// written. The help topics are outside the keyword table and follow it, one attribute for each
// entry.
void writeRowframe(RF_SYNTAX_WRITER* w, RF_INSTANCE* inst, const RF_INSTANCE* ref)
{
    rfWriterAppend(w, "rowframe(");
    BlockContext bc{w, inst, rowframeSpecial, nullptr};
    writeBlock(bc, kRowframeBlock, inst, ref);
    for (int i = 0; i < inst->help_typeid_count; i++) {
        // The fixed part help.typeid. takes 12 characters and the terminator one, so a dialog name
        // of RF_NAME_MAX characters fits; snprintf cuts a longer one instead of running over.
        char name[RF_NAME_MAX + 16];
        snprintf(name, sizeof name, "help.typeid.%s", inst->help_topics[i].dialog);
        writeQuotedText(w, name, inst->help_topics[i].topic);
    }
    rfWriterAppend(w, ")");
    rfWriterAppend(w, kEol);
}

/* ---- bands */
void writeBand(RF_SYNTAX_WRITER* w, RF_INSTANCE* inst, const RF_BAND* band, const char* section)
{
    // The reference is a band of zeros, so a plain field is written as soon as it is not zero.
    RF_BAND ref{};
    rfWriterAppend(w, section);
    rfWriterAppend(w, "(");
    BlockContext bc{w, inst, nullptr, nullptr};
    writeBlock(bc, kBandBlock, band, &ref);
    rfWriterAppend(w, ")");
    rfWriterAppend(w, kEol);
}

void writeBands(RF_SYNTAX_WRITER* w, RF_INSTANCE* inst)
{
    // The number appears only when there is a second header band. A lone header is written as
    // plain header whatever its index is; with two, the indexes 0 and 1 become header[1] and
    // header[2].
    bool numbered = inst->header_bands && inst->header_bands->next;
    for (const RF_BAND* b = inst->header_bands; b; b = b->next) {
        char section[32];
        if (numbered)
            snprintf(section, sizeof section, "header[%d]", b->header_index + 1);
        else
            snprintf(section, sizeof section, "header");
        writeBand(w, inst, b, section);
    }
    writeBand(w, inst, inst->summary_band, "summary");
    writeBand(w, inst, inst->footer_band, "footer");
    writeBand(w, inst, inst->detail_band, "detail");
}

/* ---- table */
void writeColumn(RF_SYNTAX_WRITER* w, const RF_COLUMN& col)
{
    rfWriterAppend(w, "column=(");
    char buf[32];
    if (col.coltype != RF_COLTYPE_BLOB_UNTYPED) /* an untyped column is written without a type */
        rfWriterPrintf(w, "type=%s ", columnTypeWord(col, buf, sizeof buf));
    static const struct {
        const char* name;
        uint16_t bit;
    } kFlags[] = {{"update", RF_COLF_UPDATE}, {"key", RF_COLF_KEY}, {"identity", RF_COLF_IDENTITY},
                  {"criteria.dialog", RF_COLF_CRITERIA_DIALOG}};
    // These flags are written only when set, so a missing word stands for no. The where clause
    // flag below differs: its bit means the opposite of the keyword, and it is written in both
    // states.
    for (const auto& f : kFlags)
        if (col.flags & f.bit)
            writeBool(w, f.name, true);
    writeBool(w, "updatewhereclause", !(col.flags & RF_COLF_NOT_IN_WHERE));
    // Here and below only the pointer is tested, so an empty text is still written, as a pair of
    // quotes, and stays distinct from an absent one.
    if (col.initial)
        writeQuotedText(w, "initial", col.initial);
    if (col.values)
        writeQuotedText(w, "values", col.values);
    if (col.validation)
        writeQuotedText(w, "validation", rootText(col.validation));
    if (col.validation_msg)
        writeQuotedText(w, "validationmsg", rootText(col.validation_msg));
    if (col.compute)
        writeQuotedText(w, "compute", col.compute->text);
    if (col.name)
        writeName(w, "name", col.name);
    if (col.db_name)
        writeQuotedText(w, "dbname", col.db_name);
    rfWriterAppend(w, ")");
}

const char* argTypeWord(const RF_ARG_DECL& a)
{
    static const char* const kWords[] = {nullptr, "string", "number", "datetime", "date", "time"};
    static const char* const kLists[] = {nullptr, "stringlist", "numberlist", "datetimelist", "datelist", "timelist"};
    // The range test keeps the index inside the tables and away from entry 0, which is null and
    // must not reach the %s of the caller. Type 2 gives number, or numberlist for an array; type 0
    // or 6 gives string, even for an array.
    if (a.type < 1 || a.type > 5)
        return "string";
    return a.array ? kLists[a.type] : kWords[a.type];
}

void writeMethods(RF_SYNTAX_WRITER* w, const RF_DEFINITION* def)
{
    // Indexed by the position in def->methods, so the words must stay in the order of that array
    // and there must be at least RF_METHOD_COUNT of them.
    static const char* const kOps[] = {"delete", "insert", "update"};
    static const char* const kDirections[] = {nullptr, "in", "out", "inout"};
    for (int op = 0; op < RF_METHOD_COUNT; op++) {
        const RF_METHOD& m = def->methods[op];
        char name[32];
        if (m.procedure) {
            snprintf(name, sizeof name, "%s.method", kOps[op]);
            writeQuotedText(w, name, m.procedure);
        }
        // Written for a kind other than zero, whether or not a procedure is named; the three parts
        // of a method are tested independently.
        if (m.kind)
            rfWriterPrintf(w, "%s.type=sp ", kOps[op]);
        if (m.arg_count == 0)
            continue;
        // Each argument stands in its own parentheses inside the outer pair. Two arguments of a
        // delete come out as delete.arguments=(("id", column="id", in, orig), ("x", unused))
        // followed by a blank.
        rfWriterPrintf(w, "%s.arguments=(", kOps[op]);
        for (int a = 0; a < m.arg_count; a++) {
            const RF_METHOD_ARG& arg = m.args[a];
            rfWriterAppend(w, a ? ", (\"" : "(\"");
            rfSyntaxEscapeString(w, arg.name);
            rfWriterAppend(w, "\"");
            // A column and a computed field both keep their name in compute_name; only the keyword
            // in front tells them apart.
            if (arg.source == RF_MARG_COLUMN || arg.source == RF_MARG_COMPUTE) {
                rfWriterAppend(w, arg.source == RF_MARG_COLUMN ? ", column=\"" : ", compute=\"");
                rfSyntaxEscapeString(w, arg.compute_name);
                rfWriterAppend(w, "\"");
            } else if (arg.source == RF_MARG_EXPRESSION) {
                rfWriterAppend(w, ", expression=\"");
                rfSyntaxEscapeString(w, rootText(arg.expression));
                rfWriterAppend(w, "\"");
            } else if (arg.source == RF_MARG_UNUSED) {
                rfWriterAppend(w, ", unused");
            }
            // A direction outside 1 to 3 is left out, which also keeps the null entry 0 from being
            // printed.
            if (arg.direction >= 1 && arg.direction <= 3)
                rfWriterPrintf(w, ", %s", kDirections[arg.direction]);
            if (arg.value == 4 || arg.value == 5)
                rfWriterAppend(w, arg.value == 4 ? ", orig" : ", new");
            rfWriterAppend(w, ")");
        }
        rfWriterAppend(w, ") ");
    }
}

void writeTable(RF_SYNTAX_WRITER* w, const RF_DEFINITION* def)
{
    rfWriterAppend(w, "table(");
    // Columns count from 1 and column_limit is one past the last, here and in the other loops over
    // columns in this code.
    for (int i = 1; i < def->column_limit; i++) {
        const RF_COLUMN& col = def->columns[i];
        if (col.flags & RF_COLF_NOT_WRITTEN)
            continue;
        writeColumn(w, col);
        rfWriterAppend(w, kEol);
    }
    if (def->source_kind == RF_SOURCE_RETRIEVE || def->source_kind == RF_SOURCE_PROCEDURE) {
        rfWriterAppend(w, def->source_kind == RF_SOURCE_RETRIEVE ? "retrieve=\"" : "procedure=\"");
        // The select is first put together in a writer of its own, because it is escaped as a
        // whole after the references have replaced their marks. Its buffer comes from the same
        // storage and is freed here once copied.
        RF_SYNTAX_WRITER select{w->stg, w->pool, nullptr, 0, 0, 0};
        rfSyntaxSelectText(def, &select);
        // The scratch writer has its own failure mark; without this line a select that could not
        // be built completely would go unnoticed in the main writer.
        w->failed |= select.failed;
        rfSyntaxEscapeString(w, select.text);
        qwstg_fee(w->stg, select.text);
        rfWriterAppend(w, "\" ");
    } else if (def->source_kind == RF_SOURCE_UNBOUND) {
        rfWriterAppend(w, "unbound=\"yes\" ");
    }
    if (def->update_table)
        writeQuotedText(w, "update", def->update_table);
    // Zero counts as not set and is omitted, so a zero option never shows in the text.
    if (def->where_option)
        rfWriterPrintf(w, "updatewhere=%u ", def->where_option);
    if (def->flags & RF_DEFF_KEY_IN_PLACE)
        writeBool(w, "updatekeyinplace", true);
    if (def->args && def->args->count) {
        rfWriterAppend(w, "arguments=(");
        for (unsigned a = 0; a < def->args->count; a++) {
            const RF_ARG_DECL& d = rfArgEntries(def->args)[a];
            rfWriterAppend(w, a ? ", (\"" : "(\"");
            rfSyntaxEscapeString(w, d.name);
            // The format begins with the quote that closes the argument name; the opening one was
            // written before the name.
            rfWriterPrintf(w, "\", %s)", argTypeWord(d));
        }
        rfWriterAppend(w, ") ");
    }
    writeMethods(w, def);
    if (def->sort_text)
        writeQuotedText(w, "sort", def->sort_text);
    if (def->filter_text)
        writeQuotedText(w, "filter", def->filter_text);
    if (def->language)
        writeQuotedText(w, "language", def->language);
    if (def->retrieve_flags & RF_RETRIEVE_AS_NEEDED)
        writeBool(w, "retrieve.asneeded", true);
    if (def->storage_mode == RF_STORAGE_DISK)
        rfWriterAppend(w, "data.storage=disk ");
    if (def->crosstab_data)
        writeQuotedText(w, "crosstabdata", def->crosstab_data);
    for (int i = 0; i < def->crosstab_data_count; i++)
        if (def->crosstab_data_lines[i]) {
            char name[32];
            snprintf(name, sizeof name, "crosstabdata(%d)", i + 1);
            writeQuotedText(w, name, def->crosstab_data_lines[i]);
        }
    rfWriterAppend(w, ")");
    rfWriterAppend(w, kEol);
}

/* ---- groups */
void writeGroups(RF_SYNTAX_WRITER* w, RF_INSTANCE* inst)
{
    RF_BAND ref{};
    for (const RF_GROUP* g = inst->groups; g; g = g->next) {
        // Levels are stored from 0 and written from 1.
        rfWriterPrintf(w, "group(level=%d ", g->level + 1);
        BlockContext bc{w, inst, nullptr, nullptr};
        // Both bands of the group use the same table and the same zero reference; the prefixes
        // keep their attributes apart inside the one section.
        writeBlock(bc, kBandBlock, g->header_band, &ref, "header.");
        writeBlock(bc, kBandBlock, g->trailer_band, &ref, "trailer.");
        // Unlike the band fields, these two are written in both states, yes and no.
        writeBool(w, "newpage", g->newpage != 0);
        writeBool(w, "resetpagecount", g->resetpagecount != 0);
        if (g->key_count) {
            rfWriterAppend(w, "by=(");
            // The keys are separated by blanks, without commas: two keys a and b give by=("a" "b"
            // ).
            for (unsigned k = 0; k < g->key_count; k++) {
                rfWriterAppend(w, "\"");
                rfSyntaxEscapeString(w, g->key_texts[k]);
                rfWriterAppend(w, "\" ");
            }
            rfWriterAppend(w, ") ");
        }
        if (g->sort_text)
            writeQuotedText(w, "sort", g->sort_text);
        rfWriterAppend(w, ")");
        rfWriterAppend(w, kEol);
    }
}

/* ---- objects */

/* The edit style of a column object. Fields of other families that a later family word left in
 * the record come first (each field once: families share some), then the style's family with
 * its set bits (one written "no" when nothing else chooses the family) and fields. Nothing is
 * written for the style a column object gets without one. */
struct FieldWriter {
    // Collects text apart from the main writer, because writeEditStyle must know whether there are
    // differing fields before it decides to write the family at all.
    RF_SYNTAX_WRITER w;
    // Offsets already written. Families overlap in the record, so the offset identifies a field
    // where its keyword cannot.
    uint16_t done[64];
    int done_count;
    const AttrBlock* keep_for; /* fields of this family are left to it */

    bool seen(uint16_t offset) const
    {
        for (int i = 0; i < done_count; i++)
            if (done[i] == offset)
                return true;
        return false;
    }
};

void visitField(void* arg, const AttrDesc& d, const char* name, const char* rec, const char*)
{
    auto& fw = *static_cast<FieldWriter*>(arg);
    // Bits and case are kept out because writeEditStyle writes them from the flags word, where the
    // family's kind is also stored.
    if (d.kind == AK_EDIT_BIT || d.kind == AK_EDIT_CASE || fw.seen(d.offset))
        return;
    // A field that the chosen family also has is left for that family to write under its own
    // keyword. The family's bit and case entries do not count, since they describe the flags and
    // not a separate field.
    if (fw.keep_for)
        for (unsigned i = 0; i < fw.keep_for->count; i++)
            if (fw.keep_for->attrs[i].offset == d.offset && fw.keep_for->attrs[i].kind != AK_EDIT_BIT &&
                fw.keep_for->attrs[i].kind != AK_EDIT_CASE)
                return;
    // The test keeps the list inside its 64 entries. The field itself is written either way; only
    // its offset is not remembered once the list is full.
    if (fw.done_count < 64)
        fw.done[fw.done_count++] = d.offset;
    writeGeneric(&fw.w, d, name, rec);
}

void writeEditStyle(RF_SYNTAX_WRITER* w, RF_INSTANCE* inst, const RF_GOB* g)
{
    auto* col = static_cast<const RF_GOB_COLUMN*>(g->part);
    // The flags hold both the kind of the edit style, under RF_EDIT_KIND_MASK, and the option bits
    // of that kind.
    uint32_t flags = col->edit_flags;
    const AttrDesc* family = nullptr;
    // The family is recognised by the extra value of its first attribute, so entry 0 of each
    // family block must carry the kind code. When none matches, family stays null and only the
    // leftover fields of the other families are written.
    for (unsigned i = 0; i < kColumnBlock.count; i++) {
        const AttrDesc& d = kColumnBlock.attrs[i];
        if (d.kind == AK_SUB && isEditFamily(d.sub) && d.sub->attrs[0].extra == (flags & RF_EDIT_KIND_MASK))
            family = &d;
    }
    RF_GOB_COLUMN ref{};
    RF_GOB ref_gob{};
    // The differences are taken against a column object as objectDefaults makes it, not against
    // zeros. ref_gob is needed only because that function fills the common record too.
    objectDefaults(RF_KIND_COLUMN, &ref_gob, &ref);
    auto* rec = reinterpret_cast<const char*>(col);
    auto* base = reinterpret_cast<const char*>(&ref);
    FieldWriter others{{w->stg, w->pool, nullptr, 0, 0, 0}, {}, 0, family ? family->sub : nullptr};
    for (unsigned i = 0; i < kColumnBlock.count; i++) {
        const AttrDesc& d = kColumnBlock.attrs[i];
        // The chosen family is excluded by the address of its table entry, so family must point
        // into kColumnBlock and not to a copy.
        if (d.kind == AK_SUB && isEditFamily(d.sub) && &d != family)
            eachDifference(*d.sub, rec, base, d.name, true, visitField, &others);
    }
    FieldWriter fields{{w->stg, w->pool, nullptr, 0, 0, 0}, {}, 0, nullptr};
    if (family)
        eachDifference(*family->sub, rec, base, family->name, true, visitField, &fields);
    const RF_DEFINITION* def = inst->definition;
    // The column number is checked before it is used as an index; 0 or a number past the table
    // counts as a column without a value list.
    bool values = col->column >= 1 && col->column < def->column_limit && def->columns[col->column].values;
    // The flags that stand for no explicit style depend on the column, so the same flags may need
    // writing for one column and not for another.
    uint32_t fresh = values ? RF_EDIT_DEFAULT_WITH_VALUES : RF_EDIT_EDIT;
    w->failed |= others.w.failed | fields.w.failed;
    // Goes out before the chosen family's words, since those must come last for the text to end on
    // the right style.
    rfWriterAppend(w, others.w.text);
    // Leftover fields alone are enough to bring the family out, even with default flags: their
    // keywords name another family, and the chosen one has to be named after them.
    if (family && (flags != fresh || fields.w.length || others.w.length)) {
        const AttrBlock& b = *family->sub;
        char name[64];
        uint32_t written = 0;
        const AttrDesc* first_bit = nullptr;
        for (unsigned i = 0; i < b.count; i++) {
            const AttrDesc& d = b.attrs[i];
            snprintf(name, sizeof name, "%s%s", family->name, d.name);
            if (d.kind == AK_EDIT_BIT) {
                first_bit = first_bit ? first_bit : &d;
                // Two keywords may stand for the same bits. If both have the mask 4 and the flag
                // is set, the first is written and enters 4 in written, and the second is skipped.
                if ((flags & d.extra2) && !(written & d.extra2)) {
                    writeBool(w, name, true);
                    written |= d.extra2;
                }
            } else if (d.kind == AK_EDIT_CASE && (flags & (d.extra2 | d.extra2 >> 1))) {
                // One entry covers two neighbouring bits: extra2 is upper case and the bit of half
                // its value is lower case. With extra2 at 8, flag 8 gives upper and flag 4 gives
                // lower; with both set, upper wins.
                rfWriterPrintf(w, "%s=%s ", name, (flags & d.extra2) ? "upper" : "lower");
                written |= d.extra2;
            }
        }
        if (!written && first_bit) { /* chooses the family before its fields */
            snprintf(name, sizeof name, "%s%s", family->name, first_bit->name);
            writeBool(w, name, false);
        }
        rfWriterAppend(w, fields.w.text);
    }
    // Both scratch texts are freed on every path, also when the family was not written and the
    // second one was never copied.
    qwstg_fee(w->stg, others.w.text);
    qwstg_fee(w->stg, fields.w.text);
}

void objectSpecial(BlockContext& bc, const AttrDesc& d, const char* name, const char*, const char*)
{
    const RF_GOB* g = bc.object;
    if (d.kind == AK_SUB)
        return; /* an edit-style family: writeEditStyle */
    switch (d.extra) {
    case SP_NAME:
        if (g->name)
            writeName(bc.w, name, g->name);
        break;
    case SP_SLIDEUP:
        // The test for all comes first, so it wins when both bits are set; with neither, nothing
        // is written.
        if (g->flags & RF_GOBF_SLIDEUP_ALL)
            rfWriterPrintf(bc.w, "%s=allabove ", name);
        else if (g->flags & RF_GOBF_SLIDEUP_DIRECT)
            rfWriterPrintf(bc.w, "%s=directlyabove ", name);
        break;
    case SP_ROW_IN_DETAIL: {
        // The cast is right only for the part of a column object, so this entry may stand only in
        // a table used for columns.
        auto* col = static_cast<const RF_GOB_COLUMN*>(g->part);
        // Zero means not set and writes nothing; other values are written one higher, so a stored
        // 3 appears as 4.
        if (col->row_in_detail)
            rfWriterPrintf(bc.w, "%s=%ld ", name, static_cast<long>(col->row_in_detail) + 1);
        break;
    }
    default: /* the band is written first */
        break;
    }
}

void writeObject(RF_SYNTAX_WRITER* w, RF_INSTANCE* inst, const RF_GOB* g)
{
    ObjectKind k{};
    // An object of a kind without an entry produces no text at all, not even an empty section.
    if (!objectKindOf(g->kind, &k))
        return;
    // Raw storage for the default part of whatever kind is being written, filled by objectDefaults
    // and then read through table offsets. It is aligned because it stands in for a real record; a
    // new kind with a larger part must be reflected in this size.
    alignas(8) char ref_part[sizeof(RF_GOB_GRAPH) > 512 ? sizeof(RF_GOB_GRAPH) : 512] = {};
    static_assert(sizeof(RF_GOB_GRAPH) <= sizeof ref_part, "the largest kind part fits");
    RF_GOB ref{};
    objectDefaults(g->kind, &ref, ref_part);
    rfWriterPrintf(w, "%s(band=", objectKindWord(g->kind));
    // An object without a band, or in a band without a name, is written into the detail band.
    rfWriterAppend(w, g->band && g->band->name ? g->band->name : "detail");
    rfWriterAppend(w, " ");
    BlockContext bc{w, inst, objectSpecial, g};
    // The kind's own attributes come first, then the edit style of a column, then the attributes
    // common to objects, if the kind has them.
    if (k.part && g->part) {
        writeBlock(bc, *k.part, g->part, ref_part);
        if (g->kind == RF_KIND_COLUMN)
            writeEditStyle(w, inst, g);
    }
    if (k.common)
        writeBlock(bc, kObjectBlock, g, &ref);
    rfWriterAppend(w, ")");
    rfWriterAppend(w, kEol);
}

/* The band's objects as defined: the label style's copies are its own, made again from their
 * designers' objects. */
void writeBandObjects(RF_SYNTAX_WRITER* w, RF_INSTANCE* inst, const RF_BAND* band)
{
    // A null band gives an empty loop, so callers need not test for it. The walk goes on from g
    // itself, not from the record that objectAsDefined returns.
    for (RF_GOB* g = band ? band->first_object : nullptr; g; g = g->next)
        if (g->kind != RF_KIND_CROSSTAB && !(g->flags & RF_GOBF_INTERNAL)) {
            // Lives until writeObject is done, because the record being written can be this one.
            // Crosstab objects are passed over since writeCrosstabs gives them their own section.
            RF_GOB scratch;
            writeObject(w, inst, objectAsDefined(inst, g, &scratch));
        }
}

/* Background, headers, group headers outermost first, detail, trailers innermost first, summary,
 * footer, foreground. */
void writeObjects(RF_SYNTAX_WRITER* w, RF_INSTANCE* inst)
{
    writeBandObjects(w, inst, inst->background_band);
    for (const RF_BAND* b = inst->header_bands; b; b = b->next)
        writeBandObjects(w, inst, b);
    const RF_GROUP* innermost = nullptr;
    for (const RF_GROUP* g = inst->groups; g; g = g->next) {
        writeBandObjects(w, inst, g->header_band);
        // After the loop this is the last group of the list, or null without groups. The trailers
        // are then reached backwards through prev: groups 1 and 2 give headers 1, 2, the detail,
        // then trailers 2, 1.
        innermost = g;
    }
    writeBandObjects(w, inst, inst->detail_band);
    for (const RF_GROUP* g = innermost; g; g = g->prev)
        writeBandObjects(w, inst, g->trailer_band);
    writeBandObjects(w, inst, inst->summary_band);
    writeBandObjects(w, inst, inst->footer_band);
    writeBandObjects(w, inst, inst->foreground_band);
}

/* crosstab(columns="..." rows="..." values="..." sourcenames="..." crosstabonly=yes  band=foreground ) */
void writeCrosstabs(RF_SYNTAX_WRITER* w, RF_INSTANCE* inst)
{
    for (int i = 0; i < inst->object_count; i++) {
        const RF_GOB* g = inst->object_order[i];
        if (g->kind != RF_KIND_CROSSTAB)
            continue;
        auto* xt = static_cast<const RF_GOB_CROSSTAB*>(g->part);
        rfWriterAppend(w, "crosstab(");
        writeQuotedText(w, "columns", xt->columns);
        writeQuotedText(w, "rows", xt->rows);
        writeQuotedText(w, "values", xt->values);
        // The only one of the four texts that may be absent; the other three are written without a
        // test.
        if (xt->source_names)
            writeQuotedText(w, "sourcenames", xt->source_names);
        writeBool(w, "crosstabonly", xt->crosstab_only != 0);
        // The band is fixed text and is not read from the object. The blank in front comes on top
        // of the one writeBool leaves, which gives the two blanks of the form shown above.
        rfWriterAppend(w, " band=foreground )");
        rfWriterAppend(w, kEol);
    }
}

void writeHtml(RF_SYNTAX_WRITER* w, RF_INSTANCE* inst, const char* section, const AttrBlock& block, const void* record)
{
    // A grid without this record gets no section, which differs from a record holding only
    // defaults: that one gives an empty pair of parentheses.
    if (!record)
        return;
    // Zeros large enough for either HTML record, since one function serves both. The block and the
    // record passed in must belong together, and a plain field is written when it is not zero.
    alignas(8) char ref[sizeof(RF_HTMLGEN) > sizeof(RF_HTMLTABLE) ? sizeof(RF_HTMLGEN) : sizeof(RF_HTMLTABLE)] = {};
    rfWriterAppend(w, section);
    rfWriterAppend(w, "(");
    BlockContext bc{w, inst, nullptr, nullptr};
    writeBlock(bc, block, record, ref);
    rfWriterAppend(w, ")");
    rfWriterAppend(w, kEol);
}

} // namespace
} // namespace rfmodel

using namespace rfmodel;

// Copies the stored select and puts a reference from the marker list where a byte 0x01 stands, in
// order. With the references :x and :y, the text a = 0x01 and b = 0x01 becomes a = :x and b = :y.
void rfSyntaxSelectText(const RF_DEFINITION* def, RF_SYNTAX_WRITER* w)
{
    const char* s = def->select;
    // Without a select the writer is left as it was, with no text added.
    if (!s)
        return;
    unsigned marker = 0;
    const char* run = s;
    for (; *s; s++) {
        if (*s != 0x01)
            continue;
        rfWriterAppendN(w, run, static_cast<size_t>(s - run));
        // When there are more marks than entries, the surplus marks are dropped and nothing takes
        // their place, so the control byte never gets into the syntax.
        if (def->markers && marker < def->markers->count)
            rfWriterAppend(w, def->markers->entries[marker++].reference);
        run = s + 1;
    }
    rfWriterAppend(w, run);
    // Reached without text when nothing came out, for instance from a select of nothing but marks
    // without entries. A null select has already returned and does not get here.
    if (!w->text)
        rfWriterAppendN(w, "", 0);
}

void rfSyntaxDataText(const RF_DEFINITION* def, RF_SYNTAX_WRITER* w)
{
    // Without rows not even the empty parentheses are written.
    if (!def->stored_rows || def->stored_row_count <= 0)
        return;
    rfWriterAppend(w, "data(");
    for (int r = 0; r < def->stored_row_count; r++) {
        const RF_STORED_VALUE* row = def->stored_rows[r];
        // Values follow each other row after row with no mark between rows, so the row limits can
        // be told only from the number of columns written. The choice of skipped columns must
        // therefore be the same for every row.
        for (int c = 1; c < def->column_limit; c++) {
            const RF_COLUMN& col = def->columns[c];
            if (col.coltype == RF_COLTYPE_BLOB || col.coltype == RF_COLTYPE_BLOB_UNTYPED || col.compute)
                continue;
            const RF_STORED_VALUE& v = row[c];
            if (v.is_null) {
                // A null is followed by a blank and no comma, and it is left unquoted, which keeps
                // it distinct from the text "null".
                rfWriterAppend(w, "null ");
                continue;
            }
            switch (col.coltype) {
            case RF_COLTYPE_CHAR:
            case RF_COLTYPE_TIMESTAMP:
                rfWriterAppend(w, "\"");
                rfSyntaxEscapeString(w, v.text);
                rfWriterAppend(w, "\"");
                break;
            // Fifteen significant digits are what a double carries reliably through decimal text:
            // 0.1 is written as 0.1 and not with its binary tail, and very large values get an
            // exponent, such as 1e+20.
            case RF_COLTYPE_NUMBER:
            case RF_COLTYPE_REAL:
                /* the C library's form has "." whatever the [intl] settings say */
                rfWriterPrintf(w, "%.15g", v.number);
                break;
            case RF_COLTYPE_LONG:
                rfWriterPrintf(w, "%ld", static_cast<long>(v.integer));
                break;
            case RF_COLTYPE_ULONG:
                rfWriterPrintf(w, "%lu", static_cast<unsigned long>(v.uinteger));
                break;
            case RF_COLTYPE_DECIMAL: {
                char number[QW_DEC_TEXT_SIZE];
                ConvDecimalToAscii(number, v.decimal);
                rfWriterAppend(w, number);
                break;
            }
            case RF_COLTYPE_DATETIME:
                // The year is stored relative to PSH_TIME_YEAR_BASE and the month from 0. Month
                // 11, day 5, 7:03:09 with 250 microseconds ends in -12-05 07:03:09:000250; the
                // fraction is padded to six digits and follows a colon.
                rfWriterPrintf(w, "%4.4d-%2.2d-%2.2d %2.2d:%2.2d:%2.2d:%6.6ld", v.time->year + PSH_TIME_YEAR_BASE,
                               v.time->month + 1, v.time->day, v.time->hour, v.time->minute, v.time->second,
                               static_cast<long>(v.time->usec));
                break;
            case RF_COLTYPE_DATE:
                rfWriterPrintf(w, "%4.4d-%2.2d-%2.2d", v.time->year + PSH_TIME_YEAR_BASE, v.time->month + 1,
                               v.time->day);
                break;
            case RF_COLTYPE_TIME:
                rfWriterPrintf(w, "%2.2d:%2.2d:%2.2d:%6.6ld", v.time->hour, v.time->minute, v.time->second,
                               static_cast<long>(v.time->usec));
                break;
            default:
                break;
            }
            // Also follows the last value, so the values 5, null and a give data(5, null "a", ).
            rfWriterAppend(w, ", ");
        }
    }
    rfWriterAppend(w, ")");
}

namespace {

char* writeSyntax(RF_INSTANCE* inst, bool setting_blocks)
{
    // Null is returned before a writer exists, so nothing has to be freed on this path.
    if (!rfIsInstance(inst) || !inst->definition)
        return nullptr;
    RF_SYNTAX_WRITER w{inst->stg, inst->stg_pool, nullptr, 0, 0, 0};
    RF_INSTANCE ref;
    RF_DEFINITION ref_def;
    // Fills both records together; they stay on the stack as the reference for writeRowframe.
    instanceDefaults(&ref, &ref_def);
    rfWriterAppend(&w, "release 9;");
    rfWriterAppend(&w, kEol);
    writeRowframe(&w, inst, &ref);
    writeBands(&w, inst);
    writeTable(&w, inst->definition);
    if (inst->definition->stored_rows) {
        rfSyntaxDataText(inst->definition, &w);
        rfWriterAppend(&w, kEol);
    }
    writeGroups(&w, inst);
    // Crosstab objects are left out by this step and written by the next, so the two calls belong
    // together.
    writeObjects(&w, inst);
    writeCrosstabs(&w, inst);
    writeHtml(&w, inst, "htmltable", kHtmlTableBlock, inst->htmltable);
    writeHtml(&w, inst, "htmlgen", kHtmlGenBlock, inst->htmlgen);
    /* the export and import settings end the text; a grid without their service cannot be written */
    if (setting_blocks && (!rfModelHooks().write_blocks || !rfModelHooks().write_blocks(inst, &w)))
        w.failed = 1;
    // The steps above do not stop at a failure. It gathers in w.failed, and the result is settled
    // only here, when the text is taken from the writer.
    return rfWriterTake(&w);
}

} // namespace

// Needs the write_blocks hook: without it, or when it reports failure, the writer is marked as
// failed after the rest has been written.
char* rfSyntaxWrite(RF_INSTANCE* inst)
{
    return writeSyntax(inst, true);
}

// Gives the same text up to the HTML settings, without the setting blocks, and so does not depend
// on the write_blocks hook.
char* rfSyntaxWriteBody(RF_INSTANCE* inst)
{
    return writeSyntax(inst, false);
}
