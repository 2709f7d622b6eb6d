/* The point symbols: the symbol bitmaps of the engine's resources (graph/symbol_bitmaps.txt), one
 * per graph and name, counted by the series and points holding them, and their stamping. */
#include "graph/symbols.h"

#include <mbstring.h>

#include "graph/graph_record.h"
#include "graph/names.h"
#include "graph/scene.h"
#include "graph/text_output.h"

namespace qw::graph {

constexpr DWORD kSrcAnd = 0x8800C6, kSrcPaint = 0xEE0086, kSrcCopy = 0xCC0020;
/* P xor D, and S, xor P (S and D, or P where S is 0): the pattern where the source is 0, the
 * target where it is 1 */
constexpr DWORD kPatternThroughSource = 0xB8074A;
constexpr uint32_t kReferenceTextColour = 0xFFFFFFFFu;

SymbolBitmap::~SymbolBitmap()
{
    if (scaled_source) {
        SelectObject(scaled_source, scaled_old);
        DeleteDC(scaled_source);
    }
    if (scaled)
        DeleteObject(scaled);
    if (ink_brush)
        DeleteObject(ink_brush);
    if (source) {
        SelectObject(source, source_bitmap);
        DeleteDC(source);
    }
    if (bitmap)
        DeleteObject(bitmap);
}

std::shared_ptr<SymbolBitmap> bgrBitmapLoadShared(HINSTANCE module, SymbolBitmapList* list, const char* name)
{
    if (!list || !name || !*name)
        return nullptr;
    for (auto it = list->begin(); it != list->end();) {
        std::shared_ptr<SymbolBitmap> held = it->lock();
        if (!held) {
            it = list->erase(it);
            continue;
        }
        if (_mbscmp(reinterpret_cast<const unsigned char*>(held->name.c_str()),
                    reinterpret_cast<const unsigned char*>(name)) == 0)
            return held;
        ++it;
    }
    auto loaded = std::make_shared<SymbolBitmap>();
    loaded->bitmap = static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_MONOCHROME));
    if (!loaded->bitmap || !GetObjectA(loaded->bitmap, sizeof loaded->info, &loaded->info))
        return nullptr;
    loaded->source = CreateCompatibleDC(nullptr);
    if (!loaded->source)
        return nullptr;
    loaded->source_bitmap = SelectObject(loaded->source, loaded->bitmap);
    loaded->name = name;
    list->insert(list->begin(), loaded);
    return loaded;
}

namespace {

/* The context holding the two-colour bitmap of the symbol enlarged to w x h (no smaller than the
 * bitmap: an enlargement repeats pixels, the same in one step or two, where a reduction would
 * depend on the target's stretch mode), made on the first stamp of that size; null when it cannot
 * be made. */
HDC scaledSource(const SymbolBitmap& symbol, int w, int h)
{
    if (symbol.scaled_source && symbol.scaled_width == w && symbol.scaled_height == h)
        return symbol.scaled_source;
    if (!symbol.scaled_source) {
        symbol.scaled_source = CreateCompatibleDC(nullptr);
        if (!symbol.scaled_source)
            return nullptr;
        symbol.scaled_old = GetCurrentObject(symbol.scaled_source, OBJ_BITMAP);
    }
    const HBITMAP bitmap = CreateBitmap(w, h, 1, 1, nullptr);
    if (!bitmap)
        return nullptr;
    SelectObject(symbol.scaled_source, bitmap);
    if (symbol.scaled)
        DeleteObject(symbol.scaled);
    symbol.scaled = bitmap;
    symbol.scaled_width = symbol.scaled_height = 0;
    if (!StretchBlt(symbol.scaled_source, 0, 0, w, h, symbol.source, 0, 0, symbol.info.bmWidth,
                    symbol.info.bmHeight, kSrcCopy))
        return nullptr;
    symbol.scaled_width = w;
    symbol.scaled_height = h;
    return symbol.scaled_source;
}

/* A memory context drawing into a bitmap of 24 or 32 bits a pixel: one where a colour written
 * through a source, as text colour, and through a solid brush gives the same pixel. */
bool trueColourMemory(HDC dc)
{
    BITMAP b{};
    return GetObjectType(dc) == OBJ_MEMDC && GetObjectA(GetCurrentObject(dc, OBJ_BITMAP), sizeof b, &b) &&
           b.bmPlanes * b.bmBitsPixel >= 24;
}

HBRUSH inkBrush(const SymbolBitmap& symbol, COLORREF ink)
{
    if (symbol.ink_brush && symbol.ink_colour == ink)
        return symbol.ink_brush;
    if (symbol.ink_brush)
        DeleteObject(symbol.ink_brush);
    symbol.ink_brush = CreateSolidBrush(ink);
    symbol.ink_colour = ink;
    return symbol.ink_brush;
}

}  // namespace

StampDevices stampDevices(HDC ref, HDC dc)
{
    return {monochromeDevice(ref ? ref : dc), dc && trueColourMemory(dc)};
}

long bgrBitmapDraw(const SymbolBitmap* symbol, HDC ref, HDC dc, long x, long y, long width, long height,
                   uint32_t colour)
{
    if (!symbol || !symbol->source || !dc)
        return 0;
    return bgrBitmapStamp(symbol, stampDevices(ref, dc), ref, dc, x, y, width, height, colour);
}

long bgrBitmapStamp(const SymbolBitmap* symbol, const StampDevices& devices, HDC ref, HDC dc, long x, long y,
                    long width, long height, uint32_t colour, HeldAttrs* held)
{
    if (!symbol || !symbol->source || !dc)
        return 0;
    HDC source = symbol->source;
    const int left = static_cast<short>(x - width / 2), top = static_cast<short>(y - height / 2);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int bw = symbol->info.bmWidth, bh = symbol->info.bmHeight;
    const COLORREF text = held ? 0 : GetTextColor(dc), back = held ? 0 : GetBkColor(dc);
    const bool mono_bitmap = symbol->info.bmPlanes * symbol->info.bmBitsPixel == 1;
    /* a two-colour symbol enlarged is copied from its copy of the size */
    HDC const scaled = mono_bitmap && w >= bw && h >= bh && bw > 0 && bh > 0 ? scaledSource(*symbol, w, h) : nullptr;
    const auto blit = [&](COLORREF t, COLORREF b, DWORD rop) {
        if (held) {
            held->textColor(t);
            held->backColor(b);
        } else {
            SetTextColor(dc, t);
            SetBkColor(dc, b);
        }
        if (scaled)
            BitBlt(dc, left, top, w, h, scaled, 0, 0, rop);
        else
            StretchBlt(dc, left, top, w, h, source, 0, 0, bw, bh, rop);
    };
    if (mono_bitmap && devices.monochrome) {
        blit(RGB(0, 0, 0), RGB(255, 255, 255), kSrcAnd);
    } else if (mono_bitmap) {
        const COLORREF ink = colour != kReferenceTextColour ? colour & 0xFFFFFFu
                             : held && (!ref || ref == dc) ? held->originalTextColor()
                                                           : GetTextColor(ref ? ref : dc);
        /* into a true-colour bitmap the clearing and the painting of the symbol's pixels are one
         * copy through the ink's brush: the same pixels (but for the unused byte of 32-bit ones,
         * which the clearing zeroed) at half the copies */
        const bool through_brush = scaled && devices.true_colour;
        if (through_brush && held && held->heldBrush() == symbol->ink_brush && symbol->ink_colour != ink)
            held->restoreBrush(); /* the brush of another ink is deleted below: never while selected */
        const HBRUSH brush = through_brush ? inkBrush(*symbol, ink) : nullptr;
        if (brush && held && held->brush(brush)) {
            blit(RGB(0, 0, 0), RGB(255, 255, 255), kPatternThroughSource);
        } else if (const HGDIOBJ old_brush = brush ? SelectObject(dc, brush) : nullptr) {
            blit(RGB(0, 0, 0), RGB(255, 255, 255), kPatternThroughSource);
            SelectObject(dc, old_brush);
        } else {
            blit(RGB(0, 0, 0), RGB(255, 255, 255), kSrcAnd);
            blit(ink, RGB(0, 0, 0), kSrcPaint);
        }
    } else {
        blit(RGB(0, 0, 0), RGB(255, 255, 255), kSrcCopy);
    }
    if (!held) {
        SetTextColor(dc, text);
        SetBkColor(dc, back);
    }
    return 0;
}

const std::shared_ptr<SymbolBitmap>& symbolBitmap(Graph* g, SymbolHold* hold, long code)
{
    static const std::shared_ptr<SymbolBitmap> none;
    if (!g || !hold)
        return none;
    if (hold->code != code) {
        hold->code = code;
        hold->bitmap = code >= 1 && code <= 13
                           ? bgrBitmapLoadShared(bgrModule(), &g->symbol_bitmaps, bgrNameOfSymbol(code))
                           : nullptr;
    }
    return hold->bitmap;
}

PointSymbol pointSymbol(Graph* g, const Series& series, const Item* item)
{
    if (item && item->symbol != kSeriesStyle)
        return {item->symbol, symbolBitmap(g, &item->symbol_hold, item->symbol)};
    return {series.symbol, symbolBitmap(g, &series.symbol_hold, series.symbol)};
}

size_t loadedSymbolBitmaps(const Graph* g)
{
    size_t n = 0;
    for (const auto& w : g->symbol_bitmaps)
        n += w.expired() ? 0 : 1;
    return n;
}

}  // namespace qw::graph
