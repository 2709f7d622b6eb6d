// Stand-ins of the definition objects' component side until the definition objects land: no
// definition is found and no ArrayBounds object can be made, so the component lookups and
// CreateQWIArrayBounds answer the component failure. Replaced in place by reflection.
#include "sessions/sessions.h"

namespace {
constexpr long kComponentFailure = static_cast<long>(0x80043c00L);

long none(void** out)
{
    if (out)
        *out = nullptr;
    return kComponentFailure;
}
}  // namespace

extern "C" {

long QWAPI OBFindClassDefinition(obthis*, void*, const char*, void** definition) { return none(definition); }
long QWAPI OBFindTypeDefinition(obthis*, void*, const char*, void** definition) { return none(definition); }
long QWAPI OBFindScriptDefinition(obthis*, void*, const char*, void** definition) { return none(definition); }
long QWAPI ob_create_array_bounds_definition(obthis*, long, long, void** bounds) { return none(bounds); }

}  // extern "C"
