// The SMI message texts: the string table of the module that holds this code (qwcore), with the
// compiled table as the fallback of a module without resources.
#include <windows.h>

#include <algorithm>
#include <cstdio>

#include "remote/smi.h"

namespace {

struct Row {
    long id;
    const char* text;
};
#define QW_SMI_ROW(id, text) {id, text},
constexpr Row kRows[] = {SMI_MESSAGE_TABLE(QW_SMI_ROW)};
#undef QW_SMI_ROW

// smi_message_text searches the rows by halving, which needs rising ids. The >= also rejects a
// duplicate id at compile time.
constexpr bool sorted_by_id()
{
    for (size_t i = 1; i < sizeof kRows / sizeof kRows[0]; ++i)
        if (kRows[i - 1].id >= kRows[i].id)
            return false;
    return true;
}
static_assert(sorted_by_id(), "the SMI message table is listed by increasing id");

// Finds the module by an address inside it, since a null module name would give the program's
// executable instead of a DLL. The reference count is left alone, so there is nothing to free.
HMODULE this_module()
{
    static const HMODULE module = [] {
        HMODULE m = nullptr;
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&sorted_by_id), &m);
        return m;
    }();
    return module;
}

}  // namespace

// String resource ids have 16 bits, so larger ones go straight to the table. The text comes back
// with its placeholders unfilled and is cut to fit the buffer; for an unknown id the buffer holds
// an empty string.
bool smi_message_text(long id, char* buffer, size_t size)
{
    if (!buffer || !size)
        return false;
    buffer[0] = '\0';
    if (id > 0 && id <= 0xFFFF && LoadStringA(this_module(), static_cast<UINT>(id), buffer, static_cast<int>(size)) > 0)
        return true;
    const Row* end = kRows + sizeof kRows / sizeof kRows[0];
    const Row* row = std::lower_bound(kRows, end, id, [](const Row& r, long v) { return r.id < v; });
    if (row == end || row->id != id)
        return false;
    snprintf(buffer, size, "%s", row->text);
    return true;
}
