// The by-reference write-backs and the existence test shared by the file built-ins.
// Relies on the interpreter's reference packs and arrays and the foundation's open call.
#include "builtins/files/file_support.h"

#include <cstring>

#include "builtins/values/builtins.h"
#include "foundation/services.h"

namespace qw::builtins {

RefArg::RefArg(obthis* session) : s(session), pack(nullptr), target(nullptr)
{
    OT_DATA_NODE* ref = ot_get_next_lvalue_arg(s, nullptr);
    pack = ref && ot_node_is_byref(ref) ? static_cast<OT_REFPAK*>(ot_node_ptr(ref)) : nullptr;
    target = pack ? ot_refpak_target(s, pack) : nullptr;
    if (!target)
        pack = nullptr;
}

unsigned short RefArg::type() const { return target ? target->type : static_cast<unsigned short>(OT_TYPE_VOID); }

bool RefArg::is_array() const { return target && ot_node_is_array(target); }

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

bool file_exists(const char* name)
{
    OS_OPENFILE_RECORD record;
    if (osOpenFile(name, &record, OS_OF_EXIST) == 1)
        return true;
    return record.error == ERROR_SHARING_VIOLATION || record.error == ERROR_FILE_EXISTS;
}

}  // namespace qw::builtins
