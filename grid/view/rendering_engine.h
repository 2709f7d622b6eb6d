/* The rendering engines: the small objects through which the grid's painter reaches the three
 * drawing calls that can fail (drawing text, updating a window, invalidating a rectangle), each
 * recording the last failure. rf_rendering_engine is the base the save-as engines derive from;
 * rf_render_to_screen is the engine every grid window gets at creation. Relies on the object
 * model's instance record and on GDI/USER32 only. */
#ifndef QW_GRID_VIEW_RENDERING_ENGINE_H
#define QW_GRID_VIEW_RENDERING_ENGINE_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include <new>

struct RF_INSTANCE;
class CRFCTRL_DrawService;

/* The last drawing failure: its code (0 after a success) and the system's text of it (null then). */
struct RF_RENDER_ERROR {
    RF_RENDER_ERROR* self;
    uint32_t code;
    char* text;
};

class rf_rendering_engine {
public:
    rf_rendering_engine(RF_INSTANCE* grid, void* request);
    virtual ~rf_rendering_engine();
    rf_rendering_engine(const rf_rendering_engine&) = delete;
    rf_rendering_engine& operator=(const rf_rendering_engine&) = delete;
    /* Engines live on the shared heap, as the grid records that hold them do; null when it is out
     * of memory (the engine is then not made). */
    static void* operator new(size_t size) noexcept;
    static void* operator new(size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* block) noexcept;

    virtual int32_t drawText(HDC dc, const char* text, int length, RECT* rect, UINT format);
    virtual int32_t updateWindow(HWND window);
    virtual int32_t invalidateRect(HWND window, const RECT* rect, BOOL erase);
    virtual int32_t render();
    virtual void reset();
    /* After the column strips changed: the page pass ends and starts again (nothing on the screen;
     * the table renderers collect their pages anew). */
    virtual void endPages(HWND window, int32_t a, int32_t b);
    virtual void beginPages(HWND window);

    /* Stores the grid and the request, clears the writer and attaches a themed draw service of
     * the grid's window when themed drawing is in force (rfDrawServiceNew); the engine owns it. */
    void Init(RF_INSTANCE* grid, void* request);
    /* WM_THEMECHANGED: a held service reopens its themes (and invalidates the window) while
     * themed drawing stays in force, and is dropped when it ends; one is made when it begins. */
    void themeChanged();

    /* Replaces the held service by the given one, which the engine owns from then on (null drops
     * it): a seam through which a watching service stands in for the real one. */
    void adoptDrawService(CRFCTRL_DrawService* service);

    RF_INSTANCE* grid() const { return grid_; }
    CRFCTRL_DrawService* drawService() const { return draw_service_; }
    const RF_RENDER_ERROR& lastError() const { return error_; }

protected:
    /* After a drawing call: failed records GetLastError and its text, else clears the record. */
    void record(bool failed);

    RF_INSTANCE* grid_ = nullptr;
    void* request_ = nullptr;
    void* writer_ = nullptr;
    CRFCTRL_DrawService* draw_service_ = nullptr;
    RF_RENDER_ERROR error_{};
};

/* The screen engine: a windowless grid neither updates nor invalidates (both answer 1); a nested
 * child's own window is invalidated through the window of the grid that holds it. */
class rf_render_to_screen : public rf_rendering_engine {
public:
    explicit rf_render_to_screen(RF_INSTANCE* grid) : rf_rendering_engine(grid, nullptr) {}
    int32_t updateWindow(HWND window) override;
    int32_t invalidateRect(HWND window, const RECT* rect, BOOL erase) override;
};

/* Makes the screen engine of a grid (null when memory ran out) and destroys it. */
rf_render_to_screen* rfScreenRendererNew(RF_INSTANCE* grid);
void rfScreenRendererDelete(rf_render_to_screen* renderer);
/* The screen engine of a grid set up without a window, made once: both its current and its screen
 * renderer, so that its repaints and updates go nowhere; and its deletion with such a grid. */
void rfScreenRendererSetup(RF_INSTANCE* grid);
void rfScreenRendererRelease(RF_INSTANCE* grid);

#endif
