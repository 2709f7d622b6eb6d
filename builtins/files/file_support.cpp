// The existence test shared by the file built-ins, over the foundation's open call.
#include "builtins/files/file_support.h"

#include <cstring>

#include "builtins/values/builtins.h"
#include "foundation/services.h"

namespace qw::builtins {

bool file_exists(const char* name)
{
    OS_OPENFILE_RECORD record;
    if (osOpenFile(name, &record, OS_OF_EXIST) == 1)
        return true;
    return record.error == ERROR_SHARING_VIOLATION || record.error == ERROR_FILE_EXISTS;
}

}  // namespace qw::builtins
