/* Modify over compiled grids: statements answered through Describe, the first error stopping the
 * batch, create and destroy leaving no storage behind, the services each statement kind calls
 * (recording rows in the model's hook table), and the contents teardown and take-over. */
#include <gtest/gtest.h>
#include <locale.h>
#include <string.h>
#include <windows.h>
#include <new>
#include <string>
#include <vector>
#include "grid/model/compiler.h"
#include "grid/model/hooks.h"
#include "grid/model/model.h"
#include "tabular_grid.h"
#include "tests/foundation/child_run.h"

namespace {

const char* const kTabular = kTabularGrid;

struct Grid {
    explicit Grid(const char* syntax = kTabular) : inst(rfCompile(syntax, error, nullptr, 0)) {}
    ~Grid() { rfFree(inst); }
    std::string describe(const char* request) const
    {
        char* text = rfDescribeCore(inst, request);
        std::string s = text ? text : "<null>";
        rfPoolFree(inst, text);
        return s;
    }
    /* "" when every statement applied, else the error text */
    std::string modify(const char* statements) const
    {
        char* text = rfModifyCore(inst, statements);
        std::string s = text ? text : "";
        rfPoolFree(inst, text);
        return s;
    }
    long blocks() const
    {
        qwstg_statistics s;
        qwstg_stat(inst->stg, &s);
        return s.used_blocks;
    }
    RF_INSTANCE* inst;
    char error[RF_COMPILE_ERROR_SIZE];
};

TEST(Modify, StatementsAnsweredByDescribe)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    EXPECT_EQ(g.modify("#1.width=2500 #1.background.mode=1"), "");
    EXPECT_EQ(g.describe("#1.width #1.background.mode"), "2500\n1");
    EXPECT_EQ(g.describe("rowframe.syntax.modified"), "yes");
    EXPECT_EQ(g.modify("rowframe.syntax.modified=no"), "");
    EXPECT_EQ(g.describe("rowframe.syntax.modified"), "no");
    EXPECT_EQ(g.modify("rowframe.print.copies=3"), "");
    EXPECT_EQ(g.describe("rowframe.syntax.modified rowframe.print.copies"), "yes\n3");
    EXPECT_EQ(g.modify("rowframe.syntax.modified=no"), "");

    const struct {
        const char* statements;
        const char* request;
        const char* answer;
    } cases[] = {
        {"rowframe.zoom=110", "rowframe.zoom", "110"},
        {"rowframe.color=67108864", "rowframe.color", "67108864"},
        {"rowframe.sparse = \"a\tb\"", "rowframe.sparse", "a\tb"},
        {"rowframe.table.sort = \"a A, b D\"", "rowframe.table.sort", "a A, b D"},
        {"rowframe.table.filter='b > 1'", "rowframe.table.filter", "b > 1"},
        {"rowframe.table.data.storage=DISK", "rowframe.table.data.storage", "disk"},
        {"a.visible=0 a.y=166", "a.visible a.y", "0\n166"},
        {"a_t.text='~\"quoted~\" a=b'", "a_t.text", "\"quoted\" a=b"},
        {"#2.dbname='t.bb' #2.key=yes #2.updatewhereclause=no", "#2.dbname #2.key #2.updatewhereclause", "t.bb\nyes\nno"},
        {"header.height=90 detail.color='255'", "header.height detail.color", "90\n255"},
        {"EXPORT.PDF.METHOD=1", "export.pdf.method", "1"},
        {"a.edit.limit=5", "a.edit.limit", "5"},
        {"a.ddlb.limit=7", "a.ddlb.limit a.edit.limit", "7\n?"}, /* another family switches the style */
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g.modify(c.statements), "") << c.statements;
        EXPECT_EQ(g.describe(c.request), c.answer) << c.statements;
    }
    /* the written syntax compiles back to the modified grid */
    std::string w = g.describe("rowframe.syntax");
    Grid again(w.c_str());
    ASSERT_NE(again.inst, nullptr) << again.error;
    EXPECT_EQ(again.describe("#1.width a.y rowframe.table.sort rowframe.print.copies"), "2500\n166\na A, b D\n3");
}

/* The XML export's enumerations end in "!"; Modify takes each of them (and its number) and
 * Describe names it. */
/* The words of statements and values compare as the C runtime compares them, in the C locale,
 * the user's and those whose code pages fold letters their own way: every byte at every place of
 * each word, in both cases, and the word cut short or run on. */
TEST(Modify, WordsCompareAsTheRuntimeDoesInEveryLocale)
{
    const char* const kWords[] = {"create", "destroy", "rowframe", "import.", "export.", "edit.", "ddlb.",
                                  "yes", "true", "no", "false"};
    const char* const kLocales[] = {"C", "", "Turkish_Turkey.1254", "German_Germany.1252", "Japanese_Japan.932"};
    for (const char* locale : kLocales) {
        if (!setlocale(LC_ALL, locale))
            continue;
        for (const char* word : kWords) {
            const size_t n = strlen(word);
            std::vector<std::string> texts{word, std::string(word) + "x", std::string(word, n - 1), ""};
            for (size_t at = 0; at < n; ++at)
                for (int byte = 1; byte < 256; ++byte) {
                    std::string t = word;
                    t[at] = static_cast<char>(byte);
                    texts.push_back(t);
                    for (char& c : t)
                        if (c >= 'a' && c <= 'z')
                            c = static_cast<char>(c - 32);
                    texts.push_back(t);
                }
            for (const std::string& t : texts) {
                EXPECT_EQ(rfmodel::sameWord(t.c_str(), word, true), _stricmp(t.c_str(), word) == 0)
                    << locale << ": " << t << " / " << word;
                EXPECT_EQ(rfmodel::sameWord(t.c_str(), word, false), _strnicmp(t.c_str(), word, n) == 0)
                    << locale << ": " << t << " / " << word;
            }
        }
    }
    setlocale(LC_ALL, "C");
}

TEST(Modify, XmlMetadataSettingsTakeEveryAllowedValue)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    const struct {
        const char* statement;
        const char* request;
        const char* answer;
    } cases[] = {
        {"export.xml.metadatatype=XMLDTD!", "export.xml.metadatatype", "XMLDTD!"},
        {"export.xml.metadatatype=XMLSchema!", "export.xml.metadatatype", "XMLSchema!"},
        {"EXPORT.XML.METADATATYPE=xmlnone!", "export.xml.metadatatype", "XMLNone!"},
        {"export.xml.metadatatype=2", "export.xml.metadatatype", "XMLDTD!"},
        {"rowframe.export.xml.metadatatype = 1", "export.xml.metadatatype", "XMLSchema!"},
        {"export.xml.savemetadata=MetaDataExternal!", "export.xml.savemetadata", "MetaDataExternal!"},
        {"export.xml.savemetadata=MetaDataInternal!", "export.xml.savemetadata", "MetaDataInternal!"},
        {"export.xml.savemetadata=1", "export.xml.savemetadata", "MetaDataExternal!"},
        {"export.xml.headgroups='0'", "export.xml.headgroups", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g.modify(c.statement), "") << c.statement;
        EXPECT_EQ(g.describe(c.request), c.answer) << c.statement;
    }
    /* an unknown name is refused and changes nothing */
    EXPECT_NE(g.modify("export.xml.metadatatype=XMLTable!"), "");
    EXPECT_EQ(g.describe("export.xml.metadatatype export.xml.savemetadata"), "XMLSchema!\nMetaDataExternal!");
    /* the written syntax keeps them */
    Grid again(g.describe("rowframe.syntax").c_str());
    ASSERT_NE(again.inst, nullptr) << again.error;
    EXPECT_EQ(again.describe("export.xml.metadatatype export.xml.savemetadata"), "XMLSchema!\nMetaDataExternal!");
}

TEST(Modify, FirstErrorStopsTheBatch)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    std::string e = g.modify("#1.width=10 #1.nosuch=1 #1.x=5");
    EXPECT_EQ(e.rfind("Modify error at \"#1.nosuch=1\": ", 0), 0u) << e;
    EXPECT_EQ(g.describe("#1.width #1.x"), "10\n9");

    EXPECT_EQ(g.modify("rowframe.sparse='a'"), "");
    e = g.modify("rowframe.sparse=\"nosuchcol\"");
    EXPECT_NE(e.find("nosuchcol is not a valid sparse column."), std::string::npos) << e;
    EXPECT_EQ(g.describe("rowframe.sparse"), "a");

    const char* const bad[] = {
        "#9.width=1",                 /* no such column */
        "rowframe.zoom=5",            /* out of range */
        "rowframe.table.data.storage=tape",
        "rowframe.table.filter='b >'", /* does not parse */
        "a.width",                    /* no value */
        "a.width=",                   /* no value after "=" */
        "destroy nosuch",
        "create table(x=1)",          /* not an object */
        "a.x='1\t+'",                 /* the expression part does not parse */
    };
    for (const char* s : bad) {
        e = g.modify(s);
        EXPECT_EQ(e.rfind("Modify error at \"", 0), 0u) << s << ": " << e;
        EXPECT_LE(e.size(), 255u);
    }
    EXPECT_EQ(g.describe("#1.width rowframe.zoom rowframe.table.data.storage a.x"), "10\n100\nmemory\n9");
    /* an over-long statement is cut in its message */
    std::string longer = "a.tag='" + std::string(400, 'x') + "' a.nosuch=1";
    e = g.modify(longer.c_str());
    EXPECT_NE(e.find("a.nosuch"), std::string::npos);
    EXPECT_EQ(g.describe("a.tag"), std::string(400, 'x'));
}

TEST(Modify, CreateAndDestroyLeaveNoStorage)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    long before = g.blocks();
    EXPECT_EQ(g.modify("create text(band=header text='x' x='10' y='1' height='20' width='50' name=t_new)"), "");
    EXPECT_EQ(g.describe("t_new.text t_new.x t_new.band"), "x\n10\nheader");
    EXPECT_EQ(g.modify("destroy t_new"), "");
    EXPECT_EQ(g.describe("t_new.text"), "?");
    EXPECT_EQ(g.blocks(), before);

    EXPECT_EQ(g.modify("create compute(band=detail expression='b * 2' x='1' name=c_b)"), "");
    EXPECT_EQ(g.describe("c_b.expression"), "b * 2");
    EXPECT_EQ(g.modify("destroy c_b"), "");
    EXPECT_EQ(g.describe("c_b.expression"), "?");

    /* a destroyed table column keeps its slot (column 2 stays column 2) and loses its objects */
    EXPECT_EQ(g.modify("destroy column a"), "");
    EXPECT_EQ(g.describe("a.x #2.dbname"), "?\nt.b");
    EXPECT_NE(g.modify("#1.width=5"), "");
}

/* Statements that apply and statements that fail at every step of their reading give back all
 * they took of the grid's storage (the tokens of their reading among it), each one over and over. */
TEST(Modify, EveryStatementGivesBackTheStorageItTook)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    const char* const kStatements[] = {
        "a.width=120",
        "rowframe.print.copies=3",
        "#1.width=10 #1.nosuch=1 #1.x=5",
        "a.width=",
        "a.x='1\t+'",
        "a.tag=(1 2",
        "destroy nosuch",
        "create table(x=1)",
        "create text(band=nosuch text='x')",
        "create text(text='x' x='1\t+')",
        "create compute(band=detail expression='b * 2' x='1' y=nosuch)",
        "create text(band=header text='x' x='10' y='1' height='20' width='50' name=t_new) destroy t_new",
    };
    for (const char* s : kStatements) {
        g.modify(s); /* what a first statement makes once */
        g.modify(s);
        const long before = g.blocks();
        for (int i = 0; i < 20; ++i)
            g.modify(s);
        EXPECT_EQ(g.blocks(), before) << s;
    }
}

/* A statement made anew for each turn i of a run. */
struct RepeatedStatement {
    const char* what;
    std::string (*statement)(int i);
};

/* Runs the statements of turns 0 and 1 (what a first statement makes once), then those of turns 2
 * to 21: the grid holds as many blocks after them as before. */
void expectNoBlockKept(Grid& g, const RepeatedStatement& c)
{
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(g.modify(c.statement(i).c_str()), "") << c.statement(i);
    const long before = g.blocks();
    for (int i = 2; i < 22; ++i)
        g.modify(c.statement(i).c_str());
    EXPECT_EQ(g.blocks(), before) << c.what;
}

/* Attributes set to expressions (a value, a tab, the expression) and constants, statement after
 * statement: the same value again, a new value each time, and each value given twice to its slot.
 * Every value a statement replaces is given back. */
TEST(Modify, ReplacedAttributeValuesGiveBackTheirStorage)
{
    const RepeatedStatement kCases[] = {
        {"the same expression", [](int) { return std::string("a.color='0~tif(1=1,255,0)'"); }},
        {"a new expression", [](int i) { return "a.color='0~tif(b > " + std::to_string(i) + ", 255, 0)'"; }},
        {"each expression twice",
         [](int i) {
             const std::string c = "a.color='0~tif(b > " + std::to_string(i) + ", 255, 0)'";
             return c + " " + c;
         }},
        {"each constant twice",
         [](int i) { return "a.width=" + std::to_string(100 + i) + " a.width=" + std::to_string(100 + i); }},
    };
    for (const auto& c : kCases) {
        Grid g;
        ASSERT_NE(g.inst, nullptr) << g.error;
        expectNoBlockKept(g, c);
        if (c.statement(0).rfind("a.width", 0) == 0) {
            EXPECT_EQ(g.describe("a.width"), "121");
        }
    }
}

/* One value given to two or three slots in one statement, a new one at every statement (the
 * positions a script sets as a window resizes): the slots share one record, and the record the
 * last of them lets go is given back, while one that another slot still holds lives on. */
TEST(Modify, AValueSeveralSlotsShareIsGivenBackWhenTheLastLetsGo)
{
    const RepeatedStatement kCases[] = {
        {"a constant in two slots",
         [](int i) { return "a.width=" + std::to_string(300 + i) + " b.width=" + std::to_string(300 + i); }},
        {"a constant in three slots",
         [](int i) {
             const std::string n = std::to_string(300 + i);
             return "a.width=" + n + " b.width=" + n + " a_t.width=" + n;
         }},
        {"an expression in two slots",
         [](int i) {
             const std::string e = "'0~tif(b > " + std::to_string(i) + ", 255, 0)'";
             return "a.color=" + e + " b.color=" + e;
         }},
    };
    for (const auto& c : kCases) {
        Grid g;
        ASSERT_NE(g.inst, nullptr) << g.error;
        expectNoBlockKept(g, c);
    }
    /* and none is given back while a slot holds it: run with the heap's fill and check switches,
     * which turn a read of a freed record into a fault */
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "SharedValuesChild.*"), 0u);
    EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1", "SharedValuesChild.*"), 0u);
}

/* The grid lays its columns out after a batch and moves b back to its place in b's own record:
 * that record leaves the grid's shared values, which find records by their text, before its
 * text changes, so that its release takes it out of them and a later equal value does not find
 * it freed. In a run with the heap's fill and check switches, as above. */
TEST(SharedValuesChild, AValueTheLayoutMovesLeavesTheSharedValues)
{
    if (!qw_test::switch_set("QW_HEAP_FILL") && !qw_test::switch_set("QW_HEAP_CHECK"))
        GTEST_SKIP();
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_EQ(g.modify("b.x=500"), "");
    ASSERT_EQ(g.modify("b.x=600"), "");
    EXPECT_EQ(g.modify("a_t.x=500"), "");
}

TEST(SharedValuesChild, TheSlotsLeftHoldingKeepTheValue)
{
    if (!qw_test::switch_set("QW_HEAP_FILL") && !qw_test::switch_set("QW_HEAP_CHECK"))
        GTEST_SKIP();
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    ASSERT_EQ(g.modify("a.width=377 b.width=377"), "");
    ASSERT_EQ(g.modify("a.width=5"), "");
    EXPECT_EQ(g.describe("a.width b.width"), "5\n377");
    ASSERT_EQ(g.modify("b.width=7"), "");
    /* the record is gone from the grid's shared values too: the value given again is made anew */
    ASSERT_EQ(g.modify("a.width=377 b.width=377"), "");
    EXPECT_EQ(g.describe("a.width b.width"), "377\n377");
    /* y="4" of the syntax is held by a_t, a and b */
    ASSERT_EQ(g.modify("a_t.y=8"), "");
    EXPECT_EQ(g.modify("destroy a"), "");
    EXPECT_EQ(g.describe("b.width b.y"), "377\n4");
}

/* ---- The services each statement kind calls. */
std::vector<std::string> g_calls;

void record(const char* what) { g_calls.push_back(what); }

struct RecordingRows {
    RecordingRows()
    {
        RF_MODEL_HOOKS rows = rfModelHooks();
        rows.region_check_object = [](RF_INSTANCE*, RF_GOB*) { record("check"); return 0; };
        rows.object_invalidate = [](RF_INSTANCE*, RF_GOB*) { record("invalidate"); };
        rows.region_list_rebuild = [](RF_INSTANCE*) { record("rebuild"); };
        rows.region_list_resort = [](RF_INSTANCE*) { record("resort"); };
        rows.region_list_layout = [](RF_INSTANCE*) { record("layout"); };
        rows.label_style_setup = [](RF_INSTANCE*) { record("label"); };
        rows.create_edit_control = [](RF_INSTANCE*, RF_GOB*) { record("edit"); };
        rows.share_parent_transaction = [](RF_INSTANCE*, RF_GOB*) { record("transaction"); };
        rows.set_selection = [](RF_INSTANCE*, const char* t) {
            record(t ? "select" : "unselect");
            return 1;
        };
        rows.disk_storage_set_mode = [](RF_INSTANCE*, int disk) {
            record(disk ? "disk" : "memory");
            return 1;
        };
        rows.device_scale = [](RF_INSTANCE*) { record("scale"); };
        rows.preview_changed = [](RF_INSTANCE*) { record("preview"); };
        rows.query_sort = [](RF_INSTANCE*, int on) { record(on ? "sort on" : "sort off"); };
        rows.query_clear = [](RF_INSTANCE*) { record("clear"); };
        rows.query_mode = [](RF_INSTANCE* i, int on, int) {
            record(on ? "query on" : "query off");
            i->state_flags = on ? i->state_flags | RF_STATE_QUERY_MODE : i->state_flags & ~RF_STATE_QUERY_MODE;
        };
        name_index = rows.rebuild_name_index;
        rows.rebuild_name_index = [](RF_INSTANCE* i) { record("names"); return name_index(i); };
        old = rfModelExchangeHooks(rows);
    }
    ~RecordingRows() { rfModelExchangeHooks(old); }
    RF_MODEL_HOOKS old;
    static int (*name_index)(RF_INSTANCE*);
};
int (*RecordingRows::name_index)(RF_INSTANCE*) = nullptr;

std::string joined()
{
    std::string s;
    for (const auto& c : g_calls)
        s += (s.empty() ? "" : " ") + c;
    return s;
}

TEST(Modify, TriggersPerStatementKind)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    RecordingRows rows;
    const struct {
        const char* statement;
        const char* calls;
    } cases[] = {
        {"a.x=20", "check invalidate resort"},
        {"a.width=300", "check invalidate layout"},
        {"a.visible=0", "check invalidate layout"},
        {"a.name=a2", "check invalidate names"},
        {"create text(band=header text='n' name=t2)", "rebuild names"},
        {"destroy t2", "names rebuild names unselect"},
        {"rowframe.print.orientation=1", "scale"},
        {"rowframe.label.width=100", "label"},
        {"a2.ddlb.limit=3", "edit transaction check invalidate"},
        {"rowframe.table.data.storage='Memory'", "memory"},
        {"rowframe.selected='1:5'", "select"},
        {"rowframe.syntax.modified=no", ""},
        {"rowframe.print.preview.rulers=yes", "scale"},
        {"rowframe.print.preview=yes", "preview"},
        {"rowframe.print.preview.rulers=no", "preview"}, /* the sheet shown changes */
        {"rowframe.print.preview=yes", "scale"},
        {"rowframe.print.preview=no", "preview"},
        {"rowframe.querysort=yes", "sort on"},
        {"rowframe.querysort=no", "sort off"},
        {"rowframe.queryclear=yes", "clear"},
        {"rowframe.queryclear=no", ""},
    };
    for (const auto& c : cases) {
        g_calls.clear();
        EXPECT_EQ(g.modify(c.statement), "") << c.statement;
        EXPECT_EQ(joined(), c.calls) << c.statement;
    }
    EXPECT_EQ(g.describe("rowframe.print.preview.rulers"), "no");
    /* a failed statement calls nothing of its own */
    g_calls.clear();
    EXPECT_NE(g.modify("a2.nosuch=1"), "");
    EXPECT_EQ(joined(), "");
}

/* The refresh list (objects whose shown value moves with the clock) after each statement: an
 * object comes on it when an attribute it is given calls today(), stays while another of its
 * attributes changes, and leaves when its last such expression is replaced. */
TEST(Modify, TheRefreshListFollowsTheStatements)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    const auto listed = [&] {
        std::string names;
        if (auto* list = static_cast<shlist*>(g.inst->refresh_objects))
            for (void* o = shlist_get_first(list); o; o = shlist_get_next(list))
                names += (names.empty() ? "" : " ") + std::string(static_cast<RF_GOB*>(o)->name);
        return names;
    };
    const struct {
        const char* statement;
        const char* listed;
    } cases[] = {
        {"a.width=300", ""},
        {"a.color='0~tif(today() > date(\"2000-01-01\"), 255, 0)'", "a"},
        {"a.width=310 b.x=230", "a"},
        {"b.background.color='0~tif(now() > time(\"00:00:00\"), 1, 0)'", "a b"},
        {"a.color='0~tif(b > 1, 255, 0)'", "b"},
        {"b.background.color=5", ""},
        {"a_t.text='x' a_t.color='0~tif(today() > date(\"2000-01-01\"), 255, 0)'", "a_t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(g.modify(c.statement), "") << c.statement;
        EXPECT_EQ(listed(), c.listed) << c.statement;
    }
}

/* A batch cut short by an exception (a row that throws) answers the out-of-memory text through
   rfModify, as null would report the batch applied; a window that is no grid answers null. */
TEST(Modify, AnExceptionInABatchAnswersAText)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    WNDCLASSA grid_class{};
    grid_class.lpfnWndProc = DefWindowProcA;
    grid_class.cbWndExtra = sizeof(LONG_PTR);
    grid_class.hInstance = GetModuleHandleA(nullptr);
    grid_class.lpszClassName = "qwmodify_grid";
    ASSERT_TRUE(RegisterClassA(&grid_class));
    HWND window = CreateWindowA("qwmodify_grid", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    SetWindowLongPtrA(window, 0, reinterpret_cast<LONG_PTR>(g.inst));
    g.inst->hwnd = window;
    RF_MODEL_HOOKS rows = rfModelHooks();
    rows.region_check_object = [](RF_INSTANCE*, RF_GOB*) -> int { throw std::bad_alloc(); };
    RF_MODEL_HOOKS saved = rfModelExchangeHooks(rows);
    char* answer = rfModify(window, "a.x=20");
    rfModelExchangeHooks(saved);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "Not enough memory to compile the syntax.");
    rfPoolFree(g.inst, answer);
    HWND other = CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(rfModify(other, "a.x=20"), nullptr);
    DestroyWindow(other);
    g.inst->hwnd = nullptr;
    DestroyWindow(window);
    UnregisterClassA("qwmodify_grid", GetModuleHandleA(nullptr));
}

TEST(Modify, AGridInQueryModeLeavesItForTheBatch)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    RecordingRows rows;
    const struct {
        const char* statements;
        bool error;
        const char* calls;
        bool query_after;
    } cases[] = {
        {"a.width=300", false, "query off check invalidate layout query on", true},
        {"a.width=300 a.nosuch=1", true, "query off check invalidate layout query on", true},
        // the batch's own word on the mode holds
        {"rowframe.querymode=no", false, "query off query off", false},
        {"rowframe.querymode=yes a.width=200", false, "query off query on check invalidate layout", true},
    };
    for (const auto& c : cases) {
        g.inst->state_flags |= RF_STATE_QUERY_MODE;
        g_calls.clear();
        EXPECT_EQ(g.modify(c.statements).empty(), !c.error) << c.statements;
        EXPECT_EQ(joined(), c.calls) << c.statements;
        EXPECT_EQ((g.inst->state_flags & RF_STATE_QUERY_MODE) != 0, c.query_after) << c.statements;
    }
    // outside query mode nothing is switched
    g.inst->state_flags &= ~RF_STATE_QUERY_MODE;
    g_calls.clear();
    EXPECT_EQ(g.modify("a.width=300"), "");
    EXPECT_EQ(joined(), "check invalidate layout");
}

// Describe of a grid in query mode leaves it for the work and enters it again after.
TEST(Modify, ADescribeOfAGridInQueryModeLeavesItForTheWork)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    RecordingRows rows;
    const auto describe = [&] {
        char* text = rfDescribeGrid(g.inst, "a.width");
        std::string answer = text ? text : "<null>";
        rfPoolFree(g.inst, text);
        return answer;
    };
    g.inst->state_flags |= RF_STATE_QUERY_MODE;
    g_calls.clear();
    EXPECT_EQ(describe(), g.describe("a.width"));
    EXPECT_EQ(joined(), "query off query on");
    EXPECT_NE(g.inst->state_flags & RF_STATE_QUERY_MODE, 0u);
    g.inst->state_flags &= ~RF_STATE_QUERY_MODE;
    g_calls.clear();
    describe();
    EXPECT_EQ(joined(), "") << "outside query mode nothing is switched";
}

TEST(Modify, QueryPropertiesWithoutQueryModeAreErrors)
{
    Grid g;
    ASSERT_NE(g.inst, nullptr) << g.error;
    RF_MODEL_HOOKS rows = rfModelHooks();
    rows.query_sort = nullptr;
    rows.query_clear = nullptr;
    const RF_MODEL_HOOKS old = rfModelExchangeHooks(rows);
    for (const char* statement : {"rowframe.querysort=yes", "rowframe.queryclear=yes"}) {
        const std::string error = g.modify(statement);
        EXPECT_NE(error.find("is not available"), std::string::npos) << statement << ": " << error;
    }
    EXPECT_NE(g.modify("rowframe.querysort=maybe").find("yes or no expected"), std::string::npos);
    rfModelExchangeHooks(old);
}

/* The crosstab's static mode and new-key flags: yes or no, answered by Describe, refused without
 * a crosstab or with another word. */
TEST(Modify, CrosstabStaticModeAndIgnoreNew)
{
    Grid x("release 9;\nrowframe(processing=4)\ntable(column=(type=char(10) name=dept) column=(type=number name=salary))\n"
           "crosstab(columns=\"year\" rows=\"dept\" values=\"sum(salary for crosstab)\" crosstabonly=yes band=foreground)");
    ASSERT_NE(x.inst, nullptr) << x.error;
    EXPECT_EQ(x.describe("rowframe.crosstab.staticmode rowframe.crosstab.ignorenew"), "no\nno");
    EXPECT_EQ(x.modify("rowframe.crosstab.staticmode=yes"), "");
    EXPECT_EQ(x.describe("rowframe.CROSSTAB.STATICMODE rowframe.crosstab.ignorenew"), "yes\nno");
    EXPECT_EQ(x.modify("rowframe.CROSSTAB.IGNORENEW=yes rowframe.crosstab.staticmode=no"), "");
    EXPECT_EQ(x.describe("rowframe.crosstab.staticmode rowframe.crosstab.ignorenew"), "no\nyes");
    EXPECT_NE(x.modify("rowframe.crosstab.ignorenew=maybe").find("yes or no expected"), std::string::npos);
    EXPECT_EQ(x.describe("rowframe.crosstab.ignorenew rowframe.crosstab.rows"), "yes\ndept") << "left as it was";

    Grid plain;
    ASSERT_NE(plain.inst, nullptr) << plain.error;
    EXPECT_NE(plain.modify("rowframe.crosstab.staticmode=yes").find("no crosstab"), std::string::npos);
}

/* ---- Contents teardown and take-over. */
TEST(Contents, DestroyAndTakeLeaveNoStorageBehind)
{
    DWORD heaps = GetProcessHeaps(0, nullptr);
    RF_INSTANCE* first = rfCompile(kTabular, nullptr, nullptr, 0);
    ASSERT_NE(first, nullptr);
    const char second_syntax[] = "release 9;\r\ntable(column=(type=long name=n dbname=\"n\"))\r\n"
                                 "column(band=detail id=1 x=\"1\" y=\"1\" height=\"10\" width=\"77\" name=n)\r\n";
    RF_INSTANCE* second = rfCompile(second_syntax, nullptr, nullptr, 0);
    ASSERT_NE(second, nullptr);
    char* expected = rfDescribeCore(second, "rowframe.syntax");
    std::string second_written = expected;
    rfPoolFree(second, expected);
    qwstg_context* stg = first->stg;

    ASSERT_EQ(rfDestroyContents(first), 1);
    char* empty = rfDescribeCore(first, "a.x #1.name");
    EXPECT_STREQ(empty, "?\n!");
    rfPoolFree(first, empty);
    EXPECT_EQ(rfTakeContents(first, first), 0);
    ASSERT_EQ(rfTakeContents(first, second), 1);
    EXPECT_FALSE(rfIsInstance(second));
    EXPECT_TRUE(rfIsInstance(first));
    EXPECT_EQ(first->stg, stg);
    EXPECT_EQ(memcmp(first->tag, RF_INSTANCE_TAG, 3), 0);
    char* written = rfDescribeCore(first, "rowframe.syntax");
    EXPECT_EQ(written, second_written);
    rfPoolFree(first, written);
    /* the taken contents take Modify like their own */
    char* answer = rfModifyCore(first, "n.width=80 create text(text='t' name=t)");
    EXPECT_EQ(answer, nullptr) << answer;
    char* widths = rfDescribeCore(first, "n.width t.text");
    EXPECT_STREQ(widths, "80\nt");
    rfPoolFree(first, widths);
    /* taking again replaces the taken contents */
    RF_INSTANCE* third = rfCompile(kTabular, nullptr, nullptr, 0);
    ASSERT_EQ(rfTakeContents(first, third), 1);
    char* a = rfDescribeCore(first, "a.x n.width");
    EXPECT_STREQ(a, "9\n?");
    rfPoolFree(first, a);
    EXPECT_EQ(rfFree(first), 1);
    EXPECT_EQ(GetProcessHeaps(0, nullptr), heaps);
}

} // namespace
