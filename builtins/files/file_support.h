/* What the file built-ins share inside builtins/files: the existence test of the system's file
 * search. Their by-reference argument is the built-ins' RefArg (builtins/values/ref_arg.h). */
#ifndef QW_BUILTINS_FILES_FILE_SUPPORT_H
#define QW_BUILTINS_FILES_FILE_SUPPORT_H

#include "builtins/values/builtins.h"

namespace qw::builtins {

/* The existence test of the file built-ins: found through the system's file search, or the test
 * failed on a sharing violation (32) or an existing file (80). */
bool file_exists(const char* name);

}  // namespace qw::builtins

#endif
