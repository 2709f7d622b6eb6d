// The rich-text presentation's callbacks against the library stand-in beside the engine: the
// window procedure (WM_CREATE through the library, other messages to its control record's
// procedure, WM_DESTROY to the library before the grid goes), the scroll bars of the style, the
// field descriptions, the input field's notification 256, units, print settings, the notification
// words and a grid destroyed by its host during a notification.
#include <gtest/gtest.h>
#include <windows.h>

#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "grid/data/data.h"
#include "grid/data/item_text.h"
#include "grid/view/view.h"
#include "tests/grid_window/grid_window_env.h"
#include "tests/support/grid_host.h"

namespace {

std::vector<UINT> g_seen;
WNDPROC g_library = nullptr;
RF_INSTANCE* g_grid = nullptr;
bool g_alive_at_destroy = false;

LRESULT CALLBACK Recorder(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    g_seen.push_back(message);
    if (message == WM_DESTROY)
        g_alive_at_destroy = rfIsInstance(g_grid) != 0;
    return CallWindowProcA(g_library, window, message, wparam, lparam);
}

class RichText : public ::testing::Test {
protected:
    RichText()
    {
        std::string syntax = gw::kSyntax;
        syntax.insert(syntax.find('\n') + 1, "rowframe(units=1)\n");
        grid_ = qwt::CompileGrid(syntax.c_str());
        grid_->presentation_style = RF_STYLE_RICHTEXT;
        grid_->richtext_settings = &settings_;
        window_ = rfCreateWindow("qwrf90", "", WS_CHILD, 0, 0, 100, 100, host_.window(), nullptr, nullptr, grid_);
        g_grid = grid_;
        g_seen.clear();
    }
    ~RichText() override
    {
        if (window_ && IsWindow(window_))
            DestroyWindow(window_);
    }
    // The library's control record of the window.
    unsigned char* Record() const
    {
        HGLOBAL block = GetPropA(window_, "RTC");
        void** words = block ? static_cast<void**>(GlobalLock(block)) : nullptr;
        auto* record = words ? static_cast<unsigned char*>(words[0]) : nullptr;
        if (words)
            GlobalUnlock(block);
        return record;
    }
    void RecordMessages()
    {
        memcpy(&g_library, Record() + 390, sizeof g_library);
        const WNDPROC recorder = Recorder;
        memcpy(Record() + 390, &recorder, sizeof recorder);
    }
    RF_GOB* Column(const char* name) const
    {
        for (RF_GOB* o = grid_->detail_band->first_object; o; o = o->next)
            if (o->name && strcmp(o->name, name) == 0)
                return o;
        return nullptr;
    }
    qwt::GridHost host_;
    RF_RICHTEXT_SETTINGS settings_{};
    RF_INSTANCE* grid_ = nullptr;
    HWND window_ = nullptr;
};

TEST_F(RichText, TheLibrarysProcedureGetsTheMessagesAndSeesDestroyFirst)
{
    ASSERT_NE(window_, nullptr);
    ASSERT_NE(Record(), nullptr) << "WM_CREATE reached the library";
    RecordMessages();
    SendMessageA(window_, WM_USER + 5, 0, 0);
    EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), WM_USER + 5), g_seen.end());
    DestroyWindow(window_);
    EXPECT_NE(std::find(g_seen.begin(), g_seen.end(), static_cast<UINT>(WM_DESTROY)), g_seen.end());
    EXPECT_TRUE(g_alive_at_destroy) << "the library sees WM_DESTROY before the grid goes";
    EXPECT_FALSE(rfIsInstance(grid_));
    window_ = nullptr;
}

TEST_F(RichText, TheStyleShowsTheControlsScrollBars)
{
    ASSERT_NE(Record(), nullptr);
    const int32_t on = 1, off = 0;
    const struct {
        int32_t h, v;
        LONG bars;
    } cases[] = {{off, off, 0}, {on, off, WS_HSCROLL}, {off, on, WS_VSCROLL}, {on, on, WS_HSCROLL | WS_VSCROLL}};
    for (const auto& t : cases) {
        memcpy(Record() + 116, &t.h, 4);
        memcpy(Record() + 120, &t.v, 4);
        EXPECT_EQ(rfRichTextWindowStyle(window_) & (WS_HSCROLL | WS_VSCROLL), t.bars) << t.h << t.v;
    }
}

TEST_F(RichText, FieldDescriptions)
{
    RF_GOB* a = Column("a");
    ASSERT_NE(a, nullptr);
    char sentinel[] = "unset";
    RF_RTE_COLUMN_INFO info{};
    info.format = sentinel;
    EXPECT_EQ(rfrte_column(window_, a, &info), 1);
    EXPECT_STREQ(info.name, "a");
    EXPECT_EQ(info.flags & RF_RTE_VISIBLE, 0) << "no visibility attribute";
    EXPECT_EQ(info.flags & RF_RTE_TAB_STOP, RF_RTE_TAB_STOP);
    EXPECT_EQ(info.width, 50);
    EXPECT_EQ(info.object, a);
    EXPECT_EQ(info.format, sentinel) << "no format: left as it was";
    EXPECT_EQ(rfrte_next_column(a), Column("b"));
    EXPECT_STREQ(rfrte_column_name(a, 2), "b");
    EXPECT_EQ(rfrte_column_name(a, 9), nullptr);
    EXPECT_EQ(rfrte_column_updateable(a, 1), 1);
    EXPECT_EQ(rfrte_column(host_.window(), a, &info), 0) << "not a grid window";
}

TEST(RichTextFormat, ABlobColumnGivesAnEmptyText)
{
    qwt::GridHost host;
    RF_RICHTEXT_SETTINGS settings{};
    RF_INSTANCE* grid = qwt::CompileGrid("release 9;\ndetail(height=20)\n"
                                         "table(column=(type=blob name=p) column=(type=char(10) name=c))\n"
                                         "data(\"x\" \"y\")\n");
    ASSERT_NE(grid, nullptr);
    grid->presentation_style = RF_STYLE_RICHTEXT;
    grid->richtext_settings = &settings;
    HWND window = rfCreateWindow("qwrf90", "", WS_CHILD, 0, 0, 100, 100, host.window(), nullptr, nullptr, grid);
    ASSERT_NE(window, nullptr);
    long result = 5;
    char* text = rfrte_format_column(window, nullptr, 1, 0, &result);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "");
    EXPECT_EQ(result, 0);
    qwstg_fee(grid->stg, text);
    text = rfrte_format_column(window, nullptr, 2, 7, &result);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "") << "a row that does not exist";
    qwstg_fee(grid->stg, text);
    DestroyWindow(window);
}

TEST_F(RichText, TheInputFieldsNotificationDecides)
{
    grid_->event_mask[0] |= 0x00200000u;
    RF_GOB* list = Column("a");
    const struct {
        long host, answer;
        const char* stored;
    } cases[] = {{0, 1, "42"}, {1, 0, "2"}, {2, 1, "2"}};
    for (const auto& t : cases) {
        host_.Answer(256, t.host);
        host_.Clear();
        EXPECT_EQ(rfrte_update_inputfield(window_, 2, 2, "42", list, 1, 0), t.answer) << t.host;
        EXPECT_EQ(host_.Codes(), (std::vector<int>{256}));
        EXPECT_EQ(host_.Notifications()[0].args[0], 2u);
        char* text = rfItemEditText(grid_, 1, 2);
        EXPECT_STREQ(text, t.stored) << t.host;
        qwstg_fee(grid_->stg, text);
        if (t.host == 0) {
            char* reset = qwstg_strdup(grid_->stg, "2", grid_->stg_pool);
            int valid = 1;
            rfRowStoreItem(grid_, 1, 2, rfTextToItemValue(grid_, reset, 1, 2, nullptr, &valid, 0));
            qwstg_fee(grid_->stg, reset);
        }
    }
}

TEST_F(RichText, UnitsNotificationWordsAndRowsOfAWindowThatIsNoGrid)
{
    EXPECT_EQ(rfrte_set_units(window_, 1000), 1);
    EXPECT_EQ(grid_->units, 2);
    rfrte_set_units(window_, 999);
    EXPECT_EQ(grid_->units, 3);
    grid_->event_args[5] = 77;
    EXPECT_EQ(rfrte_set_notifyarg(window_, 6, 5), 0);
    EXPECT_EQ(rfrte_set_notifyarg(window_, -1, 5), 0);
    EXPECT_EQ(grid_->event_args[5], 77u);
    EXPECT_EQ(rfrte_set_notifyarg(window_, 5, 9), 1);
    EXPECT_EQ(grid_->event_args[5], 9u);
    EXPECT_EQ(rfrte_insert_row(host_.window(), 1), -5);
    EXPECT_EQ(rfrte_delete_row(host_.window(), 1), 0);
}

TEST_F(RichText, PrintSettingsOutAndBack)
{
    grid_->print_margin_left = 11;
    grid_->print_margin_bottom = 44;
    grid_->print_copies = 3;
    grid_->print_orientation = 2;
    grid_->view_flags2 |= 0x00080000u | 0x00000080u;
    unsigned char bytes[62];
    memset(bytes, 0xEE, sizeof bytes);
    EXPECT_EQ(rfrte_print_info(window_, reinterpret_cast<RF_RTE_PRINT_INFO*>(bytes)), 1);
    auto word = [&](int at) { int32_t v; memcpy(&v, bytes + at, 4); return v; };
    auto half = [&](int at) { int16_t v; memcpy(&v, bytes + at, 2); return v; };
    EXPECT_EQ(word(16), 11);
    EXPECT_EQ(word(28), 44);
    EXPECT_EQ(half(32), 3);
    EXPECT_EQ(half(40), 2);
    EXPECT_EQ(word(42), 1) << "collate";
    EXPECT_EQ(word(54), 0) << "prompt";
    EXPECT_EQ(word(58), 1) << "no dialogs";
    EXPECT_EQ(bytes[50], 0xEE) << "offset 50 is not written";

    RF_RTE_PRINT_INFO in{};
    in.orientation = 1;
    in.paper_size = 9;
    in.paper_source = 4;
    in.prompt = 1;
    char name[] = "labels";
    in.document_name = name;
    EXPECT_EQ(rfrte_print_info_set(window_, &in), 1);
    EXPECT_EQ(grid_->print_orientation, 1);
    EXPECT_EQ(grid_->print_paper_size, 9);
    EXPECT_EQ(grid_->print_paper_source, 4);
    EXPECT_TRUE(grid_->view_flags2 & 0x10000000u);
    ASSERT_NE(grid_->print_document_name, nullptr);
    EXPECT_STREQ(grid_->print_document_name, "labels");
    EXPECT_NE(grid_->print_document_name, name) << "a copy";
}

TEST_F(RichText, AGridDestroyedDuringANotificationMarksTheSaveArea)
{
    host_.OnNotify(0x123, [](HWND grid) { DestroyWindow(grid); });
    int32_t area[4] = {5, 5, 5, 5};
    EXPECT_EQ(rfrte_terminate_check(window_, area), 0);
    EXPECT_EQ(area[0], 0);
    EXPECT_EQ(rfrte_notify(window_, 0x123), 0);
    EXPECT_EQ(area[0], 1);
    EXPECT_FALSE(IsWindow(window_));
    window_ = nullptr;
}

} // namespace
