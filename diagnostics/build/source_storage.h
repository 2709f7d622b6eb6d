// The forward-prototypes block of a class, rebuilt whenever one of its functions' sources changes.
#ifndef QW_DIAGNOSTICS_BUILD_SOURCE_STORAGE_H
#define QW_DIAGNOSTICS_BUILD_SOURCE_STORAGE_H

#include "diagnostics/diagnostics.h"

namespace qw::diagnostics {

// 1 when rebuilt (the block cleared when the class has no script function with a source).
long build_forward_prototypes(obthis* s, OB_GROUP* group, OB_CLASS_ENTRY* entry);

}  // namespace qw::diagnostics

#endif
