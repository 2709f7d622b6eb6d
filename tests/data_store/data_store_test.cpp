// A data store in a machine-code session of qwcore.dll: made (its constructor body runs the
// creation hook, which loads the grid engine), given a grid by Create with a syntax text,
// connected to a SQLite file through a transaction object, retrieved, read and destroyed; and
// Create's refusals (a syntax error, a null text). A store class with a script for its
// RetrieveStart event, with and without a window, whose answer stops the retrieval; RetrieveRow
// scripts that make a Retrieve yield; GetFullState and SetFullState between stores; stores
// rebuilt from a result set that go on firing their events; a windowless store printed. A grid
// control's record made into the engine's window on a window of the test, with and without a
// definition. Global functions of a library on the list called from a store's computed field,
// sort, filter and validation rule, and from Describe's evaluate, with arguments and results of
// each kind, names not found and a function that fails.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <deque>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "builtins/print/print_builtins.h"
#include "database/esql/esql.h"
#include "foundation/services.h"
#include "grid/model/model.h"
#include "diagnostics/ide/ide.h"
#include "objects/instances/local/local.h"
#include "standins/host/host_program.h"
#include "tests/database/fixture.h"
#include "tests/foundation/child_run.h"
#include "tests/support/qwlib/library.h"
#include "tests/support/qwlib/system_types.h"
#include "tests/sysclasses/dll_session.h"
#include "windows/windowlayer.h"
#include "tests/support/file_bytes.h"

namespace {

constexpr unsigned short kDataStore = 16499, kTransaction = 16501, kGridControl = 16498, kGridChild = 16521;
// Routines of the data store class.
constexpr unsigned short kCreate = 90, kRetrieve = 192, kRowCount = 195,
                         kGetItemString = 142, kSetTransObject = 237, kCreateFromResultSet = 92,
                         kGenerateResultSet = 107, kDBCancel = 93, kGetFullState = 122, kSetFullState = 222,
                         kSetItem = 225, kGetItemStatus = 140, kPrint = 185, kDeleteRow = 95;
// Routines of the grid control class.
constexpr unsigned short kSetHTMLAction = 224, kGraphSaveAs = 72, kSaveAsType = 16458;
constexpr unsigned short kSetActionCode = 45, kControlRetrieve = 332, kControlRowCount = 335,
                         kControlSetTransObject = 377;
constexpr unsigned short kResultSet = 16522, kSystemFunctions = 16569;
// Rows of the system functions.
constexpr unsigned short kPrintClose = 220, kPrintRowframe = 221, kSetPrinter = 232, kPrintOpen = 237;
// The dot notation's storage child of a data store.
constexpr unsigned long kStorageField = 2;

OT_DATA_NODE text_arg(const char* t)
{
    return {reinterpret_cast<unsigned long>(t), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_STRING};
}
OT_DATA_NODE long_arg(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
OT_DATA_NODE int_arg(int v) { return {static_cast<unsigned long>(static_cast<unsigned short>(v)), OT_FLAGS_INLINE16, OT_TYPE_INT}; }
OT_DATA_NODE bool_arg(bool v) { return {v ? 1ul : 0ul, OT_FLAGS_INLINE16, OT_TYPE_BOOL}; }
OT_DATA_NODE object_arg(OB_RTINST* o, unsigned short type)
{
    return {reinterpret_cast<unsigned long>(o), OT_FLAGS_APART | OT_FLAG_BORROWED, type};
}

std::string sqlite_file()
{
    char folder[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    GetTempFileNameA(folder, "qds", 0, file);
    DeleteFileA(file);
    return file;
}

// Three rows stored in the definition, black on white.
const char kStoredRows[] =
    "release 9;\nrowframe(units=1 color=16777215)\ndetail(height=30 color=\"16777215\")\n"
    "table(column=(type=long name=id) column=(type=char(20) name=name))\n"
    "column(band=detail id=2 name=name x=2 y=2 width=300 height=24 color=\"0\" background.mode=\"1\")\n"
    "data(1 \"one\" 2 \"two\" 3 \"three\")\n";

// A graph of the rows' quantities in the header, beside a text and a column; its PDF by the
// XSL-FO method.
const char kGraphRows[] =
    "release 9;\nrowframe(units=1 color=16777215)\nheader(height=220)\ndetail(height=20)\n"
    "table(column=(type=char(10) name=cat) column=(type=long name=qty))\n"
    "graph(band=header name=chart x='0' y='0' width='300' height='200' graphtype='1' category=\"cat\" "
    "values=\"qty\")\n"
    "text(band=header name=note text=\"Hidden words\" x='310' y='0' width='100' height='20')\n"
    "column(band=detail id=1 name=cat x='0' y='0' width='60' height='18')\n"
    "data(\"a\" 5 \"b\" 7)\nexport.pdf(method=1)\n";

const char kSyntax[] =
    "release 9;\ndetail(height=20)\n"
    "table(column=(type=long name=id dbname=\"ds_t.id\" key=yes) column=(type=char(20) name=name dbname=\"ds_t.name\")"
    " retrieve=\"SELECT id, name FROM ds_t ORDER BY id\")\n";

// A script of a class for one of its grid events (the system event "qwm_rfn" + event), with the
// event's one argument (a long unless another type is given) when it has one.
struct Script {
    const char* event;
    std::string code;
    const char* argument = nullptr;
    uint16_t argument_type = qwlib::T_LONG;
};

// A library holding the class `name` of the system class `super`, with a long instance variable
// il_rows and the scripts, written beside the test.
std::string class_library(const std::string& name, uint16_t super, const std::vector<Script>& scripts)
{
    constexpr uint16_t kClass = 0x8000;
    qwlib::Typedef t;
    qwlib::ClassBuilder b = t.cls(name, kClass).super(super).field("il_rows", qwlib::T_LONG);
    for (const Script& script : scripts)
    {
        b.event(script.event, qwlib::sysevent_id(std::string("qwm_rfn") + script.event));
        if (script.argument)
            b.arg(script.argument, script.argument_type);
        b.code(script.code);
    }
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::Group g(name);
    g.glbsyms.push_back({name, 0xFFFF, 0, kClass, qwlib::kDeclClass});
    g.tail = qwlib::tables(qwlib::SymBlock(), t);
    qwlib::Library lib;
    lib.add(name + ".udo", g.serialize());
    char path[MAX_PATH];
    GetFullPathNameA(("qw" + name + "_" + std::to_string(GetCurrentProcessId()) + ".qwd").c_str(), MAX_PATH, path,
                     nullptr);
    return lib.write_file(path) ? path : "";
}

// The index of il_rows in a class of the system class `super`: the first after the inherited.
unsigned long counter_field(uint16_t super)
{
    return static_cast<unsigned long>(qwlib::class_layout(qwlib::system_typedef(), super).image.size());
}

// il_rows := il_rows + 1.
std::string count_row(uint16_t super)
{
    const std::string field = "field(il_rows " + std::to_string(counter_field(super)) + ")";
    return "SM_PUSH_THIS\n SM_PUSH_CONST_LONG " + field + "\n SM_DOT_LV 1\n SM_PUSH_THIS\n SM_PUSH_CONST_LONG " +
           field + "\n SM_DOT 0\n SM_PUSH_CONST_LONG 1L\n SM_ADD_LONG\n SM_ASSIGN_LONG 2\n";
}
const char kAnswerZero[] = "SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0";

// The store classes whose RetrieveStart event calls SetActionCode(code) on the store, keeps its
// answer in their field il_answer and returns the answer given: the three cases of
// kActionCodeCases, one group each, written beside the test.
struct ActionCodeCase {
    const char* name;
    long code, answer;          // the event's SetActionCode and its own return value
    long retrieved, row_count;  // Retrieve's answer and the rows fetched
};
constexpr ActionCodeCase kActionCodeCases[] = {
    {"ds_code1_return0", 1, 0, -1, 0},  // the code stops the retrieve; the zero return keeps it
    {"ds_code0_return0", 0, 0, 3, 3},
    {"ds_code0_return1", 0, 1, -1, 0},  // a non-zero return wins over the code
};

// The controlobject class, which declares SetActionCode (routine 45): the grid classes serve it.
constexpr uint16_t kControlObject = 16488;

size_t action_answer_field() { return qwlib::class_layout(qwlib::system_typedef(), kDataStore).image.size(); }

std::string action_code_library()
{
    qwlib::Library lib;
    const std::string field = "field(il_answer " + std::to_string(action_answer_field()) + ")";
    char control_object[8];
    snprintf(control_object, sizeof control_object, "%x", kControlObject);
    for (const ActionCodeCase& c : kActionCodeCases) {
        constexpr uint16_t kClass = 0x8000;
        qwlib::Typedef t;
        t.cls(c.name, kClass)
            .super(kDataStore)
            .field("il_answer", qwlib::T_INT)
            .event("retrievestart", qwlib::sysevent_id("qwm_rfnretrievestart"))
            .code("SM_PUSH_THIS\n SM_PUSH_CONST_LONG " + field + "\n SM_DOT_LV 1\n SM_PUSH_THIS\n SM_PUSH_CONST_LONG " +
                  std::to_string(c.code) + "L\n SM_DOTFUNCCALL call(45 " + control_object +
                  " setactioncode) 1 0\n SM_POP_N_TIMES 2\n SM_ASSIGN_INT 2\n SM_PUSH_CONST_LONG " +
                  std::to_string(c.answer) + "L\n SM_RETURN 1 0");
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        qwlib::Group g(c.name);
        g.glbsyms.push_back({c.name, 0xFFFF, 0, kClass, qwlib::kDeclClass});
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        lib.add(std::string(c.name) + ".udo", g.serialize());
    }
    char path[MAX_PATH];
    GetFullPathNameA(("qwds_action_" + std::to_string(GetCurrentProcessId()) + ".qwd").c_str(), MAX_PATH, path,
                     nullptr);
    return lib.write_file(path) ? path : "";
}

class DataStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        session.run_with_runtime_library();
        ASSERT_TRUE(session.open_system_types());
        obthis* s = session;
        // A collection at the end of every outermost call, as a slow run gets from the timed
        // one: the objects the test holds must be kept by their references, not by timing.
        s->gc_time_limit = 0;
        rec = FN_Init(s, s->storage, GetModuleHandleA(nullptr), 0);
        ASSERT_NE(rec, nullptr);
    }
    void TearDown() override
    {
        obthis* s = session;
        // An object's destruction clears its slot here.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (*it)
                ob_destroy_obinst(s, *it);
        rtdb_disconnect_all(s);
        FN_Uninit(s);
        if (!file.empty())
            DeleteFileA(file.c_str());
        if (!library.empty())
            DeleteFileA(library.c_str());
    }
    OB_RTINST* make(unsigned short code)
    {
        OB_RTINST* o = nullptr;
        EXPECT_EQ(ob_instantiate_system_object(session, code, &o), 0);
        return hold(o);
    }
    // The test keeps an object in a slot of `made` with a reference record, as any holder of an
    // object does: the session's collection takes an object nothing refers to.
    OB_RTINST* hold(OB_RTINST* o, bool first = false)
    {
        if (!o)
            return nullptr;
        OB_RTINST*& slot = first ? made.emplace_front(o) : made.emplace_back(o);
        ob_insert_instance_ref(session, o, &slot);
        return o;
    }
    // Destroys a held object before the end of the test.
    void destroy(OB_RTINST* o)
    {
        auto it = std::find(made.begin(), made.end(), o);
        ASSERT_NE(it, made.end());
        ob_clear_instance_ref_no_del(session, &*it);
        ob_destroy_obinst(session, o);
    }
    long invoke(OB_RTINST* o, unsigned short routine, std::vector<OT_DATA_NODE> args, OT_DATA_NODE* out)
    {
        OT_DATA_NODE none{};
        return ob_invoke_static(o, nullptr, routine, static_cast<unsigned long>(args.size()),
                                args.empty() ? &none : args.data(), out);
    }
    void set_text(OB_RTINST* o, unsigned long field, const std::string& text)
    {
        obthis* s = session;
        ob_set_ptr_field(s, o, field, qwstg_strdup(s->storage, text.c_str(), nullptr));
    }
    // A transaction object connected to a fresh SQLite file holding three rows.
    OB_RTINST* connected()
    {
        obthis* s = session;
        file = sqlite_file();
        OB_RTINST* t = make(kTransaction);
        if (!t)
            return nullptr;
        set_text(t, RTDB_TR_DBMS, "ODBC");
        set_text(t, RTDB_TR_DBPARM,
                 dbtest::connect_string_parm("DRIVER=SQLite3;Database=" + file + ";Timeout=2000"));
        rtdb_start(s, t);
        EXPECT_EQ(ob_get_long_field(s, t, RTDB_TR_CODE), 0);
        for (const char* sql : {"CREATE TABLE ds_t (id integer primary key, name varchar(20))",
                                "INSERT INTO ds_t VALUES (2, 'two')", "INSERT INTO ds_t VALUES (1, 'one')",
                                "INSERT INTO ds_t VALUES (3, 'three')"}) {
            rtdb_executeimmed(s, sql, t);
            EXPECT_EQ(ob_get_long_field(s, t, RTDB_TR_CODE), 0) << sql;
        }
        rtdb_commit(s, t);
        return t;
    }
    std::string item(OB_RTINST* store, long row, long column)
    {
        OT_DATA_NODE out{};
        invoke(store, kGetItemString, {long_arg(row), long_arg(column)}, &out);
        const char* text = ot_node_is_null(&out) ? nullptr : static_cast<const char*>(ot_node_ptr(&out));
        return text ? text : "<null>";
    }

    // The printer of the print tests' fixture made the session's printer through the system
    // functions' SetPrinter, printing into the file `leaf` beside the test (deleted first): its
    // full path.
    std::string use_ps_printer(OB_RTINST* functions, const char* leaf)
    {
        char path[MAX_PATH];
        GetFullPathNameA(leaf, MAX_PATH, path, nullptr);
        DeleteFileA(path);
        const std::string printer = std::string("QwTest PostScript\twineps.drv\t") + path;
        OT_DATA_NODE out{};
        invoke(functions, kSetPrinter, {text_arg(printer.c_str())}, &out);
        EXPECT_EQ(static_cast<short>(out.data), 1);
        return path;
    }
    // A new ds_refusing store, its library put on the list behind the runtime's; the session runs
    // p-code from here on, as the store's event is a script.
    OB_RTINST* make_refusing()
    {
        return make_class("ds_refusing", {{"retrievestart", "SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0"}});
    }
    // A new store of a class of the library written at `path`, put on the list as above.
    OB_RTINST* make_scripted(const std::string& path, const char* class_name)
    {
        obthis* s = session;
        if (!use_library(path))
            return nullptr;
        OT_DATA_NODE node{};
        if (ob_create_object_using(s, &node, nullptr, class_name) != 0)
            return nullptr;
        return hold(static_cast<OB_RTINST*>(ot_node_ptr(&node)));
    }
    // The library written at `path` put on the list behind the runtime's (once; a library put
    // there before is deleted); the session runs p-code from here on.
    bool use_library(const std::string& path)
    {
        obthis* s = session;
        s->machine_code = 0;
        if (library != path) {
            if (!library.empty())
                DeleteFileA(library.c_str());
            library = path;
            const char* names[] = {sctest::runtime_library(), library.c_str()};
            if (library.empty() || ob_set_liblist(s, names, 2) != 1)
                return false;
        }
        return true;
    }
    // A new object of a class with scripts (class_library), made as above.
    OB_RTINST* make_class(const std::string& name, const std::vector<Script>& scripts, uint16_t super = kDataStore)
    {
        return make_scripted(class_library(name, super, scripts), name.c_str());
    }
    // The image of a store's GetFullState as a blob value (its count, then the bytes), in the
    // session's storage; the routine's answer in *answer.
    void* full_state(OB_RTINST* store, long* answer)
    {
        obthis* s = session;
        OT_DATA_NODE variable{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_BLOB};
        OT_REFPAK* pack = ot_build_simple_refpak(s, &variable, s->system_group->id);
        if (!pack)
            return nullptr;
        OT_DATA_NODE out{};
        invoke(store, kGetFullState,
               {OT_DATA_NODE{reinterpret_cast<unsigned long>(pack), OT_FLAGS_APART | OT_PASS_BYREF, OT_TYPE_BLOB}},
               &out);
        *answer = static_cast<long>(out.data);
        ot_free_refpak(s, pack);
        return ot_node_is_null(&variable) ? nullptr : ot_node_ptr(&variable);
    }
    // A store whose RetrieveStart script counts its runs and refuses the retrieve, rebuilt with
    // CreateFrom_RS from another store's result set, goes on firing its events: a Retrieve runs
    // the script (notification 768 goes out before the rebuilt grid's data source is checked).
    void expect_rebuilt_store_fires()
    {
        obthis* s = session;
        OB_RTINST* source = make(kDataStore);
        ASSERT_NE(source, nullptr);
        OT_DATA_NODE out{};
        invoke(source, kCreate, {text_arg(kStoredRows)}, &out);
        ASSERT_EQ(static_cast<short>(out.data), 1);
        OT_DATA_NODE variable{0, OT_FLAGS_APART, kResultSet};
        OT_REFPAK* pack = ot_build_simple_refpak(s, &variable, s->system_group->id);
        ASSERT_NE(pack, nullptr);
        invoke(source, kGenerateResultSet,
               {OT_DATA_NODE{reinterpret_cast<unsigned long>(pack), OT_FLAGS_APART | OT_PASS_BYREF, kResultSet}},
               &out);
        ASSERT_EQ(static_cast<long>(out.data), 1);
        auto* result_set = reinterpret_cast<OB_RTINST*>(variable.data);
        ASSERT_NE(result_set, nullptr);
        hold(result_set, true);
        OB_RTINST* store = make_class("ds_rebuilt", {{"retrievestart", count_row(kDataStore) +
                                                                           "SM_PUSH_CONST_LONG 1L\n SM_RETURN 1 0"}});
        ASSERT_NE(store, nullptr);
        invoke(store, kCreate, {text_arg(kSyntax)}, &out);
        ASSERT_EQ(static_cast<short>(out.data), 1);
        invoke(store, kCreateFromResultSet, {object_arg(result_set, kResultSet)}, &out);
        ASSERT_EQ(static_cast<long>(out.data), 1);
        invoke(store, kRowCount, {}, &out);
        EXPECT_EQ(static_cast<long>(out.data), 3);
        invoke(store, kRetrieve, {}, &out);
        EXPECT_EQ(static_cast<long>(out.data), -1);
        EXPECT_EQ(ob_get_long_field(s, store, counter_field(kDataStore)), 1) << "RetrieveStart ran";
    }
    // SetActionCode in the RetrieveStart event sets the retrieve's return code: a stopping code
    // stops it unless the event answers otherwise, as an event's own answer does. SetActionCode
    // answers 1 each time, with or without the store's window.
    void expect_action_codes_taken()
    {
        obthis* s = session;
        const std::string path = action_code_library();
        ASSERT_FALSE(path.empty());
        OB_RTINST* t = connected();
        ASSERT_NE(t, nullptr);
        for (const ActionCodeCase& c : kActionCodeCases) {
            SCOPED_TRACE(c.name);
            OB_RTINST* store = make_scripted(path, c.name);
            ASSERT_NE(store, nullptr);
            OT_DATA_NODE out{};
            invoke(store, kCreate, {text_arg(kSyntax)}, &out);
            ASSERT_EQ(static_cast<short>(out.data), 1);
            invoke(store, kSetTransObject, {object_arg(t, kTransaction)}, &out);
            EXPECT_EQ(static_cast<long>(out.data), 1);
            invoke(store, kRetrieve, {}, &out);
            EXPECT_EQ(static_cast<long>(out.data), c.retrieved);
            invoke(store, kRowCount, {}, &out);
            EXPECT_EQ(static_cast<long>(out.data), c.row_count);
            EXPECT_EQ(ob_get_int_field(s, store, action_answer_field()), 1) << "SetActionCode's answer";
        }
    }
    // The store's RetrieveStart event runs and refuses: Retrieve answers -1 and fetches no row,
    // where a store of the system class fetches the table's three.
    void expect_retrieve_refused(OB_RTINST* refusing)
    {
        OB_RTINST* plain = make(kDataStore);
        ASSERT_NE(plain, nullptr);
        OT_DATA_NODE out{};
        for (OB_RTINST* store : {plain, refusing}) {
            invoke(store, kCreate, {text_arg(kSyntax)}, &out);
            ASSERT_EQ(static_cast<short>(out.data), 1);
        }
        OB_RTINST* t = connected();
        ASSERT_NE(t, nullptr);
        struct Case {
            OB_RTINST* store;
            long answer, rows;
        };
        for (const Case& c : {Case{plain, 3, 3}, Case{refusing, -1, 0}}) {
            invoke(c.store, kSetTransObject, {object_arg(t, kTransaction)}, &out);
            EXPECT_EQ(static_cast<long>(out.data), 1);
            invoke(c.store, kRetrieve, {}, &out);
            EXPECT_EQ(static_cast<long>(out.data), c.answer);
            invoke(c.store, kRowCount, {}, &out);
            EXPECT_EQ(static_cast<long>(out.data), c.rows);
        }
    }

    // A store whose HTMLContextApplied event destroys it: SetHTMLAction with a context applies the
    // context, tells the store, and ends there with the grid's failure, the gone store untouched.
    void expect_post_back_ended_by_a_destroy()
    {
        OB_RTINST* store = make_class("ds_post_gone", {{"htmlcontextapplied", std::string("SM_PUSH_THIS\n SM_DESTROY\n") + kAnswerZero, "action",
                                                         qwlib::T_STRING}});
        ASSERT_NE(store, nullptr);
        OT_DATA_NODE out{};
        invoke(store, kCreate, {text_arg((std::string(kStoredRows) + "htmlgen(pagesize=2)\n").c_str())}, &out);
        ASSERT_EQ(static_cast<short>(out.data), 1);
        invoke(store, kSetHTMLAction, {text_arg("PageNext"), text_arg("(htmlrf 0)")}, &out);
        EXPECT_EQ(static_cast<short>(out.data), -1);
        EXPECT_EQ(std::find(made.begin(), made.end(), store), made.end()) << "the store's object went";
    }

    // The store's graph saved as PDF (SaveAs of the graph by its name, type 17) by the runtime
    // folder's Java library, that is the host's XSL-FO processor: the graph is the one picture of
    // the PDF, at its size of 300 x 200 pixels, and the store's other objects are left out.
    void expect_graph_saved_as_pdf()
    {
        OB_RTINST* store = make(kDataStore);
        ASSERT_NE(store, nullptr);
        OT_DATA_NODE out{};
        invoke(store, kCreate, {text_arg(kGraphRows)}, &out);
        ASSERT_EQ(static_cast<short>(out.data), 1);
        char pdf[MAX_PATH];
        GetFullPathNameA(("qwds_graph_" + std::to_string(GetCurrentProcessId()) + ".pdf").c_str(), MAX_PATH, pdf,
                         nullptr);
        DeleteFileA(pdf);
        OT_DATA_NODE pdf_type = int_arg(17);
        pdf_type.type = kSaveAsType;
        invoke(store, kGraphSaveAs, {text_arg("chart"), text_arg(pdf), pdf_type, bool_arg(false)}, &out);
        EXPECT_EQ(static_cast<short>(out.data), 1);
        std::string images, text;
        ASSERT_EQ(qwt::RunHostProgram({"/usr/bin/pdfimages", "-list", qwt::HostPath(pdf)}, &images), 0) << images;
        ASSERT_EQ(qwt::RunHostProgram({"/usr/bin/pdftotext", "-layout", qwt::HostPath(pdf), "-"}, &text), 0) << text;
        DeleteFileA(pdf);
        std::vector<std::string> pictures;
        std::istringstream lines(images);
        for (std::string line; std::getline(lines, line);)
            if (line.find(" image ") != std::string::npos)
                pictures.push_back(line);
        ASSERT_EQ(pictures.size(), 1u) << images;
        std::istringstream columns(pictures[0]);
        std::string page, number, type, width, height;
        columns >> page >> number >> type >> width >> height;
        EXPECT_EQ(width + "x" + height, "300x200") << pictures[0];
        EXPECT_EQ(text.find("Hidden"), std::string::npos) << text;
    }

    sctest::DllSession session{1};
    std::deque<OB_RTINST*> made;  // slots that keep their elements' places
    std::string library;
    std::string file;
    FN_RUNTIME_REC* rec = nullptr;
};

TEST_F(DataStore, MadeGivenAGridRetrievedAndDestroyed)
{
    obthis* s = session;
    OB_RTINST* t = connected();
    ASSERT_NE(t, nullptr);
    OB_RTINST* store = make(kDataStore);
    ASSERT_NE(store, nullptr);
    // The creation hook made the record and, data stores having windows by default, the
    // engine's hidden window, a child of the desktop; the grid engine is loaded.
    ASSERT_NE(FN_CtlFromObInst(s, store), nullptr);
    ASSERT_NE(GetModuleHandleA("qwrfeng.dll"), nullptr);
    HWND empty = FN_RFGetHandle(s, store);
    ASSERT_TRUE(IsWindow(empty));
    EXPECT_EQ(GetParent(empty), GetDesktopWindow());

    OT_DATA_NODE out{};
    invoke(store, kCreate, {text_arg(kSyntax)}, &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    EXPECT_FALSE(ot_node_is_null(&out));
    // The grid's own window took the empty one's place; the instance is the store's.
    HWND window = FN_RFGetHandle(s, store);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_FALSE(IsWindow(empty));
    EXPECT_EQ(FN_CtlFromHwnd(window), FN_CtlFromObInst(s, store));
    EXPECT_NE(ob_get_underlying_object(s, store), nullptr);
    // The dot notation's storage: a grid child object in field 2 holding the engine's storage.
    OT_DATA_NODE child{};
    ASSERT_EQ(store->getField(2, &child), 0);
    EXPECT_EQ(child.type, 16521);
    auto* storage_child = reinterpret_cast<OB_RTINST*>(child.data);
    ASSERT_NE(storage_child, nullptr);
    EXPECT_NE(ob_get_ptr_field(s, storage_child, 1), nullptr);

    invoke(store, kSetTransObject, {object_arg(t, kTransaction)}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 1);
    invoke(store, kRetrieve, {}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    invoke(store, kRowCount, {}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    EXPECT_EQ(item(store, 1, 2), "one");
    EXPECT_EQ(item(store, 3, 2), "three");

    // The destruction hook takes the window and the record with the object.
    destroy(store);
    EXPECT_FALSE(IsWindow(window));
}

// The storage child's field holds the address of the engine's record, which the engine frees: the
// child lets go of it without handing it to the session's storage, which never made it (under the
// heap check such a free shows a box).
int g_storage_boxes = 0;
int QWAPI count_storage_box(const char*, const char*, unsigned int)
{
    ++g_storage_boxes;
    return IDOK;
}

TEST_F(DataStore, TheStorageChildLetsGoOfTheEnginesRecordWithoutFreeingIt)
{
    g_storage_boxes = 0;
    const OS_MESSAGEBOX_HOOK previous = osSetMessageBoxHook(count_storage_box);
    OB_RTINST* store = make(kDataStore);
    ASSERT_NE(store, nullptr);
    OT_DATA_NODE out{};
    invoke(store, kCreate, {text_arg(kSyntax)}, &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    OT_DATA_NODE child{};
    ASSERT_EQ(store->getField(2, &child), 0);
    auto* storage_child = reinterpret_cast<OB_RTINST*>(child.data);
    ASSERT_NE(storage_child, nullptr);
    EXPECT_NE(ob_get_ptr_field(session, storage_child, 1), nullptr);
    destroy(store);
    osSetMessageBoxHook(previous);
    EXPECT_EQ(g_storage_boxes, 0);
}

// A store's hidden window is a child of the desktop, which takes no notification: the window
// carries the store style, so the store's notifications come through its callback and its events
// fire.
TEST_F(DataStore, AStoreWithAWindowFiresItsEvents)
{
    OB_RTINST* store = make_refusing();
    ASSERT_NE(store, nullptr);
    HWND window = FN_RFGetHandle(session, store);
    ASSERT_TRUE(IsWindow(window));
    ASSERT_EQ(GetParent(window), GetDesktopWindow());
    expect_retrieve_refused(store);
}

TEST_F(DataStore, SetActionCodeInAnEventSetsItsReturnCode) { expect_action_codes_taken(); }

// A script Retrieve of a store whose class has a RetrieveRow script yields: the script runs once
// per fetched row, and a DBCancel from it ends the fetch with the rows fetched so far. A class
// without the script retrieves every row without running anything.
TEST_F(DataStore, ARetrieveRowScriptRunsPerRowAndCanCancel)
{
    obthis* s = session;
    const std::string count = count_row(kDataStore);
    const std::string cancel = count + " SM_PUSH_THIS\n SM_DOTFUNCCALL call(" + std::to_string(kDBCancel) +
                               " c000 dbcancel) 0 0\n SM_POP_N_TIMES 1\n SM_POP\n";
    struct Case {
        const char* name;
        std::vector<Script> scripts;
        long rows, runs;
    };
    const Case cases[] = {
        {"ds_counting", {{"retrieverow", count + kAnswerZero, "row"}}, 3, 3},
        {"ds_cancelling", {{"retrieverow", cancel + kAnswerZero, "row"}}, 1, 1},
        {"ds_plain", {{"retrieveend", count + kAnswerZero, "rowcount"}}, 3, 1},
    };
    OB_RTINST* t = connected();
    ASSERT_NE(t, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OB_RTINST* store = make_class(c.name, c.scripts);
        ASSERT_NE(store, nullptr);
        OT_DATA_NODE out{};
        invoke(store, kCreate, {text_arg(kSyntax)}, &out);
        ASSERT_EQ(static_cast<short>(out.data), 1);
        invoke(store, kSetTransObject, {object_arg(t, kTransaction)}, &out);
        EXPECT_EQ(static_cast<long>(out.data), 1);
        invoke(store, kRetrieve, {}, &out);
        invoke(store, kRowCount, {}, &out);
        EXPECT_EQ(static_cast<long>(out.data), c.rows);
        EXPECT_EQ(ob_get_long_field(s, store, counter_field(kDataStore)), c.runs);
        EXPECT_EQ(item(store, c.rows, 2), c.rows == 3 ? "three" : "one");
    }
}

// The same on grid controls on a window of the test, whose posted messages show the pump: a
// control of a class with a RetrieveRow script dispatches the message posted before its Retrieve
// while it fetches; a control of the system class leaves it in the queue.
int g_posted_seen = 0;
LRESULT CALLBACK host_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_APP)
        ++g_posted_seen;
    return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(DataStore, AGridControlWithARetrieveRowScriptPumpsWhileItFetches)
{
    obthis* s = session;
    rec->running = 1;
    WNDCLASSA host{};
    host.lpfnWndProc = host_procedure;
    host.hInstance = GetModuleHandleA(nullptr);
    host.lpszClassName = "qwds_host";
    RegisterClassA(&host);
    HWND parent = CreateWindowExA(0, "qwds_host", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    OB_RTINST* t = connected();
    ASSERT_NE(t, nullptr);
    OB_RTINST* scripted = make_class("gc_counting", {{"retrieverow", count_row(kGridControl) + kAnswerZero, "row"}},
                                        kGridControl);
    OB_RTINST* plain = make(kGridControl);
    ASSERT_TRUE(scripted && plain);
    for (OB_RTINST* grid : {scripted, plain}) {
        SCOPED_TRACE(grid == scripted ? "gc_counting" : "rowframe");
        for (unsigned long f : {2ul, 12ul})
            ob_set_int_field(s, grid, f, 1);
        for (unsigned long f : {6ul, 7ul})
            ob_set_int_field(s, grid, f, 200);
        set_text(grid, 15, kSyntax);
        // The control's record made, and found from the object as a window's open leaves it: the
        // handle in the object's field 0, the record in the window's "CTLDATA" property.
        CTLDATA r{};
        ASSERT_EQ(FN_FieldGetByClass(s, grid, kGridControl, &r), 1);
        ASSERT_EQ(FN_CtlCreate(s, &r, parent), 1);
        ob_set_long_field(s, grid, 0, reinterpret_cast<long>(r.hwnd));
        SetPropA(r.hwnd, "CTLDATA", &r);
        ASSERT_EQ(FN_RFGetHandle(s, grid), r.hwnd);
        OT_DATA_NODE out{};
        invoke(grid, kControlSetTransObject, {object_arg(t, kTransaction)}, &out);
        EXPECT_EQ(static_cast<short>(out.data), 1);
        g_posted_seen = 0;
        PostMessageA(parent, WM_APP, 0, 0);
        invoke(grid, kControlRetrieve, {}, &out);
        EXPECT_EQ(static_cast<long>(out.data), 3);
        EXPECT_EQ(g_posted_seen, grid == scripted ? 1 : 0);
        invoke(grid, kControlRowCount, {}, &out);
        EXPECT_EQ(static_cast<long>(out.data), 3);
        MSG left;
        while (PeekMessageA(&left, parent, WM_APP, WM_APP, PM_REMOVE)) {
        }
        RemovePropA(r.hwnd, "CTLDATA");
        DestroyWindow(r.hwnd);
        ob_set_underlying_object(s, grid, nullptr);
        r.hwnd = nullptr;
        FN_CtlFree(s, &r);
    }
    DestroyWindow(parent);
    UnregisterClassA("qwds_host", GetModuleHandleA(nullptr));
    rec->running = 0;
}

// GetFullState and SetFullState as a script calls them: the image of a store with a modified row
// gives a second store (of the same presentation) the same rows, statuses and kept originals,
// and its window stays a store's hidden one. Bytes that are no full state (the image cut short, a
// text of four bytes) answer -1 and leave the target as it was.
TEST_F(DataStore, SetFullStateHandsAWholeGridToAnotherStore)
{
    obthis* s = session;
    OB_RTINST* source = make(kDataStore);
    OB_RTINST* target = make(kDataStore);
    ASSERT_TRUE(source && target);
    OT_DATA_NODE out{};
    invoke(source, kCreate, {text_arg(kStoredRows)}, &out);
    ASSERT_EQ(static_cast<short>(out.data), 1);
    invoke(target, kCreate, {text_arg(kSyntax)}, &out);
    ASSERT_EQ(static_cast<short>(out.data), 1);
    invoke(source, kSetItem, {long_arg(2), long_arg(2), text_arg("TWO")}, &out);
    ASSERT_EQ(static_cast<short>(out.data), 1);

    long saved = 0;
    auto* image = static_cast<unsigned char*>(full_state(source, &saved));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(saved, 3) << "the rows saved";
    uint32_t size = 0;
    memcpy(&size, image, sizeof size);
    ASSERT_GT(size, 16u);

    const HWND before = FN_RFGetHandle(s, target);
    void* grid_before = ob_get_underlying_object(s, target);
    // A blob value of the image's first half: its count, then the bytes.
    std::string cut(sizeof size + size / 2 + 1, '\0');
    const uint32_t half = size / 2;
    memcpy(&cut[0], &half, sizeof half);
    memcpy(&cut[sizeof half], image + sizeof size, half);
    const OT_DATA_NODE bad[] = {
        {reinterpret_cast<unsigned long>(cut.data()), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_BLOB},
        text_arg("QWBLOB0A0B0C0D"),
    };
    for (const OT_DATA_NODE& bytes : bad) {
        SCOPED_TRACE(bytes.type == OT_TYPE_BLOB ? "cut short" : "four bytes");
        invoke(target, kSetFullState, {bytes}, &out);
        EXPECT_EQ(static_cast<short>(out.data), -1);
        EXPECT_EQ(FN_RFGetHandle(s, target), before);
        EXPECT_EQ(ob_get_underlying_object(s, target), grid_before);
        invoke(target, kRowCount, {}, &out);
        EXPECT_EQ(static_cast<long>(out.data), 0);
    }

    invoke(target, kSetFullState,
           {OT_DATA_NODE{reinterpret_cast<unsigned long>(image), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_BLOB}},
           &out);
    EXPECT_EQ(static_cast<short>(out.data), 1) << "the same presentation";
    HWND window = FN_RFGetHandle(s, target);
    ASSERT_TRUE(IsWindow(window));
    EXPECT_NE(window, before);
    EXPECT_FALSE(IsWindow(before));
    EXPECT_EQ(GetParent(window), GetDesktopWindow());
    EXPECT_EQ(FN_CtlFromHwnd(window), FN_CtlFromObInst(s, target));
    invoke(target, kRowCount, {}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    EXPECT_EQ(item(target, 1, 2), "one");
    EXPECT_EQ(item(target, 2, 2), "TWO");
    EXPECT_EQ(item(target, 3, 2), "three");
    constexpr long kPrimary = 0, kDataModified = 1, kNotModified = 0;
    for (long row : {1L, 2L, 3L}) {
        invoke(target, kGetItemStatus, {long_arg(row), long_arg(2), long_arg(kPrimary)}, &out);
        EXPECT_EQ(static_cast<long>(out.data), row == 2 ? kDataModified : kNotModified) << row;
    }
    invoke(target, kGetItemString, {long_arg(2), long_arg(2), long_arg(kPrimary), long_arg(1)}, &out);
    EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&out)), "two") << "the kept original";
    qwstg_fee(s->storage, image);
}

TEST_F(DataStore, AStoreRebuiltFromAResultSetFiresItsEvents) { expect_rebuilt_store_fires(); }

TEST_F(DataStore, CreateRefusesABadSyntaxAndANullText)
{
    obthis* s = session;
    OB_RTINST* store = make(kDataStore);
    ASSERT_NE(store, nullptr);
    HWND before = FN_RFGetHandle(s, store);
    ASSERT_TRUE(IsWindow(before));

    // A syntax the compiler refuses: -1, and the store keeps its window.
    OT_DATA_NODE out{};
    invoke(store, kCreate, {text_arg("release 9;\ntable(column=(type=nosuchtype name=a))\n")}, &out);
    EXPECT_FALSE(ot_node_is_null(&out));
    EXPECT_EQ(static_cast<short>(out.data), -1);
    EXPECT_EQ(FN_RFGetHandle(s, store), before);

    OT_DATA_NODE null_text{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
    invoke(store, kCreate, {null_text}, &out);
    EXPECT_TRUE(ot_node_is_null(&out));
    EXPECT_EQ(FN_RFGetHandle(s, store), before);

    // With the error argument the compiler's text comes back through it; a good syntax leaves it.
    OT_DATA_NODE errors{0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
    OT_REFPAK* pack = ot_build_simple_refpak(s, &errors, s->system_group->id);
    ASSERT_NE(pack, nullptr);
    const OT_DATA_NODE by_reference{reinterpret_cast<unsigned long>(pack), OT_FLAGS_APART | OT_PASS_BYREF,
                                    OT_TYPE_STRING};
    invoke(store, kCreate, {text_arg("release 9;\ntable(column=(type=nosuchtype name=a))\n"), by_reference}, &out);
    EXPECT_EQ(static_cast<short>(out.data), -1);
    ASSERT_FALSE(ot_node_is_null(&errors));
    const char* message = static_cast<const char*>(ot_node_ptr(&errors));
    ASSERT_NE(message, nullptr);
    EXPECT_GT(strlen(message), 0u);
    const unsigned long kept = errors.data;
    invoke(store, kCreate, {text_arg(kSyntax), by_reference}, &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    EXPECT_EQ(errors.data, kept);
    ot_free_refpak(s, pack);
    qwstg_fee(s->storage, ot_node_ptr(&errors));
}

// CreateFrom_RS, as a script calls it, on a store that has its storage child already, three times
// over: the store takes the source's columns and rows, each call puts a new storage child in the
// store's field, and the one before goes with its last reference, so the session's blocks stay
// as many.
TEST_F(DataStore, CreateFromAResultSetReplacesTheStorageChild)
{
    obthis* s = session;
    OB_RTINST* source = make(kDataStore);
    OB_RTINST* store = make(kDataStore);
    ASSERT_TRUE(source && store);
    OT_DATA_NODE out{};
    invoke(source, kCreate, {text_arg(kStoredRows)}, &out);
    ASSERT_EQ(static_cast<short>(out.data), 1);
    invoke(store, kCreate, {text_arg(kSyntax)}, &out);
    ASSERT_EQ(static_cast<short>(out.data), 1);

    OT_DATA_NODE variable{0, OT_FLAGS_APART, kResultSet};
    OT_REFPAK* pack = ot_build_simple_refpak(s, &variable, s->system_group->id);
    ASSERT_NE(pack, nullptr);
    invoke(source, kGenerateResultSet,
           {OT_DATA_NODE{reinterpret_cast<unsigned long>(pack), OT_FLAGS_APART | OT_PASS_BYREF, kResultSet}}, &out);
    ASSERT_EQ(static_cast<long>(out.data), 1);
    auto* result_set = reinterpret_cast<OB_RTINST*>(variable.data);
    ASSERT_NE(result_set, nullptr);
    hold(result_set, true);  // destroyed after the stores

    long blocks = 0;
    OB_RTINST* before = ob_get_inst_field(s, store, kStorageField);
    ASSERT_NE(before, nullptr);
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        invoke(store, kCreateFromResultSet, {object_arg(result_set, kResultSet)}, &out);
        ASSERT_EQ(static_cast<long>(out.data), 1);
        OB_RTINST* child = ob_get_inst_field(s, store, kStorageField);
        ASSERT_NE(child, nullptr);
        EXPECT_NE(child, before);
        EXPECT_NE(ob_get_ptr_field(s, child, 1), nullptr) << "the child holds the new storage";
        before = child;
        qwstg_statistics stat{};
        qwstg_stat(s->storage, &stat);
        if (round > 1) {
            EXPECT_EQ(stat.used_blocks, blocks) << "the replaced child is gone";
        }
        blocks = stat.used_blocks;
    }
    invoke(store, kRowCount, {}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    EXPECT_EQ(item(store, 2, 2), "two") << "the source's columns and rows";
}

// PrintRowframe called as a script calls it, through the system functions' rows, on a data store
// (with its hidden window, as data stores have by default): the rows print on the job's one page
// of Wine's PostScript printer (the printer the print tests' fixture set up), whose file is read
// back afterwards.
TEST_F(DataStore, PrintRowframePrintsTheStoresRowsOnTheJobsPage)
{
    obthis* s = session;
    OB_RTINST* functions = make(kSystemFunctions);
    OB_RTINST* store = make(kDataStore);
    ASSERT_TRUE(functions && store);
    OT_DATA_NODE out{};
    invoke(store, kCreate, {text_arg(kStoredRows)}, &out);
    ASSERT_EQ(static_cast<short>(out.data), 1);
    ASSERT_NE(FN_RFGetHandle(s, store), nullptr);

    const std::string path = use_ps_printer(functions, "qwds_rows.ps");
    invoke(functions, kPrintOpen, {text_arg("rows")}, &out);
    const long job = static_cast<long>(out.data);
    ASSERT_GT(job, 0);
    invoke(functions, kPrintRowframe, {long_arg(job), object_arg(store, kDataStore)}, &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    invoke(functions, kPrintClose, {long_arg(job)}, &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    invoke(functions, kPrintRowframe, {long_arg(job), object_arg(store, kDataStore)}, &out);
    EXPECT_EQ(static_cast<short>(out.data), -1) << "a closed job";
    PRP_SetPrinterAsIs("");

    const std::string ps = qwt::file_bytes(path);
    size_t pages = 0;
    for (size_t at = ps.find("%%Page: "); at != std::string::npos; at = ps.find("%%Page: ", at + 1))
        ++pages;
    EXPECT_EQ(pages, 1u) << path;
}

// Data stores without windows (the profile's "UseHwnd" "NO"), run as a test of its own, whose
// environment writes the profile before the grid engine is first loaded.
constexpr const char* kWindowlessSwitch = "QW_DATA_STORES_WINDOWLESS";
constexpr const char* kWindowlessTool = "qwdstest";

class WindowlessProfile : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (!GetEnvironmentVariableA(kWindowlessSwitch, nullptr, 0))
            return;
        char temp[MAX_PATH];
        GetTempPathA(sizeof temp, temp);
        folder_ = std::string(temp) + "qwds_ini_" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(folder_.c_str(), nullptr);
        ini_ = folder_ + "\\" + kWindowlessTool + ".ini";
        WritePrivateProfileStringA("DataStore Behavior", "UseHwnd", "NO", ini_.c_str());
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, ini_.c_str());
        HKEY h;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, key().c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &h, nullptr) ==
            ERROR_SUCCESS) {
            RegSetValueExA(h, OS_PROFILE_VALUE, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder_.c_str()),
                           static_cast<DWORD>(folder_.size() + 1));
            RegCloseKey(h);
        }
        OS_UtilSetProfTool(kWindowlessTool);
    }
    void TearDown() override
    {
        if (folder_.empty())
            return;
        OS_UtilSetProfTool(nullptr);
        RegDeleteKeyA(HKEY_CURRENT_USER, key().c_str());
        DeleteFileA(ini_.c_str());
        RemoveDirectoryA(folder_.c_str());
    }

private:
    static std::string key() { return std::string(OS_PROFILE_KEY_PREFIX) + kWindowlessTool + OS_PROFILE_KEY_VERSION; }
    std::string folder_, ini_;
};
const ::testing::Environment* const g_windowless_profile = ::testing::AddGlobalTestEnvironment(new WindowlessProfile);

class Windowless : public DataStore {
protected:
    void SetUp() override
    {
        if (!GetEnvironmentVariableA(kWindowlessSwitch, nullptr, 0))
            GTEST_SKIP() << "runs as data_store_windowless";
        DataStore::SetUp();
    }
};

// A windowless store: the creation hook makes its record and no window; Create gives it a grid
// instance with its storage and no window; it retrieves and reads like any store, and its
// destruction frees the instance.
TEST_F(Windowless, AStoreWithoutAWindowIsMadeRetrievedAndDestroyed)
{
    obthis* s = session;
    OB_RTINST* store = make(kDataStore);
    ASSERT_NE(store, nullptr);
    ASSERT_NE(FN_CtlFromObInst(s, store), nullptr);
    EXPECT_EQ(FN_RFGetHandle(s, store), nullptr);

    OT_DATA_NODE out{};
    invoke(store, kCreate, {text_arg(kStoredRows)}, &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    EXPECT_EQ(FN_RFGetHandle(s, store), nullptr);
    void* first = ob_get_underlying_object(s, store);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(item(store, 3, 2), "three");

    // A second Create replaces the instance and the storage child, still without a window.
    invoke(store, kCreate, {text_arg(kSyntax)}, &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    EXPECT_EQ(FN_RFGetHandle(s, store), nullptr);
    EXPECT_NE(ob_get_underlying_object(s, store), first);
    OB_RTINST* storage_child = ob_get_inst_field(s, store, kStorageField);
    ASSERT_NE(storage_child, nullptr);
    EXPECT_NE(ob_get_ptr_field(s, storage_child, 1), nullptr);

    OB_RTINST* t = connected();
    ASSERT_NE(t, nullptr);
    invoke(store, kSetTransObject, {object_arg(t, kTransaction)}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 1);
    invoke(store, kRetrieve, {}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    EXPECT_EQ(item(store, 2, 2), "two");

    destroy(store);
    EXPECT_EQ(FN_CtlFromObInst(s, store), nullptr);
}

// A windowless store's destruction takes its storage child with it, once: under the heap's fill
// switch (the child run) an object destroyed twice reads as filled bytes the second time. Nothing
// else holds the child here, as in a script that never reads the store's dot notation.
TEST_F(Windowless, TheStorageChildGoesWithTheStore)
{
    OB_RTINST* store = make(kDataStore);
    ASSERT_NE(store, nullptr);
    OT_DATA_NODE out{};
    invoke(store, kCreate, {text_arg(kStoredRows)}, &out);
    ASSERT_EQ(static_cast<short>(out.data), 1);
    ASSERT_NE(ob_get_inst_field(session, store, kStorageField), nullptr);
    destroy(store);
}

TEST_F(Windowless, TheStorageChildGoesWithTheStoreUnderTheFillSwitch)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_FILL", "1", "Windowless.TheStorageChildGoesWithTheStore"), 0u);
}

// The text of every box shown: the heap's check shows its assertions in boxes.
std::string g_assertions;
int QWAPI keep_box(const char* text, const char*, unsigned int)
{
    g_assertions += std::string(text ? text : "") + "\n";
    return IDIGNORE;
}

// The storage child's record is the grid engine's heap block, freed by the child's destruction
// alone: under QW_HEAP_CHECK (the child run) the check asserts when its field hands the record to
// the storage's free as well.
TEST_F(Windowless, TheStorageChildsRecordIsFreedByTheGridAlone)
{
    if (!qw_test::switch_set("QW_HEAP_CHECK"))
        GTEST_SKIP();
    g_assertions.clear();
    const OS_MESSAGEBOX_HOOK previous = osSetMessageBoxHook(keep_box);
    OB_RTINST* store = make(kDataStore);
    ASSERT_NE(store, nullptr);
    OT_DATA_NODE out{};
    invoke(store, kCreate, {text_arg(kStoredRows)}, &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    EXPECT_NE(ob_get_inst_field(session, store, kStorageField), nullptr);
    destroy(store);
    osSetMessageBoxHook(previous);
    EXPECT_EQ(g_assertions, "");
}

TEST_F(Windowless, TheStorageChildsRecordIsFreedByTheGridAloneUnderTheHeapCheck)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1", "Windowless.TheStorageChildsRecordIsFreedByTheGridAlone"),
              0u);
}

// SetFullState on a store without a window: the new grid stays windowless and the answer is 0.
TEST_F(Windowless, SetFullStateKeepsAStoreWithoutAWindow)
{
    obthis* s = session;
    OB_RTINST* source = make(kDataStore);
    OB_RTINST* target = make(kDataStore);
    ASSERT_TRUE(source && target);
    OT_DATA_NODE out{};
    invoke(source, kCreate, {text_arg(kStoredRows)}, &out);
    invoke(target, kCreate, {text_arg(kSyntax)}, &out);
    ASSERT_EQ(static_cast<short>(out.data), 1);
    long saved = 0;
    void* image = full_state(source, &saved);
    ASSERT_NE(image, nullptr);
    void* before = ob_get_underlying_object(s, target);
    invoke(target, kSetFullState,
           {OT_DATA_NODE{reinterpret_cast<unsigned long>(image), OT_FLAGS_APART | OT_FLAG_BORROWED, OT_TYPE_BLOB}},
           &out);
    EXPECT_EQ(static_cast<short>(out.data), 0);
    EXPECT_EQ(FN_RFGetHandle(s, target), nullptr);
    EXPECT_NE(ob_get_underlying_object(s, target), before);
    invoke(target, kRowCount, {}, &out);
    EXPECT_EQ(static_cast<long>(out.data), 3);
    EXPECT_EQ(item(target, 3, 2), "three");
    qwstg_fee(s->storage, image);
}

TEST_F(Windowless, AStoreWithoutAWindowRebuiltFromAResultSetFiresItsEvents) { expect_rebuilt_store_fires(); }

// Print on a store without a window, as its own script calls it: the store prints through a
// hidden copy in a window of its own, whose notifications are the store's (its PrintStart script
// runs once); the rows print on Wine's PostScript printer chosen by SetPrinter, whose file the
// build machine reads back.
TEST_F(Windowless, AStoreWithoutAWindowPrintsItsRows)
{
    obthis* s = session;
    OB_RTINST* functions = make(kSystemFunctions);
    ASSERT_NE(functions, nullptr);
    const std::string path = use_ps_printer(functions, "qwds_windowless_rows.ps");
    OT_DATA_NODE out{};
    OB_RTINST* store = make_class("ds_printing", {{"printstart", count_row(kDataStore) + kAnswerZero, "pagesmax"}});
    ASSERT_NE(store, nullptr);
    invoke(store, kCreate, {text_arg(kStoredRows)}, &out);
    ASSERT_EQ(static_cast<short>(out.data), 1);
    ASSERT_EQ(FN_RFGetHandle(s, store), nullptr);

    invoke(store, kPrint, {long_arg(0)}, &out);
    EXPECT_EQ(static_cast<short>(out.data), 1);
    PRP_SetPrinterAsIs("");
    EXPECT_EQ(ob_get_long_field(s, store, counter_field(kDataStore)), 1) << "PrintStart ran once";
    EXPECT_EQ(FN_RFGetHandle(s, store), nullptr) << "the store stays without a window";
    EXPECT_EQ(item(store, 3, 2), "three");
    const std::string ps = qwt::file_bytes(path);
    EXPECT_NE(ps.find("%%Page: "), std::string::npos) << path;
}

TEST_F(Windowless, AStoreWithoutAWindowFiresItsEvents)
{
    OB_RTINST* store = make_refusing();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(FN_RFGetHandle(session, store), nullptr);
    expect_retrieve_refused(store);
}

TEST_F(DataStore, APostBackEndsWhereTheStoreWasDestroyed) { expect_post_back_ended_by_a_destroy(); }
TEST_F(DataStore, AGraphSavedAsPdfIsItsPicture) { expect_graph_saved_as_pdf(); }
TEST_F(Windowless, AGraphSavedAsPdfIsItsPicture) { expect_graph_saved_as_pdf(); }
TEST_F(Windowless, APostBackEndsWhereTheStoreWasDestroyed) { expect_post_back_ended_by_a_destroy(); }

// A store without a window takes SetActionCode through its grid instance, as its notifications
// take their return code.
TEST_F(Windowless, SetActionCodeInAnEventSetsItsReturnCode) { expect_action_codes_taken(); }

// A windowless store's grid is set up with a screen renderer of its own in force, through which
// its repaints and updates go nowhere (no window of the desktop is invalidated for it); a second
// Create sets up the new grid so too.
TEST_F(Windowless, AStoresGridDrawsThroughAScreenRendererOfItsOwn)
{
    obthis* s = session;
    OB_RTINST* store = make(kDataStore);
    ASSERT_NE(store, nullptr);
    OT_DATA_NODE out{};
    for (const char* syntax : {kStoredRows, kSyntax}) {
        invoke(store, kCreate, {text_arg(syntax)}, &out);
        ASSERT_EQ(static_cast<short>(out.data), 1);
        auto* grid = static_cast<RF_INSTANCE*>(ob_get_underlying_object(s, store));
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->hwnd, nullptr);
        EXPECT_NE(grid->screen_renderer, nullptr);
        EXPECT_EQ(grid->renderer, grid->screen_renderer);
    }
    destroy(store);
}

// A grid control on a window: its record filled from the object, its window the engine's grid
// made from the syntax of field 15, a child of the window, the grid its object's, the dot
// notation's storage in field 27. Without a definition the window is an empty grid.
TEST_F(DataStore, AGridControlOnAWindowGetsTheEnginesGrid)
{
    obthis* s = session;
    // The grid takes its storage and event mask only while an application runs.
    rec->running = 1;
    HWND parent = CreateWindowExA(0, "static", "", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    for (const bool with_definition : {true, false}) {
        SCOPED_TRACE(with_definition ? "with a definition" : "without one");
        OB_RTINST* grid = make(kGridControl);
        ASSERT_NE(grid, nullptr);
        for (unsigned long f : {2ul, 12ul})
            ob_set_int_field(s, grid, f, 1);
        for (unsigned long f : {6ul, 7ul})
            ob_set_int_field(s, grid, f, 200);
        if (with_definition)
            set_text(grid, 15, kSyntax);
        CTLDATA r{};
        ASSERT_EQ(FN_FieldGetByClass(s, grid, kGridControl, &r), 1);
        EXPECT_STREQ(r.class_name, "qwrf90");
        ASSERT_EQ(FN_CtlCreate(s, &r, parent), 1);
        ASSERT_TRUE(IsWindow(r.hwnd));
        EXPECT_EQ(GetParent(r.hwnd), parent);
        char name[32] = "";
        GetClassNameA(r.hwnd, name, sizeof name);
        EXPECT_STREQ(name, "qwrf90");
        EXPECT_TRUE(GetWindowLongA(r.hwnd, GWL_STYLE) & WS_VISIBLE);
        void* instance = ob_get_underlying_object(s, grid);
        OT_DATA_NODE child{};
        ASSERT_EQ(grid->getField(27, &child), 0);
        auto* storage_child = reinterpret_cast<OB_RTINST*>(child.data);
        if (with_definition) {
            EXPECT_NE(instance, nullptr);
            EXPECT_EQ(child.type, kGridChild);
            ASSERT_NE(storage_child, nullptr);
            EXPECT_NE(ob_get_ptr_field(s, storage_child, 1), nullptr);
        } else {
            EXPECT_EQ(instance, nullptr);
            EXPECT_EQ(storage_child, nullptr) << "an empty grid has no storage";
        }
        // SetActionCode reaches the grid engine through the window; the engine takes it for a
        // grid with a definition and refuses it for an empty one.
        OT_DATA_NODE answer{};
        invoke(grid, kSetActionCode, {long_arg(1)}, &answer);
        EXPECT_EQ(static_cast<short>(answer.data), with_definition ? 1 : -1);
        DestroyWindow(r.hwnd);
        ob_set_underlying_object(s, grid, nullptr);
        r.hwnd = nullptr;
        FN_CtlFree(s, &r);
        invoke(grid, kSetActionCode, {long_arg(1)}, &answer);
        EXPECT_EQ(static_cast<short>(answer.data), -1) << "no window, no grid";
    }
    DestroyWindow(parent);
    rec->running = 0;
}

// ---- Script functions called from a grid's expressions

// One global function: its name, return type, argument types and p-code.
struct Function {
    const char* name;
    uint16_t ret;
    std::vector<uint16_t> args;
    std::string code;
};

// A library of global functions, one entry "<name>.fun" each, and the further entries given,
// written beside the test under a name of the stem given.
std::string function_library(const std::vector<Function>& functions,
                             const std::vector<std::pair<std::string, qwlib::Bytes>>& entries = {},
                             const std::string& stem = "qwds_functions_")
{
    qwlib::Library lib;
    for (const auto& [name, bytes] : entries)
        lib.add(name, bytes);
    for (const Function& f : functions) {
        qwlib::Group g(f.name);
        g.glbsyms.push_back({f.name, 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
        g.glbsyms.push_back({f.name, 0xFFFF, 0x8001, 0, qwlib::kDeclFunction});
        qwlib::Typedef t;
        t.cls(std::string(f.name) + "_root", 0x8000);
        qwlib::ClassBuilder b = t.cls(f.name, 0x8001).super(0x8000).function(f.name, f.ret);
        for (size_t i = 0; i < f.args.size(); ++i)
            b.arg("a" + std::to_string(i), f.args[i]);
        b.code(f.code);
        qwlib::assign_vtables(t, &qwlib::system_typedef());
        g.tail = qwlib::tables(qwlib::SymBlock(), t);
        lib.add(std::string(f.name) + ".fun", g.serialize());
    }
    char path[MAX_PATH];
    GetFullPathNameA((stem + std::to_string(GetCurrentProcessId()) + ".qwd").c_str(), MAX_PATH, path, nullptr);
    return lib.write_file(path) ? path : "";
}

// a0 null: the `otherwise` code; else the `set` code.
std::string if_null(const std::string& otherwise, const std::string& set)
{
    return "SM_PUSH_LOCAL_VAR 0\n SM_ISNULL\n SM_JUMPTRUE n\n" + set + "\n n:\n" + otherwise;
}

const std::vector<Function> kFunctions = {
    // a0 * 2, -1 for a null argument
    {"f_double", qwlib::T_DOUBLE, {qwlib::T_DOUBLE},
     if_null("SM_PUSH_CONST_DOUBLE double(-1)\n SM_RETURN 1 0",
             "SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_ADD_DOUBLE\n SM_RETURN 1 0")},
    // a0 > 1
    {"f_flag", qwlib::T_BOOL, {qwlib::T_DOUBLE},
     "SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_CONST_DOUBLE double(1)\n SM_GT_DOUBLE\n SM_RETURN 1 0"},
    {"f_neg", qwlib::T_DOUBLE, {qwlib::T_DOUBLE}, "SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_NEGATE_DOUBLE\n SM_RETURN 1 0"},
    // a0 + "?", "none" for a null argument
    {"f_name", qwlib::T_STRING, {qwlib::T_STRING},
     if_null("SM_PUSH_CONST_STRING string(none)\n SM_RETURN 1 0",
             "SM_PUSH_LOCAL_VAR 0\n SM_PUSH_CONST_STRING string(?)\n SM_CAT_STRING\n SM_POP_POP\n SM_RETURN 1 0")},
    {"f_initial", qwlib::T_CHAR, {qwlib::T_STRING}, "SM_PUSH_LOCAL_VAR 0\n SM_CNV_STRING_TO_CHAR 1 0\n SM_RETURN 1 0"},
    {"f_bytes", qwlib::T_BLOB, {qwlib::T_DOUBLE}, "SM_PUSH_CONST_STRING string(abc)\n SM_BLOB 0\n SM_RETURN 1 0"},
    // "set" or "null": what the script received
    {"f_given", qwlib::T_STRING, {qwlib::T_DATETIME},
     if_null("SM_PUSH_CONST_STRING string(null)\n SM_RETURN 1 0", "SM_PUSH_CONST_STRING string(set)\n SM_RETURN 1 0")},
    {"f_when", qwlib::T_DATETIME, {qwlib::T_DATETIME}, "SM_PUSH_LOCAL_VAR 0\n SM_RETURN 1 0"},
    {"f_yes", qwlib::T_STRING, {qwlib::T_BOOL},
     "SM_PUSH_LOCAL_VAR 0\n SM_JUMPTRUE y\n SM_PUSH_CONST_STRING string(no)\n SM_RETURN 1 0\n"
     " y:\n SM_PUSH_CONST_STRING string(yes)\n SM_RETURN 1 0"},
    {"f_fail", qwlib::T_DOUBLE, {qwlib::T_DOUBLE},
     "SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n SM_RETURN 1 0"},
    // fails for 2 as f_fail does, else a0
    {"f_fail_two", qwlib::T_DOUBLE, {qwlib::T_DOUBLE},
     "SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_CONST_DOUBLE double(2)\n SM_EQ_DOUBLE\n SM_JUMPFALSE a\n"
     " SM_PUSH_CONST_DOUBLE double(1)\n SM_PUSH_CONST_DOUBLE double(0)\n SM_DIV_DOUBLE\n SM_RETURN 1 0\n"
     " a:\n SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_RETURN 1 0"},
};

// Routines of the data store class.
constexpr unsigned short kDescribe = 96, kFilter = 97, kFilteredCount = 98, kGetItemNumber = 136,
                         kImportString = 179, kInsertRow = 181, kSetFilter = 219, kSetSort = 232, kSort = 246;

// A group of one store class whose RetrieveStart event keeps the store in the group's shared
// variable is_store, and which declares the global function <name>(double) returning boolean:
// the given code on that store, then the answer of its argument > 1.
// With keep_previous, the group's second shared variable is_previous holds the store retrieved
// before the last one.
qwlib::Bytes store_function_group(const char* name, const std::string& on_store,
                                  const std::string& on_message = "", bool keep_previous = false)
{
    qwlib::Group g(name);
    g.glbsyms.push_back({name, 0xFFFF, 0, 0x8000, qwlib::kDeclClass});
    g.glbsyms.push_back({name, 0xFFFF, 0x8000, 0, qwlib::kDeclFunction});
    qwlib::Typedef t;
    qwlib::ClassBuilder b = t.cls(name, 0x8000).super(kDataStore);
    if (!on_message.empty())
        b.event("messagetext", qwlib::sysevent_id("qwm_rfnmessagetext"))
            .arg("text", qwlib::T_STRING)
            .code(on_message);
    const std::string previous = keep_previous ? "SM_PUSH_SHARED_VAR_LV 1\n SM_PUSH_SHARED_VAR 0\n SM_ASSIGN_OBINST 0\n " : "";
    b.event("retrievestart", qwlib::sysevent_id("qwm_rfnretrievestart"))
        .code(previous +
              "SM_PUSH_SHARED_VAR_LV 0\n SM_PUSH_THIS\n SM_ASSIGN_OBINST 0\n SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0")
        .function(name, qwlib::T_BOOL)
        .arg("a0", qwlib::T_DOUBLE)
        .code(on_store +
              " SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_CONST_DOUBLE double(1)\n SM_GT_DOUBLE\n SM_RETURN 1 0");
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::SymBlock shared;
    qwlib::LookupEntry store;
    store.name = "is_store";
    store.type = kDataStore;
    store.flags = 0x0D01;  // a null object
    shared.entries.push_back(store);
    if (keep_previous) {
        store.name = "is_previous";
        shared.entries.push_back(store);
    }
    g.tail = qwlib::tables(shared, t);
    return g.serialize();
}

// f_delete deletes the first row of the store; f_destroy destroys the store.
qwlib::Bytes deleting_group()
{
    return store_function_group("f_delete", "SM_PUSH_SHARED_VAR 0\n SM_PUSH_CONST_LONG 1L\n"
                                            " SM_DOTFUNCCALL call(95 c000 deleterow) 1 0\n SM_POP_N_TIMES 2\n SM_POP\n");
}
qwlib::Bytes destroying_group() { return store_function_group("f_destroy", "SM_PUSH_SHARED_VAR 0\n SM_DESTROY\n"); }
// f_modify changes the store's computed field c_plain to id * 10.
qwlib::Bytes modifying_group()
{
    return store_function_group("f_modify", "SM_PUSH_SHARED_VAR 0\n SM_PUSH_CONST_STRING string(c_plain.expression='id*10')\n"
                                            " SM_DOTFUNCCALL call(184 c000 modify) 1 0\n SM_POP_N_TIMES 2\n SM_POP\n");
}

// The group f_count: the global function f_count(double) returning long counts its calls in the
// group's shared variable and answers the count.
qwlib::Bytes counting_group()
{
    qwlib::Group g("f_count");
    g.glbsyms.push_back({"f_count", 0xFFFF, 0, 0x8001, qwlib::kDeclClass});
    g.glbsyms.push_back({"f_count", 0xFFFF, 0x8001, 0, qwlib::kDeclFunction});
    qwlib::Typedef t;
    t.cls("f_count_root", 0x8000);
    t.cls("f_count", 0x8001)
        .super(0x8000)
        .function("f_count", qwlib::T_LONG)
        .arg("a0", qwlib::T_DOUBLE)
        .code("SM_PUSH_SHARED_VAR_LV 0\n SM_INCR_LONG 0 0\n SM_PUSH_SHARED_VAR 0\n SM_RETURN 1 0");
    qwlib::assign_vtables(t, &qwlib::system_typedef());
    qwlib::SymBlock shared;
    qwlib::LookupEntry calls;
    calls.name = "il_calls";
    calls.type = qwlib::T_LONG;
    calls.flags = 0x1D00;  // a long of 0
    shared.entries.push_back(calls);
    g.tail = qwlib::tables(shared, t);
    return g.serialize();
}

const char kCallingSyntax[] =
    "release 9;\ndetail(height=20)\n"
    "table(column=(type=long name=id dbname=\"ds_t.id\" key=yes validation=\"f_flag(number(gettext()))\")"
    " column=(type=char(20) name=name dbname=\"ds_t.name\")"
    " retrieve=\"SELECT id, name FROM ds_t ORDER BY id\")\n"
    "compute(band=detail expression=\"f_double(id)\" name=c_twice x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n";

class ScriptCalls : public DataStore {
protected:
    // A store (of the class named, else of the system class) over the SQLite table ds_t (ids 1 to
    // 3) whose syntax calls the functions (kFunctions and the further ones given); given the filter,
    // if any, and retrieved.
    OB_RTINST* retrieved(const std::string& syntax, const char* class_name = nullptr, const char* filter = nullptr,
                         const std::vector<Function>& further = {},
                         const std::vector<std::pair<std::string, qwlib::Bytes>>& groups = {})
    {
        std::vector<Function> functions = kFunctions;
        functions.insert(functions.end(), further.begin(), further.end());
        std::vector<std::pair<std::string, qwlib::Bytes>> entries = {{"f_delete.fun", deleting_group()},
                                                                     {"f_destroy.fun", destroying_group()},
                                                                     {"f_modify.fun", modifying_group()},
                                                                     {"f_count.fun", counting_group()}};
        entries.insert(entries.end(), groups.begin(), groups.end());
        const std::string path = function_library(functions, entries);
        if (!use_library(path))
            return nullptr;
        OB_RTINST* t = connected();
        OB_RTINST* store = class_name ? make_scripted(path, class_name) : make(kDataStore);
        if (!t || !store)
            return nullptr;
        OT_DATA_NODE out{};
        invoke(store, kCreate, {text_arg(syntax.c_str())}, &out);
        EXPECT_EQ(static_cast<short>(out.data), 1) << syntax;
        invoke(store, kSetTransObject, {object_arg(t, kTransaction)}, &out);
        if (filter) {
            EXPECT_EQ(call_long(store, kSetFilter, {text_arg(filter)}), 1) << filter;
        }
        invoke(store, kRetrieve, {}, &out);
        if (!filter) {
            EXPECT_EQ(static_cast<long>(out.data), 3);
        }
        return store;
    }
    long call_long(OB_RTINST* store, unsigned short routine, std::vector<OT_DATA_NODE> args)
    {
        OT_DATA_NODE out{};
        invoke(store, routine, std::move(args), &out);
        return static_cast<long>(out.data);
    }
    std::string describe(OB_RTINST* store, const std::string& request)
    {
        OT_DATA_NODE out{};
        invoke(store, kDescribe, {text_arg(request.c_str())}, &out);
        const char* text = ot_node_is_null(&out) ? nullptr : static_cast<const char*>(ot_node_ptr(&out));
        return text ? text : "<null>";
    }
    std::string evaluate(OB_RTINST* store, const std::string& expression, long row)
    {
        return describe(store, "evaluate('" + expression + "', " + std::to_string(row) + ")");
    }
    std::optional<double> number(OB_RTINST* store, long row, const char* column)
    {
        OT_DATA_NODE out{};
        invoke(store, kGetItemNumber, {long_arg(row), text_arg(column)}, &out);
        if (ot_node_is_null(&out))
            return std::nullopt;
        return ot_get_double_value(session, &out);
    }
    std::vector<long> ids(OB_RTINST* store)
    {
        std::vector<long> r;
        const long rows = call_long(store, kRowCount, {});
        for (long row = 1; row <= rows; ++row)
            r.push_back(static_cast<long>(number(store, row, "id").value_or(-1)));
        return r;
    }
    // The function destroys the very store it is evaluated for, while its filter judges the rows:
    // the store lives on until the filter is over, the function is not called for it again, and
    // then it goes and Filter answers the grid's failure.
    void expect_destroyed_by_its_filter()
    {
        OB_RTINST* store = retrieved(kCallingSyntax, "f_destroy");
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(call_long(store, kSetFilter, {text_arg("f_destroy(id)")}), 1);
        EXPECT_EQ(static_cast<short>(call_long(store, kFilter, {})), -1);
        EXPECT_EQ(std::find(made.begin(), made.end(), store), made.end()) << "the store's object went";
        // the next store of the class evaluates as any
        OB_RTINST* next = retrieved(kCallingSyntax, "f_destroy");
        ASSERT_NE(next, nullptr);
        EXPECT_EQ(evaluate(next, "f_double(id)", 2), "4");
    }
};

TEST_F(ScriptCalls, ComputedFieldsFiltersSortsAndValidationRulesCallTheFunction)
{
    OB_RTINST* store = retrieved(kCallingSyntax);
    ASSERT_NE(store, nullptr);
    for (long row = 1; row <= 3; ++row)
        EXPECT_EQ(number(store, row, "c_twice"), std::optional<double>(2.0 * row)) << row;

    // The sort key: descending ids by their negation.
    EXPECT_EQ(call_long(store, kSetSort, {text_arg("f_neg(id) A")}), 1);
    EXPECT_EQ(call_long(store, kSort, {}), 1);
    EXPECT_EQ(ids(store), (std::vector<long>{3, 2, 1}));

    // The filter keeps the rows the function accepts.
    EXPECT_EQ(call_long(store, kSetFilter, {text_arg("f_flag(id)")}), 1);
    EXPECT_EQ(call_long(store, kFilter, {}), 1);
    EXPECT_EQ(ids(store), (std::vector<long>{3, 2}));
    EXPECT_EQ(call_long(store, kFilteredCount, {}), 1);

    // The validation rule of id on the text given: an imported 5 passes, a 0 is refused (the
    // message box answered).
    EXPECT_EQ(call_long(store, kImportString, {text_arg("5\tfive")}), 1);
    EXPECT_LT(call_long(store, kImportString, {text_arg("0\tnaught")}), 0);
    EXPECT_EQ(ids(store), (std::vector<long>{3, 2, 5, -1})) << "the refused row has no id";
}

TEST_F(ScriptCalls, ArgumentsAndResultsOfEachKind)
{
    OB_RTINST* store = retrieved(kCallingSyntax);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(call_long(store, kInsertRow, {long_arg(0)}), 4) << "a row of nulls";
    struct Case {
        const char* expression;
        long row;
        const char* expected;
    };
    const Case cases[] = {
        {"f_double(id)", 2, "4"},
        {"f_double(id)", 4, "-1"},                               // the script sees a null value
        {"f_name(name) + ~\"!~\"", 1, "one?!"},
        {"f_name(name)", 4, "none"},
        {"f_initial(name)", 3, "t"},                             // a char result: one character
        {"f_given(date(2024, 1, 31))", 1, "set"},                // a date without a time of day
        {"string(f_when(date(2024, 1, 31)), ~\"yyyy-mm-dd~\")", 1, "2024-01-31"},
        {"f_yes(id > 1)", 2, "yes"},
        {"f_yes(id > 1)", 1, "no"},
        {"f_flag(id)", 1, "false"},
        {"f_flag(id)", 2, "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(evaluate(store, c.expression, c.row), c.expected) << c.expression << " row " << c.row;
}

// The function runs for every row, whatever the filter keeps of its search: a filter over 100 rows
// calls it 100 times.
TEST_F(ScriptCalls, TheFunctionRunsForEveryRow)
{
    OB_RTINST* store = retrieved(kCallingSyntax);
    ASSERT_NE(store, nullptr);
    std::string rows;
    for (int id = 4; id <= 100; ++id)
        rows += std::to_string(id) + "\tx\r\n";
    EXPECT_EQ(call_long(store, kImportString, {text_arg(rows.c_str())}), 97);
    ASSERT_EQ(call_long(store, kRowCount, {}), 100);
    EXPECT_EQ(call_long(store, kSetFilter, {text_arg("f_count(id) > 0")}), 1);
    EXPECT_EQ(call_long(store, kFilter, {}), 1);
    EXPECT_EQ(call_long(store, kRowCount, {}), 100);
    EXPECT_EQ(evaluate(store, "f_count(id)", 1), "101");
}

// A sort text a page posts is a visitor's: it reaches none of the application's functions, neither
// directly nor through Describe's Evaluate, and a sort by the store's own columns still works.
TEST_F(ScriptCalls, APostedSortReachesNoFunction)
{
    OB_RTINST* store = retrieved(kCallingSyntax);
    ASSERT_NE(store, nullptr);
    constexpr unsigned short kSetHTMLAction = 224;
    auto post = [&](const std::string& sort) {
        const std::string context = "(htmlrf 0)(1 )((sortString '" + sort + "'))";
        return call_long(store, kSetHTMLAction, {text_arg("SORT"), text_arg(context.c_str())});
    };
    for (const char* sort :
         {"if(describe(\"evaluate(~'f_count(id)~', 1)\") = ~'1~', id, 0 - id) A", "f_count(id) A"}) {
        EXPECT_EQ(post(sort), 0) << sort;
        EXPECT_EQ(ids(store), (std::vector<long>{1, 2, 3})) << sort;
    }
    EXPECT_EQ(post("id D"), 1);
    EXPECT_EQ(ids(store), (std::vector<long>{3, 2, 1}));
    EXPECT_EQ(evaluate(store, "f_count(id)", 1), "1") << "the function's first call";
}

int g_boxes = 0;
int QWAPI count_box(const char*, const char*, unsigned int)
{
    ++g_boxes;
    return IDOK;
}

// The function deletes a row of the very store it is evaluated for, during a filter, a sort and
// an aggregate over the rows: the store survives, keeps no row twice and loses none.
TEST_F(ScriptCalls, AFunctionThatDeletesRowsOfItsOwnGrid)
{
    // The filter of the retrieve judges the last row first: f_delete(3) deletes row 1 and keeps
    // row 3; the rows changed, so the rows not judged yet stay.
    OB_RTINST* store = retrieved(kCallingSyntax, "f_delete", "f_delete(id)");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(ids(store), (std::vector<long>{2, 3}));
    EXPECT_EQ(call_long(store, kFilteredCount, {}), 0);
    // Filtered again, the function deletes row 1 (id 2) while row 2 is judged.
    EXPECT_EQ(call_long(store, kFilter, {}), 1);
    EXPECT_EQ(ids(store), (std::vector<long>{3}));
    EXPECT_EQ(call_long(store, kFilteredCount, {}), 0);
}

TEST_F(ScriptCalls, AFunctionThatDestroysItsOwnGrid) { expect_destroyed_by_its_filter(); }

// The function changes a computed field the filter reads, while the filter judges the rows: the
// rows judged after the change read the new expression (id * 10, not id * 2).
TEST_F(ScriptCalls, AFunctionThatChangesAComputedFieldOfItsFilter)
{
    const std::string syntax = std::string(kCallingSyntax) +
                               "compute(band=detail expression=\"id * 2\" name=c_plain x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n";
    OB_RTINST* store = retrieved(syntax, "f_modify");
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(evaluate(store, "c_plain", 2), "4");
    // judged from the last row: id 3 (6 > 4) changes the field and stays; id 2 (20 > 4) stays;
    // id 1 (10 > 4, but f_modify(1) is false) goes
    EXPECT_EQ(call_long(store, kSetFilter, {text_arg("c_plain > 4 and f_modify(id)")}), 1);
    EXPECT_EQ(call_long(store, kFilter, {}), 1);
    EXPECT_EQ(ids(store), (std::vector<long>{2, 3}));
    EXPECT_EQ(evaluate(store, "c_plain", 1), "20");
}

// The same change made by the second of two functions called after the field was read: the first
// call moves the count of calls the filter read with the field, the second finds it moved already;
// the rows judged after the change still read the new expression.
TEST_F(ScriptCalls, TheSecondOfTwoFunctionsChangesAComputedFieldOfItsFilter)
{
    const std::string syntax = std::string(kCallingSyntax) +
                               "compute(band=detail expression=\"id * 2\" name=c_plain x=\"1\" y=\"1\" height=\"1\" width=\"1\")\n";
    OB_RTINST* store = retrieved(syntax, "f_modify");
    ASSERT_NE(store, nullptr);
    // from the last row: id 3 (6 > 4) calls both and changes the field; id 2 (20 > 4) stays; id 1
    // (10 > 4, f_modify(1) false) goes; under the old expression id 2 (4) would have gone
    EXPECT_EQ(call_long(store, kSetFilter, {text_arg("c_plain > 4 and f_count(id) > 0 and f_modify(id)")}), 1);
    EXPECT_EQ(call_long(store, kFilter, {}), 1);
    EXPECT_EQ(ids(store), (std::vector<long>{2, 3}));
    EXPECT_EQ(evaluate(store, "c_plain", 1), "20");
}

// A function that fails while its filter judges the rows (from the last): id 3 stays; id 2's call
// raises the interpreter's error, whose box ends the application's run, so its value is null and
// id 1's call gives none either; both go. The next evaluation calls the function again.
TEST_F(ScriptCalls, AFunctionThatFailsEndsTheCallsOfItsFilter)
{
    OB_RTINST* store = retrieved(kCallingSyntax);
    ASSERT_NE(store, nullptr);
    g_boxes = 0;
    OS_MESSAGEBOX_HOOK previous = osSetMessageBoxHook(count_box);
    EXPECT_EQ(call_long(store, kSetFilter, {text_arg("f_fail_two(id) > 0")}), 1);
    EXPECT_EQ(call_long(store, kFilter, {}), 1);
    osSetMessageBoxHook(previous);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(ids(store), (std::vector<long>{3}));
    EXPECT_EQ(call_long(store, kFilteredCount, {}), 2);
    EXPECT_EQ(evaluate(store, "f_fail_two(id)", 1), "3");
}

// The function a filter calls is the one the library list names when each row is judged: a list
// set between two filters, or by the function itself while its filter judges the rows, sends the
// rows judged after it to the function of the new list.
TEST_F(ScriptCalls, TheLibraryListSetBetweenFiltersOrByTheFilteredFunction)
{
    // f_flag of the second library: a0 < 3; its f_turn: a0 < 2
    const std::string second = function_library(
        {{"f_flag", qwlib::T_BOOL, {qwlib::T_DOUBLE},
          "SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_CONST_DOUBLE double(3)\n SM_LT_DOUBLE\n SM_RETURN 1 0"},
         {"f_turn", qwlib::T_BOOL, {qwlib::T_DOUBLE},
          "SM_PUSH_LOCAL_VAR_DOUBLE 0\n SM_PUSH_CONST_DOUBLE double(2)\n SM_LT_DOUBLE\n SM_RETURN 1 0"}},
        {}, "qwds_second_");
    ASSERT_FALSE(second.empty());
    struct Removed {
        std::string path;
        ~Removed() { DeleteFileA(path.c_str()); }
    } removed{second};
    // f_turn of the first library sets the list to the second library's and answers true
    const Function turn = {"f_turn", qwlib::T_BOOL, {qwlib::T_DOUBLE},
                           "SM_PUSH_CONST_STRING string(" + second + ")\n" + qwlib::system_call(382, 1) +
                               " SM_POP\n SM_PUSH_CONST_BOOL 1\n SM_RETURN 1 0"};
    OB_RTINST* store = retrieved(kCallingSyntax, nullptr, nullptr, {turn});
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(call_long(store, kSetFilter, {text_arg("f_flag(id)")}), 1);
    EXPECT_EQ(call_long(store, kFilter, {}), 1);
    EXPECT_EQ(ids(store), (std::vector<long>{2, 3}));
    const char* names[] = {sctest::runtime_library(), second.c_str()};
    ASSERT_EQ(ob_set_liblist(session, names, 2), 1);
    EXPECT_EQ(call_long(store, kFilter, {}), 1);
    EXPECT_EQ(ids(store), (std::vector<long>{2})) << "the second library's f_flag";

    // All rows back, under the first list. The filter judges the last row first: it calls the
    // first library's f_turn, which sets the list and keeps the row; the others call the second
    // library's, which keeps id 1 alone.
    EXPECT_EQ(call_long(store, kSetFilter, {text_arg("")}), 1);
    EXPECT_EQ(call_long(store, kFilter, {}), 1);
    const std::vector<long> all = ids(store);
    ASSERT_EQ(all.size(), 3u);
    const char* first[] = {sctest::runtime_library(), library.c_str()};
    ASSERT_EQ(ob_set_liblist(session, first, 2), 1);
    EXPECT_EQ(call_long(store, kSetFilter, {text_arg("f_turn(id)")}), 1);
    EXPECT_EQ(call_long(store, kFilter, {}), 1);
    std::vector<long> kept;
    std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
                 [&](long id) { return id == all.back() || id == 1; });
    EXPECT_EQ(ids(store), kept);
    EXPECT_EQ(call_long(store, kFilteredCount, {}), 3 - static_cast<long>(kept.size()));
}

std::vector<std::string> g_box_texts;
int QWAPI keep_box_text(const char* text, const char*, unsigned int)
{
    g_box_texts.push_back(text ? text : "");
    return IDOK;
}
// What the message-text events of the stores below were told: their count and the last text.
OT_DATA_NODE g_texts_told = {0, OT_FLAGS_INLINE32, OT_TYPE_LONG};
OT_DATA_NODE g_text_told = {0, OT_FLAGS_APART | OT_FLAG_NULL, OT_TYPE_STRING};
std::string node_ref(const OT_DATA_NODE* node)
{
    return std::to_string(reinterpret_cast<unsigned long>(node)) + "L";
}

// A graph of the store's rows whose values call the function named (of the store's class).
std::string graph_calling(const std::string& function)
{
    return "release 9;\nrowframe(units=1 color=16777215)\nheader(height=220)\ndetail(height=20)\n"
           "table(column=(type=long name=id dbname=\"ds_t.id\" key=yes) column=(type=char(20) name=name "
           "dbname=\"ds_t.name\")"
           " retrieve=\"SELECT id, name FROM ds_t ORDER BY id\")\n"
           "graph(band=header name=chart x='0' y='0' width='300' height='200' graphtype='1' category=\"id\" "
           "values=\"if(" +
           function + "(id), id, id)\")\nexport.pdf(method=1)\n";
}

// A script function that changes the rows of its own store while the store's graph loads its data
// from them (the store printed) is refused: the rows stay as they were, and the grid tells why
// once for the whole load through its message-text event. Outside the load the same function's
// change is made.
TEST_F(ScriptCalls, ARowChangeOfAFunctionCalledWhileTheGraphLoadsIsRefused)
{
    const std::string store = "SM_PUSH_SHARED_VAR 0\n";
    auto call = [&](const std::string& args, const std::string& routine, int count) {
        const size_t space = routine.find(' ');
        return store + args + " SM_DOTFUNCCALL call(" + routine.substr(0, space) + " c000 " +
               routine.substr(space + 1) + ") " + std::to_string(count) + " 0\n SM_POP_N_TIMES " +
               std::to_string(count + 1) + "\n SM_POP\n";
    };
    struct Case {
        const char* name;
        std::string code;
    };
    // the routine's number in the class and its name
    const Case cases[] = {
        {"f_c_delete", call(" SM_PUSH_CONST_LONG 1L\n", "95 deleterow", 1)},
        {"f_c_insert", call(" SM_PUSH_CONST_LONG 0L\n", "181 insertrow", 1)},
        {"f_c_reset", call("", "189 reset", 0)},
        {"f_c_retrieve", call("", "192 retrieve", 0)},
        {"f_c_sort", call("", "246 sort", 0)},
        {"f_c_filter", call("", "97 filter", 0)},
        {"f_c_import", call(" SM_PUSH_CONST_STRING string(9)\n", "179 importstring", 1)},
        {"f_c_discard",
         call(" SM_PUSH_CONST_LONG 1L\n SM_PUSH_CONST_LONG 1L\n SM_PUSH_CONST_INT 0\n", "199 rowsdiscard", 3)},
        {"f_c_set", call(" SM_PUSH_CONST_LONG 1L\n SM_PUSH_CONST_STRING string(id)\n SM_PUSH_CONST_LONG 7L\n",
                         "225 setitem", 3)},
        {"f_c_update", call("", "247 update", 0)},
        {"f_c_resetupdate", call("", "191 resetupdate", 0)},
        {"f_c_modify", call(" SM_PUSH_CONST_STRING string(chart.category='name')\n", "184 modify", 1)},
    };
    std::vector<std::pair<std::string, qwlib::Bytes>> groups;
    const std::string told = "SM_PUSH_CONST_REF " + node_ref(&g_texts_told) +
                             "\n SM_INCR_LONG 0 0\n SM_PUSH_CONST_REF " + node_ref(&g_text_told) +
                             "\n SM_PUSH_LOCAL_VAR 0\n SM_ASSIGN_STRING 0\n SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0";
    for (const Case& c : cases)
        groups.emplace_back(std::string(c.name) + ".fun", store_function_group(c.name, c.code, told));
    OB_RTINST* functions = make(kSystemFunctions);
    ASSERT_NE(functions, nullptr);
    const std::string printed = use_ps_printer(functions, "qwds_lent_rows.ps");
    OS_MESSAGEBOX_HOOK previous = osSetMessageBoxHook(keep_box_text);
    for (const Case& c : cases) {
        OB_RTINST* s = retrieved(graph_calling(c.name), c.name, nullptr, {}, groups);
        ASSERT_NE(s, nullptr) << c.name;
        // a sort and a filter that would change the rows if they ran
        EXPECT_EQ(call_long(s, kSetSort, {text_arg("id D")}), 1);
        EXPECT_EQ(call_long(s, kSetFilter, {text_arg("id > 1")}), 1);
        g_texts_told.data = 0;
        OT_DATA_NODE out{};
        invoke(s, kPrint, {long_arg(0)}, &out);
        EXPECT_EQ(static_cast<short>(out.data), 1) << c.name;
        EXPECT_EQ(ids(s), (std::vector<long>{1, 2, 3})) << c.name;
        EXPECT_EQ(call_long(s, kFilteredCount, {}), 0) << c.name;
        EXPECT_EQ(g_texts_told.data, 1ul) << c.name << ": told once for the three rows";
        ASSERT_FALSE(g_text_told.flags & OT_FLAG_NULL) << c.name;
        EXPECT_STREQ(static_cast<const char*>(ot_node_ptr(&g_text_told)),
                     "The rows cannot change now: the grid is reading them for a graph or a comparison of rows.")
            << c.name;
    }
    EXPECT_TRUE(g_box_texts.empty()) << "told through the stores' events, without a box";
    // outside a load the function deletes row 1
    OB_RTINST* s = retrieved(graph_calling("f_c_delete"), "f_c_delete", nullptr, {}, groups);
    ASSERT_NE(s, nullptr);
    g_texts_told.data = 0;
    EXPECT_EQ(evaluate(s, "f_c_delete(id)", 1), "false");
    osSetMessageBoxHook(previous);
    PRP_SetPrinterAsIs("");
    DeleteFileA(printed.c_str());
    EXPECT_EQ(ids(s), (std::vector<long>{2, 3}));
    EXPECT_EQ(g_texts_told.data, 0ul);
}

// A script function called while a store's graph loads that shares another store's rows with
// that store (the store that gets them is the one whose rows are lent) is refused as a change of
// its own rows is: told once through its message-text event, and the store keeps its own rows.
TEST_F(ScriptCalls, SharingRowsIntoAStoreWhoseGraphLoadsIsRefused)
{
    const std::string told = "SM_PUSH_CONST_REF " + node_ref(&g_texts_told) + "\n SM_INCR_LONG 0 0\n SM_PUSH_CONST_LONG 0L\n SM_RETURN 1 0";
    const std::vector<std::pair<std::string, qwlib::Bytes>> groups = {
        {"f_c_share.fun",
         store_function_group("f_c_share",
                              "SM_PUSH_SHARED_VAR 1\n SM_PUSH_SHARED_VAR 0\n SM_DOTFUNCCALL call(242 c000 sharedata) 1 0\n"
                              " SM_POP_N_TIMES 2\n SM_POP\n",
                              told, true)}};
    OB_RTINST* functions = make(kSystemFunctions);
    ASSERT_NE(functions, nullptr);
    const std::string printed = use_ps_printer(functions, "qwds_lent_share.ps");
    OB_RTINST* other = retrieved(graph_calling("f_c_share"), "f_c_share", nullptr, {}, groups);
    ASSERT_NE(other, nullptr);
    OB_RTINST* s = retrieved(graph_calling("f_c_share"), "f_c_share", nullptr, {}, groups);
    ASSERT_NE(s, nullptr);
    g_texts_told.data = 0;
    OT_DATA_NODE out{};
    invoke(s, kPrint, {long_arg(0)}, &out);
    PRP_SetPrinterAsIs("");
    DeleteFileA(printed.c_str());
    EXPECT_EQ(static_cast<short>(out.data), 1);
    EXPECT_EQ(g_texts_told.data, 1ul) << "told once for the three rows";
    // the other store's rows are its own: a row deleted there stays in this store
    EXPECT_EQ(call_long(other, kDeleteRow, {long_arg(1)}), 1);
    EXPECT_EQ(ids(other), (std::vector<long>{2, 3}));
    EXPECT_EQ(ids(s), (std::vector<long>{1, 2, 3}));
}

class WindowlessScriptCalls : public ScriptCalls {
protected:
    void SetUp() override
    {
        if (!GetEnvironmentVariableA(kWindowlessSwitch, nullptr, 0))
            GTEST_SKIP() << "runs as data_store_windowless";
        ScriptCalls::SetUp();
    }
};

TEST_F(WindowlessScriptCalls, AFunctionThatDestroysItsOwnGrid) { expect_destroyed_by_its_filter(); }

TEST_F(ScriptCalls, NamesNotFoundAndFailingFunctions)
{
    OB_RTINST* store = retrieved(kCallingSyntax);
    ASSERT_NE(store, nullptr);
    // A name no function has, the wrong argument types, and a name cut to 149 characters: no
    // call, so Describe has nothing to evaluate.
    for (const std::string& text : {std::string("nosuch(id)"), std::string("f_double(id, id)"),
                                    std::string("f_double") + std::string(192, 'x') + "(id)"})
        EXPECT_EQ(evaluate(store, text, 1), "!") << text;
    // A function of a type no expression has (a blob) is refused.
    EXPECT_EQ(evaluate(store, "len(f_bytes(id))", 1), "!");
    // A runtime error inside the function: one error box of the interpreter, a null value, and
    // the grid goes on.
    g_boxes = 0;
    OS_MESSAGEBOX_HOOK previous = osSetMessageBoxHook(count_box);
    EXPECT_EQ(evaluate(store, "isnull(f_fail(id))", 1), "true");
    osSetMessageBoxHook(previous);
    EXPECT_EQ(g_boxes, 1);
    EXPECT_EQ(evaluate(store, "f_double(id)", 3), "6");
}

// Under the heap check: each block the store, its storage child, a failing function's error and
// the call records a filter keeps free goes once, and only to the storage that made it (a wrong
// free would show a box of its own).
TEST(DataStoreUnderTheHeapCheck, TheStorageChildAndAFailingFunctionFreeNothingTwice)
{
    EXPECT_EQ(qw_test::run_child("QW_HEAP_CHECK", "1",
                                 "DataStore.TheStorageChildLetsGoOfTheEnginesRecordWithoutFreeingIt:"
                                 "ScriptCalls.NamesNotFoundAndFailingFunctions:ScriptCalls.AFunctionThatDestroysItsOwnGrid:"
                                 "ScriptCalls.AFunctionThatFailsEndsTheCallsOfItsFilter:"
                                 "ScriptCalls.TheLibraryListSetBetweenFiltersOrByTheFilteredFunction"),
              0u);
}

}  // namespace
