/* The user's drags of moveable and resizeable objects and of a detail row's bottom border: the
 * XOR outline or line that follows the mouse, and the new geometry written back when the button
 * goes up. The mouse handlers start, track and end them. Reached through grid/view/view.h. */
#ifndef QW_GRID_VIEW_SCROLL_TRACKING_H
#define QW_GRID_VIEW_SCROLL_TRACKING_H

#include <windows.h>
#include <stddef.h>
#include <stdint.h>

#include "grid/model/model.h"

/* track_handle: 1 top, 2 top-left, 3 top-right, 4 left, 5 right, 6 bottom, 7 bottom-left,
 * 8 bottom-right, 9 the whole object. */
enum RF_TRACK_HANDLE : uint16_t {
    RF_TRACK_TOP = 1,
    RF_TRACK_TOP_LEFT = 2,
    RF_TRACK_TOP_RIGHT = 3,
    RF_TRACK_LEFT = 4,
    RF_TRACK_RIGHT = 5,
    RF_TRACK_BOTTOM = 6,
    RF_TRACK_BOTTOM_LEFT = 7,
    RF_TRACK_BOTTOM_RIGHT = 8,
    RF_TRACK_MOVE = 9
};

/* view_flags2: no row line drawn yet. */
#define RF_VIEW2_ROW_LINE_PENDING 0x00400000u

#pragma pack(push, 2)
struct RF_TRACK_RECORD {
    int32_t press_x, press_y;
    int32_t row;
    RECT start;        /* the object in window coordinates at the press */
    RECT last;         /* the outline drawn last */
    int16_t drawn;
    int16_t deltas[4]; /* left, top, right, bottom: press minus current of the last accepted move */
};
#pragma pack(pop)
static_assert(sizeof(RF_TRACK_RECORD) == 54 && offsetof(RF_TRACK_RECORD, drawn) == 44, "tracking record");

void rfTrackObjectBegin(RF_INSTANCE* grid, int x, int y, int32_t row);
void rfTrackObjectMove(RF_INSTANCE* grid, int x, int y);
void rfTrackObjectEnd(RF_INSTANCE* grid);
void rfDrawTrackOutline(RF_INSTANCE* grid, HDC dc, int left, int top, int right, int bottom);
void rfTrackRowBegin(RF_INSTANCE* grid, int y, int32_t row);
void rfTrackRowMove(RF_INSTANCE* grid, int y);
void rfTrackRowEnd(RF_INSTANCE* grid, int y);

#endif
