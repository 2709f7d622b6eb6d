/* Every band, object and attribute form of the grid syntax, one small text each: it compiles and
 * the record field it sets holds the hand-computed value. Then malformed texts nested without end
 * (found by mutating the generators' layouts), which must fail with a message, never overflow the
 * stack, and leave no storage behind. */
#include "grid/export/export.h"
#include <gtest/gtest.h>
#include <string.h>
#include <windows.h>
#include <functional>
#include <string>
#include "expr_fixture.h"
#include "round_trip.h"

namespace {

/* Four columns: a char(10), n number, b blob, d date. */
const char kHead[] = "release 9;\ntable(column=(type=char(10) name=a dbname=\"t.a\") column=(type=number name=n) "
                     "column=(type=blob name=b) column=(type=date name=d))\n";

// Walks object_order and returns the first object with that name, or null. Objects without a name
// are passed over, so a form that gives none has to reach its object another way, as the crosstab
// form does.
RF_GOB* named(RF_INSTANCE* g, const char* name)
{
    for (int i = 0; i < g->object_count; i++)
        if (g->object_order[i]->name && strcmp(g->object_order[i]->name, name) == 0)
            return g->object_order[i];
    return nullptr;
}
// A missing attribute gives -99999, a number none of the forms expects, so the check comes out
// false instead of reading through a null pointer. text below does the same with "(none)", which
// keeps strcmp away from null.
int raw(const RF_ATTR_VALUE* v) { return v ? v->raw_value : -99999; }
const char* text(const RF_ATTR_VALUE* v) { return v ? v->constant_text : "(none)"; }
// The cast is unchecked: T must be the structure that belongs to the named object's kind. Null
// comes back when no object has the name, so a non-null part also proves that named finds the
// object.
template <class T> T* part(RF_INSTANCE* g, const char* name) { RF_GOB* o = named(g, name); return o ? static_cast<T*>(o->part) : nullptr; }

// One row of the table. holds is called only with a grid that compiled, so the lambdas do not test
// g itself; they do test pointers that the syntax may have left unset, and rely on && to stop
// before reading through them.
struct Form {
    const char* syntax; /* after kHead, or whole after "release 9;" when it is a table section */
    std::function<bool(RF_INSTANCE*)> holds;
};

// Each row is checked twice: holds compares chosen fields with values worked out by hand, and
// expectRoundTrip then covers the whole record. A keyword that appears in a row's text but not in
// its lambda is thus still exercised by the second step.
TEST(SyntaxForms, EveryFormCompilesIntoItsField)
{
    const Form forms[] = {
        {"rowframe(units=1 timer_interval=5 color=255 processing=1 rows_per_detail=2 row.resize=1 grid.lines=2 "
         "grid.columnmove=yes selected.mouse=yes)",
         [](RF_INSTANCE* g) { return g->units == 1 && g->refresh_interval == 5 && g->background_color == 255 &&
                                     g->presentation_style == 1 && g->rows_per_detail == 2 && g->grid_lines == 2 &&
                                     (g->view_flags2 & RF_VIEW2_COLUMN_MOVE) && (g->model_flags & RF_MODEL_SELECTED_MOUSE); }},
        {"rowframe(message.title=\"T\" help.file=\"h.hlp\" help.typeid.setsort=\"7\" "
         "rowframe.help.typeid.retrieve.criteria=\"8\")",
         [](RF_INSTANCE* g) { return strcmp(g->message_title, "T") == 0 && g->help_typeid_count == 2 &&
                                     strcmp(g->help_topics[0].dialog, "setsort") == 0 &&
                                     strcmp(g->help_topics[1].dialog, "retrieve.criteria") == 0 &&
                                     strcmp(g->help_topics[1].topic, "8") == 0; }},
        {"rowframe(hidegrayline=yes htmlrf=1 nouserprompt=yes sparse=\"1\t2\" crosstab.dynamic=yes)",
         [](RF_INSTANCE* g) { return (g->model_flags & (RF_MODEL_HIDEGRAYLINE | RF_MODEL_NOUSERPROMPT | RF_MODEL_CROSSTAB_DYNAMIC)) ==
                                         (RF_MODEL_HIDEGRAYLINE | RF_MODEL_NOUSERPROMPT | RF_MODEL_CROSSTAB_DYNAMIC) &&
                                     (g->state_flags & RF_STATE_HTMLRF) && strcmp(g->sparse_text, "1\t2") == 0; }},
        {"rowframe(print.orientation=2 print.margin.left=1 print.margin.right=2 print.margin.top=3 print.margin.bottom=4 "
         "print.copies=2 print.custompage.length=20 print.documentname=\"d\")",
         [](RF_INSTANCE* g) { return g->print_orientation == 2 && g->print_margin_left == 1 && g->print_margin_right == 2 &&
                                     g->print_margin_top == 3 && g->print_margin_bottom == 4 && g->print_copies == 2 &&
                                     g->custom_page_length == 20 && strcmp(g->print_document_name, "d") == 0; }},
        {"rowframe(print.collate=yes print.prompt=no print.buttons=yes print.preview.buttons=true print.cliptext=1 "
         "print.preview=true print.preview.rulers=yes)",
         [](RF_INSTANCE* g) { return (g->view_flags2 & RF_VIEW2_PRINT_COLLATE) && !(g->view_flags2 & RF_VIEW2_PRINT_PROMPT) &&
                                     (g->view_flags3 & (RF_VIEW3_PRINT_BUTTONS | RF_VIEW3_PREVIEW_BUTTONS)) ==
                                         (RF_VIEW3_PRINT_BUTTONS | RF_VIEW3_PREVIEW_BUTTONS) &&
                                     (g->print_state & RF_PRINT_CLIPTEXT) && (g->view_flags & RF_VIEW_PRINT_PREVIEW) &&
                                     (g->view_flags & 0x4u) /* the rulers */; }},
        {"rowframe(label.name=\"L\" label.rows=3 label.columns.spacing=6 label.topdown=yes label.shape=oval)",
         [](RF_INSTANCE* g) { return g->label_rows == 3 && g->label_columns_spacing == 6 && g->label_topdown == 1 &&
                                     g->label_shape == 3; }},
        {"rowframe(label.shape=roundrectangle)", [](RF_INSTANCE* g) { return g->label_shape == 6; }},
        {"rowframe(richtext.wordwrap=yes richtext.readonly=yes richtext.backcolor=6 richtext.initialfile=\"x.rtf\")",
         [](RF_INSTANCE* g) { auto* r = g->richtext_settings;
                              // The keyword richtext.readonly is stored in the field displayonly,
                              // so the two names must be read as one setting.
                              return r && r->wordwrap == 1 && r->displayonly == 1 && r->backcolor == 6 &&
                                     strcmp(r->initialfile, "x.rtf") == 0; }},
        {"rowframe(ole.client.class=\"c\" ole.client.name=\"n\" Rowframe.NoUserPrompt='yes')",
         [](RF_INSTANCE* g) { return strcmp(g->ole_client_class, "c") == 0 && (g->model_flags & RF_MODEL_NOUSERPROMPT); }},
        {"header(height=10 color=5 height.autosize=yes) summary(height=1) footer(height=2)",
         [](RF_INSTANCE* g) { return g->header_bands->height == 10 && g->header_bands->height_autosize == 1 &&
                                     g->summary_band->height == 1 && g->footer_band->height == 2; }},
        {"header[1](height=80) header[2](height=60)",
         [](RF_INSTANCE* g) { RF_BAND* h = g->header_bands;
                              // Headers are numbered from 1 in the syntax and from 0 in the
                              // record, so header[2] is the second in the list and carries
                              // header_index 1.
                              return h->height == 80 && h->next && h->next->height == 60 && h->next->header_index == 1; }},
        {"group(level=1 header.height=76 trailer.height=5 newpage=yes resetpagecount=no by=( \"a\" \"n\") sort=\"a A\")",
         [](RF_INSTANCE* g) { RF_GROUP* r = g->groups;
                              // The level is stored one lower than written: level=1 becomes 0. The
                              // list in by gives one key per string, here two.
                              return r && r->level == 0 && r->key_count == 2 && r->header_band->height == 76 &&
                                     r->trailer_band->height == 5 && r->newpage == 1; }},
        {"bitmap(band=detail filename=\"x.bmp\" invert=1 html.link=\"u\" html.linkargs=\"a\" html.appendedhtml=\"h\" name=bm)",
         [](RF_INSTANCE* g) { auto* b = part<RF_GOB_BITMAP>(g, "bm"); RF_GOB* o = named(g, "bm");
                              // The file name belongs to the bitmap part, while the link settings
                              // belong to the general object, hence the two lookups. Testing the
                              // part is enough for both, because part returns null when the object
                              // is not found.
                              return b && strcmp(text(b->filename), "x.bmp") == 0 && strcmp(text(o->html.url), "u") == 0 &&
                                     strcmp(text(o->html.args), "a") == 0 && strcmp(text(o->html_appendedhtml), "h") == 0; }},
        {"column(band=detail id=1 alignment=\"3\" tabsequence=32766 row_in_detail=2 criteria.required=yes "
         "crosstab.repeat=yes multiline=yes edit.imemode=2 accelerator=\"a\" name=c1)",
         [](RF_INSTANCE* g) { auto* c = part<RF_GOB_COLUMN>(g, "c1");
                              // Two numberings meet here: id=1 stays column 1, but row_in_detail=2
                              // is stored as 1. The alignment is read from the object and the rest
                              // from the column part. The options are masked first, so other bits
                              // in column_options do not affect the result.
                              return c && c->column == 1 && c->tab_sequence == 32766 && c->row_in_detail == 1 &&
                                     c->ime_mode == 2 && raw(named(g, "c1")->alignment) == 3 &&
                                     (c->column_options & (RF_COLOPT_CRITERIA_REQUIRED | RF_COLOPT_CROSSTAB_REPEAT | RF_COLOPT_MULTILINE)) ==
                                         (RF_COLOPT_CRITERIA_REQUIRED | RF_COLOPT_CROSSTAB_REPEAT | RF_COLOPT_MULTILINE); }},
        {"column(band=detail id=1 ddrf.name=\"d_x\" ddrf.displaycolumn=\"n\" ddrf.autoretrieve=yes ddrf.case=upper "
         "ddrf.useasborder=yes ddrf.percentwidth=100 name=c2)",
         [](RF_INSTANCE* g) { auto* c = part<RF_GOB_COLUMN>(g, "c2");
                              // The whole word is compared, not single bits: the style bit plus
                              // one bit for each of the three ddrf options that set one. A stray
                              // extra bit fails the check as surely as a missing one.
                              return c && c->edit_flags == (RF_EDIT_DDRF | 0x00100000u | 0x08000000u | 0x00200000u) &&
                                     strcmp(c->edit.display_column, "n") == 0 && c->edit.percent_width == 100; }},
        {"column(band=detail id=1 edit.limit=10 edit.case=lower edit.password=yes edit.codetable=yes edit.nilisnull=yes name=c3)",
         [](RF_INSTANCE* g) { auto* c = part<RF_GOB_COLUMN>(g, "c3");
                              // The option bits have a meaning only together with the style.
                              // 0x40000000 occurs here under the edit style and again below as the
                              // bit for radiobuttons.threed, while checkbox.threed uses
                              // 0x20000000. Code that tests such a bit has to look at the style
                              // first.
                              return c && c->edit_limit == 10 &&
                                     c->edit_flags == (RF_EDIT_EDIT | 0x40000000u | 0x10000000u | 0x00800000u | 0x00100000u); }},
        {"column(band=detail id=1 checkbox.threed=yes name=c4) column(band=detail id=1 radiobuttons.threed=yes name=c5)",
         [](RF_INSTANCE* g) { return part<RF_GOB_COLUMN>(g, "c4")->edit_flags == (RF_EDIT_CHECKBOX | 0x20000000u) &&
                                     part<RF_GOB_COLUMN>(g, "c5")->edit_flags == (RF_EDIT_RADIOBUTTONS | 0x40000000u); }},
        {"column(band=detail id=1 editmask.required=yes editmask.useformat=yes editmask.mask=\"###\" name=c6)",
         [](RF_INSTANCE* g) { return part<RF_GOB_COLUMN>(g, "c6")->edit_flags == (RF_EDIT_EDITMASK | 0x80000000u | 0x04000000u); }},
        {"column(band=detail id=1 edit.imemode=3 ddlb.limit=5 name=c7)", /* a field of a family the style leaves */
         [](RF_INSTANCE* g) { auto* c = part<RF_GOB_COLUMN>(g, "c7");
                              // The family named last decides the style: edit.imemode comes first
                              // and ddlb.limit second, so the style is DDLB. The input mode of 3
                              // set under the earlier family must survive that change.
                              return (c->edit_flags & RF_EDIT_KIND_MASK) == RF_EDIT_DDLB && c->ime_mode == 3 && c->edit_limit == 5; }},
        {"column(band=detail id=1 ddlb.limit=5 edit.imemode=3 name=c8)",
         [](RF_INSTANCE* g) { auto* c = part<RF_GOB_COLUMN>(g, "c8");
                              // The same two attributes in the other order end in the edit style,
                              // and the limit of 5 set through ddlb is kept.
                              return (c->edit_flags & RF_EDIT_KIND_MASK) == RF_EDIT_EDIT && c->ime_mode == 3 && c->edit_limit == 5; }},
        {"compute(band=header format='[shortdate]' expression=\"today()\" font.width=\"3\" font.orientation=\"9\" name=cc)",
         [](RF_INSTANCE* g) { RF_GOB* o = named(g, "cc");
                              // The band is checked by pointer: the object must refer to the
                              // grid's own first header band, though this text has no header
                              // section.
                              return o && o->band == g->header_bands && raw(o->font->width) == 3 && raw(o->font->orientation) == 9 &&
                                     strcmp(text(o->format), "[shortdate]") == 0; }},
        {"ellipse(band=detail pen.style=\"2\" pen.width=\"5\" brush.hatch=\"7\" name=el)",
         [](RF_INSTANCE* g) { auto* s = part<RF_GOB_SHAPE>(g, "el");
                              // The kind is checked as well as the part, because ellipse,
                              // roundrectangle and line all use RF_GOB_SHAPE and the part alone
                              // would not tell them apart.
                              return named(g, "el")->kind == RF_KIND_ELLIPSE && raw(s->pen.style) == 2 && raw(s->pen.width) == 5 &&
                                     raw(s->brush.hatch) == 7; }},
        {"roundrectangle(band=detail ellipseheight=\"36\" ellipsewidth=\"41\" name=rr)",
         [](RF_INSTANCE* g) { auto* s = part<RF_GOB_SHAPE>(g, "rr"); return raw(s->ellipse_height) == 36 && raw(s->ellipse_width) == 41; }},
        {"line(band=detail x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" name=ln)",
         [](RF_INSTANCE* g) { auto* s = part<RF_GOB_SHAPE>(g, "ln");
                              // The comparison of y1 with 2 stands before the read of its axis on
                              // purpose: a missing y1 would give -99999 and end the expression
                              // before the pointer is used.
                              return raw(s->x1) == 1 && raw(s->y1) == 2 && raw(s->x2) == 3 && raw(s->y2) == 4 && s->y1->axis == 2; }},
        {"text(band=detail text=\"x\" righttoleft=yes hidesnaked=1 slideup=directlyabove slideleft=yes height.autosize=yes "
         "moveable=1 resizeable=1 name=tx) text(band=detail slideup=allabove text=\"b\" name=ty)",
         [](RF_INSTANCE* g) { return named(g, "tx")->flags == (RF_GOBF_RIGHTTOLEFT | RF_GOBF_HIDESNAKED | RF_GOBF_SLIDEUP_DIRECT |
                                                               RF_GOBF_SLIDELEFT | RF_GOBF_HEIGHT_AUTOSIZE | RF_GOBF_MOVEABLE |
                                                               RF_GOBF_RESIZEABLE) &&
                                     named(g, "ty")->flags == RF_GOBF_SLIDEUP_ALL; }},
        {"tableblob(band=detail id=3 table=\"t\" keyclause=\"a = :a\" oleclass=\"Word\" name=tb)",
         [](RF_INSTANCE* g) { auto* t = part<RF_GOB_TABLEBLOB>(g, "tb");
                              // Column 3 is the blob column b of kHead, counting a, n, b, d from
                              // 1.
                              return t && t->column == 3 && strcmp(t->key_clause, "a = :a") == 0; }},
        {"graph(band=foreground graphtype=\"3\" series=\"a\" values=\"sum(n for graph)\" plotnulldata=1 "
         "category.roundtounit=\"2\" pie.dispattr.font.face=\"Arial\" name=g2)",
         [](RF_INSTANCE* g) { auto* r = part<RF_GOB_GRAPH>(g, "g2");
                              // The graph's values expression is checked for presence only; its
                              // wording is left to the round trip. The font face shows that a
                              // three-part prefix such as pie.dispattr.font reaches the nested
                              // structure.
                              return r && named(g, "g2")->band == g->foreground_band && raw(r->graph_type) == 3 &&
                                     r->values && (r->graph_flags & RF_GRAPHF_PLOTNULLDATA) &&
                                     raw(r->category_axis.roundtounit) == 2 &&
                                     strcmp(text(r->pie_dispattr.font.face), "Arial") == 0; }},
        {"crosstab(columns=\"a\" rows=\"n\" values=\"sum(n for crosstab)\" sourcenames = \"a, n\" crosstabonly=yes band=foreground )",
         [](RF_INSTANCE* g) { RF_GOB* o = g->object_count == 1 ? g->object_order[0] : nullptr;
                              // This object has no name, so named cannot find it. It is taken as
                              // the first in drawing order, and only if it is the sole object;
                              // otherwise the check fails.
                              auto* x = o ? static_cast<RF_GOB_CROSSTAB*>(o->part) : nullptr;
                              return x && o->kind == RF_KIND_CROSSTAB && strcmp(x->values, "sum(n for crosstab)") == 0 &&
                                     strcmp(x->source_names, "a, n") == 0 && x->crosstab_only == 1; }},
        {"report(band=detail dataobject=\"d_child\" nest_arguments=\"a\" trail_footer=yes name=r1)",
         [](RF_INSTANCE* g) { auto* r = part<RF_GOB_REPORT>(g, "r1");
                              // The first report gets number 1. The object also changes the grid
                              // as a whole: RF_VIEW2_COMPOSITE must be set although no rowframe
                              // attribute asks for it.
                              return r && strcmp(r->dataobject, "d_child") == 0 && r->nest_arguments && r->report_number == 1 &&
                                     (g->view_flags2 & RF_VIEW2_COMPOSITE); }},
        {"ole(band=detail target=\"a\" groupby=\"a\" activation=1 range=0 name=o1)",
         [](RF_INSTANCE* g) { auto* o = part<RF_GOB_OLE>(g, "o1");
                              // contentsallowed is not in the text, so the expected 2 is the value
                              // the compile supplies when the attribute is left out. As with
                              // reports, the object sets a flag on the grid itself.
                              return o && o->target && o->groupby && raw(o->contentsallowed) == 2 &&
                                     (g->view_flags2 & RF_VIEW2_OLE_OBJECTS); }},
        {"button(band=detail text=\"OK\" action=\"3\" defaultpicture=yes enabled=yes suppresseventprocessing=no "
         "hidesnaked=1 name=b1)",
         [](RF_INSTANCE* g) { auto* b = part<RF_GOB_BUTTON>(g, "b1");
                              // The exact comparison shows that suppresseventprocessing=no adds no
                              // bit. hidesnaked is a general object flag and must land in the
                              // object's flags, not in button_flags.
                              return b && b->action == 3 && b->button_flags == (RF_BUTTONF_DEFAULT_PICTURE | RF_BUTTONF_ENABLED) &&
                                     named(g, "b1")->flags == RF_GOBF_HIDESNAKED; }},
        {"groupbox(band=detail text=\"G\" border=\"5\" name=gb)",
         [](RF_INSTANCE* g) { return named(g, "gb")->kind == RF_KIND_GROUPBOX && raw(named(g, "gb")->border) == 5; }},
        {"htmltable(cellpadding=\"1\" stylesheet=\"s\" width=\"100%\") htmlgen(pagesize=\"20\" clientevents=\"1\" userjsfile=\"u\")",
         [](RF_INSTANCE* g) { return raw(g->htmltable->cell_padding) == 1 && strcmp(text(g->htmltable->width), "100%") == 0 &&
                                     raw(g->htmlgen->page_size) == 20 && strcmp(text(g->htmlgen->user_js_file), "u") == 0; }},
        {"data(\"x\", 1, 2024-05-01, \"y\", null 2024-05-02)",
         [](RF_INSTANCE* g) { RF_DEFINITION* d = g->definition;
                              // Each row has three values for four columns, because the blob
                              // column takes no place in the list. In the second row "y" goes to
                              // column 1, null to column 2 and the date to column 4. Rows are
                              // indexed from 0 and columns from 1, so that date is
                              // stored_rows[1][4]. The text also leaves out the comma after null,
                              // which the reader must accept.
                              return d->stored_row_count == 2 && strcmp(d->stored_rows[0][1].text, "x") == 0 &&
                                     d->stored_rows[1][2].is_null && d->stored_rows[1][4].time->day == 2; }},
        {"export.xml(headgroups=\"1\") import.xml() export.pdf(method=0)",
         [](RF_INSTANCE* g) { IRF_DataTemplateList* c = rfExportChain(g->definition);
                              // An empty import.xml() must still create the import chain. The
                              // entry found under 1 comes from export.pdf, whereas headgroups is
                              // read from the properties of the chain itself.
                              return c && c->FindById(1) && rfImportChain(g->definition) &&
                                     static_cast<IRF_ExportDataXMLTemplateListProp*>(c->GetProperties())->GetHeadGroups() == 1; }},
        {"/* comment */ text(band=detail // to the end of the line\n text='~242x' x=-5 y=\"10~tn * 2\" name=t9)",
         [](RF_INSTANCE* g) { RF_GOB* o = named(g, "t9");
                              // A tilde with three digits is a decimal character code: 242 is 15 *
                              // 16 + 2, that is 0xF2. In y, the ~t is a tab that separates the
                              // constant 10 from the expression after it, so both the raw value
                              // and expr must be set. The real line end in the text is what closes
                              // the // comment; without it the rest of the object would be
                              // swallowed.
                              return o && strcmp(text(static_cast<RF_GOB_TEXT*>(o->part)->text), "\xf2" "x") == 0 &&
                                     raw(o->x) == -5 && raw(o->y) == 10 && o->y->expr; }},
        {"table(column=(type=long name=a) column=(type=ulong name=b) column=(type=real name=c) column=(type=decimal(2) name=d) "
         "column=(type=datetime name=e) column=(type=time name=f) column=(type=timestamp name=g) column=(type= name=h))",
         [](RF_INSTANCE* g) { const uint8_t want[] = {0, RF_COLTYPE_LONG, RF_COLTYPE_ULONG, RF_COLTYPE_REAL, RF_COLTYPE_DECIMAL,
                                                      RF_COLTYPE_DATETIME, RF_COLTYPE_TIME, RF_COLTYPE_TIMESTAMP, 8 /* no type word */};
                              // The first entry of want is filler, since columns count from 1 and
                              // the loop runs from 1 to 8. The limit is then 9, one past the last
                              // column. decimal(2) puts its 2 into scale. has_blob_columns is
                              // expected to be set even though no column is written as type=blob.
                              RF_DEFINITION* d = g->definition;
                              for (int i = 1; i < 9; i++)
                                  if (d->columns[i].coltype != want[i])
                                      return false;
                              return d->column_limit == 9 && d->columns[4].scale == 2 && d->has_blob_columns; }},
        {"table(column=(type=number name=a) arguments=((\"a1\", numberlist), (\"a2\", string), (\"a3\", datetimelist), "
         "(\"a4\", date), (\"a5\", timelist)))",
         [](RF_INSTANCE* g) { const RF_ARG_DECL* e = rfArgEntries(g->definition->args);
                              // The ending "list" sets array and leaves the base type as it is:
                              // numberlist is type 2 with array 1, while string is type 1 with
                              // array 0. The entries keep the order in which they are written.
                              return g->definition->args->count == 5 && e[0].type == 2 && e[0].array == 1 && e[1].type == 1 &&
                                     e[1].array == 0 && e[2].type == 3 && e[2].array == 1 && e[3].type == 4 && e[4].type == 5; }},
        {"table(column=(type=number name=a) procedure=\"exec p\" updatewhere=2 data.storage=disk retrieve.asneeded=yes "
         "updatekeyinplace=yes language=\"x\" crosstabdata=\"k\" crosstabdata(2)=\"k2\")",
         [](RF_INSTANCE* g) { RF_DEFINITION* d = g->definition;
                              // The number in crosstabdata(2) counts from 1 and the stored lines
                              // from 0, so "k2" is found at index 1. The plain crosstabdata is
                              // checked in a field of its own.
                              return d->source_kind == RF_SOURCE_PROCEDURE && d->where_option == 2 &&
                                     d->storage_mode == RF_STORAGE_DISK && (d->retrieve_flags & RF_RETRIEVE_AS_NEEDED) &&
                                     (d->flags & RF_DEFF_KEY_IN_PLACE) && strcmp(d->crosstab_data, "k") == 0 &&
                                     d->crosstab_data_count >= 2 && strcmp(d->crosstab_data_lines[1], "k2") == 0; }},
        {"table(column=(type=number name=a) delete.method=\"sp_del\" delete.type=sp delete.arguments=((\"p1\", column=\"a\", in, orig), "
         "(\"p2\", expression=\"a + 1\", out, new), (\"p3\", unused, inout, new)) insert.method=\"i\" insert.type=sql)",
         [](RF_INSTANCE* g) { const RF_METHOD& m = g->definition->methods[RF_METHOD_DELETE];
                              // The column name "a" has been resolved to its number, 1, by the
                              // time the compile ends. For the directions checked, out is stored
                              // as 2 and inout as 3. The type word sp gives kind 1 and sql gives
                              // kind 0.
                              return m.kind == 1 && strcmp(m.procedure, "sp_del") == 0 && m.arg_count == 3 &&
                                     m.args[0].source == RF_MARG_COLUMN && m.args[0].column == 1 && m.args[0].value == 4 &&
                                     m.args[1].source == RF_MARG_EXPRESSION && m.args[1].expression && m.args[1].direction == 2 &&
                                     m.args[2].source == RF_MARG_UNUSED && m.args[2].direction == 3 &&
                                     g->definition->methods[RF_METHOD_INSERT].kind == 0; }},
    };
    for (const Form& f : forms) {
        // A form that begins with exactly "table(" brings its own table and gets the release line
        // alone; any other form is put after kHead and can use its four columns. A new table form
        // must therefore start with that word, with no blank or comment before it, or it would
        // follow the table already in kHead.
        std::string syntax = strncmp(f.syntax, "table(", 6) == 0 ? std::string("release 9;\n") + f.syntax : kHead + std::string(f.syntax);
        char error[RF_COMPILE_ERROR_SIZE];
        RF_INSTANCE* g = rfCompile(syntax.c_str(), error, nullptr, 0);
        // EXPECT, not ASSERT, so that a form that fails to compile is reported and the remaining
        // forms still run. The test of g below is needed for the same reason.
        EXPECT_NE(g, nullptr) << f.syntax << "\n" << error;
        if (g) {
            EXPECT_TRUE(f.holds(g)) << f.syntax;
            expectRoundTrip(g, f.syntax);
        }
        // expectRoundTrip frees only the grid it compiled itself, so this one is still to be
        // released here.
        rfFree(g);
    }
}

// Covers two ways of reaching great depth: brackets, calls and "not" nested in the text, and long
// operator chains that look flat but can build an equally deep expression. The chains are tried as
// a computed field, inside an aggregate, as a filter and as a group key.
TEST(SyntaxForms, EndlessNestingFailsWithAMessageAndLeavesNoStorage)
{
    const int depth = 100000; /* deep enough to overflow the stack of a recursive reader */
    // The text ends inside the open quote of the expression, so each case that uses it must add
    // the closing quote, the name and the bracket.
    const std::string pre = "release 9;\ntable(column=(type=long name=a))\ncompute(band=detail expression=\"";
    // chain starts with one operand and calls and nots start empty. After the loop chain holds
    // 100001 operands joined by 100000 plus signs, and calls needs exactly depth closing brackets
    // to balance it.
    std::string chain = "a", calls, nots;
    for (int i = 0; i < depth; i++) {
        chain += " + a";
        calls += "abs(";
        nots += "not ";
    }
    // In every case the brackets and quotes are closed, so a rejection cannot be put down to one
    // left open. what is the short name shown on failure, as the texts themselves are far too long
    // to print.
    const struct {
        const char* what;
        std::string syntax;
    } cases[] = {
        {"lists", "release 9;\ntext(band=detail text=" + std::string(depth, '(') + std::string(depth, ')') + ")"},
        {"parentheses", pre + std::string(depth, '(') + "a" + std::string(depth, ')') + "\" name=c)"},
        {"function calls", pre + calls + "a" + std::string(depth, ')') + "\" name=c)"},
        {"not", pre + nots + "a = 1\" name=c)"},
        {"operator chain", pre + chain + "\" name=c)"},
        {"chain in an aggregate", pre + "sum(" + chain + " for all)\" name=c)"},
        {"chain as a filter", "release 9;\ntable(column=(type=long name=a) filter=\"" + chain + " > 1\")"},
        {"chain as a group key", "release 9;\ntable(column=(type=long name=a))\ngroup(level=1 by=(\"" + chain + "\"))"},
    };
    // With a count of 0 and no buffer, GetProcessHeaps only returns the number of heaps. It is
    // read before the first compile here, so grids that other tests may still hold do not disturb
    // the comparison. It counts whole heaps; a single block left behind in a shared heap would not
    // show.
    DWORD heaps = GetProcessHeaps(0, nullptr);
    for (const auto& c : cases) {
        // The buffer is new and empty for each case, so a non-zero length afterwards proves that
        // this very compile wrote a message.
        char error[RF_COMPILE_ERROR_SIZE] = "";
        EXPECT_EQ(rfCompile(c.syntax.c_str(), error, nullptr, 0), nullptr) << c.what;
        EXPECT_GT(strlen(error), 0u) << c.what;
    }
    /* a compile's pools are heaps of their own: a failed compile gives every one back */
    EXPECT_EQ(GetProcessHeaps(0, nullptr), heaps);
    /* realistic nesting and long operator chains still compile */
    std::string fine = pre + std::string(40, '(') + "a" + std::string(40, ')');
    // The counterpart to the cases above, so that a depth limit cannot be set too low unnoticed:
    // 40 nested brackets and 501 operands must still compile. It runs after the heap comparison
    // because a successful compile holds heaps of its own until rfFree.
    for (int i = 0; i < 500; i++)
        fine += " + a";
    // No error buffer is passed here, so the compile must also accept null for it.
    RF_INSTANCE* g = rfCompile((fine + "\" name=c)").c_str(), nullptr, nullptr, 0);
    EXPECT_NE(g, nullptr);
    rfFree(g);
}

} // namespace
