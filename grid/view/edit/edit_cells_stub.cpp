/* Stand-in of the value-list builder until it is built: a column keeps the value list the syntax
 * compiled for it. Replaced in place. */
#include "grid/view/view.h"

void rfBuildCodeTable(RF_INSTANCE*, int) {}
