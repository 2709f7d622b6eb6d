// The common-controls library as the image list's first choice: loaded by name (qwcore imports
// neither it nor any of its entries, so "loaded" means loaded here), its entries looked up once.
// Relies on: the new-shell flag and the force switch.
#include "controls/imagelist_comctl.h"

#include "controls/class_registry.h"
#include "foundation/foundation.h"

namespace qw::controls {
namespace {

constexpr const char* kComctlLibrary = "COMCTL32.DLL";

// Entry names in the order of the slots.
constexpr const char* kEntryNames[kComctlSlotCount] = {
    "InitCommonControls",
    "ImageList_Create", "ImageList_Destroy", "ImageList_GetImageCount", "ImageList_Add",
    "ImageList_ReplaceIcon", "ImageList_SetBkColor", "ImageList_GetBkColor",
    "ImageList_SetOverlayImage", "ImageList_Draw", "ImageList_Replace", "ImageList_AddMasked",
    "ImageList_DrawEx", "ImageList_Remove", "ImageList_GetIcon", "ImageList_LoadImageA",
    "ImageList_BeginDrag", "ImageList_EndDrag", "ImageList_DragEnter", "ImageList_DragLeave",
    "ImageList_DragMove", "ImageList_SetDragCursorImage", "ImageList_DragShowNolock",
    "ImageList_GetDragImage", "ImageList_GetIconSize", "ImageList_SetIconSize",
    "ImageList_GetImageInfo", "ImageList_Merge",
};

HMODULE g_comctl = nullptr;
FARPROC g_slots[kComctlSlotCount];

}  // namespace

FARPROC comctl_entry(ComctlSlot slot) { return g_slots[slot]; }
HMODULE comctl_module() { return g_comctl; }

}  // namespace qw::controls

using namespace qw::controls;

extern "C" {

void QWAPI QWImageList_LoadComCtl(void) {
    if (!osNewShell || g_comctl || own_implementations_forced())
        return;
    g_comctl = LoadLibraryA(kComctlLibrary);
    if (!g_comctl)
        return;
    for (int i = 0; i < kComctlSlotCount; ++i)
        g_slots[i] = GetProcAddress(g_comctl, kEntryNames[i]);
    if (g_slots[kInitCommonControls])
        reinterpret_cast<void(WINAPI*)(void)>(g_slots[kInitCommonControls])();
}

void QWAPI QWImageList_FreeComCtl(void) {
    if (!g_comctl)
        return;
    FreeLibrary(g_comctl);
    g_comctl = nullptr;
    for (auto& slot : g_slots)
        slot = nullptr;
}

}  // extern "C"
