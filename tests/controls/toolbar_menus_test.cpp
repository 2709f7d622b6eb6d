// Bars built from the menus of a frame and a sheet, through the controls' rows stood in for by a
// small world of fake objects: the menu item records, the window and application objects with
// their script fields, the window's group table. Checked against hand-computed values: which
// bars and items come out, their titles, states and order, what the script changes do to them
// and what the position write-back stores and fires.
#include <windows.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "controls/controls.h"
#include "controls/hooks.h"
#include "controls/testing.h"
#include "foundation/process.h"
#include "foundation/storage.h"

namespace {

// An object with numbered fields, whole numbers and texts kept apart. A number that was not set
// reads as 0 and a text that was not set as null, through the int_field and ptr_field rows.
struct FakeObject {
    std::map<unsigned long, long> ints;
    std::map<unsigned long, std::string> texts;
};
// What the menu_item row copies out for one menu item. The row hands out the address of the
// children's array itself, so the vector must not grow while the bars may still read it.
struct FakeRecord {
    FakeObject* object;
    HWND owner;
    unsigned short id;
    std::vector<void*> children;  // null-terminated when not empty
    int kind = 0;
};
// One reference as the insert_instance_ref row received it. The slot's address is the key by which
// clear_instance_ref finds it again, since one object could be held from several slots.
struct Reference {
    void* object;
    void** slot;
    std::string source;
};
// One event as the bars fired it. The defaulted comparison takes in all four members, so a whole
// list can be compared at once, order and count included.
struct Fired {
    HWND window;
    WPARAM wparam;
    LPARAM lparam;
    long event;
    bool operator==(const Fired&) const = default;
};

// The world the rows answer from.
struct World {
    // The window_toolbar row gives this set for each window listed in kinds, so a test that makes
    // another set has to store it here too.
    ToolBar* set = nullptr;
    // 4 marks the frame and 5 the sheet. Being listed here also decides whether control_record
    // answers, and with that whether a new set gets a session.
    std::map<HWND, long> kinds;
    // Sixteen group ids for each window, one for each bar index, with 0 for no bar. The bars write
    // through the raw pointer that window_groups returns, so the vectors keep their size.
    std::map<HWND, std::vector<short>> groups;
    std::map<HWND, FakeObject> windows;
    FakeObject application, message;
    std::vector<Fired> fired;
    // The session's shared pictures: a bitmap per loadable name, its references, the transparent
    // colours recorded with them; the names that only load as icons; the cascading objects; the
    // records by object.
    std::map<std::string, HBITMAP> pictures;
    // Only a count: fake_picture adds one and picture_release takes one off. The bitmaps
    // themselves live until TearDown.
    std::map<HBITMAP, int> references;
    std::map<std::string, unsigned long> transparency;
    std::vector<std::string> icon_names;
    std::vector<FakeObject*> cascading;
    std::map<void*, FakeRecord*> records;
    // Fields that hold an object instead of a text. The ptr_field row looks here first, so a value
    // stored here, even null, hides a text of the same index.
    std::map<void*, std::map<unsigned long, void*>> object_fields;
    // Counted references held by the bars (when the rows are installed), and the frame's status line.
    std::vector<Reference> references_held;
    HWND status = nullptr;
} g_world;

// A successful lookup counts one reference against the bitmap. An unknown name gives null and
// counts nothing, which is how a picture that does not load is played.
HBITMAP fake_picture(const std::string& name)
{
    auto found = g_world.pictures.find(name);
    if (found == g_world.pictures.end())
        return nullptr;
    ++g_world.references[found->second];
    return found->second;
}

// The rows take the session without looking at it, so a made-up address will do; nothing may read
// through it.
obthis* const kSession = reinterpret_cast<obthis*>(0x1000);

// The lambdas capture nothing, which is why their state sits in g_world. Rows not named here stay
// null, and a test that wants one, such as the reference rows, adds it to the result.
CONTROLS_HOOKS world_rows()
{
    CONTROLS_HOOKS rows{};
    // The address of g_world serves as a record that is merely not null. A window missing from
    // kinds has no record, and a set made for it has no session.
    rows.control_record = [](HWND window) -> void* { return g_world.kinds.count(window) ? &g_world : nullptr; };
    // The kind is written only for a known window; for others the caller's variable stays as it
    // was.
    rows.window_toolbar = [](HWND window, long* kind) -> void* {
        if (!g_world.kinds.count(window))
            return nullptr;
        *kind = g_world.kinds[window];
        return g_world.set;
    };
    rows.window_groups = [](HWND window) -> short* {
        auto found = g_world.groups.find(window);
        return found == g_world.groups.end() ? nullptr : found->second.data();
    };
    rows.window_object = [](HWND window) -> void* { return &g_world.windows[window]; };
    rows.application_object = [](obthis*) -> void* { return &g_world.application; };
    rows.message_object = [](obthis*) -> void* { return &g_world.message; };
    // The item's children go out as a bare array, or as null when there are none. The null that
    // ends the array is put there by build, not here.
    rows.menu_item = [](void* record, QW_TOOLBAR_MENU_ITEM* out) -> int {
        auto* r = static_cast<FakeRecord*>(record);
        *out = {r->object, r->owner, nullptr, nullptr, r->id, r->children.empty() ? nullptr : r->children.data(),
                r->kind};
        return 1;
    };
    rows.menu_item_of_object = [](obthis*, void* object) -> void* {
        return g_world.records.count(object) ? g_world.records[object] : nullptr;
    };
    rows.set_text_field = [](obthis*, void* object, unsigned long index, const char* text) {
        static_cast<FakeObject*>(object)->texts[index] = text;
    };
    rows.set_object_field = [](obthis*, void* object, unsigned long index, void* value) {
        g_world.object_fields[object][index] = value;
    };
    // Objects a test lists in g_world.cascading answer 16537 and the others 16000; this answer is
    // what tells the bars a cascading item from a plain one.
    rows.system_class = [](obthis*, void* object) -> unsigned short {
        for (FakeObject* o : g_world.cascading)
            if (o == object)
                return 16537;
        return 16000;
    };
    // A name that exists only as an icon is refused here, so the bars have to turn to
    // picture_from_icon for it. That row in turn refuses names that are not icons, so one name
    // cannot load both ways.
    rows.picture_3d = [](obthis*, HWND, const char* name) -> HBITMAP {
        for (const std::string& icon : g_world.icon_names)
            if (icon == name)
                return nullptr;
        return fake_picture(name);
    };
    rows.picture_from_icon = [](obthis*, HWND, const char* name) -> HBITMAP {
        for (const std::string& icon : g_world.icon_names)
            if (icon == name)
                return fake_picture(name);
        return nullptr;
    };
    // A picture that is unknown or has no references left answers 0 and the count stays, so a
    // release too many cannot drive it below zero.
    rows.picture_release = [](obthis*, HANDLE picture) -> long {
        auto found = g_world.references.find(static_cast<HBITMAP>(picture));
        if (found == g_world.references.end() || found->second == 0)
            return 0;
        --found->second;
        return 1;
    };
    rows.picture_transparency = [](obthis*, HWND, const char* name) -> unsigned long {
        return g_world.transparency.count(name) ? g_world.transparency[name] : 0;
    };
    // The field is looked up before it is read, so asking for a missing one does not add it to the
    // map.
    rows.int_field = [](obthis*, void* object, unsigned long index) -> long {
        auto& ints = static_cast<FakeObject*>(object)->ints;
        return ints.count(index) ? ints[index] : 0;
    };
    // A text goes out as a pointer into the map's own string. It holds until that text is set
    // again, so a test that changes a name also changes what was handed out.
    rows.ptr_field = [](obthis*, void* object, unsigned long index) -> void* {
        if (g_world.object_fields[object].count(index))
            return g_world.object_fields[object][index];
        auto& texts = static_cast<FakeObject*>(object)->texts;
        return texts.count(index) ? const_cast<char*>(texts[index].c_str()) : nullptr;
    };
    rows.set_int_field = [](obthis*, void* object, unsigned long index, long value) {
        static_cast<FakeObject*>(object)->ints[index] = value;
    };
    // Both setters write to the same map, so a test reads a stored value back from ints whichever
    // row the bars used.
    rows.set_long_field = rows.set_int_field;
    rows.fire_event_hwnd = [](HWND window, WPARAM wparam, LPARAM lparam, long event) -> long {
        g_world.fired.push_back({window, wparam, lparam, event});
        return 0;
    };
    // Ten units become 20 for a kind of 3 or more, and 20 become 10 again for a lower kind. Odd
    // values lose their half on the way down.
    rows.convert_units = [](long value, long kind) { return kind >= 3 ? value * 2 : value / 2; };  // units are half pixels
    return rows;
}

// A menu item object with a picture on a bar, enabled and visible unless the fields say otherwise.
FakeObject menu_item(long bar, const char* text, std::map<unsigned long, long> ints = {}, const char* picture = "Save!")
{
    FakeObject o;
    // Field 16 is the bar's number counted from 1, 13 the picture name and 15 the text. The
    // caller's values are laid over these defaults, so {5, 0} makes a disabled item.
    o.ints = {{5, 1}, {12, 1}, {16, bar}};
    for (auto [k, v] : ints)
        o.ints[k] = v;
    o.texts = {{13, picture}, {15, text}};
    return o;
}

// A frame, its MDI client and a sheet in it, with a set that answers from g_world. Tests describe
// menu items as FakeObjects, call build, then look at the bars through bar, title and ids. After a
// build, a change to an object reaches its button only when the test calls FN_ToolBarSyncMenu with
// the number of the field.
class MenuBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The sizes the tests expect belong to the newer look, so it is chosen before the set is
        // made.
        osNewShell = 1;
        ASSERT_EQ(QWC_RegisterAllClasses(GetModuleHandleA(nullptr)), 1);
        frame = CreateWindowExA(0, "STATIC", "frame", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 640, 480, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        // An MDICLIENT window takes this structure as its creation data. 5000 is the id its first
        // child would get.
        CLIENTCREATESTRUCT ccs{nullptr, 5000};
        client = CreateWindowExA(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 10, 10, frame,
                                 reinterpret_cast<HMENU>(2000), GetModuleHandleA(nullptr), &ccs);
        sheet = CreateWindowExA(0, "STATIC", "sheet", WS_CHILD, 0, 0, 10, 10, client, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
        // The world is emptied first, as its maps are keyed by window handles, and those of the
        // previous test are gone. It can be filled only now that frame and sheet exist.
        g_world = World{};
        g_world.kinds = {{frame, 4}, {sheet, 5}};
        g_world.groups = {{frame, std::vector<short>(16)}, {sheet, std::vector<short>(16)}};
        // Field 31 says whether the window's bar 1 is shown and 32 on which side it lies. Fields
        // 33 to 36, which one test adds, hold its floating place.
        g_world.windows[frame].ints = {{31, 1}, {32, 1}};
        g_world.windows[sheet].ints = {{31, 1}, {32, 1}};
        // A bitmap made from the screen's context has colours. Names left out of this list, such
        // as "missing.bmp", are the ones that fail to load.
        for (const char* name : {"Save!", "Open!", "Print!", "NotFound!", "pen.ico"}) {
            HDC screen = GetDC(nullptr);
            g_world.pictures[name] = CreateCompatibleBitmap(screen, 16, 16);
            ReleaseDC(nullptr, screen);
        }
        g_world.icon_names = {"pen.ico"};
        // The rows go in before the set is made, because the set settles at its start whether it
        // has a session. The earlier rows are kept for TearDown.
        previous = controls_hooks().exchange(world_rows());
        context = qwstg_begin(4096);
        set = g_world.set = FN_ToolBarInit(context, kSession, client, 0);
        ASSERT_NE(set, nullptr);
    }
    void TearDown() override
    {
        // The set goes first, while the world's rows still answer its releases and the storage it
        // lives in exists. The bitmaps follow once no bar uses them, and destroying the frame
        // takes client and sheet with it.
        FN_ToolBarUninit(set);
        qwstg_end(context);
        controls_hooks().exchange(previous);
        for (auto& [name, bitmap] : g_world.pictures)
            DeleteObject(bitmap);
        DestroyWindow(frame);
        QWC_UnregisterAllClasses();
    }

    // Builds the window's bars from records of the objects, command ids from 10001.
    int build(HWND window, std::vector<FakeObject*> objects)
    {
        // A second build reuses the same vector, so records[i] then names the objects of the
        // latest call, not those of an earlier window.
        records.clear();
        for (FakeObject* o : objects)
            records.push_back({o, window, static_cast<unsigned short>(10001 + records.size()), {}});
        pointers.clear();
        // Pointers into the vector are taken only after the last record is in, because growing it
        // moves the records and would leave the pointers dangling.
        for (FakeRecord& r : records) {
            if (kinds_of.count(static_cast<FakeObject*>(r.object)))
                r.kind = kinds_of[static_cast<FakeObject*>(r.object)];
            pointers.push_back(&r);
            g_world.records[r.object] = &r;
        }
        // The children are objects, not records, and the list ends with a null. A parent named in
        // children_of has to be among the objects of this call, since its record is looked up
        // without a check.
        for (auto& [parent, children] : children_of) {
            FakeRecord* r = g_world.records[parent];
            r->children = children;
            r->children.push_back(nullptr);
        }
        QW_TOOLBAR_MENU menu{nullptr, pointers.data(), static_cast<long>(pointers.size())};
        return FN_ToolBarFromMenu(kSession, window, &menu);
    }
    // The index counts from 0 while field 16 counts from 1, so bar 1 of a menu is bar(window, 0).
    // The answer is the group id, or 0 for no bar.
    short bar(HWND window, int index) { return g_world.groups[window][index]; }
    std::string title(int group)
    {
        // A group without caption, or one the set does not know, leaves the caption null and reads
        // as an empty string.
        ToolGroupInfo info{};
        FN_ToolGroupInfo(set, group, &info);
        return info.caption ? info.caption : "";
    }
    // The bar's items as command ids, 0 for a separator.
    std::vector<int> ids(int group)
    {
        std::vector<int> out;
        for (ToolItem* item : items(group))
            out.push_back(item->id == QWTI_SEPARATOR_ID ? 0 : item->id);
        return out;
    }
    std::vector<ToolItem*> items(int group);

    HWND frame = nullptr, client = nullptr, sheet = nullptr;
    qwstg_context* context = nullptr;
    ToolBar* set = nullptr;
    CONTROLS_HOOKS previous{};
    std::vector<FakeRecord> records;
    std::vector<void*> pointers;
    std::map<FakeObject*, std::vector<void*>> children_of;  // the sub-items of a menu item
    std::map<FakeObject*, int> kinds_of;                    // the record kind of a menu item
};

// The items of a group, found through the set's owner lookup of each command id.
std::vector<ToolItem*> MenuBars::items(int group)
{
    return qw::controls::toolbar_group_items(set, group);
}

TEST_F(MenuBars, EachBarIndexGetsOneBarAndItemsOutsideOneToSixteenOrWithoutPictureGetNone)
{
    // Ids are given by place in the list, also to items that get no button. Save is 10001, Print
    // 10003 and Find 10005. Field 5 at 0 disables Save, field 6 checks Print, and field 18 asks
    // for two separators before it.
    FakeObject save = menu_item(1, "Save,Save the file", {{5, 0}}), print = menu_item(1, "Print", {{6, 1}, {18, 2}});
    FakeObject find = menu_item(3, "Find"), none = menu_item(0, "None"), high = menu_item(17, "High"),
               plain = menu_item(1, "Plain", {}, "");
    ASSERT_EQ(build(frame, {&save, &none, &print, &high, &find, &plain}), 1);
    ASSERT_NE(bar(frame, 0), 0);
    EXPECT_EQ(bar(frame, 1), 0);
    ASSERT_NE(bar(frame, 2), 0);
    EXPECT_EQ(ids(bar(frame, 0)), (std::vector<int>{10001, 0, 0, 10003})) << "two separators before Print";
    EXPECT_EQ(ids(bar(frame, 2)), (std::vector<int>{10005}));
    // Without titles from the application, bar 1 is called "FrameBar" and the others add their
    // number, so bar 3 is "FrameBar3".
    EXPECT_EQ(title(bar(frame, 0)), "FrameBar");
    EXPECT_EQ(title(bar(frame, 2)), "FrameBar3");
    EXPECT_EQ(FN_ToolItemGetState(set, frame, 10001), QWTIS_DISABLED);
    EXPECT_EQ(FN_ToolItemGetState(set, frame, 10003), QWTIS_CHECKED);
    // Bar 1's place went back to the frame object and was announced.
    EXPECT_EQ(g_world.windows[frame].ints[32], QWTB_ALIGN_TOP);
    EXPECT_EQ(g_world.message.ints[3], 0);
    EXPECT_EQ(g_world.message.ints[4], QWTB_ALIGN_TOP);
    // A single event for two bars: only bar 1's place is written back and announced, with its side
    // as the third value.
    EXPECT_EQ(g_world.fired, (std::vector<Fired>{{frame, 0, QWTB_ALIGN_TOP, 510}}));
}

TEST_F(MenuBars, TitlesComeFromTheApplicationCutAtSixtyOneCharactersAndEqualTitlesShareTheSlots)
{
    // Seventy characters are cut to 61 and the bar's number is added after the cut, which gives 62
    // for bar 2. Equal titles in fields 3 and 4 are what makes frame and sheet share their slots.
    g_world.application.texts = {{3, std::string(70, 'T')}, {4, std::string(70, 'T')}};
    FakeObject a = menu_item(2, "A");
    build(frame, {&a});
    EXPECT_EQ(title(bar(frame, 1)), std::string(61, 'T') + "2");
    FakeObject b = menu_item(2, "B");
    build(sheet, {&b});
    ToolGroupInfo info{};
    FN_ToolGroupInfo(set, bar(sheet, 1), &info);
    EXPECT_EQ(info.group_class, QWTB_CLASS_SHEET);
    // With shared slots the sheet's bar 2 and the frame's use one slot: one caption, one place.
    FN_ToolGroupMove(set, bar(frame, 1), QWTB_ALIGN_LEFT);
    FN_ToolGroupInfo(set, bar(sheet, 1), &info);
    EXPECT_EQ(info.alignment, QWTB_ALIGN_LEFT);
}

TEST_F(MenuBars, ASheetsBarIsASheetBarAndTakesTheSideOfAShownBarOfItsTitle)
{
    // The two windows ask for different sides, so the outcome shows which one gives way. The
    // frame's bar is built first and is therefore already there, at the bottom, when the sheet's
    // bar of the same title arrives.
    g_world.windows[frame].ints[32] = QWTB_ALIGN_BOTTOM;
    g_world.windows[sheet].ints[32] = QWTB_ALIGN_TOP;
    g_world.application.texts = {{3, "Tools"}, {4, "Tools"}};
    FakeObject a = menu_item(1, "A"), b = menu_item(1, "B");
    build(frame, {&a});
    build(sheet, {&b});
    EXPECT_EQ(title(bar(sheet, 0)), "Tools");
    long visible = 0, alignment = 0;
    char* text = nullptr;
    ASSERT_EQ(FN_ToolBarGetInfo(kSession, frame, 0, &visible, &alignment, &text), 1);
    EXPECT_EQ(alignment, QWTB_ALIGN_BOTTOM);
    EXPECT_EQ(g_world.windows[sheet].ints[32], QWTB_ALIGN_BOTTOM) << "the sheet object follows the shown bar";
}

TEST_F(MenuBars, ScriptChangesOfTheMenuItemReachItsButton)
{
    // Field 17 gives the order of the buttons: A has none and counts as 0, B is 1 and C is 2, so
    // they come out as they were listed.
    FakeObject a = menu_item(1, "A"), b = menu_item(1, "B", {{17, 1}}), c = menu_item(1, "C", {{17, 2}});
    build(frame, {&a, &b, &c});
    const short first = bar(frame, 0);
    EXPECT_EQ(ids(first), (std::vector<int>{10001, 10002, 10003}));
    // Changing the object alone does nothing to the bar. The sync call names the changed field,
    // just as the script's own change would.
    a.ints[5] = 0;
    FN_ToolBarSyncMenu(kSession, &records[0], 5);
    EXPECT_EQ(FN_ToolItemGetState(set, frame, 10001), QWTIS_DISABLED);
    a.ints[6] = 1;
    FN_ToolBarSyncMenu(kSession, &records[0], 6);
    EXPECT_EQ(FN_ToolItemGetState(set, frame, 10001), QWTIS_DISABLED | QWTIS_CHECKED);
    a.ints[7] = 1;  // a field the bars do not use
    FN_ToolBarSyncMenu(kSession, &records[0], 7);
    EXPECT_EQ(FN_ToolItemGetState(set, frame, 10001), QWTIS_DISABLED | QWTIS_CHECKED);
    // Order 3 puts A last; space 1 puts one separator before it.
    a.ints[17] = 3;
    a.ints[18] = 1;
    // Only field 18 is announced although 17 changed as well, so placing the button again has to
    // read both.
    FN_ToolBarSyncMenu(kSession, &records[0], 18);
    EXPECT_EQ(ids(first), (std::vector<int>{10002, 10003, 0, 10001}));
    // A bar index outside 1 to 16 is written back; another index moves the button, and the bar
    // left empty goes.
    c.ints[16] = 0;
    FN_ToolBarSyncMenu(kSession, &records[2], 16);
    // The refused 0 is overwritten with 1, the bar the button still stands on, so the script reads
    // what is true.
    EXPECT_EQ(c.ints[16], 1);
    for (int i : {0, 1, 2}) {
        // The buttons leave one at a time. Bar 1 has to last until the third has gone, and only
        // then does its table entry become 0 and its group disappear.
        records[i].object->ints[16] = 4;
        FN_ToolBarSyncMenu(kSession, &records[i], 16);
    }
    EXPECT_EQ(bar(frame, 0), 0);
    EXPECT_EQ(FN_ToolGroupFind(set, first), nullptr);
    ASSERT_NE(bar(frame, 3), 0);
    EXPECT_EQ(title(bar(frame, 3)), "FrameBar4");
    // A is moved first, yet it stands last. The order in the new bar comes from field 17, not from
    // the order of arrival, and A's separator moves along with it.
    EXPECT_EQ(ids(bar(frame, 3)), (std::vector<int>{10002, 10003, 0, 10001}));
}

TEST_F(MenuBars, TheFramesBarQueriesAnswerZeroForAnIndexWithoutBarOrAWindowThatIsNoFrame)
{
    // Bar 1 starts floating, with its place and size in fields 33 to 36. The place comes back as
    // the same 10 and 20, so the conversions in and out have to undo each other.
    g_world.windows[frame].ints = {{31, 1}, {32, QWTB_ALIGN_FLOAT}, {33, 10}, {34, 20}, {35, 50}, {36, 30}};
    FakeObject a = menu_item(1, "A");
    build(frame, {&a});
    RECT units{};
    ASSERT_EQ(FN_ToolBarGetFloatPos(kSession, frame, 0, &units), 1);
    EXPECT_EQ(units.left, 10);
    EXPECT_EQ(units.top, 20);
    // A floating bar still answers the question for its docked place. The start values of -5 are
    // not compared afterwards; only the answer 1 counts.
    long row = -5, offset = -5;
    EXPECT_EQ(FN_ToolBarGetFixedPos(kSession, frame, 0, &row, &offset), 1);
    long visible = 0, alignment = 0;
    char* text = nullptr;
    EXPECT_EQ(FN_ToolBarGetInfo(kSession, frame, 0, &visible, &alignment, &text), 1);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(alignment, QWTB_ALIGN_FLOAT);
    EXPECT_STREQ(text, "FrameBar");
    EXPECT_EQ(FN_ToolBarGetInfo(kSession, frame, 1, &visible, &alignment, &text), 0) << "no bar 2";
    // Indexes run from 0 to 15, so 16 and -1 lie just outside and must not be used to read the
    // table of sixteen.
    EXPECT_EQ(FN_ToolBarGetInfo(kSession, frame, 16, &visible, &alignment, &text), 0);
    EXPECT_EQ(FN_ToolBarGetInfo(kSession, frame, -1, &visible, &alignment, &text), 0);
    EXPECT_EQ(FN_ToolBarGetFixedPos(kSession, sheet, 0, &row, &offset), 0) << "a sheet is no frame";
}

TEST_F(MenuBars, RemovingKeepsTheBarsPurgingDropsTheEmptyOnesDestroyingClearsTheTable)
{
    FakeObject a = menu_item(1, "A"), b = menu_item(2, "B");
    build(frame, {&a, &b});
    const short one = bar(frame, 0), two = bar(frame, 1);
    // Removing takes the buttons off but leaves the groups and their table entries. A rebuilt menu
    // can then fill the same groups, and bar 1 keeps its id and with that its place.
    FN_ToolBarRemoveGroups(kSession, frame);
    EXPECT_TRUE(ids(one).empty());
    EXPECT_EQ(bar(frame, 0), one);
    build(frame, {&a});  // a changed menu keeps only bar 1
    // Purging comes after the rebuild: bar 1 has a button again and stays, bar 2 got none and
    // goes. Purging before the rebuild would have dropped both.
    FN_ToolBarPurgeGroups(kSession, frame);
    EXPECT_EQ(bar(frame, 0), one);
    EXPECT_EQ(bar(frame, 1), 0);
    EXPECT_EQ(FN_ToolGroupFind(set, two), nullptr);
    FN_ToolBarDestroyGroups(nullptr, frame);
    EXPECT_EQ(bar(frame, 0), 0);
    EXPECT_EQ(FN_ToolGroupFirst(set), 0);
}

TEST_F(MenuBars, TheFramesNotificationsStoreBarOnesPlaceAndTheTextMode)
{
    FakeObject a = menu_item(1, "A");
    build(frame, {&a});
    // Building already fired bar 1's first place, so the list is emptied to leave only what
    // follows.
    g_world.fired.clear();
    FN_ToolGroupMove(set, bar(frame, 0), QWTB_ALIGN_LEFT);
    HWND bar_window = FN_ToolGroupFind(set, bar(frame, 0));
    // The notification goes to the bar's own window, or to the client if the bar has none. The
    // move and the notification together must fire exactly one event.
    FN_ToolBarNotify(bar_window ? bar_window : client, QWTBN_LEFT, bar(frame, 0));
    EXPECT_EQ(g_world.windows[frame].ints[32], QWTB_ALIGN_LEFT);
    EXPECT_EQ(g_world.fired, (std::vector<Fired>{{frame, 0, QWTB_ALIGN_LEFT, 510}}));
    // The text mode is stored in field 1 of the application object, not with the frame.
    FN_ToolBarNotify(client, QWTBN_TEXTMODE, 1);
    EXPECT_EQ(g_world.application.ints[1], 1);
}

TEST_F(MenuBars, PicturesAreTheSessionsSharedOnesAndOneThatDoesNotLoadShowsNotFound)
{
    g_world.transparency["Save!"] = 0x20FF00FF;
    FakeObject a = menu_item(1, "A"), b = menu_item(1, "B", {}, "missing.bmp"), c = menu_item(1, "C", {}, "pen.ico");
    // Field 14 names the picture for the pressed look. A has both pictures, B has two names that
    // do not load, and C has only an icon.
    a.texts[14] = "Open!";
    b.texts[14] = "gone.bmp";
    build(frame, {&a, &b, &c});
    std::vector<ToolItem*> bar_items = items(bar(frame, 0));
    ASSERT_EQ(bar_items.size(), 3u);
    EXPECT_EQ(bar_items[0]->picture, g_world.pictures["Save!"]);
    EXPECT_EQ(bar_items[0]->down_picture, g_world.pictures["Open!"]);
    EXPECT_EQ(bar_items[0]->transparency, 0x20FF00FFu);
    EXPECT_EQ(bar_items[1]->picture, g_world.pictures["NotFound!"]);
    // The name in the object is replaced along with the picture, so the script sees "NotFound!"
    // instead of the name that failed.
    EXPECT_EQ(b.texts[13], "NotFound!");
    EXPECT_EQ(bar_items[1]->down_picture, nullptr);
    EXPECT_EQ(b.texts[14], "") << "a down picture that does not load is cleared";
    EXPECT_EQ(bar_items[2]->picture, g_world.pictures["pen.ico"]) << "made from the icon";
    // A new picture name gives the old pictures back and takes the new ones.
    a.texts[13] = "Print!";
    FN_ToolBarSyncMenu(kSession, &records[0], 13);
    EXPECT_EQ(bar_items[0]->picture, g_world.pictures["Print!"]);
    // No transparent colour was recorded for "Print!", so the one of "Save!" must not linger on
    // the button.
    EXPECT_EQ(bar_items[0]->transparency, 0u);
    EXPECT_EQ(g_world.references[g_world.pictures["Save!"]], 0);
    // The down picture's name did not change, so after the exchange it is held exactly once.
    // "Save!" is held by nobody any more.
    EXPECT_EQ(g_world.references[g_world.pictures["Open!"]], 1);
    // Closing the window releases every picture to the session, which still owns the bitmaps.
    FN_ToolBarDestroyGroups(nullptr, frame);
    for (auto& [name, bitmap] : g_world.pictures) {
        EXPECT_EQ(g_world.references[bitmap], 0) << name;
        BITMAP info{};
        // Asking a deleted bitmap for its size gives 0, which would show that a bar had destroyed
        // what it was only lent.
        EXPECT_NE(GetObjectA(bitmap, sizeof info, &info), 0) << name << " was deleted by the bar";
    }
}

TEST_F(MenuBars, ACascadingItemIsADropDownOverItsDescendantsButtons)
{
    // Field 23 turns the drop-down on and 24 gives its columns. Top has no picture and gets a
    // button because it is cascading. Sub has neither and gets none, but its child D still belongs
    // to Top's list.
    FakeObject top = menu_item(1, "Top", {{23, 1}, {24, 2}}, ""), b = menu_item(1, "B"),
               sub = menu_item(1, "Sub", {}, ""), d = menu_item(1, "D", {}, "Open!");
    g_world.cascading = {&top};
    children_of = {{&top, {&b, &sub}}, {&sub, {&d}}};
    build(frame, {&top, &b, &sub, &d});
    std::vector<ToolItem*> bar_items = items(bar(frame, 0));
    ASSERT_EQ(ids(bar(frame, 0)), (std::vector<int>{10001, 10002, 10004})) << "Sub has no picture";
    ToolItem *button = bar_items[0], *first = bar_items[1], *deep = bar_items[2];
    EXPECT_EQ(button->kind, QWTI_DROPDOWN);
    EXPECT_EQ(button->visible, 1);
    EXPECT_EQ(first->parent_dropdown, button);
    EXPECT_EQ(deep->parent_dropdown, button) << "descendants at any depth";
    // With nothing chosen yet, the first button of the list becomes the choice. Its id is shown on
    // the drop-down and its object is stored in field 25.
    EXPECT_EQ(button->choice, first);
    EXPECT_EQ(button->shown_id, 10002);
    EXPECT_EQ(g_world.object_fields[&top][25], &b);
    // The script picks another choice; one outside the list is set back to the current one.
    g_world.object_fields[&top][25] = &d;
    FN_ToolBarSyncMenu(kSession, &records[0], 25);
    EXPECT_EQ(button->shown_id, 10004);
    // Sub has no button, so it is not in the list. The shown id stays at D, and field 25 is
    // written back to D.
    g_world.object_fields[&top][25] = &sub;
    FN_ToolBarSyncMenu(kSession, &records[0], 25);
    EXPECT_EQ(button->shown_id, 10004);
    EXPECT_EQ(g_world.object_fields[&top][25], &d);
    // Turning the drop-down off hides it and gives its list back.
    top.ints[23] = 0;
    // Once off, the drop-down remains in the bar but hidden. B stands on its own again, and field
    // 25 no longer names a choice.
    FN_ToolBarSyncMenu(kSession, &records[0], 23);
    EXPECT_EQ(button->visible, 0);
    EXPECT_EQ(first->parent_dropdown, nullptr);
    EXPECT_EQ(g_world.object_fields[&top][25], nullptr);
}

TEST_F(MenuBars, ADropPartWithASessionOpensTheListBesideTheButton)
{
    FakeObject top = menu_item(1, "Top", {{23, 1}, {24, 2}}, ""), b = menu_item(1, "B"), d = menu_item(1, "D");
    g_world.cascading = {&top};
    children_of = {{&top, {&b, &d}}};
    build(frame, {&top, &b, &d});
    FN_ToolBarSize(set, 2);
    ToolItem* button = items(bar(frame, 0))[0];
    HWND window = FN_ToolGroupFind(set, bar(frame, 0));
    ASSERT_NE(window, nullptr);
    MSG stale;
    // Commands left over from building the bars are taken out, so that the WM_COMMAND found later
    // is the one sent by the press.
    while (PeekMessageA(&stale, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
    }
    // The first 23 pixels of a drop-down are its button part. Five pixels beyond them the press
    // lands on the arrow part, which opens the list.
    SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button->rect.left + 23 + 5, button->rect.top + 5));
    // The list is looked at before this thread reads its queue: the list closes when it loses the
    // focus, and the programs sharing the display may take the focus whenever the queue is read.
    HWND owner = FindWindowExA(frame, nullptr, QW_BUTTONDD_CLASS, nullptr);
    ASSERT_NE(owner, nullptr);
    EXPECT_EQ(GetDlgCtrlID(owner), 10001);
    HWND palette = FindWindowA(QW_BUTTONDD_CHILD_CLASS, nullptr);
    ASSERT_NE(palette, nullptr);
    RECT r;
    GetWindowRect(palette, &r);
    // Two buttons of 23 and a border of 2 on both sides make 50 across. B and D fill one row, so
    // the height is 22 and the same border.
    EXPECT_EQ(r.right - r.left, 2 * 23 + 4) << "two columns from field 24";
    EXPECT_EQ(r.bottom - r.top, 22 + 4);
    MSG command{};
    ASSERT_TRUE(PeekMessageA(&command, frame, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(command.wParam, 10001u) << "the frame hears of the opening first";
    // Reading the queue above may have taken the focus away and closed the list already, so the
    // window is destroyed only if it still exists.
    if (IsWindow(owner))
        DestroyWindow(owner);
}

TEST_F(MenuBars, ASetWithoutSessionBuildsNothing)
{
    // The fixture's set had a session, so it is replaced. The new one goes into the same member,
    // which TearDown will release.
    FN_ToolBarUninit(set);
    g_world.kinds.erase(frame);  // no control record: no session
    set = g_world.set = FN_ToolBarInit(context, kSession, client, 0);
    // The record comes back before the build. The set still builds nothing, which shows that the
    // session is settled when the set is made and not looked for later.
    g_world.kinds[frame] = 4;
    FakeObject a = menu_item(1, "A");
    EXPECT_EQ(build(frame, {&a}), 0);
    EXPECT_EQ(bar(frame, 0), 0);
    EXPECT_EQ(FN_ToolGroupFirst(set), 0);
}

// Entries the window layer made for pop-up menus come only with a picture name of their own (not
// empty, not beginning with a blank); the others by picture or as cascading items.
TEST_F(MenuBars, PopUpEntriesNeedAPictureOfTheirOwn)
{
    // All four pass through the same bar, and two come out. P has a picture name of its own, B's
    // begins with a blank, and C is cascading but a pop-up entry. D is cascading and an ordinary
    // entry, so it gets its button as 10004.
    FakeObject pictured = menu_item(1, "P"), blank = menu_item(1, "B", {}, " Save!"), cascade = menu_item(1, "C", {}, ""),
               bar_cascade = menu_item(1, "D", {}, "");
    g_world.cascading = {&cascade, &bar_cascade};
    kinds_of = {{&pictured, QW_MENU_ENTRY_POPUP}, {&blank, QW_MENU_ENTRY_POPUP}, {&cascade, QW_MENU_ENTRY_POPUP}};
    build(frame, {&pictured, &blank, &cascade, &bar_cascade});
    EXPECT_EQ(ids(bar(frame, 0)), (std::vector<int>{10001, 10004}));
}

// With the reference rows each item holds its menu item object counted, under "fntool6", until
// the item goes; the frame's status line is put back over the bars after they were placed.
TEST_F(MenuBars, ItemsHoldCountedReferencesAndTheStatusLineStaysOnTop)
{
    CONTROLS_HOOKS rows = world_rows();
    // The row only notes the slot and does not fill it. The test later finds the object in the
    // slot, so the bars must have stored it there themselves.
    rows.insert_instance_ref = [](obthis*, void* object, void** slot, const char* source) {
        g_world.references_held.push_back({object, slot, source});
    };
    rows.clear_instance_ref = [](obthis*, void** slot) {
        auto& held = g_world.references_held;
        // One reference is taken off for one slot. The loop has to end right after the erase,
        // because the iterator is no longer valid.
        for (auto it = held.begin(); it != held.end(); ++it)
            if (it->slot == slot) {
                held.erase(it);
                break;
            }
        *slot = nullptr;
    };
    rows.status_window = [](HWND) { return g_world.status; };
    // The result is dropped on purpose of keeping the member as it is: the rows from before the
    // fixture are already in it, and TearDown puts those back.
    controls_hooks().exchange(rows);
    g_world.status = CreateWindowExA(0, "STATIC", "status", WS_CHILD | WS_VISIBLE, 0, 460, 640, 20, frame, nullptr,
                                     GetModuleHandleA(nullptr), nullptr);
    FakeObject a = menu_item(1, "A"), b = menu_item(2, "B");
    build(frame, {&a, &b});
    ASSERT_EQ(g_world.references_held.size(), 2u);
    EXPECT_EQ(g_world.references_held[0].object, &a);
    EXPECT_EQ(g_world.references_held[0].source, "fntool6");
    EXPECT_EQ(*g_world.references_held[1].slot, &b);
    // GW_CHILD gives the topmost child, so the status line must lie above both bars although they
    // were placed after it was created.
    EXPECT_EQ(GetWindow(frame, GW_CHILD), g_world.status) << "the status line above the bar windows";
    // Destroying one group gives back the reference of its item alone. Destroying the window's
    // groups then gives back the rest.
    FN_ToolGroupDestroy(set, bar(frame, 1));
    ASSERT_EQ(g_world.references_held.size(), 1u);
    EXPECT_EQ(g_world.references_held[0].object, &a);
    FN_ToolBarDestroyGroups(nullptr, frame);
    EXPECT_TRUE(g_world.references_held.empty());
}

}  // namespace
