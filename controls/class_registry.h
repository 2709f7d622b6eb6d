/* The shared ground of the custom controls' window classes, for every control module of
 * controls/ (the tooltip here; the tree view, list view and header of the list controls; the tab
 * and toolbar controls):
 *
 *   - module_instance(): the instance the classes were registered with (qwcore's, or a test
 *     executable's own), which is also where the controls load their resources from;
 *   - register_copy_or_own(system class, name, own class): the one rule by which a control class
 *     is either a global copy of the common-controls class (new shell, class present, library
 *     bound) or the platform's own class;
 *   - own_implementations_forced(): the internal force switch (see controls/testing.h), under
 *     which no system class is copied and the common-controls library is not bound.
 *
 * Usage in a control module:
 *
 *     int QWAPI QWHeader_Register(void) {
 *         WNDCLASSA own{};          // style, procedure, extra bytes, cursor, background
 *         own.lpfnWndProc = QWHeaderProc; ...
 *         return qw::controls::register_copy_or_own("SysHeader32", "QWHeader32_90", own) != 0;
 *     }
 *     void QWAPI QWHeader_Unregister(void) { qw::controls::unregister_class("QWHeader32_90"); }
 *
 * Not a front door: only files of controls/ include it. */
#ifndef QW_CONTROLS_CLASS_REGISTRY_H
#define QW_CONTROLS_CLASS_REGISTRY_H

#include <windows.h>

namespace qw::controls {

HINSTANCE module_instance();
void set_module_instance(HINSTANCE module);

bool own_implementations_forced();

/* Registers the class `name`. The own class's name and instance are filled in here. Answers the
 * atom (0 on failure). */
ATOM register_copy_or_own(const char* system_class, const char* name, const WNDCLASSA& own);
/* Whether the class `name` was registered as a copy of its system class. */
bool class_is_copy(const char* name);
BOOL unregister_class(const char* name);

/* A cursor made from the module's cursor image of the given id (resource type "QWCURSOR", written
 * by the controls' resource generator); null when it is missing. The caller destroys it. */
HCURSOR load_cursor(HINSTANCE module, WORD id);

}  // namespace qw::controls

#endif
