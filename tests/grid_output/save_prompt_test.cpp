// The save dialog of SaveAs, answered by the foundation's file-dialog hook: the entry it opens with
// for the type asked, the hook and Help button it is given with the grid's save-as help topic, and
// the type a chosen entry sets (Windows metafile and PDF among them).
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <stdio.h>

#include <string>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/export/saveas/saveas.h"
#include "grid/model/model.h"

namespace {

// Answers the grid's save dialog from a hook, so the tests can check what the dialog was given and
// what a chosen entry leads to. The hook is a plain function, so it shares state with the tests
// through g_seen: a test fills in choose and name before calling rfSaveAsDispatch, and reads the
// recorded structure, topic and call count afterwards. The fixture resets that record and installs
// the hook before each test, then puts the previous hook back. Grid compiles a two-row grid that
// differs between tests only in its rowframe line.
struct Seen {
    OPENFILENAMEA ofn{};
    std::string help_topic;
    int calls = 0;
    DWORD choose = 0; /* 0: cancel */
    std::string name;
};
Seen g_seen;

int QWAPI answer(OPENFILENAMEA* ofn, int save)
{
    ++g_seen.calls;
    // Copied before nFilterIndex is overwritten below, so the tests see the entry the dialog
    // opened with. The copy is shallow: its pointers still refer to the caller's buffers.
    g_seen.ofn = *ofn;
    auto* grid = reinterpret_cast<RF_INSTANCE*>(ofn->lCustData);
    // A null topic is recorded as "(none)" and an empty one as "", which lets a test tell a
    // missing topic from an empty one.
    g_seen.help_topic = grid && grid->help_typeid ? grid->help_typeid : "(none)";
    // With choose left at 0 the hook returns 0, and the dispatch then reports -2.
    if (!save || !g_seen.choose)
        return 0;
    ofn->nFilterIndex = g_seen.choose;
    snprintf(ofn->lpstrFile, ofn->nMaxFile, "%s", g_seen.name.c_str());
    return 1;
}

class SavePrompt : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen{};
        previous_ = osSetFileDialogHook(answer);
    }
    void TearDown() override
    {
        osSetFileDialogHook(previous_);
        rfFree(grid_);
    }
    RF_INSTANCE* Grid(const char* rowframe)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        const std::string syntax = std::string("release 9;\n") + rowframe +
                                   "\ndetail(height=20)\ntable(column=(type=long name=a))\ndata(1 2)\n";
        grid_ = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_NE(grid_, nullptr) << error;
        if (grid_) {
            rfSetupInstance(grid_);
            grid_->view_flags2 &= ~RF_VIEW2_NO_DIALOGS; /* a store shows none unless asked */
        }
        return grid_;
    }
    OS_FILEDIALOG_HOOK previous_ = nullptr;
    RF_INSTANCE* grid_ = nullptr;
};

TEST_F(SavePrompt, TheDialogGetsTheHookTheGridAndItsSaveAsHelpTopic)
{
    ASSERT_NE(Grid("rowframe(units=1 help.file=\"h.hlp\" help.typeid.saveas=\"Saving rows\")"), nullptr);
    EXPECT_EQ(rfSaveAsDispatch(grid_, "", -2), -2) << "cancelled";
    ASSERT_EQ(g_seen.calls, 1);
    EXPECT_EQ(g_seen.ofn.nFilterIndex, 19u) << "Text with headers";
    EXPECT_TRUE(g_seen.ofn.Flags & OFN_ENABLEHOOK);
    EXPECT_TRUE(g_seen.ofn.Flags & OFN_SHOWHELP) << "the grid has a help file";
    EXPECT_TRUE(g_seen.ofn.Flags & OFN_OVERWRITEPROMPT);
    EXPECT_EQ(g_seen.ofn.lpfnHook, reinterpret_cast<LPOFNHOOKPROC>(RF_ImportDlgProc));
    EXPECT_EQ(g_seen.ofn.lCustData, reinterpret_cast<LPARAM>(grid_));
    EXPECT_EQ(g_seen.help_topic, "Saving rows");
}

TEST_F(SavePrompt, WithoutAHelpFileNoHelpButtonAndAnEmptyTopic)
{
    ASSERT_NE(Grid("rowframe(units=1 help.typeid.setsort=\"7\")"), nullptr);
    EXPECT_EQ(rfSaveAsDispatch(grid_, "", 13), -2);
    EXPECT_EQ(g_seen.ofn.nFilterIndex, 24u) << "Windows Metafile";
    EXPECT_FALSE(g_seen.ofn.Flags & OFN_SHOWHELP);
    EXPECT_EQ(g_seen.help_topic, "") << "the hook shows its default topic";
}

TEST_F(SavePrompt, TheChosenEntrySetsTheType)
{
    ASSERT_NE(Grid("rowframe(units=1)"), nullptr);
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    // Entry 18, "Text": tab-separated without headings, into the chosen name.
    g_seen.choose = 18;
    g_seen.name = std::string(folder) + "qw_save_prompt.txt";
    // The type asked is 0, so the tab-separated output comes from entry 18, which the hook chose.
    EXPECT_EQ(rfSaveAsDispatch(grid_, "", 0), 2);
    FILE* f = fopen(g_seen.name.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[32] = {};
    // Reading at most 31 of the 32 zeroed bytes keeps the text terminated for the comparison.
    fread(text, 1, sizeof text - 1, f);
    fclose(f);
    EXPECT_STREQ(text, "1\r\n2\r\n");
    DeleteFileA(g_seen.name.c_str());
}

} // namespace
