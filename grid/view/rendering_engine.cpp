/* The rendering engines of the presentation: the three drawing calls that can fail, each with
 * its failure recorded in the engine's error record, and the screen engine's windowless and
 * nested-child rules. Relies on the object model's instance record and the data side's nesting
 * test. */
#include "grid/view/rendering_engine.h"

#include <new>
#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/paint/draw_service.h"
#include "grid/view/view.h"

namespace {
// Each wrapper makes its Win32 call, tells record whether it failed and returns the result
// unchanged, so the error record describes the latest such call. The engine also owns one draw
// service, which Init, themeChanged, adoptDrawService and the destructor delete or replace.
// rf_render_to_screen answers or redirects the window calls before they reach the base.
// rfScreenRendererSetup installs one screen engine in a grid, and rfScreenRendererRelease takes it
// out and deletes it.
constexpr DWORD kErrorTextMax = 500;
}

void* rf_rendering_engine::operator new(size_t size) noexcept { return QwHeap_malloc(size); }
void* rf_rendering_engine::operator new(size_t size, const std::nothrow_t&) noexcept { return QwHeap_malloc(size); }
void rf_rendering_engine::operator delete(void* block) noexcept { QwHeap_free(block); }

rf_rendering_engine::rf_rendering_engine(RF_INSTANCE* grid, void* request)
{
    error_.self = &error_;
    Init(grid, request);
}

rf_rendering_engine::~rf_rendering_engine()
{
    delete draw_service_;
    draw_service_ = nullptr;
    if (error_.text)
        LocalFree(error_.text);
}

void rf_rendering_engine::Init(RF_INSTANCE* grid, void* request)
{
    grid_ = grid;
    request_ = request;
    writer_ = nullptr;
    // reset runs Init on an engine that may already hold a service, so the old one is deleted
    // before its pointer is overwritten.
    delete draw_service_;
    draw_service_ = grid ? rfDrawServiceNew(grid->hwnd) : nullptr;
}

void rf_rendering_engine::themeChanged()
{
    if (draw_service_) {
        CRFCTRL_DrawService* service = draw_service_;
        if (rfThemeActive() && service->complete()) {
            service->OnThemeMessage(WM_THEMECHANGED, 0, 0);
            // Reopening may fail; a service that is no longer complete is dropped below, and the
            // next theme change then tries to make a new one.
            if (service->complete())
                return;
        }
        delete service;
        draw_service_ = nullptr;
        return;
    }
    if (grid_ && (draw_service_ = rfDrawServiceNew(grid_->hwnd)))
        InvalidateRect(grid_->hwnd, nullptr, TRUE);
}

void rf_rendering_engine::adoptDrawService(CRFCTRL_DrawService* service)
{
    // Adopting the service already held would otherwise delete it and keep a dangling pointer.
    if (service == draw_service_)
        return;
    delete draw_service_;
    draw_service_ = service;
}

void rf_rendering_engine::record(bool failed)
{
    if (error_.text) {
        LocalFree(error_.text);
        error_.text = nullptr;
    }
    if (!failed) {
        error_.code = 0;
        return;
    }
    error_.code = GetLastError();
    char* text = nullptr;
    // The system allocates the buffer, hence the address of the pointer as the buffer argument and
    // LocalFree as its release. Inserts are ignored because no arguments are passed.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error_.code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
    // A text of 620 characters gets its terminator at index 500 and keeps the first 500; testing n
    // first keeps the write inside the buffer.
    if (n && text && n > kErrorTextMax)
        text[kErrorTextMax] = 0;
    error_.text = n ? text : nullptr;
}

int32_t rf_rendering_engine::drawText(HDC dc, const char* text, int length, RECT* rect, UINT format)
{
    int result = DrawTextA(dc, text, length, rect, format);
    record(result < 1);
    return result;
}

int32_t rf_rendering_engine::updateWindow(HWND window)
{
    BOOL result = UpdateWindow(window);
    record(!result);
    return result;
}

int32_t rf_rendering_engine::invalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    BOOL result = InvalidateRect(window, rect, erase);
    record(!result);
    return result;
}

int32_t rf_rendering_engine::render() { return 0; }

void rf_rendering_engine::endPages(HWND, int32_t, int32_t) {}

void rf_rendering_engine::beginPages(HWND) {}

void rf_rendering_engine::reset()
{
    Init(grid_, request_);
}

namespace {
bool windowless(const RF_INSTANCE* grid) { return grid && (grid->style_flags & RF_WSF_WINDOWLESS); }
} // namespace

int32_t rf_render_to_screen::updateWindow(HWND window)
{
    // The caller sees 1 as success; the base is not called, so the error record keeps its earlier
    // state.
    if (windowless(grid_))
        return 1;
    return rf_rendering_engine::updateWindow(window);
}

int32_t rf_render_to_screen::invalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    if (windowless(grid_))
        return 1;
    /* a nested child draws inside the window of the grid that holds it */
    if (grid_ && window == grid_->hwnd && rfIsNestedChild(grid_) && GetParent(window))
        window = GetParent(window);
    return rf_rendering_engine::invalidateRect(window, rect, erase);
}

rf_render_to_screen* rfScreenRendererNew(RF_INSTANCE* grid)
{
    return new (std::nothrow) rf_render_to_screen(grid);
}

void rfScreenRendererDelete(rf_render_to_screen* renderer)
{
    delete renderer;
}

void rfScreenRendererSetup(RF_INSTANCE* grid)
{
    if (!grid->screen_renderer)
        grid->screen_renderer = rfScreenRendererNew(grid);
    grid->renderer = grid->screen_renderer;
}

void rfScreenRendererRelease(RF_INSTANCE* grid)
{
    // The current renderer is cleared only when it is the engine about to be deleted; another one
    // stays in place.
    if (grid->renderer == grid->screen_renderer)
        grid->renderer = nullptr;
    rfScreenRendererDelete(static_cast<rf_render_to_screen*>(grid->screen_renderer));
    grid->screen_renderer = nullptr;
}
