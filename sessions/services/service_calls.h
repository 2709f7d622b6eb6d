// What the built-ins of the service classes share: their argument readers and results, and the
// host interface kept in a service object's field. Internal to sessions/services.
#ifndef QW_SESSIONS_SERVICES_SERVICE_CALLS_H
#define QW_SESSIONS_SERVICES_SERVICE_CALLS_H

#include <string>

#include "objects/instances/local/local.h"
#include "sessions/services/context_services.h"

struct OT_REFPAK;

namespace qw::services {

// The object the built-in runs for.
OB_RTINST* current_object(obthis* s);
// The next argument as text: false for a null one.
bool text_arg(obthis* s, std::string* text);
// The next argument's reference pack, or null when it is no reference.
OT_REFPAK* ref_arg(obthis* s);
// The next argument's object, or null.
OB_RTINST* object_arg(obthis* s);
// The script result, an integer (null when asked); answers 1 for the interpreter.
long return_int(obthis* s, long value, bool null);
// A copy of the text in the session's result pool.
char* session_copy(obthis* s, const char* text);
// A destroy routine's work: the host interface in the current object's field released, the field
// cleared.
void release_host(obthis* s, unsigned long field);

// The host interface in a service object's field, or null.
template <typename Host>
Host* host_of(obthis* s, OB_RTINST* object, unsigned long field)
{
    return object ? reinterpret_cast<Host*>(ob_get_ulong_field(s, object, field)) : nullptr;
}

}  // namespace qw::services

#endif
