/* Test support of the grid data tests: a window of a test class whose extra word 0 holds a grid
 * instance, standing in for the grid window class until the presentation makes it. */
#ifndef QW_TESTS_GRID_DATA_GRID_TEST_WINDOW_H
#define QW_TESTS_GRID_DATA_GRID_TEST_WINDOW_H

#include <windows.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "grid/data/data.h"
#include "grid/data/item_text.h"

namespace qwt {

/* The class of the test grid windows (registered on first use): 4 extra bytes, default procedure. */
inline const char* gridTestWindowClass()
{
    static const char* const name = [] {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.cbWndExtra = 4;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "qwTestGridWindow";
        RegisterClassA(&wc);
        return wc.lpszClassName;
    }();
    return name;
}

/* A test grid window holding the instance (the instance's window becomes it). */
inline HWND makeGridTestWindow(RF_INSTANCE* instance, HWND parent, DWORD style, int id)
{
    HWND window = CreateWindowA(gridTestWindowClass(), "", style, 0, 0, 10, 10, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
    SetWindowLongA(window, 0, reinterpret_cast<LONG>(instance));
    instance->hwnd = window;
    return window;
}

/* A grid compiled from a syntax in a test grid window, with its name index built and the rows of
 * its data section loaded. */
struct CompiledGridWindow {
    explicit CompiledGridWindow(const char* syntax, DWORD style = WS_OVERLAPPED)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        inst = rfCompile(syntax, error, nullptr, 0);
        EXPECT_TRUE(inst) << error;
        w = makeGridTestWindow(inst, nullptr, style, 0);
        if (rfModelHooks().rebuild_name_index)
            rfModelHooks().rebuild_name_index(inst);
        rfLoadInitialRows(inst);
    }
    ~CompiledGridWindow()
    {
        inst->definition->tab_columns = nullptr;
        DestroyWindow(w);
        inst->hwnd = nullptr;
        inst->edit_hwnd = nullptr;
        rfFree(inst);
    }
    CompiledGridWindow(const CompiledGridWindow&) = delete;
    CompiledGridWindow& operator=(const CompiledGridWindow&) = delete;
    RF_INSTANCE* inst;
    HWND w;
};

/* A windowless grid compiled from a syntax and set up as a data store, whose host is told of every
 * notification (notified, with the code, in the derived host) and records the message boxes shown
 * while it lives; the first tab_count columns form the tab sequence and row 1 is current. One host
 * at a time. */
struct WindowlessHost {
    WindowlessHost(const char* syntax, int tab_count)
    {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        inst = rfCompile(syntax, error, nullptr, 0);
        EXPECT_TRUE(inst) << error;
        rfSetupInstance(inst);
        inst->view_flags2 &= ~RF_VIEW2_NO_MESSAGES;
        RF_DEFINITION* def = inst->definition;
        for (int i = 0; i < tab_count; ++i)
            tab.push_back(def->columns[i + 1].object);
        def->tab_columns = tab.data();
        def->tab_column_count = static_cast<int16_t>(tab_count);
        def->current_row = 0;
        current() = this;
        saved_box_ = osSetMessageBoxHook(&WindowlessHost::recordBox);
        DS_SetNotifyFunc(inst, &WindowlessHost::callback);
    }
    virtual ~WindowlessHost()
    {
        inst->definition->tab_columns = nullptr;
        DS_Destroy(inst);
        osSetMessageBoxHook(saved_box_);
        current() = nullptr;
    }
    WindowlessHost(const WindowlessHost&) = delete;
    WindowlessHost& operator=(const WindowlessHost&) = delete;
    /* The host's turn at a notification; rfSetRC answers it. */
    virtual void notified(int code) = 0;
    RF_INSTANCE* inst = nullptr;
    std::vector<RF_GOB*> tab;
    std::vector<std::string> boxes;

private:
    static WindowlessHost*& current()
    {
        static WindowlessHost* host = nullptr;
        return host;
    }
    static void CALLBACK callback(HWND, UINT, WPARAM wp, LPARAM, void*) { current()->notified(HIWORD(wp)); }
    static int QWAPI recordBox(const char* text, const char*, unsigned int)
    {
        current()->boxes.push_back(text);
        return IDOK;
    }
    OS_MESSAGEBOX_HOOK saved_box_ = nullptr;
};

} // namespace qwt

#endif
