/* The base of the band regions of the text and table renderers (grid/view/table_layout.h). */
#include "grid/view/table_layout.h"

CrfTextRegion::~CrfTextRegion() = default;
