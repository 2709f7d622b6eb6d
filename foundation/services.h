/* Front door of the foundation services, included beside foundation/foundation.h: the tokenizer,
 * regular expressions and the template expander (foundation/text/), the data blob and its reader
 * (foundation/blob/), the product INI file, paths, files and streams (foundation/files/) and the
 * worker pool (foundation/workers/). Other folders include this header and nothing else of those
 * four. Every entry is an undecorated __stdcall export of qwcore. */
#ifndef QW_FOUNDATION_SERVICES_H
#define QW_FOUNDATION_SERVICES_H

#include "foundation/qwapi.h"
#include "foundation/text/tokenizer.h"
#include "foundation/text/regexp.h"
#include "foundation/text/template.h"
#include "foundation/blob/datablob.h"
#include "foundation/files/profile.h"
#include "foundation/files/paths.h"
#include "foundation/files/files.h"
#include "foundation/files/streams.h"
#include "foundation/files/dialogs.h"
#include "foundation/workers/workerpool.h"

#endif
