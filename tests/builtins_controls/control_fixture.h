// The fixture of the control built-in tests: windows of a builder-made executable holding the
// controls under test, opened by the window layer, and the call of a built-in on a control the way
// the interpreter makes it (the control as the object of the call, the return slot taken).
#ifndef QW_TESTS_BUILTINS_CONTROLS_CONTROL_FIXTURE_H
#define QW_TESTS_BUILTINS_CONTROLS_CONTROL_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "builtins/controls/control_builtins.h"
#include "interpreter/interpreter.h"
#include "tests/windows/window_fixture.h"

namespace controlstest {

using Builtin = long(QWAPI*)(obthis*, unsigned long);

class ControlTest : public windowstest::ErrorRecordingWindowTest {
protected:
    // A window with the controls opened; their objects in order.
    std::vector<OB_RTINST*> open(const std::vector<ControlShape>& shapes);
    OB_RTINST* open_one(const ControlShape& shape) { return open({shape}).at(0); }
    static HWND hwnd_of(OB_RTINST* control) { return window_of(control); }

    // Argument nodes (strings in the session's storage, as the interpreter hands them over).
    OT_DATA_NODE str(const std::string& text) const;
    static OT_DATA_NODE int_(long v) { return {static_cast<unsigned short>(v), OT_FLAGS_INLINE16, OT_TYPE_INT}; }
    static OT_DATA_NODE long_(long v) { return {static_cast<unsigned long>(v), OT_FLAGS_INLINE32, OT_TYPE_LONG}; }
    static OT_DATA_NODE ulong_(unsigned long v) { return {v, OT_FLAGS_INLINE32, OT_TYPE_ULONG}; }
    static OT_DATA_NODE bool_(bool v) { return {v ? 1ul : 0ul, OT_FLAGS_INLINE16, OT_TYPE_BOOL}; }
    static OT_DATA_NODE null_int() { return {0, OT_FLAGS_INLINE16 | OT_FLAG_NULL, OT_TYPE_INT}; }

    // The call on the control (its answer 1 expected) and its result.
    OT_RETURN_VAL call(Builtin builtin, OB_RTINST* control, std::vector<OT_DATA_NODE> args = {});
    // The result as an integer or long (checked not null), and as a text.
    long number(Builtin builtin, OB_RTINST* control, std::vector<OT_DATA_NODE> args = {});
    std::string text(Builtin builtin, OB_RTINST* control, std::vector<OT_DATA_NODE> args = {});
    static bool is_null(const OT_RETURN_VAL& r) { return (r.node.flags & OT_FLAG_NULL) != 0; }
    // A table of calls on one control, each with the answer it must give, run in order.
    struct Call {
        const char* what;
        Builtin builtin;
        std::vector<OT_DATA_NODE> args;
        long answer;
    };
    void expect_answers(OB_RTINST* control, const std::vector<Call>& calls)
    {
        for (const Call& c : calls)
            EXPECT_EQ(number(c.builtin, control, c.args), c.answer) << c.what;
    }

    // A string variable passed by reference, and its text.
    struct Variable {
        OT_DATA_NODE node;
        OT_REFPAK* pack;
    };
    Variable variable(unsigned short type, const std::string& text = "") const;
    static OT_DATA_NODE by_ref(const Variable& v);
    static std::string text_of(const Variable& v);

    // A structure of a system class (destroyed with the fixture), passed by value, or held in a
    // variable passed by reference.
    OB_RTINST* structure(unsigned short system_class);
    static OT_DATA_NODE by_value(OB_RTINST* structure, unsigned short system_class)
    {
        return {reinterpret_cast<unsigned long>(structure), OT_FLAGS_APART, system_class};
    }
    Variable structure_variable(OB_RTINST* structure, unsigned short system_class) const;
    void TearDown() override;

    // The string field of an object.
    std::string field_text(OB_RTINST* object, unsigned long field) const;
    // The items of a list box, or of a drop-down list.
    static std::vector<std::string> list_items(HWND list);
    static std::vector<std::string> combo_items(HWND combo);

    // The control shapes of the tests, each with its class's enabled and text fields and further
    // fields.
    using Fields = std::vector<std::pair<unsigned long, long>>;
    static ControlShape list_box(Fields fields = {}, unsigned short system_class = 16531);
    static ControlShape drop_down(Fields fields = {}, unsigned short system_class = 16523);
    static ControlShape static_text(const char* text);
    static ControlShape single_line_edit(const char* text, Fields fields = {});
    static ControlShape multi_line_edit(const char* text, Fields fields = {});
    static ControlShape ranged(unsigned short system_class);

private:
    std::vector<OB_RTINST*> structures_;
};

// The controls test with the platform's custom control classes registered for the test's module:
// Wine's copies of the list and tree views, or (the parameter true) the platform's own.
class BothImplementations : public ControlTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override;
    void TearDown() override;
};

// A 24-bit bitmap file of the size given in the temporary folder (the caller deletes it).
std::string bitmap_file(int width, int height);

}  // namespace controlstest

#endif
