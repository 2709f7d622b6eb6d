/* The page record of the preview or print position (scroll/rows_and_pages.cpp), which the paint
 * frame and the band areas ask for. Within grid/view only. */
#ifndef QW_GRID_VIEW_SCROLL_PAGE_RECORDS_H
#define QW_GRID_VIEW_SCROLL_PAGE_RECORDS_H

struct RF_INSTANCE;
struct RF_PAGE;

/* The page record at the grid's current preview or print position; null when there is none. */
RF_PAGE* rfFindPageRecord(RF_INSTANCE* grid);

#endif
