// The module instance of the custom controls, the force switch, and the rule "copy of the system
// class or the platform's own" (see class_registry.h).
// Relies on: user32 class registration; the new-shell flag of the foundation.
#include "controls/class_registry.h"

#include <cstring>

#include "controls/testing.h"
#include "foundation/foundation.h"

namespace qw::controls {
namespace {

HINSTANCE g_module = nullptr;
bool g_forced = false;

// Names of the classes registered as copies, so that users can tell (a few only).
constexpr int kMaxCopies = 8;
char g_copies[kMaxCopies][64];

void remember_copy(const char* name, bool copy) {
    int free_slot = -1;
    for (int i = 0; i < kMaxCopies; ++i) {
        if (g_copies[i][0] && lstrcmpiA(g_copies[i], name) == 0) {
            if (!copy)
                g_copies[i][0] = 0;
            return;
        }
        if (!g_copies[i][0] && free_slot < 0)
            free_slot = i;
    }
    if (copy && free_slot >= 0)
        lstrcpynA(g_copies[free_slot], name, sizeof g_copies[free_slot]);
}

}  // namespace

HINSTANCE module_instance() { return g_module ? g_module : GetModuleHandleA(nullptr); }
void set_module_instance(HINSTANCE module) { g_module = module; }

bool own_implementations_forced() { return g_forced; }
void force_own_implementations(bool force) { g_forced = force; }

ATOM register_copy_or_own(const char* system_class, const char* name, const WNDCLASSA& own) {
    WNDCLASSA wc{};
    if (osNewShell && !g_forced && system_class && GetClassInfoA(module_instance(), system_class, &wc)) {
        wc.style |= CS_GLOBALCLASS;
        wc.hInstance = module_instance();
        wc.lpszMenuName = nullptr;
        wc.lpszClassName = name;
        ATOM atom = RegisterClassA(&wc);
        remember_copy(name, atom != 0);
        return atom;
    }
    wc = own;
    wc.hInstance = module_instance();
    wc.lpszClassName = name;
    remember_copy(name, false);
    return RegisterClassA(&wc);
}

bool class_is_copy(const char* name) {
    for (auto& copy : g_copies)
        if (copy[0] && lstrcmpiA(copy, name) == 0)
            return true;
    return false;
}

BOOL unregister_class(const char* name) {
    remember_copy(name, false);
    return UnregisterClassA(name, module_instance());
}

HCURSOR load_cursor(HINSTANCE module, WORD id)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), "QWCURSOR");
    if (!found)
        return nullptr;
    HGLOBAL held = LoadResource(module, found);
    auto* bits = held ? static_cast<BYTE*>(LockResource(held)) : nullptr;
    if (!bits)
        return nullptr;
    return reinterpret_cast<HCURSOR>(
        CreateIconFromResourceEx(bits, SizeofResource(module, found), FALSE, 0x00030000, 0, 0, LR_DEFAULTCOLOR));
}

}  // namespace qw::controls
