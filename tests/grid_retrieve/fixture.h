// A windowless grid compiled from a syntax text, its notifications recorded with their argument
// words, message boxes answered by a hook, and the host's answers a test's choice.
#ifndef QW_TESTS_GRID_RETRIEVE_FIXTURE_H
#define QW_TESTS_GRID_RETRIEVE_FIXTURE_H

#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>
#include "dlls/qwrfeng/wiring.h"
#include "grid/data/data.h"
#include "grid/data/database.h"
#include "grid/data/hooks.h"

namespace grtest {

/* The grid's message text (a progress text in word 0). */
constexpr int kMessageText = 2338;

struct Notice {
    int code;
    uint32_t words[5];
    std::string text;  // word 2 (error texts) or word 3 (SQL) as text, when the code carries one
    std::string sql;   // word 3 of a database error
};

class GridHost {
public:
    explicit GridHost(const std::string& syntax)
    {
        current() = this;
        previous_box_ = osSetMessageBoxHook(&GridHost::box);
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid = rfCompile(syntax.c_str(), error, nullptr, 0);
        EXPECT_TRUE(grid) << error;
        if (!grid)
            return;
        rfSetupInstance(grid);
        /* the boxes a windowed grid shows go to the hook */
        grid->view_flags2 &= ~RF_VIEW2_NO_DIALOGS;
        DS_SetNotifyFunc(grid, &GridHost::callback);
    }
    ~GridHost()
    {
        if (grid && rfIsInstance(grid))
            DS_Destroy(grid);
        osSetMessageBoxHook(previous_box_);
        current() = nullptr;
    }
    /* Asks for the codes with the grid's event-flag words. */
    void want(uint32_t first, uint32_t second = 0)
    {
        grid->event_mask[0] = first;
        grid->event_mask[1] = second;
    }
    std::vector<int> codes() const
    {
        std::vector<int> out;
        for (const Notice& n : notices)
            out.push_back(n.code);
        return out;
    }
    int count(int code) const
    {
        int n = 0;
        for (const Notice& x : notices)
            n += x.code == code;
        return n;
    }
    int32_t rows() const { return grid->definition->buffers[RF_PRIMARY].count; }
    std::string text(long row, int column) const
    {
        char out[256] = {};
        long r = rfGetItemTextWorker(grid, row, column, out, sizeof out - 1, RF_PRIMARY, 0);
        return r == RF_E_NULL ? "<null>" : out;
    }

    RF_INSTANCE* grid = nullptr;
    std::vector<Notice> notices;
    std::vector<std::string> boxes;
    /* The host's answer per code (the default answers 0). */
    std::function<long(int code)> on_code;

private:
    static GridHost*& current()
    {
        static GridHost* host = nullptr;
        return host;
    }
    static int QWAPI box(const char* text, const char* caption, unsigned int)
    {
        if (GridHost* h = current())
            h->boxes.push_back(std::string(caption ? caption : "") + "|" + (text ? text : ""));
        return IDOK;
    }
    static void CALLBACK callback(HWND, UINT, WPARAM wparam, LPARAM, void*)
    {
        GridHost* h = current();
        if (!h)
            return;
        Notice n{HIWORD(wparam), {}, {}, {}};
        memcpy(n.words, h->grid->event_args, sizeof n.words);
        if (n.code == RFN_DBERROR && n.words[2])
            n.sql = reinterpret_cast<const char*>(n.words[2]);
        if (n.code == RFN_DBERROR && n.words[1])
            n.text = reinterpret_cast<const char*>(n.words[1]);
        else if (n.code == RFN_SQL && n.words[2])
            n.text = reinterpret_cast<const char*>(n.words[2]);
        else if (n.code == kMessageText && n.words[0])
            n.text = reinterpret_cast<const char*>(n.words[0]);
        h->notices.push_back(n);
        if (h->on_code)
            rfSetRC(nullptr, h->on_code(n.code), h->grid);
    }
    OS_MESSAGEBOX_HOOK previous_box_ = nullptr;
};

inline const bool kWiring = (qw::qwrfeng::install_wiring(), true);

}  // namespace grtest

#endif
