/* The round-trip check of the syntax writer (see round_trip.h). */
#include "round_trip.h"
#include <gtest/gtest.h>
#include <string.h>
#include "grid/export/export.h"
#include "grid/model/attrs.h"

using namespace rfmodel;

namespace {

// Compares two compiled grids field by field and checks that a grid survives being written out as
// syntax and compiled again. expectRoundTrip drives it: it writes the grid, compiles that text,
// writes the result once more, and then has recordDifferences walk both records. The compare
// functions share one Diffs, whose where holds the place being compared and whose out collects the
// lines. A function that moves to another place overwrites where and does not restore it, so a
// caller must set it again before noting more of its own fields. Differences are gathered rather
// than asserted one by one, so one failure message can show them together.
struct Diffs {
    std::vector<std::string>* out;
    std::string where;
};

void note(Diffs& d, const std::string& what)
{
    d.out->push_back(d.where + ": " + what);
}

std::string str(const char* s)
{
    // Quotes go round real text only, so a null pointer prints as null while the four-letter text
    // prints as "null" with its quotes.
    return s ? std::string("\"") + s + "\"" : "null";
}

// Called back by eachDifference; arg is the Diffs that compareBlock passed as its last argument,
// so the cast must stay in step with that call.
void visitDiff(void* arg, const AttrDesc& desc, const char* name, const char*, const char*)
{
    if (desc.kind == AK_SPECIAL)
        return; /* compared by the section's own fields */
    note(*static_cast<Diffs*>(arg), name);
}

/* Both ways, so that an attribute only one side has is seen. */
void compareBlock(Diffs& d, const AttrBlock& block, const void* a, const void* b)
{
    eachDifference(block, static_cast<const char*>(a), static_cast<const char*>(b), "", true, visitDiff, &d);
}

template <class T>
void same(Diffs& d, const char* what, const T& a, const T& b)
{
    if (!(a == b))
        note(d, what);
}
// Null and the empty string count as different. Once the first test has passed, a non-null a means
// b is non-null too, which is what lets strcmp run.
void sameText(Diffs& d, const char* what, const char* a, const char* b)
{
    if ((a == nullptr) != (b == nullptr) || (a && strcmp(a, b) != 0))
        note(d, std::string(what) + " " + str(a) + " / " + str(b));
}

// Either pointer may be null: both null is agreement, one null is a single difference and nothing
// further is read. Since where is replaced here and again for each object, callers compare their
// own fields before they call this.
void compareBand(Diffs& d, const RF_BAND* a, const RF_BAND* b, const char* what)
{
    d.where = what;
    if ((a == nullptr) != (b == nullptr))
        return note(d, "present on one side only");
    if (!a)
        return;
    sameText(d, "name", a->name, b->name);
    same(d, "kind", a->kind, b->kind);
    same(d, "header index", a->header_index, b->header_index);
    compareBlock(d, kBandBlock, a, b);
    /* the band's objects in drawing order */
    const RF_GOB* x = a->first_object;
    const RF_GOB* y = b->first_object;
    // The walk ends when both lists have ended, so a longer list on either side is noticed. With
    // three objects against two, the third turn has only one pointer and notes "detail object 3:
    // missing on one side", then stops.
    for (int i = 1; x || y; i++, x = x ? x->next : nullptr, y = y ? y->next : nullptr) {
        d.where = std::string(what) + " object " + std::to_string(i);
        if (!x || !y) {
            note(d, "missing on one side");
            break;
        }
        same(d, "kind", x->kind, y->kind);
        sameText(d, "name", x->name, y->name);
        same(d, "flags", x->flags, y->flags);
        ObjectKind k{};
        // The kind decides which structure part points to, so differing kinds must not reach the
        // casts below. The test order also matters: k is filled only once the kinds are known to
        // agree, and a kind objectKindOf does not know has just its general fields compared.
        if (x->kind != y->kind || !objectKindOf(x->kind, &k))
            continue;
        if (k.common) {
            compareBlock(d, kObjectBlock, x, y);
            same(d, "font block", x->font != nullptr, y->font != nullptr);
        }
        if (k.part) {
            compareBlock(d, *k.part, x->part, y->part);
            // These two column fields are compared by hand in addition to the block walk above.
            if (x->kind == RF_KIND_COLUMN) {
                auto* cx = static_cast<const RF_GOB_COLUMN*>(x->part);
                auto* cy = static_cast<const RF_GOB_COLUMN*>(y->part);
                same(d, "edit style word", cx->edit_flags, cy->edit_flags);
                same(d, "row in detail", cx->row_in_detail, cy->row_in_detail);
            }
        }
    }
}

// Counts are compared before the entries, and each loop stops at the shorter side. A differing
// count is therefore noted once, and no entry is read past the end of either array.
void compareTable(Diffs& d, const RF_DEFINITION* a, const RF_DEFINITION* b)
{
    d.where = "table";
    // column_limit is one past the last column number, because columns are counted from 1: a table
    // with eight columns has a limit of 9. The column and data loops below rely on this.
    same(d, "column count", a->column_limit, b->column_limit);
    same(d, "source", a->source_kind, b->source_kind);
    sameText(d, "select", a->select, b->select);
    // A null list counts as zero entries, so no list and an empty list are taken as equal.
    same(d, "markers", a->markers ? a->markers->count : 0, b->markers ? b->markers->count : 0);
    sameText(d, "update table", a->update_table, b->update_table);
    same(d, "updatewhere", a->where_option, b->where_option);
    same(d, "flags", a->flags, b->flags);
    same(d, "retrieve flags", a->retrieve_flags, b->retrieve_flags);
    same(d, "storage", a->storage_mode, b->storage_mode);
    sameText(d, "sort", a->sort_text, b->sort_text);
    sameText(d, "filter", a->filter_text, b->filter_text);
    sameText(d, "language", a->language, b->language);
    sameText(d, "crosstabdata", a->crosstab_data, b->crosstab_data);
    same(d, "crosstabdata lines", a->crosstab_data_count, b->crosstab_data_count);
    for (int i = 0; i < a->crosstab_data_count && i < b->crosstab_data_count; i++)
        sameText(d, "crosstabdata line", a->crosstab_data_lines[i], b->crosstab_data_lines[i]);
    same(d, "arguments", a->args ? a->args->count : 0, b->args ? b->args->count : 0);
    for (unsigned i = 0; a->args && b->args && i < a->args->count && i < b->args->count; i++) {
        const RF_ARG_DECL& x = rfArgEntries(a->args)[i];
        const RF_ARG_DECL& y = rfArgEntries(b->args)[i];
        sameText(d, "argument name", x.name, y.name);
        // Type and list mark are packed into one number so that one note covers both. With array 0
        // or 1 the results cannot collide: type 2 gives 4 or 5, type 3 gives 6 or 7.
        same(d, "argument type", x.type * 2 + x.array, y.type * 2 + y.array);
    }
    for (int m = 0; m < RF_METHOD_COUNT; m++) {
        const RF_METHOD& x = a->methods[m];
        const RF_METHOD& y = b->methods[m];
        sameText(d, "method", x.procedure, y.procedure);
        same(d, "method kind", x.kind, y.kind);
        same(d, "method arguments", x.arg_count, y.arg_count);
        for (int i = 0; i < x.arg_count && i < y.arg_count; i++) {
            sameText(d, "method argument", x.args[i].name, y.args[i].name);
            same(d, "method argument source", x.args[i].source, y.args[i].source);
            same(d, "method argument direction", x.args[i].direction, y.args[i].direction);
            same(d, "method argument value", x.args[i].value, y.args[i].value);
            same(d, "method argument column", x.args[i].column, y.args[i].column);
            // Expressions are compared through the text rootText returns, since the two grids come
            // from separate compiles and their pointers would differ even for equal expressions.
            sameText(d, "method argument expression", rootText(x.args[i].expression), rootText(y.args[i].expression));
        }
    }
    for (int c = 1; c < a->column_limit && c < b->column_limit; c++) {
        const RF_COLUMN& x = a->columns[c];
        const RF_COLUMN& y = b->columns[c];
        d.where = "column " + std::to_string(c);
        same(d, "type", x.coltype, y.coltype);
        same(d, "marks", x.marks, y.marks);
        same(d, "flags", x.flags, y.flags);
        same(d, "length", x.length, y.length);
        same(d, "scale", x.scale, y.scale);
        sameText(d, "name", x.name, y.name);
        sameText(d, "dbname", x.db_name, y.db_name);
        sameText(d, "initial", x.initial, y.initial);
        sameText(d, "values", x.values, y.values);
        sameText(d, "validation", rootText(x.validation), rootText(y.validation));
        sameText(d, "validationmsg", rootText(x.validation_msg), rootText(y.validation_msg));
        sameText(d, "compute", rootText(x.compute), rootText(y.compute));
    }
    d.where = "data";
    same(d, "rows", a->stored_row_count, b->stored_row_count);
    for (int r = 0; r < a->stored_row_count && r < b->stored_row_count; r++)
        for (int c = 1; c < a->column_limit && c < b->column_limit; c++) {
            const RF_STORED_VALUE& x = a->stored_rows[r][c];
            const RF_STORED_VALUE& y = b->stored_rows[r][c];
            same(d, "null", x.is_null, y.is_null);
            // A null on one side only was noted just above; a null has no value worth comparing,
            // so the switch is reached only when both sides hold one.
            if (x.is_null || y.is_null)
                continue;
            switch (a->columns[c].coltype) {
            case RF_COLTYPE_CHAR:
            case RF_COLTYPE_TIMESTAMP: sameText(d, "text", x.text, y.text); break;
            case RF_COLTYPE_NUMBER:
            case RF_COLTYPE_REAL: same(d, "number", x.number, y.number); break;
            case RF_COLTYPE_LONG:
            case RF_COLTYPE_ULONG: same(d, "integer", x.integer, y.integer); break;
            // memcmp returns 0 for equal bytes, so its result is compared with 0 instead of
            // comparing the two pointers.
            case RF_COLTYPE_DECIMAL: same(d, "decimal", memcmp(x.decimal, y.decimal, sizeof(PSH_DEC)), 0); break;
            case RF_COLTYPE_DATE:
            case RF_COLTYPE_TIME:
            case RF_COLTYPE_DATETIME: same(d, "time", memcmp(x.time, y.time, sizeof(PSH_TIME)), 0); break;
            // For the remaining column types, only the null mark is compared.
            default: break;
            }
        }
}

void compareChains(Diffs& d, const RF_DEFINITION* a, const RF_DEFINITION* b)
{
    d.where = "export settings";
    IRF_DataTemplateList* x = rfExportChain(a);
    IRF_DataTemplateList* y = rfExportChain(b);
    same(d, "export chain", x != nullptr, y != nullptr);
    same(d, "import chain", rfImportChain(a) != nullptr, rfImportChain(b) != nullptr);
    if (!x || !y)
        return;
    same(d, "templates", rfTemplateListCount(x->GetFirstTemplate()), rfTemplateListCount(y->GetFirstTemplate()));
    // FindById returns null when the chain has no such entry, so presence is compared first; the
    // PDF method further down is read only if both chains have the entry.
    same(d, "PDF settings", x->FindById(1) != nullptr, y->FindById(1) != nullptr);
    auto* px = static_cast<IRF_ExportDataXMLTemplateListProp*>(x->GetProperties());
    auto* py = static_cast<IRF_ExportDataXMLTemplateListProp*>(y->GetProperties());
    same(d, "headGroups", px->GetHeadGroups(), py->GetHeadGroups());
    same(d, "metadatatype", px->GetMetadataType(), py->GetMetadataType());
    same(d, "savemetadata", px->GetSaveMetadata(), py->GetSaveMetadata());
    if (x->FindById(1) && y->FindById(1))
        same(d, "PDF method", static_cast<IRF_ExportDataPDFProperties*>(x->FindById(1)->GetProperties())->GetMethod(),
             static_cast<IRF_ExportDataPDFProperties*>(y->FindById(1)->GetProperties())->GetMethod());
    same(d, "import trace", a->flags & RF_DEFF_IMPORT_TRACE, b->flags & RF_DEFF_IMPORT_TRACE);
    sameText(d, "import trace file", a->import_trace_file, b->import_trace_file);
}

} // namespace

// The text belongs to the grid's pool, so it is copied into the string before being given back.
// The "<null>" answer cannot start with the release line, which makes expectRoundTrip stop at its
// first check.
std::string writtenSyntax(RF_INSTANCE* grid)
{
    char* text = rfDescribeCore(grid, "rowframe.syntax");
    std::string s = text ? text : "<null>";
    rfPoolFree(grid, text);
    return s;
}

// Both grids must have a definition, as compareTable and compareChains read it without a null
// check. The fields under "rowframe" come before where changes to "html", and the later parts set
// their own place.
std::vector<std::string> recordDifferences(RF_INSTANCE* a, RF_INSTANCE* b)
{
    std::vector<std::string> out;
    Diffs d{&out, "rowframe"};
    compareBlock(d, kRowframeBlock, a, b);
    same(d, "units", a->units, b->units);
    same(d, "label.shape", a->label_shape, b->label_shape);
    same(d, "model flags", a->model_flags, b->model_flags);
    same(d, "help topics", a->help_typeid_count, b->help_typeid_count);
    for (int i = 0; i < a->help_typeid_count && i < b->help_typeid_count; i++) {
        sameText(d, "help dialog", a->help_topics[i].dialog, b->help_topics[i].dialog);
        sameText(d, "help topic", a->help_topics[i].topic, b->help_topics[i].topic);
    }
    same(d, "objects", a->object_count, b->object_count);
    same(d, "view flags 2", a->view_flags2, b->view_flags2);
    same(d, "state flags", a->state_flags, b->state_flags);
    d.where = "html";
    same(d, "htmltable", a->htmltable != nullptr, b->htmltable != nullptr);
    if (a->htmltable && b->htmltable)
        compareBlock(d, kHtmlTableBlock, a->htmltable, b->htmltable);
    same(d, "htmlgen", a->htmlgen != nullptr, b->htmlgen != nullptr);
    if (a->htmlgen && b->htmlgen)
        compareBlock(d, kHtmlGenBlock, a->htmlgen, b->htmlgen);
    compareTable(d, a->definition, b->definition);
    compareChains(d, a->definition, b->definition);
    compareBand(d, a->background_band, b->background_band, "background");
    const RF_BAND* x = a->header_bands;
    const RF_BAND* y = b->header_bands;
    // compareBand accepts a null side, so a surplus header needs no test here: three headers
    // against two give "header 3: present on one side only".
    for (int i = 1; x || y; i++, x = x ? x->next : nullptr, y = y ? y->next : nullptr)
        compareBand(d, x, y, ("header " + std::to_string(i)).c_str());
    compareBand(d, a->detail_band, b->detail_band, "detail");
    compareBand(d, a->summary_band, b->summary_band, "summary");
    compareBand(d, a->footer_band, b->footer_band, "footer");
    compareBand(d, a->foreground_band, b->foreground_band, "foreground");
    const RF_GROUP* g = a->groups;
    const RF_GROUP* h = b->groups;
    // Unlike the header walk, this loop reads the group's own fields directly, so it must stop as
    // soon as one list has ended.
    for (int i = 1; g || h; i++, g = g ? g->next : nullptr, h = h ? h->next : nullptr) {
        d.where = "group " + std::to_string(i);
        if (!g || !h) {
            note(d, "missing on one side");
            break;
        }
        same(d, "level", g->level, h->level);
        same(d, "newpage", g->newpage, h->newpage);
        same(d, "resetpagecount", g->resetpagecount, h->resetpagecount);
        same(d, "keys", g->key_count, h->key_count);
        for (unsigned k = 0; k < g->key_count && k < h->key_count; k++)
            sameText(d, "key", g->key_texts[k], h->key_texts[k]);
        sameText(d, "sort", g->sort_text, h->sort_text);
        // The two bands come last in the turn because compareBand overwrites the "group" place
        // that the notes above need.
        compareBand(d, g->header_band, h->header_band, ("group header " + std::to_string(i)).c_str());
        compareBand(d, g->trailer_band, h->trailer_band, ("group trailer " + std::to_string(i)).c_str());
    }
    d.where = "group headers";
    same(d, "height", a->group_headers_height, b->group_headers_height);
    return out;
}

// The ASSERT lines return from this function only; the calling test goes on with its next case.
// The compiled grid stays the caller's to free.
void expectRoundTrip(RF_INSTANCE* compiled, const char* what)
{
    std::string w1 = writtenSyntax(compiled);
    // Twelve characters are the ten of "release 9;" plus the carriage return and line feed.
    ASSERT_EQ(w1.compare(0, 12, "release 9;\r\n"), 0) << what << "\n" << w1;
    char error[RF_COMPILE_ERROR_SIZE] = "";
    RF_INSTANCE* again = rfCompile(w1.c_str(), error, nullptr, 0);
    ASSERT_NE(again, nullptr) << what << "\nthe written syntax does not compile: " << error << "\n" << w1;
    // Equal text alone is not enough: if the writer left out print.copies, both writings would
    // lack it and still match. The comparison of the records below is what catches such a loss.
    EXPECT_EQ(writtenSyntax(again), w1) << what;
    std::vector<std::string> diffs = recordDifferences(compiled, again);
    std::string all;
    for (const std::string& s : diffs)
        all += s + "\n";
    EXPECT_TRUE(diffs.empty()) << what << "\n" << all << w1;
    // Only the grid compiled here is released.
    rfFree(again);
}
