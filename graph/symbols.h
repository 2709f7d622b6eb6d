/* The point symbols: the engine's monochrome symbol bitmaps, loaded once per graph and resource
 * name and shared by the series and data points that show them, and their stamping in a colour.
 * Relies on the engine's module for the resources (BGR_Init) and on the graph record. */
#ifndef QW_GRAPH_SYMBOLS_H
#define QW_GRAPH_SYMBOLS_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qw::graph {

struct Graph;

/* One loaded symbol bitmap, selected into a memory context of its own that every stamp copies
 * from; its last user's release deletes both. */
struct SymbolBitmap {
    std::string name;
    HBITMAP bitmap = nullptr;
    BITMAP info{};
    HDC source = nullptr;
    HGDIOBJ source_bitmap = nullptr; /* what the context held before */
    /* The bitmap enlarged to the size last stamped, in a context of its own: stamps of that size
     * copy it as it is, which costs less than stretching the bitmap again at every stamp. */
    mutable HBITMAP scaled = nullptr;
    mutable HDC scaled_source = nullptr;
    mutable HGDIOBJ scaled_old = nullptr;
    mutable int scaled_width = 0, scaled_height = 0;
    /* The solid brush of the colour last stamped in with one copy (bgrBitmapDraw). */
    mutable HBRUSH ink_brush = nullptr;
    mutable COLORREF ink_colour = 0;
    SymbolBitmap() = default;
    SymbolBitmap(const SymbolBitmap&) = delete;
    SymbolBitmap& operator=(const SymbolBitmap&) = delete;
    ~SymbolBitmap();
};

/* The graph's loaded symbol bitmaps, one per resource name, held by their users. */
using SymbolBitmapList = std::vector<std::weak_ptr<SymbolBitmap>>;

/* What a series or data point holds of its symbol: the code the bitmap was taken for and the
 * bitmap (none for code 0, 88 and codes without a bitmap). */
struct SymbolHold {
    long code = 0;
    std::shared_ptr<SymbolBitmap> bitmap;
};

/* The bitmap of that resource name in the list, or a new one loaded from the module (monochrome)
 * and put in the list; null when it does not load, leaving nothing in the list. */
std::shared_ptr<SymbolBitmap> bgrBitmapLoadShared(HINSTANCE module, SymbolBitmapList* list, const char* name);

/* Stamps the bitmap stretched to width x height centred on (x, y): on a two-colour reference
 * device black on white (SRCAND); on a colour device its black pixels in the colour (0xFFFFFFFF:
 * the reference device's text colour) and the rest left as it was (SRCAND, then SRCPAINT); a colour
 * bitmap copied. The target's text and background colours are kept. 0. */
long bgrBitmapDraw(const SymbolBitmap* symbol, HDC ref, HDC dc, long x, long y, long width, long height,
                   uint32_t colour);
/* What a stamp asks of its contexts: whether the reference device has two colours, and whether
 * the target is a memory context over a bitmap of 24 or 32 bits a pixel. */
struct StampDevices {
    bool monochrome = false;
    bool true_colour = false;
};
StampDevices stampDevices(HDC ref, HDC dc);
/* bgrBitmapDraw with the contexts' answers read before (a paint reads them once for its shapes);
 * with held (dc's), the colours and brush it sets stay held for the next stamp. */
class HeldAttrs;
long bgrBitmapStamp(const SymbolBitmap* symbol, const StampDevices& devices, HDC ref, HDC dc, long x, long y,
                    long width, long height, uint32_t colour, HeldAttrs* held = nullptr);

/* The bitmap of a built-in symbol code (1 to 13) for the holder, taken again when the code
 * changed since the last call; null for other codes or when the bitmap does not load. */
const std::shared_ptr<SymbolBitmap>& symbolBitmap(Graph* g, SymbolHold* hold, long code);

/* The symbol a point shows (its own code, or the series' for 88; the series' own without a point)
 * with that symbol's bitmap. */
struct Series;
struct Item;
struct PointSymbol {
    long code = 0;
    std::shared_ptr<SymbolBitmap> bitmap;
};
PointSymbol pointSymbol(Graph* g, const Series& series, const Item* item);

/* How many symbol bitmaps of the graph are loaded now. */
size_t loadedSymbolBitmaps(const Graph* g);

}  // namespace qw::graph

#endif
