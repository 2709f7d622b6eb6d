/* The point symbols: the symbol bitmaps of the engine's resources (graph/symbol_bitmaps.txt), one
 * per graph and name, counted by the series and points holding them, and their stamping. */
#include "graph/symbols.h"

#include <mbstring.h>

#include "graph/graph_record.h"
#include "graph/names.h"
#include "graph/scene.h"

namespace qw::graph {

constexpr DWORD kSrcAnd = 0x8800C6, kSrcPaint = 0xEE0086, kSrcCopy = 0xCC0020;
constexpr uint32_t kReferenceTextColour = 0xFFFFFFFFu;

SymbolBitmap::~SymbolBitmap()
{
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

long bgrBitmapDraw(const SymbolBitmap* symbol, HDC ref, HDC dc, long x, long y, long width, long height,
                   uint32_t colour)
{
    if (!symbol || !symbol->source || !dc)
        return 0;
    HDC source = symbol->source;
    const int left = static_cast<short>(x - width / 2), top = static_cast<short>(y - height / 2);
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    const int bw = symbol->info.bmWidth, bh = symbol->info.bmHeight;
    const COLORREF text = GetTextColor(dc), back = GetBkColor(dc);
    const bool mono_bitmap = symbol->info.bmPlanes * symbol->info.bmBitsPixel == 1;
    const auto blit = [&](COLORREF t, COLORREF b, DWORD rop) {
        SetTextColor(dc, t);
        SetBkColor(dc, b);
        StretchBlt(dc, left, top, w, h, source, 0, 0, bw, bh, rop);
    };
    if (mono_bitmap && monochromeDevice(ref ? ref : dc)) {
        blit(RGB(0, 0, 0), RGB(255, 255, 255), kSrcAnd);
    } else if (mono_bitmap) {
        const COLORREF ink = colour == kReferenceTextColour ? GetTextColor(ref ? ref : dc) : colour & 0xFFFFFFu;
        blit(RGB(0, 0, 0), RGB(255, 255, 255), kSrcAnd);
        blit(ink, RGB(0, 0, 0), kSrcPaint);
    } else {
        blit(RGB(0, 0, 0), RGB(255, 255, 255), kSrcCopy);
    }
    SetTextColor(dc, text);
    SetBkColor(dc, back);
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
