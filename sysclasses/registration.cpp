// The registration exports of the three generated modules the group loader can find: each hands
// out its module's tables and records the group for the module in the session.
#include "sysclasses/sysclasses.h"

namespace {

void register_module(obthis* s, int module, unsigned long group_id, const VTABLE_INFO** out)
{
    using namespace qw::sysclasses;
    try {
        sc_register_module(s, g_modules[module], sc_module_tables(module), group_id, out);
    } catch (...) {
    }
}

}  // namespace

QW_EXTERN_C_BEGIN

void QWAPI getVtableInfo__typedef(obthis* s, unsigned long group_id, const VTABLE_INFO** out)
{
    register_module(s, qw::sysclasses::SC_MODULE_TYPEDEF, group_id, out);
}

void QWAPI getVtableInfo___qw_default_application(obthis* s, unsigned long group_id, const VTABLE_INFO** out)
{
    register_module(s, qw::sysclasses::SC_MODULE_DEFAULT_APPLICATION, group_id, out);
}

void QWAPI getVtableInfo_plugincontextkeyword(obthis* s, unsigned long group_id, const VTABLE_INFO** out)
{
    register_module(s, qw::sysclasses::SC_MODULE_CONTEXT_KEYWORDS, group_id, out);
}

QW_EXTERN_C_END
