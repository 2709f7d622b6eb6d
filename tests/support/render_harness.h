// The rendering harness of the presentation tests: a canvas to draw into and probe, a PNG writer
// for the canvas of a failing check, a recorder of what a drawing puts into an enhanced metafile,
// and a screen renderer that records its calls.
//
//     qwt::RenderCanvas canvas(200, 80, RGB(255, 255, 255));
//     draw(canvas.dc());
//     EXPECT_EQ(canvas.Pixel(10, 10), RGB(255, 0, 0));
//     EXPECT_EQ(canvas.BoundsOf(RGB(255, 0, 0)), (RECT{10, 10, 50, 30}));
//     EXPECT_TRUE(canvas.HasInk({60, 0, 200, 80})) << canvas.SaveOnFailure("text");
//
//     qwt::MetafileRecord rec = qwt::RecordMetafile([](HDC dc) { DrawTextA(dc, ...); });
//     EXPECT_EQ(rec.texts[0].text, "abc");
//     EXPECT_EQ(rec.fonts[0].lfHeight, -19);
//
// Colours are compared as fixture colours only; text is asserted by its bounding box, never by its
// pixels (the faces Wine realises differ from the ones asked for).
#ifndef QW_TESTS_SUPPORT_RENDER_HARNESS_H
#define QW_TESTS_SUPPORT_RENDER_HARNESS_H

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "grid/view/rendering_engine.h"
#include "tests/support/png_file.h"

namespace qwt {

// A 32-bpp top-down DIB section with its memory DC, filled with the background colour.
class RenderCanvas {
public:
    RenderCanvas(int width, int height, COLORREF background);
    ~RenderCanvas();
    RenderCanvas(const RenderCanvas&) = delete;
    RenderCanvas& operator=(const RenderCanvas&) = delete;

    HDC dc() const { return dc_; }
    int width() const { return width_; }
    int height() const { return height_; }
    COLORREF background() const { return background_; }
    // The pixel as a COLORREF (the DIB's blue, green, red bytes turned round); CLR_INVALID outside.
    COLORREF Pixel(int x, int y) const;
    // The smallest rectangle holding every pixel of the colour (empty when there is none).
    RECT BoundsOf(COLORREF colour) const;
    // Whether the rectangle holds a pixel other than the background.
    bool HasInk(const RECT& area) const;
    // Writes the canvas as <name>.png beside the test program; answers a line naming the file, for
    // the message of a failing check.
    std::string SaveOnFailure(const std::string& name) const;

private:
    int width_, height_;
    COLORREF background_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    const uint32_t* bits_ = nullptr;
};

// What a drawing callback put into an enhanced metafile (screen reference), record by record.
struct MetafileText {
    std::string text;
    POINT reference;
    UINT options;
    RECT clip;
};
struct MetafileRecord {
    std::vector<LOGFONTW> fonts;       // every font created, as requested
    std::vector<MetafileText> texts;   // every text output
    std::vector<LOGBRUSH> brushes;
    std::vector<LOGPEN> pens;
    std::vector<RECT> rectangles;
    std::vector<DWORD> types;          // every record type, in order
    int selections = 0;
    int clip_regions = 0;
    int lines = 0;
    int blits = 0;
};
MetafileRecord RecordMetafile(const std::function<void(HDC dc)>& draw, int width = 400, int height = 300);

// A screen renderer that records its three calls before it makes them.
class RecordingRenderer : public rf_render_to_screen {
public:
    struct Call {
        std::string what;   // "drawText", "updateWindow", "invalidateRect"
        std::string text;
        RECT rect{};
        UINT flags = 0;
        BOOL erase = FALSE;
        bool whole = false; // invalidateRect of the whole window
    };
    explicit RecordingRenderer(RF_INSTANCE* grid) : rf_render_to_screen(grid) {}
    int32_t drawText(HDC dc, const char* text, int length, RECT* rect, UINT format) override;
    int32_t updateWindow(HWND window) override;
    int32_t invalidateRect(HWND window, const RECT* rect, BOOL erase) override;
    std::vector<Call> calls;
};

} // namespace qwt

#endif
