/* What the painter pages (painter_pages.cpp) and the resource-name dialog (resource_name.cpp)
 * share: the help call, and how pointer and icon names are resolved. Internal to controls/. */
#ifndef QW_CONTROLS_PAINTER_PAGES_H
#define QW_CONTROLS_PAINTER_PAGES_H

#include <windows.h>

#include "controls/controls.h"

namespace qw::controls {

/* Loads "qwsys90.dll" when it exists and calls its "QW_HelpForDialogEx" (owner, topic); nothing
 * without an owner, the library or the entry. */
void painter_help(LONG_PTR owner, long topic);

/* Where a page's preview comes from. */
enum class PreviewSource { none, stock, file };

/* A pointer name: a stock name (ending in "!") gives the shared system cursor, any other name is
 * loaded with osLoadCursor (the caller destroys it). */
HCURSOR pointer_preview(const char* name, void* storage, HWND window, PreviewSource* source);
/* An icon name: a stock name gives the shared system icon ("Application!" the application
 * context's icon name, resolved the same way), any other is loaded with osLoadIcon (the caller
 * destroys it). */
HICON icon_preview(const QW_ICON_PAGE_PARAMS* params, const char* name, HWND window, PreviewSource* source);

}  // namespace qw::controls

#endif
