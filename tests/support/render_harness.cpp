// The rendering harness of the presentation tests (render_harness.h).
#include "tests/support/render_harness.h"

#include <cstring>

namespace qwt {

// Gives tests three ways to see what drawing code did. RenderCanvas lets GDI draw into a bitmap
// whose memory the probes read directly. RecordMetafile runs a callback against an enhanced
// metafile, then has onRecord sort the records into a MetafileRecord. RecordingRenderer notes each
// call's arguments and passes the call on to the real screen renderer, whose answer it returns.
RenderCanvas::RenderCanvas(int width, int height, COLORREF background)
    : width_(width), height_(height), background_(background), dc_(CreateCompatibleDC(nullptr))
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; /* top-down */
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a pixel the rows need no padding, so a row is exactly width pixels long and Pixel
    // can index with y * width_ + x.
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<const uint32_t*>(bits);
    old_ = SelectObject(dc_, bitmap_);
    RECT all{0, 0, width, height};
    HBRUSH brush = CreateSolidBrush(background);
    FillRect(dc_, &all, brush);
    DeleteObject(brush);
}

RenderCanvas::~RenderCanvas()
{
    // A bitmap cannot be deleted properly while it is selected into a DC, so the original one goes
    // back first.
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
}

COLORREF RenderCanvas::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || !bits_)
        return CLR_INVALID;
    // GDI may batch drawing calls; without the flush the memory could lack the latest ones.
    GdiFlush();
    uint32_t bgrx = bits_[y * width_ + x];
    // Red is stored as 0x00FF0000 and comes back as RGB(255, 0, 0), which is 0x000000FF.
    return RGB((bgrx >> 16) & 0xFF, (bgrx >> 8) & 0xFF, bgrx & 0xFF);
}

RECT RenderCanvas::BoundsOf(COLORREF colour) const
{
    // Starts inside out, so the first match sets all four sides. Right and bottom are exclusive: a
    // lone pixel at (10, 10) gives {10, 10, 11, 11}.
    RECT box{width_, height_, 0, 0};
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            if (Pixel(x, y) == colour) {
                box.left = x < box.left ? x : box.left;
                box.top = y < box.top ? y : box.top;
                box.right = x + 1 > box.right ? x + 1 : box.right;
                box.bottom = y + 1 > box.bottom ? y + 1 : box.bottom;
            }
    // Any match makes right at least 1, so 0 means that none was found.
    if (box.right == 0)
        return RECT{0, 0, 0, 0};
    return box;
}

bool RenderCanvas::HasInk(const RECT& area) const
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            COLORREF c = Pixel(x, y);
            // Parts of the area beyond the canvas read as CLR_INVALID and do not count as ink.
            if (c != CLR_INVALID && c != background_)
                return true;
        }
    return false;
}

std::string RenderCanvas::SaveOnFailure(const std::string& name) const
{
    // WritePng gets the bitmap memory itself, so pending drawing must have reached it.
    GdiFlush();
    std::string path = name + ".png";
    return WritePng(path, bits_, width_, height_) ? "the canvas is in " + path : "the canvas could not be written";
}

namespace {

int CALLBACK onRecord(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM data)
{
    // The pointer RecordMetafile passes to the enumeration; the records arrive in the order they
    // were written.
    auto* out = reinterpret_cast<MetafileRecord*>(data);
    out->types.push_back(record->iType);
    switch (record->iType) {
    case EMR_EXTCREATEFONTINDIRECTW:
        out->fonts.push_back(reinterpret_cast<const EMREXTCREATEFONTINDIRECTW*>(record)->elfw.elfLogFont);
        break;
    case EMR_EXTTEXTOUTW: {
        auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        // offString counts bytes from the start of the record, hence the BYTE pointer. The length
        // comes from nChars, not from a terminator.
        const auto* chars = reinterpret_cast<const wchar_t*>(reinterpret_cast<const BYTE*>(record) + t->emrtext.offString);
        std::wstring wide(chars, t->emrtext.nChars);
        // The first call measures and the second fills; empty text gives n = 0 and stays empty.
        int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
        std::string text(static_cast<size_t>(n), 0);
        WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), text.data(), n, nullptr, nullptr);
        out->texts.push_back({text, {t->emrtext.ptlReference.x, t->emrtext.ptlReference.y}, t->emrtext.fOptions,
                              {t->emrtext.rcl.left, t->emrtext.rcl.top, t->emrtext.rcl.right, t->emrtext.rcl.bottom}});
        break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
        auto* b = reinterpret_cast<const EMRCREATEBRUSHINDIRECT*>(record);
        out->brushes.push_back({b->lb.lbStyle, b->lb.lbColor, static_cast<ULONG_PTR>(b->lb.lbHatch)});
        break;
    }
    case EMR_CREATEPEN:
        out->pens.push_back(reinterpret_cast<const EMRCREATEPEN*>(record)->lopn);
        break;
    case EMR_RECTANGLE: {
        const RECTL& r = reinterpret_cast<const EMRRECTANGLE*>(record)->rclBox;
        out->rectangles.push_back({r.left, r.top, r.right, r.bottom});
        break;
    }
    case EMR_SELECTOBJECT: ++out->selections; break;
    case EMR_EXTSELECTCLIPRGN: case EMR_INTERSECTCLIPRECT: ++out->clip_regions; break;
    case EMR_LINETO: case EMR_POLYLINE16: case EMR_POLYLINE: ++out->lines; break;
    case EMR_BITBLT: case EMR_STRETCHBLT: case EMR_STRETCHDIBITS: ++out->blits; break;
    default: break;
    }
    // Zero would stop the enumeration after this record.
    return 1;
}

} // namespace

MetafileRecord RecordMetafile(const std::function<void(HDC dc)>& draw, int width, int height)
{
    HDC screen = GetDC(nullptr);
    /* the frame in hundredths of a millimetre for the size in screen pixels */
    RECT frame{0, 0, MulDiv(width, GetDeviceCaps(screen, HORZSIZE) * 100, GetDeviceCaps(screen, HORZRES)),
               MulDiv(height, GetDeviceCaps(screen, VERTSIZE) * 100, GetDeviceCaps(screen, VERTRES))};
    HDC dc = CreateEnhMetaFileA(screen, nullptr, &frame, nullptr);
    ReleaseDC(nullptr, screen);
    MetafileRecord record;
    // Without a metafile DC the callback is not run and the record stays empty.
    if (!dc)
        return record;
    draw(dc);
    // Closing ends the DC and yields the handle that can be enumerated, so all drawing must be
    // done by now.
    HENHMETAFILE metafile = CloseEnhMetaFile(dc);
    // With no target DC the records are only handed to the callback, not drawn.
    EnumEnhMetaFile(nullptr, metafile, onRecord, &record, nullptr);
    DeleteEnhMetaFile(metafile);
    return record;
}

int32_t RecordingRenderer::drawText(HDC dc, const char* text, int length, RECT* rect, UINT format)
{
    Call call;
    call.what = "drawText";
    // A negative length means the text ends at its terminator, as with DrawText.
    if (text)
        call.text.assign(text, length < 0 ? strlen(text) : static_cast<size_t>(length));
    // Copied before the base call, since a measuring format such as DT_CALCRECT can change the
    // caller's rectangle.
    if (rect)
        call.rect = *rect;
    call.flags = format;
    calls.push_back(call);
    return rf_render_to_screen::drawText(dc, text, length, rect, format);
}

int32_t RecordingRenderer::updateWindow(HWND window)
{
    Call call;
    call.what = "updateWindow";
    calls.push_back(call);
    return rf_render_to_screen::updateWindow(window);
}

int32_t RecordingRenderer::invalidateRect(HWND window, const RECT* rect, BOOL erase)
{
    Call call;
    call.what = "invalidateRect";
    if (rect)
        call.rect = *rect;
    // A null rectangle leaves call.rect all zero; this flag tells it from an empty rectangle.
    call.whole = rect == nullptr;
    call.erase = erase;
    calls.push_back(call);
    return rf_render_to_screen::invalidateRect(window, rect, erase);
}

} // namespace qwt
