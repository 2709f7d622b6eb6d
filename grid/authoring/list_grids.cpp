/* The editing dialogs' list grids: rows, Modify, Describe and the drop marker. Relies on the
 * grid's row operations, items, Modify and Describe. */
#include <stdio.h>
#include <stdlib.h>
#include "grid/authoring/list_grids.h"
#include "grid/data/data.h"
#include "grid/view/view.h"

namespace qw::grid::authoring {

RF_INSTANCE* listOf(HWND dialog, int id) { return rfInstanceOfWindow(GetDlgItem(dialog, id)); }

long listRowCount(HWND dialog, int id)
{
    RF_INSTANCE* list = listOf(dialog, id);
    return list ? rfOpRowCount(list) : 0;
}

std::string listRowText(HWND dialog, int id, long row, int column)
{
    RF_INSTANCE* list = listOf(dialog, id);
    char* text = nullptr;
    long length = 0;
    if (!list ||
        rfGetItemTextAllocWorker(list, row, column, &text, 0, RF_PRIMARY, 0, &length, list->stg, list->stg_pool) < 0)
        return {};
    std::string out = text ? text : "";
    qwstg_fee(list->stg, text);
    return out;
}

long listInsertRow(HWND dialog, int id, long before, const std::string& text)
{
    RF_INSTANCE* list = listOf(dialog, id);
    if (!list)
        return 0;
    if (before > rfOpRowCount(list))
        before = 0;
    const long row = rfOpInsertRow(list, before);
    if (row > 0)
        rfSetItemStringWorker(list, row, 1, text.c_str());
    return row > 0 ? row : 0;
}

void listModify(HWND dialog, int id, const std::string& statements)
{
    if (RF_INSTANCE* list = listOf(dialog, id))
        rfPoolFree(list, rfModifyCore(list, statements.c_str()));
}

long listDescribeNumber(RF_INSTANCE* list, const char* request)
{
    char* text = rfDescribeCore(list, request);
    const long n = text ? atol(text) : 0;
    rfPoolFree(list, text);
    return n;
}

void listSelect(HWND dialog, int id, long row, int on)
{
    if (RF_INSTANCE* list = listOf(dialog, id))
        rfSelectRowWorker(list, row, on, 1);
}

void listHideMarker(HWND dialog, int id) { listModify(dialog, id, "r1.visible=0 r2.visible=0 r3.visible=0"); }

void listShowMarker(HWND dialog, int id, long k)
{
    char text[160];
    snprintf(text, sizeof text, "r1.visible=1 r2.visible=1 r3.visible=1 r1.y=%ld r2.y=%ld r3.y=%ld", k * kListRowHeight,
             k * kListRowHeight - kListArrow, k * kListRowHeight - kListArrow);
    listModify(dialog, id, text);
}

void listFitMarker(HWND dialog, int id, int resolution)
{
    RECT area{};
    GetClientRect(GetDlgItem(dialog, id), &area);
    const long width = area.right * 1000 / resolution;
    char marker[96];
    snprintf(marker, sizeof marker, "r1.width=%ld r3.x=%ld", width, width + 1000 / resolution - 41);
    listModify(dialog, id, marker);
}

bool listDropPlace(HWND dialog, int id, int resolution, POINT at, long* drop_row, long* k)
{
    POINT inside = at;
    MapWindowPoints(dialog, GetDlgItem(dialog, id), &inside, 1);
    RECT area{};
    GetClientRect(GetDlgItem(dialog, id), &area);
    if (!PtInRect(&area, inside))
        return false;
    RF_INSTANCE* list = listOf(dialog, id);
    const long rows = list ? rfOpRowCount(list) : 0;
    if (rows <= 0) {
        *drop_row = 1;
        *k = 0;
        return true;
    }
    const long first = listDescribeNumber(list, "rowframe.firstrowonpage");
    const long last = listDescribeNumber(list, "rowframe.lastrowonpage");
    long offset = (inside.y * 1000 / resolution + kListRowHeight / 2) / kListRowHeight;
    if (last + 1 < first + offset)
        offset = last - first + 1;
    *drop_row = first + offset;
    *k = offset;
    return true;
}

int screenResolution()
{
    int resolution = 0;
    if (HDC screen = GetDC(nullptr)) {
        resolution = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(nullptr, screen);
    }
    return resolution > 0 ? resolution : 96;
}

POINT messagePoint(LPARAM lparam)
{
    return POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))};
}

} // namespace qw::grid::authoring
