/* The object information's per-kind records over compiled grids: each field answers the text its
 * attribute was written with (0 when never written), the position flags come from the object's
 * flag word, the entries refuse objects of another kind with a zeroed record; the crosstab record
 * keeps the flag bits it does not own; the grid record; the grid's width in its units. */
#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/authoring/authoring.h"
#include "grid/data/data.h"
#include "tests/support/grid_host.h"

namespace {

// Compiles grids and checks the records that the information entries fill for columns, computed
// fields, shapes, graphs, crosstabs, the grid itself and more. Compiled holds the grid with an
// open context; a test finds an object by name and hands it to the entry for its kind. Fields kept
// as text are null when the attribute was never written, while flags and numbers show a default.
// Most inputs use differing values, so a field filled from the wrong attribute shows up. The
// constant's initialiser installs the wiring before a grid is compiled.
const bool kWiring = (qw::qwrfeng::install_wiring(), true);

// Owns a grid together with the context begun on it, so a test can go straight to the record
// entries. The setup has to come before the context is begun, because for a label grid it adds the
// copies and changes the objects the context walks.
struct Compiled {
    /* setup: the grid set up as a window would (a label grid's copies made). */
    explicit Compiled(const std::string& syntax, bool setup = false)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
        // A failed compile is only recorded, and the null grid must not reach the setup. The
        // context then stays zeroed.
        if (grid) {
            if (setup) {
                EXPECT_EQ(rfSetupInstance(grid), 1);
            }
            EXPECT_EQ(rfInfoBegin(grid, &info), 1);
        }
    }
    ~Compiled()
    {
        // The context refers to the grid, so it is ended before the grid is freed.
        rfInfoEnd(&info);
        rfFree(grid);
    }
    /* The object of that name in any band (the designer's, not a label copy). */
    RF_GOB* object(const char* name)
    {
        // The search runs on the shared context and leaves it standing on the band where the
        // object was found, so a band walk under way in the caller would be lost.
        RF_INFO_BAND band{};
        for (long more = rfInfoRegionFirst(&info, &band); more; more = rfInfoRegionNext(&info, &band))
            for (RF_GOB* o = rfInfoGetFirstObject(&info); o; o = rfInfoGetNextObject(&info))
                if (o->name && strcmp(o->name, name) == 0 && !(o->flags & RF_GOBF_INTERNAL))
                    return o;
        // This records a failure without stopping the test; the caller goes on with a null object.
        ADD_FAILURE() << "no object " << name;
        return nullptr;
    }
    RF_INSTANCE* grid = nullptr;
    RF_INFO_CONTEXT info{};
};

// Makes a null text comparable: it becomes "<0>", so a missing attribute differs from an empty one
// in the result, and no std::string is built from a null pointer.
std::string str(const char* text) { return text ? text : "<0>"; }

// One column for each of three edit styles: dept has a drop-down grid, amt an edit mask and who a
// plain edit. Attributes left out matter as much as those written, since the test also checks the
// nulls and defaults; dept, for example, has no visible.
const char kColumns[] =
    "release 9;\nrowframe(units=1)\ndetail(height=40)\n"
    "table(column=(type=long name=dept) column=(type=number name=amt) column=(type=char(10) name=who))\n"
    "column(band=detail id=1 x=\"1\" y=\"2\" width=\"50\" height=\"18\" name=dept font.face=\"Arial\" "
    "font.height=\"-10\" background.mode=\"1\" background.color=\"255\" html.link=\"d.html\" "
    "html.linktarget=\"_top\" tabsequence=0 accelerator=\"d\" criteria.required=yes righttoleft=1 resizeable=1 "
    "ddrf.name=\"d_dept\" ddrf.displaycolumn=\"dname\" ddrf.datacolumn=\"dept\" ddrf.percentwidth=150 "
    "ddrf.lines=5 ddrf.limit=10)\n"
    "column(band=detail id=2 x=\"60\" y=\"2\" width=\"50\" height=\"18\" name=amt format=\"#,##0\" "
    "tabsequence=20 row_in_detail=2 editmask.mask=\"###\" editmask.spinrange=\"0-100\" "
    "editmask.focusrectangle=no editmask.spinincr=5 bitmapname=yes visible=\"1\" crosstab.repeat=yes)\n"
    "column(band=detail id=3 x=\"120\" y=\"2\" width=\"50\" height=\"18\" name=who edit.name=\"ed\" "
    "edit.format=\"!!\" edit.imemode=3 edit.limit=8 slideup=allabove moveable=1 protect=\"1\" "
    "criteria.override_edit=yes)\n"
    "compute(band=detail x=\"1\" y=\"22\" width=\"50\" height=\"18\" name=total expression=\"amt * 2\" "
    "alignment=\"1\" height.autosize=yes hidesnaked=1)\n"
    "compute(band=detail x=\"60\" y=\"22\" width=\"50\" height=\"18\" name=stamp expression=\"today()\")\n";

TEST(InfoRecords, AColumnObjectAnswersItsAttributeTextsAndItsEditStyle)
{
    Compiled c(kColumns);
    RF_INFO_COLUMN_OBJECT r;
    // Filled with junk so that a null or 0 found below must have been put there by the entry.
    memset(&r, 0x5A, sizeof r);
    ASSERT_EQ(rfInfoColumn(&c.info, c.object("dept"), &r), 1);
    EXPECT_EQ(r.visible, nullptr) << "visible was never written";
    EXPECT_EQ(str(r.name), "dept");
    EXPECT_EQ(str(r.x), "1");
    EXPECT_EQ(str(r.width), "50");
    EXPECT_EQ(str(r.font.face), "Arial");
    EXPECT_EQ(str(r.font.height), "-10");
    EXPECT_EQ(r.font.weight, nullptr);
    EXPECT_EQ(str(r.background_mode), "1");
    EXPECT_EQ(str(r.background_color), "255");
    EXPECT_EQ(str(r.html.link), "d.html");
    EXPECT_EQ(str(r.html.target), "_top");
    EXPECT_EQ(r.html.args, nullptr);
    // The style shares its word with other bits, so it is compared under the mask.
    EXPECT_EQ(r.edit_style & RF_EDIT_KIND_MASK, RF_EDIT_DDRF);
    EXPECT_EQ(str(r.ddrf_name), "d_dept");
    EXPECT_EQ(r.edit_name, nullptr);
    EXPECT_EQ(str(r.display_column), "dname");
    EXPECT_EQ(str(r.data_column), "dept");
    EXPECT_EQ(r.percent_width, 150);
    EXPECT_EQ(r.lines, 5);
    EXPECT_EQ(r.limit, 10);
    EXPECT_EQ(r.column, 1);
    EXPECT_EQ(r.tab_sequence, 10) << "tab sequence 0 reports column x 10";
    // No row_in_detail is written for dept, so the first row is reported.
    EXPECT_EQ(r.row_in_detail, 1);
    EXPECT_EQ(r.accelerator, 'd');
    // The two bits come from criteria.required and righttoleft. Further down, crosstab.repeat
    // gives 0x20 and criteria.override_edit 0x40, so the four attributes can be combined without
    // overlap.
    EXPECT_EQ(r.column_flags, 0x80 | 0x10);
    EXPECT_EQ(r.position.resizeable, 1);
    EXPECT_EQ(r.position.moveable, 0);
    EXPECT_EQ(r.ime_mode, 0) << "the drop-down grid has none set";
    EXPECT_EQ(r.focus_rectangle, 0) << "only edit and edit-mask styles report one";

    // The same record is used again, so texts and numbers left from dept would show in the checks
    // that follow.
    ASSERT_EQ(rfInfoColumn(&c.info, c.object("amt"), &r), 1);
    EXPECT_EQ(str(r.visible), "1");
    EXPECT_EQ(str(r.format), "#,##0");
    EXPECT_EQ(r.edit_style & RF_EDIT_KIND_MASK, RF_EDIT_EDITMASK);
    // The record has no mask field of its own: edit_format and display_column carry different
    // things depending on the edit style, so a reader must look at the style first.
    EXPECT_EQ(str(r.edit_format), "###") << "the mask";
    EXPECT_EQ(str(r.display_column), "0-100") << "the spin range";
    EXPECT_EQ(r.limit, 5) << "an edit mask's limit is its spin increment";
    EXPECT_EQ(r.focus_rectangle, 0);
    EXPECT_EQ(r.tab_sequence, 20);
    EXPECT_EQ(r.row_in_detail, 2);
    EXPECT_EQ(r.bitmap_name, 1);
    EXPECT_EQ(r.column_flags, 0x20);

    ASSERT_EQ(rfInfoColumn(&c.info, c.object("who"), &r), 1);
    EXPECT_EQ(r.edit_style & RF_EDIT_KIND_MASK, RF_EDIT_EDIT);
    EXPECT_EQ(str(r.edit_name), "ed");
    EXPECT_EQ(str(r.edit_format), "!!");
    EXPECT_EQ(r.ime_mode, 3);
    EXPECT_EQ(r.limit, 8);
    EXPECT_EQ(r.focus_rectangle, 1) << "the edit style's default";
    EXPECT_EQ(str(r.protect), "1");
    EXPECT_EQ(r.column_flags, 0x40);
    // The two slide-up flags exclude each other here: allabove sets this one and leaves the direct
    // one at 0. The report object further down uses directlyabove and gets the opposite pair.
    EXPECT_EQ(r.position.slide_up_all, 1);
    EXPECT_EQ(r.position.slide_up_direct, 0);
    EXPECT_EQ(r.position.moveable, 1);

    // The record still holds who's values at this point, so the null name shows that a refusal
    // clears it too.
    EXPECT_EQ(rfInfoColumn(&c.info, c.object("total"), &r), 0) << "a computed field is no column";
    EXPECT_EQ(r.name, nullptr) << "the record is zeroed all the same";
}

TEST(InfoRecords, AComputedFieldAnswersItsExpressionAndResultType)
{
    Compiled c(kColumns);
    RF_INFO_COMPUTE r;
    ASSERT_EQ(rfInfoCompute(&c.info, c.object("total"), &r), 1);
    EXPECT_EQ(str(r.expression), "amt * 2");
    EXPECT_EQ(str(r.alignment), "1");
    EXPECT_EQ(str(r.y), "22");
    // The type is that of the expression's result: amt is a number, so amt * 2 gives 2. The
    // graph's expression types use the same numbers for text (1) and number (2).
    EXPECT_EQ(r.result_type, 2);
    EXPECT_EQ(r.position.height_autosize, 1);
    EXPECT_EQ(r.position.hide_snaked, 1);
    EXPECT_EQ(r.position.resizeable, 0);
    ASSERT_EQ(rfInfoCompute(&c.info, c.object("stamp"), &r), 1);
    EXPECT_EQ(r.result_type, 3) << "a date";
}

// The coordinates and pen values differ within an object, so that two swapped fields cannot cancel
// out in the checks.
const char kShapes[] =
    "release 9;\nrowframe(units=1)\ndetail(height=90)\ntable(column=(type=long name=n)\n"
    " retrieve=\"SELECT n FROM t\")\n"
    "text(band=detail text=\"Total\" x=\"1\" y=\"1\" width=\"40\" height=\"16\" name=t1 alignment=\"2\" "
    "border=\"5\" tag=\"tip\" pointer=\"Cross!\" slideleft=1)\n"
    "line(band=detail x1=\"1\" y1=\"2\" x2=\"3\" y2=\"4\" pen.style=\"2\" pen.width=\"5\" pen.color=\"9\" name=ln "
    "moveable=1)\n"
    "rectangle(band=detail x=\"5\" y=\"6\" width=\"7\" height=\"8\" brush.hatch=\"7\" brush.color=\"99\" "
    "name=re)\n"
    "ellipse(band=detail x=\"15\" y=\"16\" width=\"17\" height=\"18\" pen.style=\"1\" name=el)\n"
    "roundrectangle(band=detail x=\"25\" y=\"26\" width=\"27\" height=\"28\" ellipseheight=\"36\" "
    "ellipsewidth=\"41\" name=rr resizeable=1)\n"
    "bitmap(band=detail filename=\"logo.bmp\" invert=\"1\" x=\"2\" y=\"3\" width=\"4\" height=\"5\" name=pic "
    "html.appendedhtml=\"<b>\" height.autosize=yes)\n"
    "button(band=detail text=\"Go\" action=\"13\" x=\"9\" y=\"9\" width=\"30\" height=\"20\" name=b1 "
    "suppresseventprocessing=yes vtextalign=\"2\")\n"
    "report(band=detail dataobject=\"d_lines\" x=\"60\" y=\"1\" width=\"50\" height=\"18\" name=r1 "
    "nest_arguments=\"n, n + 1\" criteria=\"n > 1\" newpage=yes slideup=directlyabove)\n";

TEST(InfoRecords, TextsShapesPicturesButtonsAndReportsAnswerTheirFields)
{
    Compiled c(kShapes);
    RF_INFO_TEXT t;
    ASSERT_EQ(rfInfoText(&c.info, c.object("t1"), &t), 1);
    EXPECT_EQ(str(t.text), "Total");
    EXPECT_EQ(str(t.alignment), "2");
    EXPECT_EQ(str(t.border), "5");
    EXPECT_EQ(str(t.tag), "tip");
    EXPECT_EQ(str(t.pointer), "Cross!");
    EXPECT_EQ(t.position.slide_left, 1);

    RF_INFO_LINE l;
    ASSERT_EQ(rfInfoLine(&c.info, c.object("ln"), &l), 1);
    // Joined into one text, the four ends are checked at once and in order; a missing one would
    // put "<0>" into the result.
    EXPECT_EQ(str(l.x1) + str(l.y1) + str(l.x2) + str(l.y2), "1234");
    EXPECT_EQ(str(l.pen_style) + str(l.pen_width) + str(l.pen_color), "259");
    EXPECT_EQ(l.position.moveable, 1);

    RF_INFO_RECT r;
    ASSERT_EQ(rfInfoRect(&c.info, c.object("re"), &r), 1);
    EXPECT_EQ(str(r.x) + "," + str(r.y) + "," + str(r.width) + "," + str(r.height), "5,6,7,8");
    EXPECT_EQ(str(r.brush_hatch), "7");
    EXPECT_EQ(str(r.brush_color), "99");
    // Rectangles and ellipses share a record type but not an entry, so the object's kind decides
    // and not the record passed.
    EXPECT_EQ(rfInfoOval(&c.info, c.object("re"), &r), 0) << "a rectangle is no ellipse";
    ASSERT_EQ(rfInfoOval(&c.info, c.object("el"), &r), 1);
    EXPECT_EQ(str(r.x), "15");
    EXPECT_EQ(str(r.pen_style), "1");
    RF_INFO_ROUNDRECT rr;
    ASSERT_EQ(rfInfoRoundRect(&c.info, c.object("rr"), &rr), 1);
    EXPECT_EQ(str(rr.height), "28");
    // The syntax gives the ellipse height before its width; the differing values 41 and 36 show
    // that the two are not exchanged.
    EXPECT_EQ(str(rr.ellipse_width), "41");
    EXPECT_EQ(str(rr.ellipse_height), "36");
    EXPECT_EQ(rr.position.resizeable, 1);

    RF_INFO_BITMAP b;
    ASSERT_EQ(rfInfoBitmap(&c.info, c.object("pic"), &b), 1);
    EXPECT_EQ(str(b.file_name), "logo.bmp");
    EXPECT_EQ(str(b.invert), "1");
    EXPECT_EQ(str(b.appended_html), "<b>");
    // The picture writes height.autosize=yes and no other position attribute, so the sum is 0 only
    // if that setting has not ended up in one of these six flags.
    EXPECT_EQ(b.position.resizeable + b.position.moveable + b.position.slide_left + b.position.slide_up_all +
                  b.position.slide_up_direct + b.position.hide_snaked,
              0)
        << "a picture's record has no height autosize";

    RF_INFO_BUTTON k;
    ASSERT_EQ(rfInfoButton(&c.info, c.object("b1"), &k), 1);
    EXPECT_EQ(str(k.text), "Go");
    // The action is a number although the syntax quotes it; the alignment beside it stays text.
    EXPECT_EQ(k.action, 13);
    EXPECT_EQ(str(k.vertical_alignment), "2");
    EXPECT_EQ(k.suppress_events, 1);
    EXPECT_EQ(k.enabled, 1) << "a button is enabled unless the syntax says otherwise";
    EXPECT_EQ(k.default_picture, 0);

    RF_INFO_REPORT p;
    ASSERT_EQ(rfInfoReport(&c.info, c.object("r1"), &p), 1);
    EXPECT_EQ(str(p.data_object), "d_lines");
    EXPECT_EQ(str(p.criteria), "n > 1");
    ASSERT_NE(p.nest_arguments, nullptr);
    // The list is split at the comma and the blank after it is dropped, while blanks inside an
    // expression stay: "n, n + 1" gives "n" and "n + 1".
    ASSERT_EQ(p.nest_arguments->count, 2);
    EXPECT_EQ(str(p.nest_arguments->texts[0]), "n");
    EXPECT_EQ(str(p.nest_arguments->texts[1]), "n + 1");
    // Here the new-page setting is the written word, not a 0 or 1 flag.
    EXPECT_EQ(str(p.new_page), "yes");
    EXPECT_EQ(p.trail_footer, nullptr);
    EXPECT_EQ(p.slide_up_direct, 1);
    EXPECT_EQ(p.slide_up_all, 0);
}

// The title and the values axis have text attributes of their own, written under different
// prefixes. No series is given, so its fields must stay empty.
const char kGraph[] =
    "release 9;\nrowframe(units=1)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=c) column=(type=number name=n))\n"
    "graph(band=foreground name=chart x='0' y='0' width='40' height='20' graphtype='7' category=\"c\" "
    "values=\"sum(n for graph)\" title='Sales' title.dispattr.font.face='Arial' title.dispattr.font.weight='700' "
    "category.label='Region' values.labeldispattr.font.escapement='900' legend='4' border='3' range= 2 "
    "sizetodisplay=1 moveable=1)\n";

TEST(InfoRecords, TableBlobsOleObjectsAndGroupBoxesAnswerTheirFields)
{
    Compiled c("release 9;\nrowframe(units=1)\ndetail(height=90)\n"
               "table(column=(type=long name=id dbname=\"pics.id\") column=(type=blob name=pic dbname=\"pics.pic\"))\n"
               "tableblob(band=detail id=2 name=tb table=\"pics\" keyclause=\"id = :id\" oleclass=\"Word\" "
               "template=\"a.doc\" x=\"1\" y=\"2\" width=\"30\" height=\"20\" moveable=1)\n"
               "ole(band=detail name=o1 target=\"id\" activation=\"1\" displaytype=\"2\" range= -3 "
               "x=\"40\" y=\"2\" width=\"30\" height=\"20\" sizetodisplay=1 dragtarget=yes)\n"
               "groupbox(band=detail name=gb text=\"Box\" x=\"1\" y=\"40\" width=\"80\" height=\"40\" border=\"2\")\n");
    RF_INFO_BLOB b;
    ASSERT_EQ(rfInfoBlob(&c.info, c.object("tb"), &b), 1);
    EXPECT_EQ(str(b.table), "pics");
    EXPECT_EQ(str(b.key_clause), "id = :id");
    // The blob object names only id=2; the database name is looked up in the table's second
    // column.
    EXPECT_EQ(str(b.column_db_name), "pics.pic");
    EXPECT_EQ(str(b.template_file), "a.doc");
    EXPECT_EQ(str(b.ole_class), "Word");
    EXPECT_EQ(str(b.client_name), "No Name") << "the default client name";
    EXPECT_EQ(b.position.moveable, 1);

    RF_INFO_OLE o;
    // This record mixes texts and numbers: the target is text, while activation, display type and
    // range are numbers even when the syntax quotes them.
    ASSERT_EQ(rfInfoOle(&c.info, c.object("o1"), &o), 1);
    EXPECT_EQ(str(o.target), "id");
    EXPECT_EQ(o.group_by, nullptr);
    EXPECT_EQ(o.activation, 1) << "numbers, not texts";
    EXPECT_EQ(o.display_type, 2);
    EXPECT_EQ(o.contents_allowed, 2) << "the default";
    EXPECT_EQ(o.range, -3) << "sign-extended";
    EXPECT_EQ(o.drag_target, 1);
    EXPECT_EQ(o.binary_index, 0);
    EXPECT_EQ(o.size_to_display, 1);

    RF_INFO_GROUPBOX g;
    ASSERT_EQ(rfInfoGroupBox(&c.info, c.object("gb"), &g), 1);
    EXPECT_EQ(str(g.text), "Box");
    EXPECT_EQ(str(g.border), "2");
    EXPECT_EQ(rfInfoText(&c.info, c.object("gb"), nullptr), 0) << "no record";
}

TEST(InfoRecords, AGraphAnswersItsTextsBlocksAxesAndExpressionTypes)
{
    Compiled c(kGraph);
    RF_INFO_GRAPH g;
    // The object is in the foreground band; the lookup by name walks that band like the others.
    ASSERT_EQ(rfInfoGraph(&c.info, c.object("chart"), &g), 1);
    EXPECT_EQ(str(g.graph_type), "7");
    EXPECT_EQ(str(g.title), "Sales");
    EXPECT_EQ(str(g.title_text.font.face), "Arial");
    EXPECT_EQ(str(g.title_text.font.weight), "700");
    EXPECT_EQ(str(g.category_axis.label), "Region");
    EXPECT_EQ(g.series_axis.label, nullptr);
    // The prefix values.labeldispattr lands in the label text block of the values axis, apart from
    // the title's own block.
    EXPECT_EQ(str(g.values_axis.label_text.font.escapement), "900");
    EXPECT_EQ(str(g.category), "c");
    EXPECT_EQ(str(g.values), "sum(n for graph)");
    EXPECT_EQ(g.series, nullptr);
    EXPECT_EQ(str(g.legend), "4");
    EXPECT_EQ(str(g.border), "3");
    EXPECT_EQ(g.range, 2);
    EXPECT_EQ(g.size_to_display, 1);
    // A graph keeps its moveable and resizeable flags directly in the record, where other kinds
    // have a position block.
    EXPECT_EQ(g.moveable, 1);
    EXPECT_EQ(g.resizeable, 0);
    // Column c is char(10), hence a text; the sum over the number column n gives a number. Without
    // a series expression there is nothing to type, and 0 remains.
    EXPECT_EQ(g.category_type, 1) << "a text";
    EXPECT_EQ(g.values_type, 2) << "a number";
    EXPECT_EQ(g.series_type, 0) << "set only when the expression is there";
}

TEST(InfoRecords, TheCrosstabRecordSetsItsTwoFlagBitsAndKeepsTheOthers)
{
    Compiled c("release 9;\nrowframe(processing=4)\nheader(height=40)\ndetail(height=20)\n"
               "table(column=(type=char(10) name=dept) column=(type=char(10) name=region) "
               "column=(type=number name=amount))\n"
               "crosstab(band=foreground columns=\"region\" rows=\"dept\" values=\"sum(amount for crosstab)\" "
               "sourcenames=\"dept, region, amount\" crosstabonly=yes)\n");
    // The crosstab is written without a name, so it is searched for by kind, straight in the
    // foreground band's object list. The band may be absent, which the null test covers.
    RF_GOB* xt = nullptr;
    for (RF_GOB* o = c.grid->foreground_band ? c.grid->foreground_band->first_object : nullptr; o; o = o->next)
        if (o->kind == RF_KIND_CROSSTAB)
            xt = o;
    ASSERT_NE(xt, nullptr);
    RF_INFO_CROSSTAB r;
    memset(&r, 0, sizeof r);
    // The entry keeps part of what is in flags, so a caller has to set the word before the call.
    // From 0x41 the dynamic bit 0x40 is cleared, the crosstab-only bit 0x80 is set and 0x01 stays,
    // which gives 0x81.
    r.flags = 0x41; /* a bit of the caller's, and a stale dynamic bit */
    ASSERT_EQ(rfInfoCrosstab(&c.info, xt, &r), 1);
    EXPECT_EQ(str(r.columns), "region");
    EXPECT_EQ(str(r.rows), "dept");
    EXPECT_EQ(str(r.values), "sum(amount for crosstab)");
    EXPECT_EQ(r.flags, 0x81) << "crosstab only set, not dynamic, the caller's bit kept";
    ASSERT_NE(r.source_names, nullptr);
    std::vector<std::string> names;
    // The list is walked with a position of its own, so first must come before next. It hands out
    // untyped pointers, here to the names, with the blanks after the commas gone.
    for (auto* n = static_cast<char*>(shlist_get_first(r.source_names)); n;
         n = static_cast<char*>(shlist_get_next(r.source_names)))
        names.push_back(n);
    EXPECT_EQ(names, (std::vector<std::string>{"dept", "region", "amount"}));
    // Whether the header has a first object or none, the entry must answer 0.
    EXPECT_EQ(rfInfoCrosstab(&c.info, c.grid->header_bands ? c.grid->header_bands->first_object : nullptr, &r), 0);
}

TEST(InfoRecords, TheGridRecordAnswersThePrintLabelAndHtmlSettings)
{
    {
        // The document name is longer than the record takes, and hidegrayline, the print settings
        // and both HTML blocks are all written, so one grid covers most of the plain fields.
        Compiled c("release 9;\nrowframe(units=2 color=\"12632256\" timer_interval=500 rows_per_detail=3 "
                   "pointer=\"Arrow!\" print.documentname=\"A report whose name runs past thirty-one\" "
                   "print.orientation=2 print.margin.left=250 print.columns=2 print.columns.width=4000 "
                   "print.paper.size=9 print.prompt=yes print.collate=yes grid.lines=1 selected.mouse=yes "
                   "hidegrayline=yes)\nhtmltable(border=\"1\" cellpadding=\"4\")\n"
                   "htmlgen(pagesize=\"10\" browser=\"IE\" tabindexbase=\"5\")\n"
                   "detail(height=20)\ntable(column=(type=long name=n))\n");
        RF_INFO_ROWFRAME r;
        ASSERT_EQ(rfInfoRowframe(&c.info, &r), 1);
        EXPECT_EQ(r.units, 2);
        // The colour is written in quotes but answered as a number.
        EXPECT_EQ(r.color, 12632256);
        EXPECT_EQ(r.timer_interval, 500);
        EXPECT_EQ(r.rows_per_detail, 3);
        EXPECT_EQ(str(r.pointer), "Arrow!");
        // The 30 characters up to the blank after "past" fit, and the "t" of "thirty-one" is the
        // 31st and last.
        EXPECT_STREQ(r.document_name, "A report whose name runs past t") << "cut to 31 characters";
        EXPECT_EQ(r.orientation, 2);
        EXPECT_EQ(r.margin_left, 250);
        EXPECT_EQ(r.columns, 2);
        EXPECT_EQ(r.columns_width, 4000);
        EXPECT_EQ(r.paper_size, 9);
        EXPECT_EQ(r.prompt, 1);
        EXPECT_EQ(r.collate, 1);
        // Nothing is written for the buttons, so the flag is 0, unlike prompt and collate above.
        EXPECT_EQ(r.buttons, 0);
        EXPECT_EQ(r.grid_lines, 1);
        EXPECT_EQ(r.selected_mouse, 1);
        EXPECT_EQ(r.hide_gray_line, 1);
        // The HTML settings are arrays of texts with a fixed place for each attribute, whatever
        // the order in the syntax. A place whose attribute was not written, such as 0, holds null.
        EXPECT_EQ(str(r.html_table[2]), "1") << "border";
        EXPECT_EQ(str(r.html_table[4]), "4") << "cellPadding";
        EXPECT_EQ(r.html_table[0], nullptr);
        EXPECT_EQ(str(r.html_generation[7]), "10") << "pageSize";
        EXPECT_EQ(str(r.html_generation[12]), "IE") << "browser";
        EXPECT_EQ(str(r.html_generation[21]), "5") << "tabIndexBase";
        EXPECT_EQ(r.label_name, nullptr);
        EXPECT_EQ(r.richtext_scale, 0) << "rich-text fields only for that style";
    }
    {
        // The label settings need a grid of the label style, so a second one is compiled in its
        // own scope after the first is freed.
        Compiled c("release 9;\nrowframe(units=1 processing=2 rows_per_detail=4 label.name=\"Avery 5160\" "
                   "label.width=100 label.height=40 label.rows=10 label.columns=3 label.columns.spacing=5 "
                   "label.shape=roundrectangle label.ellipse_width=7 label.topdown=yes)\n"
                   "detail(height=20)\ntable(column=(type=long name=n))\n");
        RF_INFO_ROWFRAME r;
        ASSERT_EQ(rfInfoRowframe(&c.info, &r), 1);
        EXPECT_EQ(r.processing, 2);
        // The syntax asks for 4 rows per detail, but a label grid reports 1.
        EXPECT_EQ(r.rows_per_detail, 1) << "the label style";
        EXPECT_EQ(str(r.label_name), "Avery 5160");
        EXPECT_EQ(r.label_width, 100);
        EXPECT_EQ(r.label_rows, 10);
        EXPECT_EQ(r.label_columns, 3);
        EXPECT_EQ(r.label_columns_spacing, 5);
        // The shape is written as a word and answered as a number; roundrectangle is 6.
        EXPECT_EQ(r.label_shape, 6);
        EXPECT_EQ(r.label_ellipse_width, 7);
        EXPECT_EQ(r.label_top_down, 1);
    }
}

TEST(InfoRecords, ARichTextGridWithoutSettingsGetsThemKept)
{
    Compiled c(
        "release 9;\nrowframe(units=1 processing=7)\ndetail(height=20)\ntable(column=(type=long name=n))\n");
    // Makes sure the settings found after the call were made by that call and not by the compile.
    ASSERT_EQ(c.grid->richtext_settings, nullptr);
    RF_INFO_ROWFRAME r;
    // Reading the record changes the grid here: the missing settings are created and stay with the
    // grid, so this entry is not a pure read for a rich-text grid.
    ASSERT_EQ(rfInfoRowframe(&c.info, &r), 1);
    ASSERT_NE(c.grid->richtext_settings, nullptr) << "the grid keeps the settings made";
    EXPECT_EQ(r.richtext_background_color, 0xffffff);
    EXPECT_EQ(r.input_field_background_color, 0x20000000);
    EXPECT_EQ(r.richtext_scale, 2540) << "units 1";
    // Copied into a vector so that a mismatch prints all 13 flags at once. Places 0 and 8 are the
    // two that are on by default.
    const std::vector<int32_t> flags(r.richtext_flags, r.richtext_flags + 13);
    EXPECT_EQ(flags, (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0})) << "headerfooter and popmenu";
    EXPECT_EQ(r.compute_fields, nullptr);
}

// A label grid hides its designer objects behind their copies; the records give the visibility
// each object was written with, as the written syntax does.
TEST(InfoRecords, ALabelGridsDesignerObjectsAnswerTheirOwnVisibility)
{
    // The four objects cover a constant visibility, one with an expression, one never written, and
    // a shape. The last argument has the grid set up, which makes the copies and hides the
    // originals.
    Compiled c("release 9;\nrowframe(units=1 processing=2 label.width=100 label.height=40 label.rows=2 "
               "label.columns=2)\ndetail(height=45)\ntable(column=(type=long name=a))\n"
               "column(band=detail id=1 name=a x=\"5\" y=\"5\" width=\"50\" height=\"20\" visible=\"1\")\n"
               "text(band=detail text=\"odd\" name=odd x=\"5\" y=\"30\" width=\"50\" height=\"10\" "
               "visible=\"1~tif(mod(a,2)=1,1,0)\")\n"
               "text(band=detail text=\"plain\" name=plain x=\"60\" y=\"5\" width=\"30\" height=\"10\")\n"
               "rectangle(band=detail x=\"1\" y=\"1\" width=\"90\" height=\"35\" name=box visible=\"1\")\n"
               "data(1 2 3)\n",
               true);
    // The lookup passes over internal objects, so the checks are made on the objects written in
    // the syntax.
    ASSERT_NE(c.object("odd"), nullptr);
    ASSERT_NE(c.object("odd")->size_cache, nullptr) << "the style set up its copies";
    RF_INFO_COLUMN_OBJECT col;
    ASSERT_EQ(rfInfoColumn(&c.info, c.object("a"), &col), 1);
    EXPECT_EQ(str(col.visible), "1");
    RF_INFO_TEXT t;
    ASSERT_EQ(rfInfoText(&c.info, c.object("odd"), &t), 1);
    // The ~t of the syntax is a tab, which parts the initial value 1 from the expression; the
    // record gives both in one text.
    EXPECT_EQ(str(t.visible), "1\tif(mod(a,2)=1,1,0)");
    ASSERT_EQ(rfInfoText(&c.info, c.object("plain"), &t), 1);
    // The setup has hidden this object, yet the record answers null and not a hidden state.
    EXPECT_EQ(t.visible, nullptr) << "never written";
    RF_INFO_RECT r;
    ASSERT_EQ(rfInfoRect(&c.info, c.object("box"), &r), 1);
    EXPECT_EQ(str(r.visible), "1");
}

// Needs real windows, since the width is asked of a window and not of a context. The host is
// declared first and so outlives the grid windows made in the loop.
TEST(InfoRecords, TheGridWidthIsTheReportWidthInItsUnitsTimesTheNewspaperColumns)
{
    qwt::GridHost host;
    const std::string objects = "detail(height=20)\ntable(column=(type=long name=a) column=(type=long name=b))\n";
    struct Case {
        const char* rowframe;
        // The geometry of both columns in one text, parted by a bar.
        const char* columns;
        // The right edge of the last column, times the newspaper columns: 60 + 50 = 110, and 110 *
        // 3 = 330. The print column width of 200 does not enter.
        long width;
    } cases[] = {
        {"units=1", "x=\"1\" width=\"50\"|x=\"60\" width=\"50\"", 110},
        {"units=1 print.columns=3 print.columns.width=200", "x=\"1\" width=\"50\"|x=\"60\" width=\"50\"", 330},
        {"units=2", "x=\"0\" width=\"1000\"|x=\"1000\" width=\"500\"", 1500}, /* 144 pixels at 96 per inch */
    };
    for (const Case& k : cases) {
        // The second half must be taken while the text is still whole; the next line cuts it at
        // the bar.
        std::string first = k.columns, second = first.substr(first.find('|') + 1);
        first = first.substr(0, first.find('|'));
        const std::string syntax = std::string("release 9;\nrowframe(") + k.rowframe + ")\n" + objects +
                                   "column(band=detail id=1 y=\"1\" height=\"18\" name=a " + first + ")\n" +
                                   "column(band=detail id=2 y=\"1\" height=\"18\" name=b " + second + ")\n";
        // The window is 400 pixels wide in each case, so the results follow the report and not the
        // window. It is destroyed at the end of the pass, before the next grid is made.
        qwt::GridWindow grid(host, syntax.c_str(), WS_CHILD | WS_VISIBLE, 400, 100);
        ASSERT_TRUE(grid.window()) << k.rowframe;
        EXPECT_EQ(rfInfoGetRFWidth(grid.window()), k.width) << k.rowframe;
    }
    // An error is a negative number, which no width in the cases above can be mistaken for; a null
    // window gives the same one.
    EXPECT_EQ(rfInfoGetRFWidth(host.window()), -5) << "a window that holds no grid";
    EXPECT_EQ(rfInfoGetRFWidth(nullptr), -5);
}

} // namespace
