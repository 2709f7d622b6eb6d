// The field names of the system classes whose fields the window layer reads by index: each name,
// resolved as a script resolves it, lands on the field its reader gives that meaning (the menu
// record's fields, the toolbar's menu fields, the list and tree views' style and picture fields).
#include <gtest/gtest.h>

#include "interpreter/interpreter.h"
#include "tests/sysclasses/dll_session.h"

namespace {

struct Name {
    unsigned short class_code;
    const char* name;
    unsigned short field;  // the image index the window layer reads
    unsigned short type;   // 1 int, 2 long, 6 string, 7 boolean, or a class code
    bool array;
};

// The readers' indexes: windows/menus (7 default state, 8 shortcut key, 11 micro-help, 20 the
// inherited menu's order), controls/toolbar_menus.cpp (12 to 19, 23, 25), windows/records/fill.cpp
// and the property-update table (the list and tree views' styles, class-data words and lists).
const Name kNames[] = {
    {16536, "default", 7, 7, false},
    {16536, "shortcut", 8, 2, false},
    {16536, "microhelp", 11, 6, false},
    {16536, "toolbaritemvisible", 12, 7, false},
    {16536, "toolbaritemname", 13, 6, false},
    {16536, "toolbaritemdownname", 14, 6, false},
    {16536, "toolbaritemtext", 15, 6, false},
    {16536, "toolbaritembarindex", 16, 1, false},
    {16536, "toolbaritemorder", 17, 1, false},
    {16536, "toolbaritemspace", 18, 1, false},
    {16536, "toolbaritemdown", 19, 7, false},
    {16536, "shifttoright", 20, 7, false},
    {16537, "dropdown", 23, 7, false},
    {16537, "currentitem", 25, 16536, false},
    {16537, "shortcut", 8, 2, false},  // inherited by the cascade
    {16534, "hideselection", 37, 7, false},
    {16534, "checkboxes", 38, 7, false},
    {16534, "trackselect", 39, 7, false},
    {16534, "oneclickactivate", 40, 7, false},
    {16534, "twoclickactivate", 41, 7, false},
    {16534, "gridlines", 42, 7, false},
    {16534, "headerdragdrop", 43, 7, false},
    {16534, "fullrowselect", 44, 7, false},
    {16534, "underlinecold", 45, 7, false},
    {16534, "underlinehot", 46, 7, false},
    {16534, "sorttype", 47, 1, false},
    {16534, "view", 48, 1, false},
    {16534, "item", 49, 6, true},
    {16534, "itempictureindex", 50, 1, true},
    {16534, "largepicturename", 51, 6, true},
    {16534, "largepicturewidth", 52, 1, false},
    {16534, "largepicturemaskcolor", 54, 2, false},
    {16534, "smallpicturename", 55, 6, true},
    {16534, "smallpictureheight", 57, 1, false},
    {16534, "statepicturename", 59, 6, true},
    {16534, "statepicturemaskcolor", 62, 2, false},
    {16553, "editlabels", 29, 7, false},
    {16553, "hasbuttons", 31, 7, false},
    {16553, "haslines", 32, 7, false},
    {16553, "linesatroot", 33, 7, false},
    {16553, "tooltips", 36, 7, false},
    {16553, "singleexpand", 40, 7, false},
    {16553, "sorttype", 41, 1, false},
};

TEST(SystemFieldNames, EachNameResolvesToTheFieldItsReaderUses)
{
    sctest::DllSession session{0};
    session.run_with_runtime_library();
    ASSERT_TRUE(session.open_system_types());
    obthis* s = session;
    for (const Name& n : kNames) {
        OB_GROUP* group = s->system_group;
        unsigned short class_id = n.class_code, type = 0, flags = 0;
        EXPECT_EQ(ob_type_field_ref(s, &group, &class_id, n.name, 0, 0, &type, &flags), n.field)
            << n.class_code << " " << n.name;
        EXPECT_EQ(type, n.type) << n.class_code << " " << n.name;
        EXPECT_EQ((flags & OT_FLAG_ARRAY) != 0, n.array) << n.class_code << " " << n.name;
    }
    // The old names that meant another field are gone.
    for (const char* gone : {"tiptext", "viewstyle", "largepicturelist", "largepictureindex"}) {
        OB_GROUP* group = s->system_group;
        unsigned short menu = 16536, list_view = 16534, type = 0, flags = 0;
        EXPECT_EQ(ob_type_field_ref(s, &group, &menu, gone, 0, 0, &type, &flags), 0xFFFF) << gone;
        group = s->system_group;
        EXPECT_EQ(ob_type_field_ref(s, &group, &list_view, gone, 0, 0, &type, &flags), 0xFFFF) << gone;
    }
}

}  // namespace
