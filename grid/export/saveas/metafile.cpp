/* Metafile output: a grid drawn, all of its rows on one page, into a Windows metafile (wrapped as a
 * metafile picture for the clipboard and OLE) or an enhanced metafile, and save-as type 13, which
 * writes the enhanced drawing as a placeable Windows metafile file. The drawing is the grid's own
 * paint pass aimed at the recording; the grid's paging and window extent are put back afterwards.
 * Relies on the presentation's layout and paint pass (grid/view) and the full state of a grid
 * (grid/export/saved) for a windowless grid. */
#include "grid/export/saveas/saveas.h"

#include <windows.h>

#include <string.h>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/expr/eval/eval.h"
#include "grid/export/saved/saved.h"
#include "grid/model/model.h"
#include "grid/view/view.h"

namespace {

/* The enhanced metafile's description: the application part, then an empty picture part. */
constexpr char kDescription[] = "Quillenworks Rowframe Enhanced Metafile\0\0";
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;
constexpr uint16_t kPlaceableUnitsPerInch = 1000;
// Both sides of a drawing must stay below this: 32767 is accepted, 32768 is refused. The bound
// keeps extents within a signed 16-bit number, which is what the records of a Windows metafile
// hold for a coordinate.
constexpr int32_t kLargestExtent = 32768;

/* What the drawing changes on the grid and puts back. */
struct SavedView {
    uint32_t view_flags, view_flags2;
    int16_t client_width, client_height;
    int32_t detail_area_height;
    int32_t hscroll_x, vscroll_y, page_offset_y;
    int32_t preview_page, preview_sub_page, print_across_index, print_page;
    // Unlike the fields above, these two come from the definition, not from the instance.
    int32_t first_row, last_row;
};

// The initializer is positional, so its values must follow the order of the fields in SavedView.
// Many neighbours share a type, and a swapped pair would still compile.
SavedView saveView(RF_INSTANCE* g)
{
    RF_DEFINITION* d = g->definition;
    return SavedView{g->view_flags,         g->view_flags2,         g->client_width,  g->client_height,
                     g->detail_area_height, g->hscroll_x,           g->vscroll_y,     g->page_offset_y,
                     g->preview_page,       g->preview_sub_page,    g->print_across_index, g->print_page,
                     d->first_visible_row,  d->last_visible_row};
}

// Undoes the changes of drawInto, which calls it both after a finished drawing and after one
// refused for its size. Flags, caches and scroll values go back first, then the window extent;
// pages and row positions are laid out last because they are worked out from the rest.
void restoreView(RF_INSTANCE* g, const SavedView& s)
{
    RF_DEFINITION* d = g->definition;
    g->view_flags2 &= ~RF_VIEW2_METAFILE;
    // Brushes and pictures cached while recording are dropped here, as drawInto drops the earlier
    // ones, so that neither mode reuses what was made for the other.
    rfFreeBrushCache(g, 0);
    rfFreePictureCache(g);
    g->hscroll_x = s.hscroll_x;
    g->vscroll_y = s.vscroll_y;
    g->page_offset_y = s.page_offset_y;
    g->preview_page = s.preview_page;
    g->preview_sub_page = s.preview_sub_page;
    g->print_across_index = s.print_across_index;
    g->print_page = s.print_page;
    d->first_visible_row = s.first_row;
    d->last_visible_row = s.last_row;
    // drawInto cleared the preview flag. It is set again before the scale is computed, and both
    // come before the layout below.
    if (s.view_flags & RF_VIEW_PRINT_PREVIEW) {
        g->view_flags |= RF_VIEW_PRINT_PREVIEW;
        rfDeviceScale(g);
    }
    rfSetScrollSteps(g, s.client_width, s.client_height);
    // Put back after rfSetScrollSteps, the order drawInto uses too, so that the saved height is
    // the one in place when the pages are laid out.
    g->detail_area_height = s.detail_area_height;
    rfLayoutPages(g, nullptr);
    rfUpdateRowPositions(g);
    if (g->hwnd && IsWindow(g->hwnd)) {
        // UpdateWindow paints at once, so a grid with a window has been asked to show its own view
        // again before the caller goes on.
        InvalidateRect(g->hwnd, nullptr, TRUE);
        UpdateWindow(g->hwnd);
    }
}

/* The first graph object sized to its display gives the drawing's height. */
int32_t graphHeight(RF_INSTANCE* g, RF_GOB* o, void* data)
{
    return rfGraphSizeToDisplayHeight(g, o, static_cast<int32_t*>(data));
}

bool hasObjects(const RF_BAND* b) { return b && b->first_object; }

/* The height of the whole drawing in device units: every row laid out on one page, with the bands
 * around them. */
int32_t drawingHeight(RF_INSTANCE* g, HDC screen)
{
    int32_t graph = 0;
    if (rfForEachObject(g, &graph, graphHeight, RF_KIND_GRAPH))
        return rfUnitsToDeviceY(g, graph);
    // Summed in 64 bits because many rows can pass the 32-bit range. A larger sum is cut to
    // 0x7FFFFFFF, which drawInto refuses unless the caller gave an extent; a wrapped sum could
    // pass as a small height.
    int64_t h = rfLayoutPages(g, screen);
    for (RF_BAND* b = g->header_bands; b; b = b->next)
        h += rfBandDeviceHeight(g, b);
    h += rfBandDeviceHeight(g, g->footer_band);
    // A summary band without objects adds nothing, even if it has a height of its own.
    if (hasObjects(g->summary_band))
        h += rfBandDeviceHeight(g, g->summary_band);
    for (RF_GROUP* group = g->groups; group; group = group->next)
        h += rfBandDeviceHeight(g, group->trailer_band);
    return h > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int32_t>(h);
}

// The caller sets enhanced before drawInto, which fills in the rest. After success dc is still
// open, and the caller must close it with the call for its kind to get the metafile. After a
// failure dc is null and nothing is left to close.
struct Recording {
    HDC dc = nullptr;
    bool enhanced = false;
    int32_t width = 0, height = 0;
};

/* Draws the grid into a new recording; false (the recording discarded) when the drawing is too
 * large. */
bool drawInto(RF_INSTANCE* g, Recording* rec, long width, long height)
{
    rec->dc = rec->enhanced ? CreateEnhMetaFileA(nullptr, nullptr, nullptr, kDescription)
                            : CreateMetaFileA(nullptr);
    if (!rec->dc)
        return false;
    const SavedView saved = saveView(g);
    g->view_flags2 |= RF_VIEW2_METAFILE;
    g->view_flags &= ~RF_VIEW_PRINT_PREVIEW;
    rfFreeBrushCache(g, 0);
    rfFreePictureCache(g);
    HDC screen = GetDC(nullptr);

    RF_DEFINITION* d = g->definition;
    const int32_t rows = rfPrimaryRowCount(g);
    // Marks all rows as visible, whatever part the window shows: ten rows give 0 and 9, no rows
    // give -1 and -1.
    d->first_visible_row = rows > 0 ? 0 : -1;
    d->last_visible_row = rows > 0 ? rows - 1 : -1;
    g->vscroll_y = g->hscroll_x = g->page_offset_y = 0;
    g->preview_page = 0;

    int32_t h = drawingHeight(g, screen);
    if (rec->enhanced && g->presentation_style == RF_STYLE_GRAPH)
        rfSetScrollSteps(g, GetDeviceCaps(screen, HORZRES), GetDeviceCaps(screen, VERTRES));
    rfComputeReportWidth(g);
    // Widened to 64 bits before the 8 is added, so a content width near the 32-bit limit is cut to
    // the maximum and does not turn negative.
    int64_t w = static_cast<int64_t>(g->content_width) + 8;
    if (w > 0x7FFFFFFF)
        w = 0x7FFFFFFF;
    // A caller's extent counts only when both numbers are nonzero; 600 by 0 still gives the
    // measured size.
    if (width != 0 && height != 0) {
        w = width;
        h = height;
    }
    rec->width = static_cast<int32_t>(w);
    rec->height = h;
    if (rec->width >= kLargestExtent || rec->height >= kLargestExtent || rec->width < 0 || rec->height < 0) {
        ReleaseDC(nullptr, screen);
        restoreView(g, saved);
        // A recording context is ended by closing it, which yields a metafile that must be deleted
        // in turn. Each kind has its own pair of calls.
        if (rec->enhanced)
            DeleteEnhMetaFile(CloseEnhMetaFile(rec->dc));
        else
            DeleteMetaFile(CloseMetaFile(rec->dc));
        rec->dc = nullptr;
        return false;
    }
    // An enhanced graph keeps the screen-sized extent set above; other drawings use their own
    // size.
    if (!(rec->enhanced && g->presentation_style == RF_STYLE_GRAPH))
        rfSetScrollSteps(g, rec->width, rec->height);
    g->detail_area_height = rec->height;
    if (!rec->enhanced) {
        SetMapMode(rec->dc, MM_ANISOTROPIC);
        // The window extent is stored in the metafile, so a program that plays it can scale the
        // drawing by choosing its own viewport.
        SetWindowExtEx(rec->dc, rec->width, rec->height, nullptr);
    }
    /* every row on the one page, laid out again for the extent just set */
    rfLayoutPages(g, screen);
    // Set a second time so that the range covers all rows when painting starts, whatever the
    // layout left there.
    d->first_visible_row = rows > 0 ? 0 : -1;
    d->last_visible_row = rows > 0 ? rows - 1 : -1;

    HRGN clip = CreateRectRgn(0, 0, 0x7FFFFFF, 0x7FFFFFF);
    RF_PAINT_CONTEXT c;
    rfPaintContextInit(&c, rec->dc);
    // The recording context must outlive the paint context, because the callers of drawInto close
    // it afterwards to get the metafile.
    c.caller_dc = 1;
    c.ref_hdc = screen;
    c.update_region = clip;
    c.paint_rect = RECT{0, 0, rec->width, rec->height};
    rfPaint(g, &c);
    c.ref_hdc = nullptr;
    rfPaintContextEnd(&c);
    ReleaseDC(nullptr, screen);
    if (clip)
        DeleteObject(clip);
    restoreView(g, saved);
    return true;
}

// Gives null for anything but a live window that holds a grid with a definition. saveView and
// drawInto use the definition without checking it.
RF_INSTANCE* gridOfWindow(HWND window)
{
    if (!window || !IsWindow(window))
        return nullptr;
    RF_INSTANCE* g = rfFromWindow(window);
    return g && rfIsInstance(g) && g->definition ? g : nullptr;
}

bool writeAll(OS_FILE* file, const void* bytes, size_t size)
{
    return osFileWrite(file, bytes, static_cast<unsigned long>(size)) == static_cast<long>(size);
}

}  // namespace

void rfPlaceableHeader(const RECTL* frame, uint8_t header[RF_PLACEABLE_HEADER_SIZE])
{
    // The header holds signed 16-bit sizes, so 40000 is stored as 32767. A negative difference,
    // from a reversed frame, becomes 32767 as well.
    auto clamp = [](LONG v) -> uint16_t { return v < 0 || v > 32767 ? 32767 : static_cast<uint16_t>(v); };
    uint16_t words[11] = {};
    words[0] = static_cast<uint16_t>(kPlaceableKey & 0xFFFF);
    words[1] = static_cast<uint16_t>(kPlaceableKey >> 16);
    words[5] = clamp(frame->right - frame->left);
    words[6] = clamp(frame->bottom - frame->top);
    words[7] = kPlaceableUnitsPerInch;
    // The last word is the exclusive or of the ten before it. For a frame of 1000 by 500 the two
    // key words give 0x5711, the two values of 1000 cancel out, and 500 (0x01F4) makes it 0x56E5.
    for (int i = 0; i < 10; ++i)
        words[10] ^= words[i];
    for (int i = 0; i < 11; ++i) {
        header[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
        header[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
    }
}

// The caller owns the metafile returned and frees it with DeleteEnhMetaFile. Exceptions end here
// as null because the function has a C interface.
QW_EXTERN_C HENHMETAFILE QWAPI rfEnhMetaFile(HWND window, long, long width, long height)
{
    try {
        RF_INSTANCE* g = gridOfWindow(window);
        if (!g)
            return nullptr;
        Recording rec;
        rec.enhanced = true;
        if (!drawInto(g, &rec, width, height))
            return nullptr;
        return CloseEnhMetaFile(rec.dc);
    } catch (...) {
        return nullptr;
    }
}

// The receiver owns both the memory block and the metafile named in it. Freeing the block does not
// delete the metafile, so that has to be done first.
QW_EXTERN_C HGLOBAL QWAPI rfMetaFile(HWND window, long, long width, long height)
{
    try {
        RF_INSTANCE* g = gridOfWindow(window);
        if (!g)
            return nullptr;
        Recording rec;
        if (!drawInto(g, &rec, width, height))
            return nullptr;
        HMETAFILE meta = CloseMetaFile(rec.dc);
        HGLOBAL memory = meta ? GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE, sizeof(METAFILEPICT)) : nullptr;
        auto* picture = memory ? static_cast<METAFILEPICT*>(GlobalLock(memory)) : nullptr;
        // Reached when closing the recording, allocating or locking failed; whatever was made by
        // then is freed.
        if (!picture) {
            if (memory)
                GlobalFree(memory);
            if (meta)
                DeleteMetaFile(meta);
            return nullptr;
        }
        /* the extent in hundredths of a millimetre, as the screen measures it */
        HDC screen = GetDC(nullptr);
        const int old_mode = SetMapMode(screen, MM_HIMETRIC);
        POINT extent{rec.width, rec.height};
        DPtoLP(screen, &extent, 1);
        SetMapMode(screen, old_mode);
        ReleaseDC(nullptr, screen);
        picture->mm = MM_ANISOTROPIC;
        picture->xExt = extent.x;
        // In MM_HIMETRIC the y axis points up, so a height in pixels converts to a negative
        // number; -2540 is stored as 2540.
        picture->yExt = extent.y < 0 ? -extent.y : extent.y;
        picture->hMF = meta;
        GlobalUnlock(memory);
        return memory;
    } catch (...) {
        return nullptr;
    }
}

// Returns the number of rows in the primary buffer, or -1 on failure. A grid without a live window
// is drawn through a hidden copy, but memory, file access and the row count still come from the
// grid that was asked.
long rfSaveAsMetafileFile(RF_INSTANCE* g, const char* file)
{
    HWND drawn = g->hwnd && IsWindow(g->hwnd) ? g->hwnd : nullptr;
    HWND hidden = nullptr;
    if (!drawn) {
        hidden = rfSaveAsHiddenCopy(g);
        if (!hidden)
            return -1;
        drawn = hidden;
    }
    long result = -1;
    HENHMETAFILE meta = rfEnhMetaFile(drawn, 1, 0, 0);
    if (meta) {
        ENHMETAHEADER header{};
        GetEnhMetaFileHeader(meta, sizeof header, &header);
        uint8_t placeable[RF_PLACEABLE_HEADER_SIZE];
        rfPlaceableHeader(&header.rclFrame, placeable);
        HDC dc = GetDC(drawn);
        // The first call only asks for the size; the second fills the buffer and must report the
        // same size to count as success.
        const UINT size = GetWinMetaFileBits(meta, 0, nullptr, MM_ANISOTROPIC, dc);
        auto* bits = size ? static_cast<BYTE*>(qwstg_alc(g->stg, size, g->stg_pool)) : nullptr;
        if (bits) {
            memset(bits, 0, size);
            if (GetWinMetaFileBits(meta, size, bits, MM_ANISOTROPIC, dc) == size) {
                // The file is opened only once the converted bits are ready, so a failed
                // conversion does not touch the target name.
                OS_FILE out{};
                if (osFileOpenNew(g->stg, g->stg_pool, &out, file, 0)) {
                    if (writeAll(&out, placeable, sizeof placeable) && writeAll(&out, bits, size))
                        result = osFileClose(&out, 1) ? rfBufferRowCount(g->definition, RF_PRIMARY) : -1;
                    else
                        osFileClose(&out, 0);
                }
            }
            qwstg_fee(g->stg, bits);
        }
        ReleaseDC(drawn, dc);
        DeleteEnhMetaFile(meta);
    }
    if (hidden)
        DestroyWindow(hidden);
    return result;
}
