// STUB until the extension-library registry lands: no library is loaded, so no session is
// attached to one and there is nothing to tell when a session ends.
#include "sessions/extensions/ext_ops.h"

namespace qw::ext {
void ext_session_detach_libraries(obthis*) {}
}  // namespace qw::ext
