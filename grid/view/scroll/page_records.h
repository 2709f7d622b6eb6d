/* Page records as the presentation's scrolling finds them (page_records_stub.cpp until the mouse
 * and page-record code is built). Within grid/view only. */
#ifndef QW_GRID_VIEW_SCROLL_PAGE_RECORDS_H
#define QW_GRID_VIEW_SCROLL_PAGE_RECORDS_H

struct RF_INSTANCE;
struct RF_PAGE;

/* The page record at the grid's current preview or print position; null when there is none. */
RF_PAGE* rfFindPageRecord(RF_INSTANCE* grid);

#endif
