/* Stand-ins of keyboard navigation and the split bar until scrolling is built: no move is made
 * (0) and no split bar is drawn. Replaced in place. */
#include "grid/view/view.h"

int rfNavigate(RF_INSTANCE*, int) { return 0; }
void rfDrawSplitBar(RF_INSTANCE*, HDC) {}
