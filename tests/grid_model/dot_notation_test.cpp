/* The dot notation over a grid control: the routines of the grid sub-objects called the way the
 * script's calls reach them (the session's current object, its argument list and return slot),
 * sub-objects made in a system type group that declares the sub-object class, the values written
 * into Modify statements and the runtime errors raised. */
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <deque>
#include <string>
#include <vector>
#include "grid/model/model.h"
#include "objects/instances/local/local.h"
#include "tests/support/pcode_asm.h"
#include "tests/support/test_instance.h"

namespace {

const char kEmployees[] =
    "release 9;\r\ntable(column=(type=char(20) name=emp_name dbname=\"emp_name\")\r\n"
    "column=(type=long name=emp_id dbname=\"emp_id\"))\r\n"
    "text(band=header text=\"Name\" x=\"9\" y=\"4\" height=\"64\" width=\"329\" name=emp_name_t)\r\n"
    "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"329\" font.face=\"Arial\" name=emp_name)\r\n";

std::vector<long> g_errors;
std::vector<std::string> g_texts;

OB_RTINST* recordError(obthis*, RT_ERROR_STRUCT* record, const char*)
{
    g_errors.push_back(record->number);
    g_texts.push_back(record->text ? record->text : "");
    return nullptr;
}

/* Errors raised outside a running routine end in the unhandled-error box: answered. */
int QWAPI answerBox(const char*, const char*, unsigned int)
{
    return IDIGNORE;
}

LRESULT CALLBACK gridProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return DefWindowProcA(hwnd, msg, wp, lp);
}

/* A grid window over a compiled grid, a system type group whose class 16521 has two fields, and
 * the session's raw errors recorded. */
class DotNotation : public ::testing::Test {
protected:
    void SetUp() override
    {
        obthis* s = session;
        /* the system group: classes up to slot 0x89, the sub-object class with its two fields */
        system_ = session.group(); /* registered in the session's loader, as the system group is */
        char name[16];
        for (int i = 0; i < 0x200; ++i) {
            snprintf(name, sizeof name, "sys%d", i);
            unsigned long st = 0;
            unsigned short id = ob_type_declare_class(s, system_, name, 2, OB_SLOT_CLASS, OB_NO_CLASS, OB_NO_CLASS, 0, &st);
            if ((id & 0x3FFF) == (16521 & 0x3FFF)) {
                OB_GROUP* g = system_;
                OB_CLASS_ENTRY* e = ob_get_class_entry(s, &g, &id);
                ASSERT_TRUE(e && e->record);
                e->image = reinterpret_cast<OB_IMAGE_NODE*>(image_.data());
                e->record->image_items = static_cast<unsigned short>(image_.size());
                break;
            }
        }
        saved_system_ = s->system_group;
        s->system_group = system_;
        saved_flags_ = s->flags;
        s->flags |= OB_FLAG_RAW_ERRORS;
        RT_HOOKS h = rt_hooks();
        h.create_error_exception = recordError;
        saved_hooks_ = rt_exchange_hooks(h);
        saved_box_ = osSetMessageBoxHook(answerBox);
        g_errors.clear();
        g_texts.clear();

        WNDCLASSA wc{};
        wc.lpfnWndProc = gridProc;
        wc.cbWndExtra = sizeof(LONG_PTR);
        wc.lpszClassName = "DotNotationTestGrid";
        wc.hInstance = GetModuleHandleA(nullptr);
        RegisterClassA(&wc);
        char error[RF_COMPILE_ERROR_SIZE];
        inst_ = rfCompile(kEmployees, error, s, 0);
        ASSERT_NE(inst_, nullptr) << error;
        hwnd_ = CreateWindowA("DotNotationTestGrid", "", 0, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrA(hwnd_, 0, reinterpret_cast<LONG_PTR>(inst_));
        inst_->hwnd = hwnd_;
        root_record_ = rfCreateObjectStorage(hwnd_, &root_, s);
        ASSERT_NE(root_record_, nullptr);
        hold(&root_, root_record_);
        /* the script object of emp_name, as the class layer makes it (its runtime class and
         * constructor are not part of this test) */
        RF_GOB* emp = nullptr;
        for (int i = 0; i < inst_->object_count; i++)
            if (inst_->object_order[i]->name && strcmp(inst_->object_order[i]->name, "emp_name") == 0)
                emp = inst_->object_order[i];
        ASSERT_NE(emp, nullptr);
        hold(&emp_, rfNewObjectStorage(inst_, RF_OSK_OBJECT, emp, "emp_name"));
        emp->vm_object = &emp_;
        emp_gob_ = emp;
        made_.push_back(&emp_);
    }
    void TearDown() override
    {
        obthis* s = session;
        call(&root_, rfDestroyObjectStorage, {});
        for (OB_RTINST* o : made_)
            if (ob_get_ptr_field(s, o, 1))
                call(o, rfDestroyObjectStorage, {});
        if (inst_) {
            inst_->hwnd = nullptr;
            rfFree(inst_);
        }
        DestroyWindow(hwnd_);
        rt_exchange_hooks(saved_hooks_);
        osSetMessageBoxHook(saved_box_);
        s->flags = saved_flags_;
        s->system_group = saved_system_;
    }

    /* A record in its sub-object's field, as the grid's class layer puts it there. */
    void hold(OB_RTINST* o, const void* record)
    {
        ob_set_ulong_field(session, o, 1, reinterpret_cast<unsigned long>(record));
    }

    /* Calls a routine as the running object with the arguments; the returned node. */
    OT_DATA_NODE call(OB_RTINST* self, long(QWAPI* routine)(obthis*, long), std::vector<OT_DATA_NODE> args)
    {
        obthis* s = session;
        OT_RETURN_VAL* slot = ob_set_curr_rtinst_and_return(s, self);
        ot_set_arglist(s, args.empty() ? nullptr : args.data(), nullptr);
        routine(s, static_cast<long>(args.size()));
        OT_DATA_NODE answer = slot->node;
        ob_unset_curr_rtinst_and_return(s);
        return answer;
    }
    OT_DATA_NODE text(const char* t) { return {reinterpret_cast<unsigned long>(ob_dup_string(session, t)), OT_FLAGS_APART, OT_TYPE_STRING}; }
    static OT_DATA_NODE number(long n) { return {static_cast<unsigned long>(n), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    static OT_DATA_NODE none() { return {0, OT_FLAGS_NULL_APART, OT_TYPE_ANY}; }

    /* A property read: the string answered, or "<object>" for a sub-object (kept in *object). */
    std::string get(OB_RTINST* self, const char* name, OB_RTINST** object = nullptr)
    {
        OT_DATA_NODE n = call(self, rfGetProperty, {text(name), none()});
        if (n.type == 16521) {
            made_.push_back(static_cast<OB_RTINST*>(ot_node_ptr(&n)));
            if (object)
                *object = made_.back();
            return "<object>";
        }
        return n.type == OT_TYPE_STRING && n.data ? static_cast<const char*>(ot_node_ptr(&n)) : "<none>";
    }
    void set(OB_RTINST* self, const char* name, OT_DATA_NODE value) { call(self, rfSetProperty, {text(name), value}); }
    std::string describe(const char* request)
    {
        char* t = rfDescribeCore(inst_, request);
        std::string answer = t ? t : "<null>";
        rfPoolFree(inst_, t);
        return answer;
    }
    long takeError()
    {
        long e = g_errors.empty() ? 0 : g_errors.back();
        g_errors.clear();
        return e;
    }

    qwt::TestSession session;
    std::vector<OT_DATA_NODE> image_{{0, OT_FLAGS_INLINE32, OT_TYPE_LONG}, {0, OT_FLAGS_INLINE32, OT_TYPE_LONG}};
    OB_GROUP* system_ = nullptr;
    OB_GROUP* saved_system_ = nullptr;
    unsigned long saved_flags_ = 0;
    RT_HOOKS saved_hooks_{};
    OS_MESSAGEBOX_HOOK saved_box_ = nullptr;
    RF_INSTANCE* inst_ = nullptr;
    HWND hwnd_ = nullptr;
    qwt::TestInstance root_{nullptr, 2};
    qwt::TestInstance emp_{nullptr, 2};
    RF_GOB* emp_gob_ = nullptr;
    void* root_record_ = nullptr;
    std::vector<OB_RTINST*> made_;
};

TEST_F(DotNotation, PropertiesOfObjectsReadAndWritten)
{
    OB_RTINST* emp = nullptr;
    ASSERT_EQ(get(&root_, "emp_name", &emp), "<object>");
    EXPECT_EQ(get(emp, "width"), "329");
    EXPECT_EQ(takeError(), 0);
    /* one script object per grid object */
    OB_RTINST* again = nullptr;
    get(&root_, "emp_name", &again);
    EXPECT_EQ(again, emp);

    set(emp, "width", number(400));
    EXPECT_EQ(takeError(), 0);
    EXPECT_EQ(describe("emp_name.width"), "400");
    OT_DATA_NODE yes = {1, OT_FLAGS_INLINE16, OT_TYPE_BOOL};
    set(emp, "visible", yes);
    EXPECT_EQ(describe("emp_name.visible"), "yes");

    /* the grid's own properties through the root; a name that leads to a further object that
     * cannot be made here (no class layer) raises an error */
    EXPECT_EQ(get(&root_, "units"), "0");
    EXPECT_EQ(get(&root_, "object"), "<none>");
    EXPECT_NE(takeError(), 0);
    EXPECT_EQ(get(emp, "font"), "<none>");
    EXPECT_NE(takeError(), 0);
    EXPECT_EQ(takeError(), 0);
}

TEST_F(DotNotation, ErrorsAndValuesThatStayValues)
{
    OB_RTINST* emp = nullptr;
    ASSERT_EQ(get(&root_, "emp_name", &emp), "<object>");
    get(emp, "nosuch");
    EXPECT_EQ(takeError(), 20536);
    ASSERT_FALSE(g_texts.empty());
    EXPECT_EQ(g_texts.back(), "Name not found accessing external object property nosuch");

    /* a quote and a blank in a value cannot append a statement */
    const char* injected = "a\" destroy emp_name x=\"";
    set(emp, "tag", text(injected));
    EXPECT_EQ(takeError(), 0);
    EXPECT_EQ(describe("emp_name.tag"), injected);
    EXPECT_EQ(describe("emp_name.x"), "9");

    /* a TAB would make the rest an evaluated expression: refused, the tag stays */
    set(emp, "tag", text("x\tprofilestring('a.ini', 'b', 'c', '')"));
    EXPECT_EQ(takeError(), 20539);
    EXPECT_EQ(describe("emp_name.tag"), injected);

    OT_DATA_NODE blob = {0, OT_FLAGS_NULL_APART & ~OT_FLAG_NULL, OT_TYPE_BLOB};
    set(emp, "width", blob);
    EXPECT_EQ(takeError(), 20537);
    set(emp, "nosuch", number(1));
    EXPECT_EQ(takeError(), 20539);
    set(emp, "width x", number(1)); /* a name that is not one property */
    EXPECT_EQ(takeError(), 20539);
    EXPECT_EQ(describe("emp_name.width emp_name.x"), "329\n9");
    call(emp, rfInvokeMethod, {text("doverb")});
    EXPECT_EQ(takeError(), 20539);
    EXPECT_EQ(g_texts.back(), "Error accessing external object property doverb");

    /* the record goes with its script object, and the grid forgets the object */
    call(emp, rfDestroyObjectStorage, {});
    EXPECT_EQ(ob_get_ptr_field(session, emp, 1), nullptr);
    get(emp, "width");
    EXPECT_EQ(takeError(), 20539);
    EXPECT_EQ(emp_gob_->vm_object, nullptr);
}

/* A rebuild (a crosstab's retrieve, a grid made again from a result set) frees the objects and
 * puts freshly compiled ones in their place: a script object kept across it follows its object
 * by name, and one whose object is gone raises the access error. */
TEST_F(DotNotation, AKeptObjectFollowsItsNameIntoRebuiltContents)
{
    obthis* s = session;
    std::string wider = kEmployees;
    wider.replace(wider.rfind("width=\"329\""), 11, "width=\"500\"");
    char error[RF_COMPILE_ERROR_SIZE];
    RF_INSTANCE* compiled = rfCompile(wider.c_str(), error, s, 0);
    ASSERT_NE(compiled, nullptr) << error;
    ASSERT_EQ(rfTakeContents(inst_, compiled), 1);

    EXPECT_EQ(get(&emp_, "width"), "500");
    EXPECT_EQ(takeError(), 0);
    set(&emp_, "width", number(410));
    EXPECT_EQ(takeError(), 0);
    EXPECT_EQ(describe("emp_name.width"), "410");
    /* the new object takes over the kept script object, so the grid answers that one again */
    OB_RTINST* again = nullptr;
    ASSERT_EQ(get(&root_, "emp_name", &again), "<object>");
    EXPECT_EQ(again, &emp_);

    /* contents without the object: every access fails the same way, nothing is followed */
    std::string renamed = kEmployees;
    renamed.replace(renamed.rfind("name=emp_name"), 13, "name=other");
    ASSERT_NE(compiled = rfCompile(renamed.c_str(), error, s, 0), nullptr) << error;
    ASSERT_EQ(rfTakeContents(inst_, compiled), 1);
    for (const char* name : {"width", "font", "primary"}) {
        get(&emp_, name);
        EXPECT_EQ(takeError(), 20539) << name;
    }
    set(&emp_, "width", number(1));
    EXPECT_EQ(takeError(), 20539);
    EXPECT_EQ(describe("other.width"), "329");
}

/* Nameless texts and lines have no name a statement could give: their records know them by
 * their band, their kind and their place among that band's nameless objects of that kind, which
 * a rebuild keeps ("#<band kind>_<level>_<header index>_<kind>_<place>": the header is band kind 1,
 * a text kind 7, a line kind 4, the detail band kind 2). */
const char kNameless[] =
    "release 9;\r\ntable(column=(type=char(20) name=emp_name dbname=\"emp_name\"))\r\n"
    "text(band=header text=\"Staff\" x=\"33\" y=\"4\" height=\"64\" width=\"329\")\r\n"
    "text(band=header text=\"Other\" x=\"400\" y=\"4\" height=\"64\" width=\"100\")\r\n"
    "line(band=detail x1=\"17\" y1=\"70\" x2=\"500\" y2=\"70\")\r\n"
    "column(band=detail id=1 x=\"9\" y=\"4\" height=\"76\" width=\"329\" name=emp_name)\r\n";

TEST_F(DotNotation, NamelessObjectsAreFoundByTheirPlaceAfterARebuild)
{
    obthis* s = session;
    char error[RF_COMPILE_ERROR_SIZE];
    auto rebuild = [&] {
        RF_INSTANCE* compiled = rfCompile(kNameless, error, s, 0);
        ASSERT_NE(compiled, nullptr) << error;
        ASSERT_EQ(rfTakeContents(inst_, compiled), 1);
    };
    rebuild();
    RF_GOB* texts[2] = {};
    RF_GOB* line = nullptr;
    for (int i = 0, t = 0; i < inst_->object_count; i++) {
        RF_GOB* g = inst_->object_order[i];
        if (g->kind == RF_KIND_TEXT && t < 2)
            texts[t++] = g;
        else if (g->kind == RF_KIND_LINE)
            line = g;
    }
    ASSERT_TRUE(texts[1] && line);
    /* the script objects as the class layer makes them, their records named as the grid names
       the two objects */
    qwt::TestInstance other_text{nullptr, 2}, rule_line{nullptr, 2};
    OB_RTINST* other = &other_text;
    OB_RTINST* rule = &rule_line;
    hold(other, rfNewObjectStorage(inst_, RF_OSK_OBJECT, texts[1], "#1_0_0_7_1"));
    hold(rule, rfNewObjectStorage(inst_, RF_OSK_OBJECT, line, "#2_0_0_4_0"));
    texts[1]->vm_object = other;
    line->vm_object = rule;
    made_.push_back(other);
    made_.push_back(rule);
    EXPECT_EQ(get(other, "x"), "400");
    EXPECT_EQ(get(rule, "x1"), "17");
    EXPECT_EQ(takeError(), 0);

    rebuild();
    EXPECT_EQ(get(other, "x"), "400");
    EXPECT_EQ(get(rule, "x1"), "17");
    EXPECT_EQ(takeError(), 0);
    set(other, "x", number(410));
    EXPECT_EQ(takeError(), 0);
    EXPECT_EQ(describe("#1_0_0_7_1.x #2_0_0_4_0.x1"), "410\n17");

    /* the text before it goes: the record follows its object to its new place */
    char* answer = rfModifyCore(inst_, "destroy #1_0_0_7_0");
    EXPECT_EQ(answer, nullptr) << answer;
    rfPoolFree(inst_, answer);
    EXPECT_EQ(get(other, "x"), "410");
    EXPECT_EQ(takeError(), 0);
    /* then the text itself: its record fails once per use, and the grid goes on */
    answer = rfModifyCore(inst_, "destroy #1_0_0_7_0");
    EXPECT_EQ(answer, nullptr) << answer;
    rfPoolFree(inst_, answer);
    get(other, "x");
    EXPECT_EQ(takeError(), 20539);
    EXPECT_EQ(get(rule, "x1"), "17");
    EXPECT_EQ(takeError(), 0);
    EXPECT_EQ(describe("emp_name.x"), "9");
    call(other, rfDestroyObjectStorage, {});
    call(rule, rfDestroyObjectStorage, {});
    made_.resize(made_.size() - 2);
}

/* A method called on a sub-object that no variable holds (dw.object.emp_name_t.Method()): the
 * text is no OLE object, so the call fails, and the script object made for that one call is gone
 * with it; the grid makes a new one when it is asked again. */
TEST_F(DotNotation, AMethodThroughATemporaryObjectLeavesNoScriptObjectBehind)
{
    RF_GOB* label = nullptr;
    for (int i = 0; i < inst_->object_count; i++)
        if (inst_->object_order[i]->name && strcmp(inst_->object_order[i]->name, "emp_name_t") == 0)
            label = inst_->object_order[i];
    ASSERT_NE(label, nullptr);
    /* the label's script object as the class layer makes it for the call, held by nothing */
    qwt::TestInstance temporary{nullptr, 2};
    hold(&temporary, rfNewObjectStorage(inst_, RF_OSK_OBJECT, label, "emp_name_t"));
    label->vm_object = &temporary;
    ASSERT_EQ(ob_object_reference_count(session, &temporary), 0u);
    call(&temporary, rfInvokeMethod, {text("doverb")});
    EXPECT_EQ(takeError(), 20539);
    EXPECT_EQ(temporary.destroyed, 1);
    EXPECT_EQ(label->vm_object, nullptr);
    call(&temporary, rfDestroyObjectStorage, {}); /* what its destruction runs */
    EXPECT_EQ(label->vm_object, nullptr);
}

} // namespace
