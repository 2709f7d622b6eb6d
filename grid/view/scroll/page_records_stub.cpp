/* Stand-in of the page-record lookup until the mouse and page-record code is built: no record is
 * found, so the visible rows of a preview or print layout stay as they are. */
#include "grid/view/scroll/page_records.h"

RF_PAGE* rfFindPageRecord(RF_INSTANCE*) { return nullptr; }
