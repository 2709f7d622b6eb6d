/* The GDI cache of a graph and the fill and line selections of its shapes. Pens and brushes are
 * shared per graph by key, so that a hundred bars of one colour hold one brush; on a two-colour
 * device every fill becomes a black hatch on white, chosen from the colour's place in the default
 * colour cycle, so that series stay apart on paper. */
#include "graph/scene.h"

#include <algorithm>

namespace qw::graph {
namespace {

constexpr int kDefaultCycle = 16; /* the indices of the default colours a monochrome hatch looks up */

uint32_t rgbOf(uint32_t color) { return resolveColor(color) & 0xFFFFFFu; }

const uint32_t& styleColor(const Style& s, long selector)
{
    return selector == 1 ? s.back : selector == 2 ? s.shade : s.fore;
}

/* The hatch of a two-colour device for a colour: white for transparent or white colours, the
 * style's own pattern, else a pattern from the colour's place in the default cycle. */
long monoPattern(uint32_t color, long pattern, bool* white)
{
    *white = (color & kTransparent) || rgbOf(color) == 0xFFFFFF;
    if (*white)
        return 0;
    if (pattern)
        return pattern;
    const uint32_t rgb = rgbOf(color);
    for (int i = 0; i < kDefaultCycle; ++i)
        if (defaultColor(i) == rgb)
            return i % 6 + 1;
    return static_cast<long>((rgb & 1) % 6) + 1;
}

}  // namespace

GdiCache::~GdiCache()
{
    for (auto* list : {&brushes_, &pens_})
        for (auto& o : *list)
            DeleteObject(o->handle);
}

GdiObject* GdiCache::find(std::vector<std::unique_ptr<GdiObject>>& list, uint32_t color, long key)
{
    for (auto& o : list)
        if (o->color == color && o->key == key) {
            ++o->count;
            return o.get();
        }
    return nullptr;
}

GdiObject* GdiCache::brush(uint32_t color, long pattern)
{
    color = rgbOf(color);
    if (GdiObject* o = find(brushes_, color, pattern))
        return o;
    const int16_t hatch = static_cast<int16_t>(pattern & 0xFFFF);
    HGDIOBJ h = hatch ? CreateHatchBrush(hatch - 1, color) : CreateSolidBrush(color);
    if (!h)
        return nullptr;
    auto o = std::make_unique<GdiObject>(GdiObject{color, pattern, 1, h});
    brushes_.insert(brushes_.begin(), std::move(o));
    return brushes_.front().get();
}

GdiObject* GdiCache::pen(uint32_t color, long word)
{
    color = rgbOf(color);
    if (GdiObject* o = find(pens_, color, word))
        return o;
    HGDIOBJ h = CreatePen(word & 0xFF, static_cast<int8_t>((word >> 8) & 0xFF), color);
    if (!h)
        return nullptr;
    pens_.insert(pens_.begin(), std::make_unique<GdiObject>(GdiObject{color, word, 1, h}));
    return pens_.front().get();
}

long GdiCache::release(GdiObject* object)
{
    if (!object)
        return 0;
    if (--object->count > 0)
        return object->count;
    for (auto* list : {&brushes_, &pens_}) {
        auto it = std::find_if(list->begin(), list->end(), [&](auto& o) { return o.get() == object; });
        if (it != list->end()) {
            DeleteObject(object->handle);
            list->erase(it);
            break;
        }
    }
    return 0;
}

bool monochromeDevice(HDC ref)
{
    // A memory context is the bitmap it draws into; a fresh one (its 1 x 1 stock bitmap) only
    // measures, and counts as the device it was made for.
    if (GetObjectType(ref) == OBJ_MEMDC) {
        BITMAP b{};
        if (GetObjectA(GetCurrentObject(ref, OBJ_BITMAP), sizeof b, &b) && b.bmWidth * b.bmHeight > 1)
            return b.bmPlanes * b.bmBitsPixel == 1;
    }
    const int planes = GetDeviceCaps(ref, PLANES), bits = GetDeviceCaps(ref, BITSPIXEL);
    const int colours = GetDeviceCaps(ref, NUMCOLORS);
    const int depth = planes * bits;
    return depth >= 1 && depth <= 2 && colours <= 2 && colours != -1;
}

/* The cache keeps every object it hands out for the graph's life: a selection takes its object
 * and gives its count back at once, leaving the cache's own hold. */
static HGDIOBJ held(GdiObject* o)
{
    if (!o)
        return nullptr;
    if (o->count > 1)
        --o->count;
    return o->handle;
}

long selectFill(GdiCache& cache, HDC ref, HDC dc, SavedAttrs* saved, long selector, const Style& style)
{
    *saved = SavedAttrs{};
    saved->back_color = GetBkColor(ref);
    saved->back_mode = SetBkMode(dc, OPAQUE);
    if (selector < 0 || selector > 2)
        return -1;
    HGDIOBJ brush;
    if (monochromeDevice(ref)) {
        const uint32_t& c = style.fill ? style.back : selector == 2 ? style.shade : styleColor(style, selector);
        bool white;
        const long pattern = monoPattern(c, style.fill, &white);
        brush = white ? held(cache.brush(0xFFFFFF, 0)) : held(cache.brush(0, pattern));
        SetBkColor(dc, 0xFFFFFF);
    } else if (!style.fill) {
        brush = held(cache.brush(styleColor(style, selector), 0));
    } else {
        brush = held(cache.brush(style.back, style.fill));
        SetBkColor(dc, rgbOf(styleColor(style, selector)));
    }
    saved->brush = SelectObject(dc, brush);
    saved->pen = SelectObject(dc, held(cache.pen(style.back, 0)));
    return 0;
}

long selectLine(GdiCache& cache, HDC ref, HDC dc, SavedAttrs* saved, long selector, long pen_word,
                const Style& style)
{
    *saved = SavedAttrs{};
    saved->back_color = GetBkColor(ref);
    saved->back_mode = SetBkMode(dc, TRANSPARENT);
    if (selector < 0 || selector > 2)
        return -1;
    const uint32_t color = monochromeDevice(ref) ? 0 : styleColor(style, selector);
    saved->pen = SelectObject(dc, held(cache.pen(color, pen_word)));
    return 0;
}

void restoreFill(HDC dc, const SavedAttrs& saved)
{
    if (saved.pen)
        SelectObject(dc, saved.pen);
    if (saved.brush)
        SelectObject(dc, saved.brush);
    SetBkColor(dc, saved.back_color & 0xFFFFFF);
    if (saved.back_mode)
        SetBkMode(dc, saved.back_mode);
}

void restoreLine(HDC dc, const SavedAttrs& saved)
{
    if (saved.pen)
        SelectObject(dc, saved.pen);
    SetBkColor(dc, saved.back_color & 0xFFFFFF);
    if (saved.back_mode)
        SetBkMode(dc, saved.back_mode);
}

void fillRect(GdiCache& cache, const Style& style, HDC dc, long x, long y, long width, long height, bool frame)
{
    const RECT r{x, y, x + width, y + height};
    if (HGDIOBJ b = held(cache.brush(style.back, 0)))
        FillRect(dc, &r, static_cast<HBRUSH>(b));
    if (frame)
        if (HGDIOBJ f = held(cache.brush(style.fore, 0)))
            FrameRect(dc, &r, static_cast<HBRUSH>(f));
}

}  // namespace qw::graph
