// The control built-in tests' fixture: windows with the controls, the call and its results.
#include "tests/builtins_controls/control_fixture.h"

#include <cstdio>
#include <cstring>

#include "controls/controls.h"
#include "controls/testing.h"
#include "interpreter/interpreter.h"
#include "objects/instances/local/local.h"
#include "tests/builtins/builtin_call.h"

namespace controlstest {

// Opens the window and then collects the controls by walking its record's chain of children, so
// the result has the order of that chain. Without a window record the result is empty, the size
// check fails, and open_one throws from at(0).
std::vector<OB_RTINST*> ControlTest::open(const std::vector<ControlShape>& shapes)
{
    OB_RTINST* w = window_with(0, shapes);
    std::vector<OB_RTINST*> controls;
    EXPECT_EQ(FN_WndOpen(s, w, nullptr), 1);
    CTLDATA* window = FN_CtlFromHwnd(window_of(w));
    for (CTLDATA* r = window ? window->first_child : nullptr; r; r = r->next_sibling)
        controls.push_back(r->object);
    // Not fatal: the controls found are returned even when their number is wrong.
    EXPECT_EQ(controls.size(), shapes.size());
    return controls;
}

OT_DATA_NODE ControlTest::str(const std::string& text) const
{
    // One byte more than the text's length, for the terminating null: "banana" takes 7 bytes.
    char* p = static_cast<char*>(qwstg_alc(s->storage, text.size() + 1, nullptr));
    std::memcpy(p, text.c_str(), text.size() + 1);
    return {reinterpret_cast<unsigned long>(p), OT_FLAGS_APART, OT_TYPE_STRING};
}

OT_RETURN_VAL ControlTest::call(Builtin builtin, OB_RTINST* control, std::vector<OT_DATA_NODE> args)
{
    return qwt::call_builtin(s, builtin, std::move(args), control);
}

long ControlTest::number(Builtin builtin, OB_RTINST* control, std::vector<OT_DATA_NODE> args)
{
    const OT_RETURN_VAL r = call(builtin, control, std::move(args));
    EXPECT_FALSE(is_null(r));
    // Only a long is read at full width. Other results are cut to their low 16 bits and
    // sign-extended, so 0xFFFF becomes -1 and compares equal to the -1 the tests expect for a
    // refusal.
    return r.node.type == OT_TYPE_LONG ? static_cast<long>(r.node.data) : static_cast<short>(r.node.data & 0xFFFF);
}

std::string ControlTest::text(Builtin builtin, OB_RTINST* control, std::vector<OT_DATA_NODE> args)
{
    const OT_RETURN_VAL r = call(builtin, control, std::move(args));
    EXPECT_EQ(r.node.type, OT_TYPE_STRING);
    EXPECT_FALSE(is_null(r));
    const char* p = reinterpret_cast<const char*>(r.node.data);
    // The text must be copied before the storage is freed below. A null pointer gives an empty
    // text and nothing to free.
    std::string answer = p ? p : "";
    if (p)
        qwstg_fee(s->storage, const_cast<char*>(p));
    return answer;
}

ControlTest::Variable ControlTest::variable(unsigned short type, const std::string& text) const
{
    // Only a string variable starts with a value; the others start as null, and the text argument
    // is ignored for them.
    Variable v;
    if (type == OT_TYPE_STRING)
        v.node = str(text);
    else if (type == OT_TYPE_DEC)  // declared without places: assigned without rounding
        v.node = {0, static_cast<unsigned short>(OT_FLAGS_APART | OT_FLAG_NULL | (OT_DEC_NO_PLACES << OT_MODIFIER_SHIFT)),
                  type};
    else if (type == OT_TYPE_DOUBLE || type == OT_TYPE_DATE || type == OT_TYPE_TIME ||
             type == OT_TYPE_DATETIME)
        v.node = {0, OT_FLAGS_APART | OT_FLAG_NULL, type};
    else
        v.node = {0, static_cast<unsigned short>(OT_FLAGS_INLINE32 | OT_FLAG_NULL), type};
    v.pack = ot_build_simple_refpak(s, &v.node, OB_NO_GROUP);
    return v;
}

OB_RTINST* ControlTest::structure(unsigned short system_class)
{
    // Stays null if the instantiation fails; then nothing is held or remembered for TearDown, and
    // the caller gets null.
    OB_RTINST* o = nullptr;
    EXPECT_EQ(ob_instantiate_system_object(s, system_class, &o), 0);
    if (o) {
        // Held as a script's variable holds it: a call ending at call depth 0 may collect.
        hold(o);
        structures_.push_back(o);
    }
    return o;
}

ControlTest::Variable ControlTest::structure_variable(OB_RTINST* structure, unsigned short system_class) const
{
    Variable v;
    v.node = by_value(structure, system_class);
    v.pack = ot_build_simple_refpak(s, &v.node, OB_NO_GROUP);
    return v;
}

// The structures go first, because destroying them needs the session that the base class provides.
void ControlTest::TearDown()
{
    for (OB_RTINST* o : structures_)
        ob_destroy_obinst(s, o);
    structures_.clear();
    ErrorRecordingWindowTest::TearDown();
}

// The node carries the reference pack in place of the value but keeps the variable's own type; the
// flag marks it as passed by reference.
OT_DATA_NODE ControlTest::by_ref(const Variable& v)
{
    return {reinterpret_cast<unsigned long>(v.pack), static_cast<unsigned short>(OT_FLAGS_APART | OT_PASS_BYREF),
            v.node.type};
}

std::string ControlTest::text_of(const Variable& v)
{
    EXPECT_EQ(v.node.type, OT_TYPE_STRING);
    // The string stays with the variable and is not freed here, unlike the result that text()
    // takes over.
    const char* p = reinterpret_cast<const char*>(v.node.data);
    return p ? p : "";
}

std::string ControlTest::field_text(OB_RTINST* object, unsigned long field) const
{
    // A null field and an empty string both read as "", so a test cannot tell them apart with
    // this.
    const char* p = static_cast<const char*>(ob_get_ptr_field(s, object, field));
    return p ? p : "";
}

// The order matters: the implementation is chosen before the classes are registered, and they are
// registered before the base fixture is set up. If registration fails, the ASSERT leaves SetUp
// early and the test body does not run.
void BothImplementations::SetUp()
{
    qw::controls::force_own_implementations(GetParam());
    ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
    ControlTest::SetUp();
}

// Undoes SetUp in reverse. Windows does not unregister a class that still has windows, so the base
// fixture is torn down first. The choice goes back to false so that it does not carry over into
// later tests.
void BothImplementations::TearDown()
{
    ControlTest::TearDown();
    QWC_UnregisterAllClasses();
    qw::controls::force_own_implementations(false);
}

namespace {

// List boxes and drop-down lists answer the same three questions under different message numbers,
// so the caller passes the messages. An error count of -1 gives an empty list.
std::vector<std::string> items(HWND window, UINT count_message, UINT length_message, UINT text_message)
{
    std::vector<std::string> texts;
    const LRESULT count = SendMessageA(window, count_message, 0, 0);
    for (LRESULT k = 0; k < count; ++k) {
        // The length message leaves out the terminating null that the text message writes, hence
        // one more.
        std::string t(static_cast<size_t>(SendMessageA(window, length_message, k, 0)) + 1, '\0');
        SendMessageA(window, text_message, k, reinterpret_cast<LPARAM>(t.data()));
        // Cuts the string at its null. Otherwise "banana" would keep 7 characters and differ from
        // the expected 6.
        t.resize(std::strlen(t.c_str()));
        texts.push_back(t);
    }
    return texts;
}

}  // namespace

std::vector<std::string> ControlTest::list_items(HWND list)
{
    return items(list, LB_GETCOUNT, LB_GETTEXTLEN, LB_GETTEXT);
}

std::vector<std::string> ControlTest::combo_items(HWND combo)
{
    return items(combo, CB_GETCOUNT, CB_GETLBTEXTLEN, CB_GETLBTEXT);
}

// List boxes: enabled 23; drop-down lists: enabled 24, text 25; static texts: enabled 23, text 24;
// edits: enabled 24, text 25; progress bars and trackbars have no enabled field (their visible
// field stands in).
ControlTest::ControlShape ControlTest::list_box(Fields fields, unsigned short system_class)
{
    return {0, system_class, 10, 10, 150, 120, 10, 23, 0, nullptr, std::move(fields)};
}

ControlTest::ControlShape ControlTest::drop_down(Fields fields, unsigned short system_class)
{
    return {0, system_class, 10, 10, 150, 120, 10, 24, 25, nullptr, std::move(fields)};
}

ControlTest::ControlShape ControlTest::static_text(const char* text)
{
    // Placed at 150, below the list box and drop-down shapes, which end at 10 + 120 = 130, so they
    // can share a window.
    return {0, 16518, 10, 150, 300, 20, 0, 23, 24, text, {}};
}

ControlTest::ControlShape ControlTest::single_line_edit(const char* text, Fields fields)
{
    return {0, 16549, 10, 10, 200, 24, 10, 24, 25, text, std::move(fields)};
}

ControlTest::ControlShape ControlTest::multi_line_edit(const char* text, Fields fields)
{
    return {0, 16538, 10, 10, 200, 60, 10, 24, 25, text, std::move(fields)};
}

ControlTest::ControlShape ControlTest::ranged(unsigned short system_class)
{
    return {0, system_class, 10, 10, 200, 30, 10, 2, 0, nullptr, {}};
}

// A bitmap file of the size given, in the temporary folder.
std::string bitmap_file(int width, int height)
{
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // The name holds the process id and the height but not the width, so a second bitmap of the
    // same height in one process replaces the first.
    const std::string name =
        std::string(temp) + "qw_picture_" + std::to_string(GetCurrentProcessId()) + "_" + std::to_string(height) + ".bmp";
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes 16, a
    // width of 16 needs 48 and stays at 48.
    const int row = ((width * 3 + 3) / 4) * 4;
    BITMAPFILEHEADER file = {};
    BITMAPINFOHEADER info = {};
    info.biSize = sizeof info;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = 24;
    file.bfType = 0x4D42;
    // A 24-bit bitmap has no colour table, so the pixels follow the two headers directly.
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(row * height);
    std::vector<unsigned char> pixels(static_cast<size_t>(row * height), 0x80);
    // The name is returned even if the file cannot be created; a test notices only when it uses
    // the file.
    if (FILE* f = std::fopen(name.c_str(), "wb")) {
        std::fwrite(&file, sizeof file, 1, f);
        std::fwrite(&info, sizeof info, 1, f);
        std::fwrite(pixels.data(), 1, pixels.size(), f);
        std::fclose(f);
    }
    return name;
}

}  // namespace controlstest
