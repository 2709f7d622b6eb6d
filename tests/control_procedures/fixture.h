// Windows opened by qwcore.dll's window layer from window objects of a session of the DLL: the
// runtime's library on the list with a class library written beside the test, whose control
// classes (cb_ok, rb_test, mle_test) declare events served by exports of this program that record
// "<class>.<event>" in the message recorder and in seen(). Controls are objects of those classes
// or of system classes, placed in pixels (the fields take the units the window layer converts).
#ifndef QW_TESTS_CONTROL_PROCEDURES_FIXTURE_H
#define QW_TESTS_CONTROL_PROCEDURES_FIXTURE_H

#include <gtest/gtest.h>
#include <windows.h>

#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "tests/sysclasses/dll_session.h"
#include "windows/windowlayer.h"

namespace cptest {

// System class codes of the controls the tests make.
enum : unsigned short {
    kWindow = 16500,
    kUserObject = 16491,
    kStaticText = 16518,
    kCommandButton = 16520,
    kDropDown = 16523,
    kListBox = 16531,
    kMultiLineEdit = 16538,
    kOleControl = 16543,
    kRadioButton = 16545,
    kSingleLineEdit = 16549,
    kPictureButton = 16558,
};
// Fields every control has.
constexpr unsigned long kVisibleField = 2, kXField = 4, kYField = 5, kWidthField = 6, kHeightField = 7,
                        kTabOrderField = 8, kDragAutoField = 10;

// What the event routines saw, in order.
std::vector<std::string>& seen();

// Whether this program carries a manifest (its themed build), so that themed drawing is in effect.
bool themed_program();

class DllWindows : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A control: a class of the test library by name, or a system class; its place in pixels;
    // further fields (a text given as a string).
    struct Control {
        std::string test_class;
        unsigned short system_class = 0;
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<std::pair<unsigned long, long>> fields = {};
        std::vector<std::pair<unsigned long, std::string>> texts = {};
        Control& set(unsigned long field, long value)
        {
            fields.push_back({field, value});
            return *this;
        }
        Control& text(unsigned long field, const std::string& value)
        {
            texts.push_back({field, value});
            return *this;
        }
    };
    static Control control(unsigned short system_class, int x, int y, int width, int height)
    {
        return {"", system_class, x, y, width, height};
    }
    static Control control(const std::string& test_class, int x, int y, int width, int height)
    {
        return {test_class, 0, x, y, width, height};
    }
    // A window object of the system window class (400 by 240 pixels, visible, enabled, with a
    // title bar) holding the controls, opened by the window layer; its window. The controls get
    // the ids 1000 onwards in their order.
    HWND open(const std::vector<Control>& controls,
              const std::vector<std::pair<unsigned long, long>>& fields = {});
    // The control record of the window's control with that id.
    static CTLDATA* record(HWND window, int id);
    // An object made and held to the end of the test: of a system class, or of a class by name.
    OB_RTINST* make(unsigned short code);
    OB_RTINST* make(const std::string& class_name);
    void set_text(OB_RTINST* o, unsigned long field, const std::string& text);
    // The libraries behind the runtime's on the list (the test library first; those given after).
    bool use_libraries(const std::vector<std::string>& more);

    sctest::DllSession session{0};
    obthis* s = nullptr;
    FN_RUNTIME_REC* rec = nullptr;

private:
    OB_RTINST* hold(OB_RTINST* o);
    std::string library_;
    std::deque<OB_RTINST*> held_;  // the slots of the references the test holds
};

}  // namespace cptest

#endif
