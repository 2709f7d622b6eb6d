// OLE objects of a definition through a recording control layer: when a control is made from the
// stored data, reused, sent rows and destroyed, by RANGE and TARGET; the in-place notifications
// and the deactivation with its retry; the border space in and out of an MDI frame; the object's
// control site; the temporary compound file of a nested data store.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/view/view.h"
#include "ole/ole.h"
#include "tests/grid_styles/control_layer.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"
#include "tests/support/render_harness.h"

namespace {

// Every definition built on this starts with a long column a and a char(10) column b in a detail
// band 40 high, so the object at y 5 with height 30 fits inside one row.
constexpr char kHead[] =
    "release 9;\nrowframe(units=1)\ndetail(height=40)\ntable(column=(type=long name=a) column=(type=char(10) name=b))\n";
// Three rows, a = 1, 2, 3. The rows passed to Draw count from zero, so Draw(2) is the row with a =
// 3.
constexpr char kRows[] = "data(1 \"x\" 2 \"y\" 3 \"z\")\n";
// Four characters and the terminator. Make copies just the four, because the stored block carries
// its own length.
constexpr char kStored[] = "OLE1";

// The caller's attributes are added inside the parentheses of the ole object, after its fixed
// name, place and client name, so a test states only what it varies.
std::string Syntax(const std::string& ole, bool rows = true)
{
    return std::string(kHead) + "ole(band=detail name=o x='10' y='5' width='50' height='30' clientname=\"Chart\" " +
           ole + ")\n" + (rows ? kRows : "");
}

// A data object the layer hands out: counts its references, so that the transfer's release shows.
class CountingData : public IDataObject {
public:
    // The count starts at 1 for the fixture's own reference. A balanced transfer brings it back to
    // 1, and a send that forgot its release would leave it higher.
    LONG refs = 1;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        // The out pointer is cleared on refusal, as COM requires, and no reference is added, so a
        // query cannot disturb the count.
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
    // Reaching 0 deletes nothing: the object is a member of the fixture and lives as long as the
    // test does.
    ULONG STDMETHODCALLTYPE Release() override { return --refs; }
    // This and the methods below refuse every request. The tests look at whether a data object is
    // handed out and released, not at the rows it would carry.
    HRESULT STDMETHODCALLTYPE GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

// The fixture owns the recording layer, the host and the grid window, and draws one object
// directly instead of waiting for a window paint. The tests then compare the layer's counters and
// recorded calls with the number of draws.
class OleObjects : public ::testing::Test {
public:
    // Builds the grid and gives its object the data a control is made from. The syntax must define
    // an object named o in the detail band, since the result of the lookup is used without a
    // check.
    void Make(const std::string& syntax, DWORD style = WS_CHILD | WS_VISIBLE)
    {
        // The host gets a fixed size larger than the 300 x 120 grid, so that tests can move the
        // grid about inside it and ask for border space around it.
        MoveWindow(host_.window(), 0, 0, 640, 400, FALSE);
        grid_ = std::make_unique<qwt::GridWindow>(host_, syntax.c_str(), style, 300, 120);
        // This pointer, object_ and part_ are borrowed from the grid window. They are stale once
        // grid_ is reset, until the next Make sets them again.
        g_ = grid_->instance();
        object_ = Object("o");
        part_ = static_cast<RF_GOB_OLE*>(object_->part);
        // the stored data of the object: 32-bit length, bytes
        auto* block = static_cast<char*>(qwstg_alc(g_->stg, 4 + 4, g_->stg_pool));
        // The block is 8 bytes, the number 4 and then O, L, E, 1 without a terminator. It comes
        // from the grid's own storage because the object's part will refer to it.
        const int32_t n = 4;
        memcpy(block, &n, 4);
        memcpy(block + 4, kStored, 4);
        // The data must be in place before the first draw, because it is a draw that makes the
        // control from it.
        part_->data = block;
        layer_.data_object = &data_;
    }
    // Finds the first detail object of that name, passing over unnamed ones, and gives null when
    // there is none. Objects of other bands are not in this list.
    RF_GOB* Object(const char* name) const
    {
        for (RF_GOB* o = g_->detail_band->first_object; o; o = o->next)
            if (o->name && strcmp(o->name, name) == 0)
                return o;
        return nullptr;
    }
    // One draw of the object for a row, as the paint pass does it (in the pane given).
    void Draw(int32_t row, int pane = 0)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(GetDC(nullptr), 300, 120);
        HGDIOBJ old = SelectObject(dc, bitmap);
        RF_PAINT_CONTEXT c;
        rfPaintContextInit(&c, dc);
        c.band = g_->detail_band;
        c.pane = pane;
        // The row is set in the instance, not passed along, and it stays set after the draw.
        // Expressions such as target="a" get their value from it.
        g_->eval_row = row;
        rfDrawObjectOfKind(g_, &c, object_);
        rfPaintContextEnd(&c);
        // The bitmap has to leave the device context before it is deleted, because GDI does not
        // delete a bitmap that is still selected.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    // Counts the shows of all controls together since the calls were last cleared. A control's own
    // shows field covers that one control.
    int Shows() const
    {
        int n = 0;
        for (const olet::Call& c : layer_.calls)
            n += c.name == "Show";
        return n;
    }
    // Sending rows starts with a request to the layer for a data object, so the number of those
    // requests is the number of sends.
    int Sends() const { return layer_.Count("sysGetOleIDataObject"); }

    // The order of these members matters. They are destroyed from the last to the first, so the
    // grid goes while the host, the data object and the layer its controls report to still exist.
    olet::ControlLayer layer_;
    CountingData data_;
    qwt::GridHost host_;
    std::unique_ptr<qwt::GridWindow> grid_;
    RF_INSTANCE* g_ = nullptr;
    RF_GOB* object_ = nullptr;
    RF_GOB_OLE* part_ = nullptr;
};

TEST_F(OleObjects, WithoutTargetTheControlIsMadeOnceFromTheStoredDataAndNeverFed)
{
    // The display type and link option are set here so that their way to the control can be
    // checked below, while contentsallowed is left out to show its default.
    Make(Syntax("displaytype=1 linkupdateoptions=1"));
    Draw(0);
    Draw(1);
    Draw(2);
    EXPECT_EQ(layer_.created, 1);
    ASSERT_NE(layer_.Last(), nullptr);
    olet::Control& c = *layer_.Last();
    EXPECT_EQ(c.data, kStored);
    EXPECT_STREQ(c.info.display_name, "Chart");
    EXPECT_STREQ(c.info.container_name, "Rowframe");
    EXPECT_EQ(c.info.context, object_);
    EXPECT_EQ(c.display_type, 1);
    EXPECT_EQ(c.contents_allowed, 2) << "contentsallowed defaults to 2";
    EXPECT_EQ(c.link_option, 1);
    EXPECT_NE(c.site, nullptr) << "the object's site is handed to the control";
    EXPECT_EQ(Sends(), 0);
    EXPECT_EQ(c.shows, 3);
    // Three draws share one control, so the object has a single entry and index 0 is it.
    auto* entry = static_cast<RF_OLE_CONTROL_ENTRY*>(part_->controls[0]);
    EXPECT_EQ(entry->rect.top, c.shown.top) << "later draws only move the entry's rectangle";
    EXPECT_EQ(g_->view_flags2 & RF_VIEW2_OLE_OBJECTS, RF_VIEW2_OLE_OBJECTS);
}

TEST_F(OleObjects, RangeDecidesWhenControlsAreMadeFedAndDestroyed)
{
    struct Case {
        const char* attributes;
        int created, destroyed, sends, shows;
    };
    // three draws, rows 0, 1, 2; the visible range is empty (first_visible_row -1)
    const Case cases[] = {
        {"target=\"a\" range=-2", 3, 3, 3, 3},  // made, fed with the row, shown and destroyed each draw
        {"target=\"a\" range=0", 0, 0, 0, 0},   // nothing before the first mark
        {"target=\"a\" range=-1", 3, 3, 0, 3},  // an empty range shows the stored data, sends nothing
        {"target=\"a\" range=1", 3, 3, 3, 3},   // the group of level 0 around the row: all rows
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.attributes);
        // The layer outlives the grid of each case, so its counters and calls would otherwise add
        // up over the loop.
        layer_.created = layer_.destroyed = 0;
        layer_.calls.clear();
        Make(Syntax(k.attributes));
        // This has to follow Make, since each case has a definition of its own. The range=-1 case
        // depends on the empty visible range.
        g_->definition->first_visible_row = -1;
        Draw(0);
        Draw(1);
        Draw(2);
        EXPECT_EQ(layer_.created, k.created);
        EXPECT_EQ(layer_.destroyed, k.destroyed);
        EXPECT_EQ(Sends(), k.sends);
        EXPECT_EQ(Shows(), k.shows);
        EXPECT_EQ(data_.refs, 1) << "every data object handed out is released";
        // The old grid is destroyed here on purpose. Make builds the new window before it lets go
        // of the old one, so without this the old grid's teardown would fall into the next case,
        // after the counters were cleared.
        grid_.reset();
    }
}

TEST_F(OleObjects, RangeZeroSendsEveryRowOnceAfterAMarkAndAnEmptyBufferDestroysTheControl)
{
    Make(Syntax("target=\"a\" range=0"));
    Draw(0);
    EXPECT_EQ(layer_.created, 0);
    // The draw above made no control, so the flag of a grid with OLE objects is set by hand before
    // the reset marks the object for sending.
    g_->view_flags2 |= RF_VIEW2_OLE_OBJECTS;
    rfOleReset(grid_->window(), 0);
    Draw(0);
    Draw(1);
    EXPECT_EQ(layer_.created, 1);
    EXPECT_EQ(Sends(), 1) << "sent once after the mark, the control reused";
    EXPECT_EQ(Shows(), 2);

    // A second mark makes the next draw look at the rows again, and this time it finds none.
    rfOleReset(grid_->window(), 0);
    // Just the count is changed; the rows stay in the buffer. It is put back to 3 after the draw,
    // so the grid is torn down with the rows it was made with.
    g_->definition->buffers[RF_PRIMARY].count = 0; // the rows gone (kept to be put back)
    Draw(0);
    g_->definition->buffers[RF_PRIMARY].count = 3;
    EXPECT_EQ(layer_.destroyed, 1);
    // The total is still the 2 of the draws before the second mark.
    EXPECT_EQ(Shows(), 2) << "nothing shown";
    // The object's list gives up its entry together with the control, so no entry for a destroyed
    // control is left to be drawn.
    EXPECT_EQ(part_->control_count, 0);
}

TEST_F(OleObjects, ASizeToDisplayObjectFillsThePaneItIsDrawnIn)
{
    Make(Syntax("sizetodisplay=1"));
    // With the page origin at zero, the expected rectangle depends on the split and the client
    // size alone.
    g_->page_origin_x = g_->page_origin_y = 0;
    g_->split_x = 200;
    Draw(0, 1);
    // the right pane begins past the split bar: 200 + 5/4 of a sizing frame - 1
    const int left = 200 + (5 * GetSystemMetrics(SM_CXFRAME)) / 4 - 1;
    ASSERT_NE(layer_.Last(), nullptr);
    const RECT shown = layer_.Last()->shown;
    EXPECT_EQ(shown.left, left);
    EXPECT_EQ(shown.top, 0);
    // The rectangle keeps the full client width from its shifted left edge, so it runs past the
    // right edge of the client area by the amount of the shift. In the left pane the split cuts it
    // instead.
    EXPECT_EQ(shown.right, left + g_->client_width);
    EXPECT_EQ(shown.bottom, g_->client_height);
    Draw(0, 0);
    EXPECT_EQ(layer_.Last()->shown.left, 0);
    EXPECT_EQ(layer_.Last()->shown.right, 200) << "the left pane ends at the split";
}

TEST_F(OleObjects, RangeZeroOfANestedChildIsSentAtEveryDrawUnlessItsParentIsAComposite)
{
    struct Case {
        int parent_style;     // 0: no parent
        bool parent_nested;
        int created, sends;   // after two draws without a mark
    };
    // A result of 1 and 2 means that the first draw made the control and sent rows, and the second
    // reused the control and sent again. Without the nested flag, range=0 does nothing before a
    // mark, as the test above shows.
    const Case cases[] = {
        {0, false, 1, 2},  // every row at every draw, one control
        {1, false, 1, 2},
        {5, true, 1, 2},   // a composite parent that is nested itself
        {5, false, 0, 0},  // a composite parent: as in a grid of its own, nothing before a mark
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.parent_style);
        layer_.created = layer_.destroyed = 0;
        layer_.calls.clear();
        Make(Syntax("target=\"a\" range=0"));
        // A zeroed instance on the stack takes the parent's place. The two fields set below, its
        // style and its nested flag, are what tells the cases apart.
        RF_INSTANCE parent{};
        parent.presentation_style = static_cast<int16_t>(k.parent_style);
        parent.view_flags2 = k.parent_nested ? RF_VIEW2_NESTED_CHILD : 0u;
        RF_NEST_PLACEMENT placement{};
        placement.parent = k.parent_style ? &parent : nullptr;
        // The grid's own placement is kept and put back before the grid is destroyed, because the
        // one used here and its parent are locals of this pass of the loop.
        void* kept = g_->nest_placement;
        g_->nest_placement = &placement;
        // The flag is set after Make, so the grid is built as an ordinary one and just the draws
        // see it as nested.
        g_->view_flags2 |= RF_VIEW2_NESTED_CHILD;
        Draw(0);
        Draw(1);
        EXPECT_EQ(layer_.created, k.created);
        EXPECT_EQ(Sends(), k.sends);
        g_->view_flags2 &= ~RF_VIEW2_NESTED_CHILD;
        g_->nest_placement = kept;
        grid_.reset();
    }
}

TEST_F(OleObjects, ADrawBegunInsideTheFirstDrawsNothing)
{
    Make(Syntax(""));
    // The callback is a lambda without captures, so it reaches the fixture through a static.
    static OleObjects* self;
    self = this;
    // The layer runs this from within Show, while the draw of row 0 is still under way. If the
    // inner draw got as far as Show it would start the callback again, and so on without end; one
    // recorded show proves that it stopped earlier.
    layer_.inside_show = [](olet::Control*) { self->Draw(1); };
    Draw(0);
    EXPECT_EQ(Shows(), 1);
}

// An OLE object shown the size of the display covers the grid while it is drawn: a paint of the
// grid window begun inside its draw (a server repainting its container) paints nothing of the
// grid, not even the red square of its rows.
TEST_F(OleObjects, ASizeToDisplayObjectBeingDrawnCoversTheGrid)
{
    // The rectangle covers x 100 to 130 and y 5 to 35 of a row. Brush colour 255 is pure red,
    // since a COLORREF holds red in its lowest byte, and this is the colour searched for below.
    const std::string syntax = std::string(kHead) +
                               "rectangle(band=detail x='100' y='5' height='30' width='30' brush.hatch='6' "
                               "brush.color='255' pen.style='5' pen.width='1' pen.color='0' background.mode='2' "
                               "background.color='0')\n"
                               "ole(band=foreground name=cover x='0' y='0' width='50' height='30' sizetodisplay=1 "
                               "clientname=\"Chart\")\n" +
                               kRows;
    // Make is not used here, because it looks for an object named o in the detail band and this
    // object lies in the foreground band. The stored data is therefore attached by hand below.
    grid_ = std::make_unique<qwt::GridWindow>(host_, syntax.c_str(), WS_CHILD | WS_VISIBLE, 300, 120);
    g_ = grid_->instance();
    RF_GOB* cover = nullptr;
    for (RF_GOB* o = g_->foreground_band ? g_->foreground_band->first_object : nullptr; o; o = o->next)
        if (o->kind == RF_KIND_OLE)
            cover = o;
    ASSERT_NE(cover, nullptr);
    auto* block = static_cast<char*>(qwstg_alc(g_->stg, 4 + 4, g_->stg_pool));
    const int32_t n = 4;
    memcpy(block, &n, 4);
    memcpy(block + 4, kStored, 4);
    static_cast<RF_GOB_OLE*>(cover->part)->data = block;

    static int red_inside;
    static HWND window;
    // The value -1 means that the callback did not run. The check for 0 therefore fails both when
    // the rows were painted and when no paint was begun inside the draw.
    red_inside = -1;
    window = grid_->window();
    layer_.inside_show = [](olet::Control*) {
        // The inner paint gets a white canvas of its own, so red found on it can come from that
        // paint alone.
        qwt::RenderCanvas inner(300, 120, RGB(255, 255, 255));
        const RECT all{0, 0, 300, 120};
        rfPaintDC(window, inner.dc(), &all);
        red_inside = inner.BoundsOf(RGB(255, 0, 0)).right > 0 ? 1 : 0;
    };
    qwt::RenderCanvas outer(300, 120, RGB(255, 255, 255));
    const RECT all{0, 0, 300, 120};
    rfPaintDC(grid_->window(), outer.dc(), &all);
    EXPECT_EQ(red_inside, 0) << "the paint inside the object's draw painted the rows";
    // The callback is taken off so that the last paint is a plain one. It shows that the covering
    // ended with the draw; the point (110, 20) lies within the rectangle of the first row.
    layer_.inside_show = nullptr;
    red_inside = -1;
    qwt::RenderCanvas after(300, 120, RGB(255, 255, 255));
    rfPaintDC(grid_->window(), after.dc(), &all);
    EXPECT_EQ(after.Pixel(110, 20), RGB(255, 0, 0))
        << "once drawn the grid paints again" << after.SaveOnFailure("cover");
}

TEST_F(OleObjects, InPlaceActivationAndTheDeactivationRetry)
{
    Make(Syntax(""));
    Draw(0);
    void* control = layer_.Last();
    // The first word is the notification's code and the rest are zero. The second argument of the
    // call is the object, the same pointer the control was given as its context.
    int32_t record[QWROI_NOTIFY_WORDS] = {18};
    EXPECT_EQ(RF_ole_control_notify(record, object_), 0);
    EXPECT_EQ(host_.Codes().back(), RF_NOTIFY_OLE_UI_ACTIVATED);
    EXPECT_EQ(g_->view_flags2 & RF_VIEW2_OLE_INPLACE, RF_VIEW2_OLE_INPLACE);
    RF_OLE_INPLACE* ip = rfOleGetControlInfo(grid_->window());
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(ip->active_object, object_);
    EXPECT_EQ(ip->active_control, control);
    EXPECT_EQ(ip->window, grid_->window());

    // From here on the layer refuses to deactivate the control, until the answer is set back to 0.
    layer_.deactivate_answer = QWROI_PACK(QWROI_CANNOT_DEACTIVATE, QWROI_FAILED);
    // The call returns 0 although the object stays active, so the result alone does not tell
    // whether it worked. The last argument, 5, comes back as lParam of the retry message.
    EXPECT_EQ(rfOleDeactivate(grid_->window(), 0, 5), 0);
    EXPECT_EQ(ip->active_object, object_) << "the object stays active";
    MSG m;
    // The filter names this one message and takes it off the queue, so the later check would find
    // a message posted anew, not this one.
    ASSERT_TRUE(PeekMessageA(&m, grid_->window(), RF_MSG_OLE_DEACTIVATE_RETRY, RF_MSG_OLE_DEACTIVATE_RETRY, PM_REMOVE));
    EXPECT_EQ(m.lParam, 5);
    // the retry refused again posts nothing more
    DispatchMessageA(&m);
    EXPECT_FALSE(PeekMessageA(&m, grid_->window(), RF_MSG_OLE_DEACTIVATE_RETRY, RF_MSG_OLE_DEACTIVATE_RETRY, PM_REMOVE));

    layer_.deactivate_answer = 0;
    // The refused retry posted nothing more, so the message is sent directly. This time the layer
    // agrees, and the active object and the in-place flag are both cleared.
    EXPECT_EQ(SendMessageA(grid_->window(), RF_MSG_OLE_DEACTIVATE_RETRY, 0, 0), 0);
    EXPECT_EQ(ip->active_object, nullptr);
    EXPECT_EQ(g_->view_flags2 & RF_VIEW2_OLE_INPLACE, 0u);
    EXPECT_EQ(rfOleDeactivate(grid_->window(), 0, 0), 0) << "nothing active";
}

TEST_F(OleObjects, NotificationAnswers)
{
    Make(Syntax("sizetodisplay=1"));
    Draw(0);
    auto* entry = static_cast<RF_OLE_CONTROL_ENTRY*>(part_->controls[0]);
    // A known rectangle replaces the drawn one, so the answers below can be checked against fixed
    // numbers.
    entry->rect = RECT{10, 20, 110, 70};
    RF_OLE_INPLACE* ip = rfOleGetControlInfo(grid_->window());
    ip->host_menu_count = 3;
    host_.Clear();
    // Word 0 takes the code, word 2 the input and the first result, and word 7 the value the
    // function returned. The record is static, so the pointer stays valid after the call, but the
    // next ask overwrites it: read one answer before asking again.
    auto ask = [this](int code, int32_t in = 0) {
        static int32_t record[QWROI_NOTIFY_WORDS];
        memset(record, 0, sizeof record);
        record[0] = code;
        record[2] = in;
        record[7] = RF_ole_control_notify(record, object_);
        return record;
    };
    // The record's words are 32 bits wide. A window handle survives the cast, because Windows
    // keeps handles within 32 significant bits.
    EXPECT_EQ(ask(50)[2], static_cast<int32_t>(reinterpret_cast<intptr_t>(grid_->window())));
    EXPECT_EQ(ask(49)[2], static_cast<int32_t>(reinterpret_cast<intptr_t>(host_.window())));
    // A rectangle comes back in words 2 to 5 as left, top, right, bottom, so word 5 is the bottom,
    // 70.
    int32_t* r = ask(52);
    EXPECT_EQ(r[2], 10) << "not in place: the rectangle as drawn";
    EXPECT_EQ(r[5], 70);
    // in place, a sizetodisplay object's rectangle is in the parent's client coordinates
    g_->view_flags2 |= RF_VIEW2_OLE_INPLACE;
    // The grid's place in the parent is added to the rectangle: 10 + 7 = 17 and 20 + 9 = 29.
    MoveWindow(grid_->window(), 7, 9, 300, 120, FALSE);
    r = ask(53);
    EXPECT_EQ(r[2], 17);
    EXPECT_EQ(r[3], 29);
    RECT parent{};
    GetClientRect(host_.window(), &parent);
    r = ask(54);
    EXPECT_EQ(r[2], 1) << "the parent's client rectangle shrunk by 1";
    EXPECT_EQ(r[4], parent.right - 1);
    g_->view_flags2 &= ~RF_VIEW2_OLE_INPLACE;
    // The same question as above, now out of place, leaves word 2 at 0, where the shrunk rectangle
    // would have given 1.
    EXPECT_EQ(ask(54)[2], 0);
    EXPECT_EQ(ask(73)[2], 3);
    EXPECT_EQ(host_.Codes().back(), RF_NOTIFY_OLE_MENU_COUNT);
    // The number is just compared as a pointer. The answer goes the other way here: the control's
    // value is stored in the in-place record and the host is notified.
    ask(74, 0x1234);
    EXPECT_EQ(ip->menu_table, reinterpret_cast<void*>(0x1234));
    EXPECT_EQ(host_.Codes().back(), RF_NOTIFY_OLE_MENU_TABLE);
    EXPECT_EQ(ask(82)[2], 0) << "sizetodisplay";
    EXPECT_EQ(ask(84)[2], 0);
    EXPECT_EQ(ask(87)[2], 1);
    EXPECT_EQ(ask(60)[7], 1) << "colours and fonts are left to the control";
    EXPECT_EQ(ask(63)[7], 1);
    // Without an object as context there is nothing to answer for, and the call returns 0.
    EXPECT_EQ(RF_ole_control_notify(r, nullptr), 0);
}

TEST_F(OleObjects, BorderSpaceInAndOutOfAnMdiFrame)
{
    Make(Syntax(""));
    Draw(0);
    // The grid lies at (0, 20) in its host, so there are 20 pixels of room above it and none to
    // its left.
    MoveWindow(grid_->window(), 0, 20, 300, 120, FALSE);
    RF_OLE_INPLACE* ip = rfOleGetControlInfo(grid_->window());
    // Words 2 to 5 carry the space wanted at the left, top, right and bottom. An answer of 0
    // grants it and 1 refuses it.
    auto border = [this](int l, int t, int rr, int b) {
        int32_t record[QWROI_NOTIFY_WORDS] = {71, 0, l, t, rr, b};
        return RF_ole_control_notify(record, object_);
    };
    EXPECT_EQ(border(0, 20, 0, 0), 0) << "20 pixels above the grid";
    EXPECT_EQ(border(0, 21, 0, 0), 1) << "more room above than there is";
    EXPECT_EQ(border(1, 0, 0, 0), 1);

    HWND frame_child = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 10, 10, host_.window(), nullptr, nullptr, nullptr);
    // Inside a frame, room is made by resizing the frame's child window and not by measuring the
    // space around the grid.
    ip->in_mdi_frame = 1;
    ip->frame_child = frame_child;
    RECT c{};
    GetClientRect(host_.window(), &c);
    struct Case {
        int ocx;
        RECT expected;
    };
    // Both cases ask for 4, 6, 4, 10. In a client area of W x H the first gives 4, 6, W - 4, H -
    // 10. The second gives 3, 5, W - 3, H - 9.
    const Case cases[] = {
        {1, {4, 6, c.right - 8 + 4, c.bottom - 16 + 6}},                  // exactly inside the border
        {0, {3, 5, 3 + c.right + 2 - 8, 5 + c.bottom + 2 - 16}},          // one pixel larger each side
    };
    for (const Case& k : cases) {
        layer_.is_ocx = k.ocx;
        EXPECT_EQ(border(4, 6, 4, 10), 0);
        RECT w{};
        GetWindowRect(frame_child, &w);
        // The window rectangle is in screen coordinates. Converting it as two points brings both
        // corners into the host's client coordinates, in which the cases are written.
        MapWindowPoints(nullptr, host_.window(), reinterpret_cast<POINT*>(&w), 2);
        EXPECT_EQ(w.left, k.expected.left) << k.ocx;
        EXPECT_EQ(w.top, k.expected.top);
        EXPECT_EQ(w.right, k.expected.right);
        EXPECT_EQ(w.bottom, k.expected.bottom);
    }
    DestroyWindow(frame_child);
}

TEST_F(OleObjects, TheObjectSiteAnswersAsTheGridDoes)
{
    Make(Syntax(""));
    Draw(0);
    // The pointer is borrowed from the control, so the test releases just the reference that its
    // own query adds.
    IROIControlSite* site = layer_.Last()->site;
    ASSERT_NE(site, nullptr);
    // references: the layer holds one
    IUnknown* unknown = nullptr;
    EXPECT_EQ(site->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(site));
    void* other = reinterpret_cast<void*>(1);
    EXPECT_EQ(site->QueryInterface(IID_IDataObject, &other), static_cast<HRESULT>(0x80004002L));
    EXPECT_EQ(other, nullptr);
    // The layer's reference and the one from the query make 2, and this release leaves 1. Had the
    // failed query added one, the answer would be 2.
    EXPECT_EQ(unknown->Release(), 1u) << "the failed query left the count alone";

    // The flag starts at 7, a value the site does not give, so a 0 or 1 afterwards was written by
    // the call.
    int flag = 7;
    HWND w = nullptr;
    EXPECT_EQ(site->GetDoc(&w, &flag), S_OK);
    EXPECT_EQ(w, host_.window());
    EXPECT_EQ(flag, 0);
    // The result says not implemented (0x80004001 is E_NOTIMPL), yet the window is delivered. A
    // caller has to look at the out values too.
    EXPECT_EQ(site->Window(&w, &flag), static_cast<HRESULT>(0x80004001L));
    EXPECT_EQ(w, grid_->window());
    flag = 7;
    EXPECT_EQ(site->InPlaceDeactivated(&flag), static_cast<HRESULT>(0x80004001L));
    EXPECT_EQ(flag, 0) << "not implemented, and handled";
    EXPECT_EQ(site->ForeColor(nullptr, &flag), S_OK);
    EXPECT_EQ(flag, 1) << "colours are left to the control";
    int on = -1;
    EXPECT_EQ(site->DesignFlagA(&on, &flag), S_OK);
    EXPECT_EQ(on, 1) << "not sizetodisplay";

    // in an MDI frame: no. 39 still the grid's parent, no. 41 the top-level window
    HWND top = CreateWindowA("STATIC", "", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr);
    HWND mid = CreateWindowA("STATIC", "", WS_CHILD, 0, 0, 50, 50, top, nullptr, nullptr, nullptr);
    // The grid now sits two levels deep, in mid and that in top, so its direct parent and its
    // top-level window differ and the two answers can be told apart.
    SetParent(grid_->window(), mid);
    rfOleGetControlInfo(grid_->window())->in_mdi_frame = 1;
    site->GetDoc(&w, &flag);
    EXPECT_EQ(w, mid);
    site->FrameWindow(&w, &flag);
    EXPECT_EQ(w, top);
    // The grid must go back to its host first, because destroying top destroys its child windows
    // as well and would take the grid's window with them.
    SetParent(grid_->window(), host_.window());
    DestroyWindow(top);

    // UI activation through the site
    host_.Clear();
    EXPECT_EQ(site->OnUIActivate(&flag), S_OK);
    EXPECT_EQ(host_.Codes(), (std::vector<int>{RF_NOTIFY_OLE_UI_ACTIVATED}));
    EXPECT_EQ(rfOleGetControlInfo(grid_->window())->active_object, object_);
}

TEST_F(OleObjects, ASiteGoesWithItsLastReference)
{
    Make(Syntax(""));
    // Counted after Make, so the difference below is what making a site adds: one block, which its
    // last release gives back.
    const long before = qwt::HeapBlocks();
    olet::Control control;
    // The control is a local that the layer did not make, so it is entered among the live ones by
    // hand before the site is handed to it. It is taken out again below, so that the layer keeps
    // no address of a local.
    layer_.live.push_back(&control);
    IUnknown* site = rfOleMakeObjectSite(object_, &control);
    ASSERT_NE(site, nullptr);
    EXPECT_EQ(qwt::HeapBlocks(), before + 1);
    layer_.live.pop_back();
    EXPECT_EQ(site->Release(), 0u);
    EXPECT_EQ(qwt::HeapBlocks(), before);
    // a control that does not take the site leaves nothing behind
    EXPECT_EQ(rfOleMakeObjectSite(object_, nullptr), nullptr);
    EXPECT_EQ(qwt::HeapBlocks(), before);
}

TEST_F(OleObjects, TemporaryStorageIsANewFileOfTheGridStorage)
{
    Make(Syntax(""));
    wchar_t* name = rfCreateTempStorage(g_);
    ASSERT_NE(name, nullptr);
    // the grid storage's own compound file, committed, in the temporary folder
    EXPECT_NE(GetFileAttributesW(name), INVALID_FILE_ATTRIBUTES);
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    // The name must start with the whole temporary folder. Comparing that many characters leaves
    // the file's own name, which is not known beforehand, out of the test.
    EXPECT_EQ(wcsncmp(name, folder, wcslen(folder)), 0);
    DeleteFileW(name);
    // The name was allocated in the grid's storage and belongs to the caller, who frees it there,
    // after the deletion that still needs it.
    qwstg_fee(g_->stg, name);
}

// The making of the file gives back the reference of the thread's OLE record it took: the test's
// own reference is the last one, and its release ends the record (0) as it did before.
TEST_F(OleObjects, TemporaryStorageGivesBackItsOleReference)
{
    Make(Syntax(""));
    // This first pair, with nothing in between, records what the release of the test's own
    // reference returns. The second pair has the making of the file in between, and a reference
    // kept by it would change the answer.
    QWROI_Init();
    const long alone = QWROI_Term();
    QWROI_Init();
    wchar_t* name = rfCreateTempStorage(g_);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(QWROI_Term(), alone);
    DeleteFileW(name);
    qwstg_fee(g_->stg, name);
}

} // namespace

namespace {

// The OLE object under a point: only an object of a band other than the detail band that has its
// control, its rectangle's edges included; the clicked row is cleared either way.
TEST_F(OleObjects, TheObjectUnderAPointIsOneOfTheBandsOutsideTheRows)
{
    // The header is 50 high, so its object covers y 5 to 35, and the detail object of the first
    // row begins at 50 + 5 = 55. The point (20, 60) therefore lies on the detail object.
    Make("release 9;\nrowframe(units=1)\nheader(height=50)\ndetail(height=40)\n"
         "table(column=(type=long name=a) column=(type=char(10) name=b))\n"
         "ole(band=detail name=o x='10' y='5' width='50' height='30' clientname=\"Chart\")\n"
         "ole(band=header name=h x='100' y='5' width='50' height='30' clientname=\"Chart\")\n" +
         std::string(kRows));
    RF_GOB* header = nullptr;
    // The search goes through the objects of the whole grid, because Object looks in the detail
    // band alone.
    for (int i = 0; i < g_->object_count; ++i)
        if (g_->object_order[i]->name && strcmp(g_->object_order[i]->name, "h") == 0)
            header = g_->object_order[i];
    ASSERT_TRUE(header);
    auto* part = static_cast<RF_GOB_OLE*>(header->part);
    void* control[1] = {&data_}; /* only its presence counts */
    // A row other than 0 is set so that the clearing shows, even on a call that finds no object.
    g_->click_row = 3;
    EXPECT_EQ(rfOleObjectAtPoint(g_, 100, 5), nullptr) << "no control yet";
    EXPECT_EQ(g_->click_row, 0);
    part->control_count = 1;
    part->controls = control;
    // The rectangle runs from (100, 5) to (150, 35). Both corners hit, while 151, 36 and 99 are
    // each one pixel outside.
    const struct {
        int x, y;
        bool hit;
    } points[] = {{100, 5, true}, {150, 35, true}, {125, 20, true}, {151, 20, false}, {125, 36, false}, {99, 5, false},
                  {20, 60, false} /* the detail object's place */};
    for (const auto& p : points)
        EXPECT_EQ(rfOleObjectAtPoint(g_, p.x, p.y), p.hit ? header : nullptr) << p.x << "," << p.y;
    // The list is a local array whose entry is no real control, so it is taken away before the
    // grid is torn down and goes through its objects' controls.
    part->control_count = 0;
    part->controls = nullptr;
}

} // namespace
