// The menu instance of a window object: the menu object held in its menu field while the window
// names a menu, which the menu bar of the window is built from. A window whose menu name is
// blank holds no menu: a menu object left there is destroyed and the name kept without its
// trailing blanks.
//
// Relies on the local objects' field interface.
#include "windows/windowlayer.h"

#include <string.h>

#include "objects/instances/local/local.h"
#include "windows/records/layer_state.h"

namespace {
// The window's menu name (string) and menu object fields.
constexpr unsigned long kMenuNameField = 11, kMenuObjectField = 12;
}  // namespace

using namespace qw::windows;

extern "C" {

OB_RTINST* QWAPI FN_WndMenuInstGet(obthis* s, OB_RTINST* window)
{
    if (!s || !window)
        return nullptr;
    const char* name = static_cast<const char*>(ob_get_ptr_field(s, window, kMenuNameField));
    size_t length = name ? strlen(name) : 0;
    while (length > 0 && name[length - 1] == ' ')
        --length;
    if (length > 0)
        return ob_get_inst_field(s, window, kMenuObjectField);
    if (OB_RTINST* menu = ob_get_inst_field(s, window, kMenuObjectField))
        ob_destroy_obinst(s, menu);
    ob_set_obinst_field(s, window, kMenuObjectField, nullptr);
    if (name) {
        // Only blanks (or nothing) were left: the name becomes the empty text.
        if (auto* copy = static_cast<char*>(qwstg_alc(s->storage, 1, s->lvalue_pool))) {
            *copy = '\0';
            set_object_text_field(s, window, kMenuNameField, copy);
        }
    }
    return nullptr;
}

}  // extern "C"
