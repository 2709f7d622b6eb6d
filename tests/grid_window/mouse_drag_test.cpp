// The mouse on a shown grid window as real messages: a button object pressed and released runs
// its action on its own row (and a release elsewhere runs nothing), a button's mnemonic runs it
// once, and the drags armed by the cursor's hit test (a row's bottom border, an object's edge
// or body, a grid-style column edge) follow the mouse and end on the button's release or on a
// move that finds the button released.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

constexpr int kButtonClicking = 2355;
constexpr int kButtonClicked = 2356;
constexpr int kGeometryChanged = 2357;
constexpr int kColumnsResized = 2358;

LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

RF_GOB* Named(RF_INSTANCE* g, const char* name)
{
    auto* e = static_cast<RF_NAME_ENTRY*>(shhash_search(g->name_index, name));
    return e ? e->object : nullptr;
}

int32_t Value(RF_INSTANCE* g, RF_ATTR_VALUE* a) { return rfAttrForRow(g, a); }

std::vector<int> Only(const qwt::GridHost& host, std::initializer_list<int> kept)
{
    std::vector<int> out;
    for (int code : host.Codes())
        if (std::find(kept.begin(), kept.end(), code) != kept.end())
            out.push_back(code);
    return out;
}

// The text of column 1 of every row.
std::string Rows(RF_INSTANCE* g)
{
    std::string out;
    for (int32_t r = 1; r <= rfOpRowCount(g); ++r) {
        char text[16] = {};
        out += rfGetItemTextWorker(g, r, 1, text, sizeof text - 1, 0, 0) == 0 ? text : "_";
    }
    return out;
}

// A shown window under a shown host, painted once.
class Shown : public ::testing::Test {
protected:
    explicit Shown(const char* syntax, int width = 300, int height = 200)
        : grid_(host_, syntax, WS_CHILD | WS_VISIBLE, width, height)
    {
        ShowWindow(host_.window(), SW_SHOWNOACTIVATE);
        UpdateWindow(grid_.window());
    }
    ~Shown() override
    {
        if (GetCapture() == grid_.window())
            ReleaseCapture();
    }
    RF_INSTANCE* g() const { return grid_.instance(); }
    HWND w() const { return grid_.window(); }
    // The window y of layout y within detail row r.
    int RowY(int32_t r, int y) const
    {
        RF_LINE_RECORD* line = rfLayoutLine(g(), r);
        EXPECT_TRUE(line) << "row " << r;
        return rfObjYToWindow(g(), g()->detail_band, (line ? line->y : 0) + y, 0);
    }
    void Down(int x, int y) { SendMessageA(w(), WM_LBUTTONDOWN, MK_LBUTTON, At(x, y)); }
    void Drag(int x, int y) { SendMessageA(w(), WM_MOUSEMOVE, MK_LBUTTON, At(x, y)); }
    void Up(int x, int y) { SendMessageA(w(), WM_LBUTTONUP, 0, At(x, y)); }
    qwt::GridHost host_;
    qwt::GridWindow grid_;
};

// Four rows; a delete button beside the cell of every row, and a header button with a mnemonic.
constexpr char kButtons[] =
    "release 9;\nrowframe(units=1)\nheader(height=20)\ndetail(height=24)\n"
    "table(column=(type=char(10) name=k))\n"
    "column(band=detail id=1 name=k x=1 y=2 width=50 height=20 tabsequence=10)\n"
    "button(band=detail name=del text=\"Delete\" x=60 y=2 width=50 height=20 action=10)\n"
    "button(band=header name=hdel text=\"&Remove\" x=60 y=2 width=50 height=16 action=10)\n"
    "data(\"a\" \"b\" \"c\" \"d\")\n";

class ButtonPress : public Shown {
protected:
    ButtonPress() : Shown(kButtons) {}
};

TEST_F(ButtonPress, AReleaseOverTheButtonDeletesItsOwnRow)
{
    g()->definition->current_row = 0;
    const int y = RowY(2, 12);
    host_.Clear();
    Down(85, y);
    EXPECT_TRUE(g()->view_flags3 & RF_VIEW3_BUTTON_PRESSED) << "shown pressed";
    EXPECT_EQ(Rows(g()), "abcd") << "nothing runs on the press";
    Up(85, y);
    EXPECT_EQ(Rows(g()), "abd") << "the button of the third row, not the current row";
    EXPECT_FALSE(g()->view_flags3 & RF_VIEW3_BUTTON_PRESSED);
    EXPECT_EQ(g()->pressed_object, nullptr);
    EXPECT_EQ(Only(host_, {kButtonClicking, kButtonClicked}), (std::vector<int>{kButtonClicking, kButtonClicked}));
}

TEST_F(ButtonPress, ThePressedLookFollowsTheMouseAndAReleaseElsewhereRunsNothing)
{
    const int y = RowY(1, 12);
    host_.Clear();
    Down(85, y);
    struct Step {
        int x, y;
        bool pressed;
    } steps[] = {
        {200, y, false},         /* off the button */
        {85, y, true},           /* back on it */
        {85, RowY(2, 12), false}, /* the same button on another row */
    };
    for (const Step& s : steps) {
        Drag(s.x, s.y);
        EXPECT_EQ((g()->view_flags3 & RF_VIEW3_BUTTON_PRESSED) != 0, s.pressed) << s.x << "," << s.y;
    }
    Up(85, RowY(2, 12));
    EXPECT_EQ(Rows(g()), "abcd");
    EXPECT_TRUE(Only(host_, {kButtonClicking, kButtonClicked}).empty());
    EXPECT_EQ(g()->pressed_object, nullptr);
}

TEST_F(ButtonPress, AMnemonicRunsTheButtonOnceOnTheCurrentRow)
{
    rfSetFocusCell(g(), 1, 0, 0, 1);
    host_.Clear();
    EXPECT_EQ(SendMessageA(w(), WM_SYSCHAR, 'r', 0), 1);
    EXPECT_EQ(Rows(g()), "acd");
    EXPECT_EQ(g()->pressed_object, nullptr);
    host_.Clear();
    const int y = RowY(0, 12);
    Up(85, y); /* a release without a press */
    EXPECT_EQ(Rows(g()), "acd");
    EXPECT_TRUE(Only(host_, {kButtonClicking}).empty());
}

// Three rows of 80 with their own heights allowed; a text that moves and resizes, tall enough
// that its right edge's middle lies beyond the corner size.
constexpr char kTracking[] =
    "release 9;\nrowframe(units=1 row.resize=1 color=16777215)\ndetail(height=80 color=\"16777215\")\n"
    "table(column=(type=long name=a))\n"
    "text(band=detail text=\"t\" name=t x=\"10\" y=\"5\" width=\"100\" height=\"60\" moveable=1 resizeable=1)\n"
    "column(band=detail id=1 name=a x=\"170\" y=\"5\" width=\"50\" height=\"20\")\n"
    "data(1 2 3)\n";

// The grid learns from its objects that they can be moved or resized: no test sets the state.
class Drags : public Shown {
protected:
    Drags() : Shown(kTracking) {}
};

TEST_F(Drags, ARowsBottomBorderDraggedDownGivesItsOwnHeight)
{
    const int border = RowY(0, 80);
    Down(250, border);
    EXPECT_EQ(GetCapture(), w());
    EXPECT_EQ(g()->track_handle, 10);
    Drag(250, border + 4);
    Drag(250, border + 10);
    EXPECT_EQ(g()->resize_last_y, border + 10) << "the line follows the mouse";
    Up(250, border + 10);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(g()->view_flags & RF_VIEW_MOUSE_CAPTURE);
    RF_LINE_RECORD* row0 = rfLayoutLine(g(), 0);
    RF_LINE_RECORD* row1 = rfLayoutLine(g(), 1);
    ASSERT_TRUE(row0 && row1);
    EXPECT_TRUE(row0->flags & RF_LINEF_OWN_HEIGHT);
    EXPECT_EQ(row0->own_height, 90);
    EXPECT_FALSE(row1->flags & RF_LINEF_OWN_HEIGHT);
    EXPECT_EQ(g()->track_handle, 0);
}

TEST_F(Drags, AnObjectsRightEdgeAndItsBodyFollowTheMouse)
{
    RF_GOB* t = Named(g(), "t");
    const int right = rfObjXToWindow(g(), 0, 110, 1);
    const int y = RowY(0, 35);
    host_.Clear();
    Down(right, y);
    EXPECT_EQ(g()->track_handle, RF_TRACK_RIGHT);
    Drag(right - 20, y);
    Drag(right - 40, y);
    Up(right - 40, y);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(Value(g(), t->width), 60);
    EXPECT_EQ(Value(g(), t->x), 10);
    EXPECT_EQ(g()->track_record, nullptr);
    EXPECT_EQ(Only(host_, {kGeometryChanged}), (std::vector<int>{kGeometryChanged}));

    const int inside = rfObjXToWindow(g(), 0, 30, 1);
    Down(inside, y);
    EXPECT_EQ(g()->track_handle, RF_TRACK_MOVE);
    Drag(inside + 5, y + 7);
    Up(inside + 5, y + 7);
    EXPECT_EQ(Value(g(), t->x), 15);
    EXPECT_EQ(Value(g(), t->y), 12);
    EXPECT_EQ(Value(g(), t->width), 60);
}

TEST_F(Drags, ModifyDecidesWhetherObjectsCanBeDragged)
{
    RF_GOB* t = Named(g(), "t");
    EXPECT_TRUE(g()->view_flags & RF_VIEW_OBJECTS_MOVEABLE) << "from the syntax";
    const int inside = rfObjXToWindow(g(), 0, 30, 1);
    const int y = RowY(0, 35);

    ASSERT_EQ(rfModifyCore(g(), "t.moveable=0 t.resizeable=0"), nullptr);
    EXPECT_FALSE(g()->view_flags & RF_VIEW_OBJECTS_MOVEABLE);
    Down(inside, y);
    Drag(inside + 5, y + 7);
    Up(inside + 5, y + 7);
    EXPECT_EQ(Value(g(), t->x), 10) << "nothing can be dragged";

    ASSERT_EQ(rfModifyCore(g(), "t.moveable=1"), nullptr);
    EXPECT_TRUE(g()->view_flags & RF_VIEW_OBJECTS_MOVEABLE);
    Down(inside, y);
    EXPECT_EQ(g()->track_handle, RF_TRACK_MOVE);
    Drag(inside + 5, y + 7);
    Up(inside + 5, y + 7);
    EXPECT_EQ(Value(g(), t->x), 15);
    EXPECT_EQ(Value(g(), t->y), 12);
}

TEST_F(Drags, APressOnNothingArmedStartsNoDrag)
{
    Down(280, RowY(1, 15));
    EXPECT_NE(GetCapture(), w());
    EXPECT_EQ(g()->track_record, nullptr);
    Up(280, RowY(1, 15));
}

// Three grid-style columns at window x 2 (60 wide), 64 (70) and 136 (80) under one heading band.
constexpr char kGridStyle[] =
    "release 9;\nrowframe(units=1 processing=1 color=16777215)\nheader(height=20)\n"
    "detail(height=20 color=\"16777215\")\n"
    "table(column=(type=long name=a) column=(type=long name=b) column=(type=long name=c))\n"
    "text(band=header text=\"A\" name=a_t x=\"10\" y=\"0\" width=\"60\" height=\"16\")\n"
    "text(band=header text=\"B\" name=b_t x=\"100\" y=\"0\" width=\"70\" height=\"16\")\n"
    "text(band=header text=\"C\" name=c_t x=\"200\" y=\"0\" width=\"80\" height=\"16\")\n"
    "column(band=detail id=1 name=a x=\"10\" y=\"0\" width=\"60\" height=\"16\" tabsequence=10)\n"
    "column(band=detail id=2 name=b x=\"100\" y=\"0\" width=\"70\" height=\"16\" tabsequence=20)\n"
    "column(band=detail id=3 name=c x=\"200\" y=\"0\" width=\"80\" height=\"16\" tabsequence=30)\n"
    "data(1 2 3 4 5 6 7 8 9)\n";

class ColumnDrags : public Shown {
protected:
    ColumnDrags() : Shown(kGridStyle) {}
    RF_REGION_LIST* List() const { return static_cast<RF_REGION_LIST*>(g()->region_list); }
};

TEST_F(ColumnDrags, AHeadingEdgeDraggedRightWidensTheColumn)
{
    ASSERT_NE(List(), nullptr);
    host_.Clear();
    Down(62, 10);
    EXPECT_EQ(GetCapture(), w());
    EXPECT_EQ(List()->dragging, 1);
    Drag(80, 10);
    Drag(92, 10);
    EXPECT_EQ(List()->last_x, 92);
    Up(92, 10);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(List()->dragging, 0);
    EXPECT_EQ(Value(g(), Named(g(), "a")->width), 90);
    EXPECT_EQ(Value(g(), Named(g(), "b")->x), 94) << "laid out at 64, moved by 30";
    EXPECT_EQ(Only(host_, {kGeometryChanged, kColumnsResized}), (std::vector<int>{kGeometryChanged, kColumnsResized}));
}

TEST_F(ColumnDrags, AMoveAfterALostReleaseAppliesTheDrag)
{
    Down(62, 10);
    Drag(92, 10);
    SendMessageA(w(), WM_MOUSEMOVE, 0, At(92, 10));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(List()->dragging, 0);
    EXPECT_FALSE(g()->view_flags & RF_VIEW_MOUSE_CAPTURE);
    EXPECT_EQ(Value(g(), Named(g(), "a")->width), 90);
    /* a later move with the button down draws nothing: no drag runs */
    const int16_t last = List()->last_x;
    Drag(120, 10);
    EXPECT_EQ(List()->last_x, last);
}

TEST_F(ColumnDrags, APressAwayFromTheEdgesStartsNoColumnDrag)
{
    Down(30, 10); /* a heading without column moving */
    EXPECT_EQ(List()->dragging, 0);
    EXPECT_NE(GetCapture(), w());
    Up(30, 10);
    EXPECT_EQ(Value(g(), Named(g(), "a")->width), 60);
}

} // namespace
