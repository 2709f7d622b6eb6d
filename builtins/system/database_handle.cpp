// DBHandle, the routine of transaction objects that answers the database driver's native handle
// of the object's connection: kind 0 (the default) the driver's connection handle, another kind
// what the driver answers for it.
#include "builtins/system/system_builtins.h"
#include "builtins/values/builtins.h"

using namespace qw::builtins;

QW_EXTERN_C long QWAPI fnDBHandle(obthis* s, unsigned long argc)
{
    if (!s)
        return 0;
    int null = 0;
    const long kind = argc > 0 ? ot_get_simple_intarg(s, &null) : 0;
    if (null)
        return return_long(s, 0, true);
    OB_RTINST* transaction = current_object(s);
    void* handle = nullptr;
    const auto row = builtins_system_hooks().transaction_db_handle;
    if (!transaction || !row || !row(s, transaction, static_cast<short>(kind), &handle))
        handle = nullptr;
    return return_long(s, reinterpret_cast<long>(handle), false);
}
