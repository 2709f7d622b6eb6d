// What the window layer reads of a window object and of the application besides the control
// record: the window's menu instance (kept while the window names a menu, destroyed with a
// blank name) and the application object's strings.
#include <gtest/gtest.h>
#include <windows.h>

#include "objects/instances/local/local.h"
#include "tests/windows/window_fixture.h"
#include "windows/records/layer_state.h"

namespace {

using WindowFields = windowstest::WindowTest;

constexpr unsigned short kMenuClass = 16536;

TEST_F(WindowFields, MenuInstanceKeptWhileNamedAndDestroyedWithABlankName)
{
    struct Case {
        const char* name;
        bool kept;
        const char* name_after;
    };
    const Case cases[] = {
        {"m_main", true, "m_main"},
        {"m_main  ", true, "m_main  "},  // a named menu is only read
        {"   ", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        OB_RTINST* w = window_object(0, false);
        OB_RTINST* menu = ob_create_obinst(s, (static_cast<unsigned long>(kMenuClass) << 16) | s->system_group_id);
        ASSERT_NE(menu, nullptr);
        ob_set_obinst_field(s, w, 12, menu);
        set_text(w, 11, c.name);
        EXPECT_EQ(FN_WndMenuInstGet(s, w), c.kept ? menu : nullptr) << '"' << c.name << '"';
        EXPECT_EQ(ob_get_inst_field(s, w, 12), c.kept ? menu : nullptr) << '"' << c.name << '"';
        const char* name = static_cast<const char*>(ob_get_ptr_field(s, w, 11));
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, c.name_after);
        ob_destroy_obinst(s, w);
    }
    // A window without a menu name and without a menu object answers null and keeps nothing.
    OB_RTINST* w = window_object(0, false);
    EXPECT_EQ(FN_WndMenuInstGet(s, w), nullptr);
    EXPECT_EQ(FN_WndMenuInstGet(s, nullptr), nullptr);
    ob_destroy_obinst(s, w);
}

TEST_F(WindowFields, ApplicationStringsOnlyWhileAnApplicationRuns)
{
    ASSERT_NE(rec->application, nullptr);
    char* text = static_cast<char*>(qwstg_alc(s->storage, 16, s->lvalue_pool));
    strcpy(text, "Orders ready");
    qw::windows::set_object_text_field(s, rec->application, 7, text);
    const long running = rec->running;
    rec->running = 1;
    const char* got = FN_FieldGetAppString(s, 7);
    ASSERT_NE(got, nullptr);
    EXPECT_STREQ(got, "Orders ready");
    rec->running = 0;
    EXPECT_EQ(FN_FieldGetAppString(s, 7), nullptr);
    rec->running = running;
    EXPECT_EQ(FN_FieldGetAppString(nullptr, 7), nullptr);
}

}  // namespace
