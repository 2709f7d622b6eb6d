// The by-reference argument of the built-ins that write back through one.
// Relies on the interpreter's reference packs, arrays and result storage.
#include "builtins/values/builtins.h"

#include <cstring>

namespace qw::builtins {

RefArg::RefArg(obthis* session) : s(session), pack(nullptr), target(nullptr)
{
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    target = pack ? ot_refpak_target(s, pack) : nullptr;
    if (!target)
        pack = nullptr;
}

bool RefArg::is_array() const { return target && ot_node_is_array(target); }

OB_RTINST* RefArg::object() const
{
    return target && !ot_node_is_null(target) && target->data ? static_cast<OB_RTINST*>(ot_node_ptr(target))
                                                             : nullptr;
}

const char* RefArg::text() const
{
    if (!target || target->type != OT_TYPE_STRING || ot_node_is_null(target) || ot_node_is_array(target))
        return "";
    const char* t = static_cast<const char*>(ot_get_valptr(s, target));
    return t ? t : "";
}

void RefArg::assign_string(const char* text) const
{
    if (pack)
        ot_assign_ref_string(s, pack, qwstg_strdup(s->storage, text ? text : "", s->lvalue_pool), 0);
}

void RefArg::assign_blob(const void* bytes, unsigned long size) const
{
    if (!pack)
        return;
    auto* blob = static_cast<unsigned char*>(new_result_data(s, sizeof size + size));
    if (!blob)
        return;
    std::memcpy(blob, &size, sizeof size);
    if (size)
        std::memcpy(blob + sizeof size, bytes, size);
    ot_assign_ref_blob(s, pack, blob, 0);
}

void RefArg::assign_string_array(OB_NARRAY* array) const
{
    if (pack && array)
        ot_assign_ref_array(s, pack, array, 0, OT_TYPE_STRING);
}

}  // namespace qw::builtins
