// Stand-in of the component host's result-set reader and writer until the application-server
// result sets are built: no native result set can be read from or written to a stream yet.
// Replaced in place by the component host's result-set code.
#include <windows.h>
#include "remote/orb_entries.h"

long ZorResultSet_fromStream(void** result_set, ZorStream*)
{
    if (result_set)
        *result_set = nullptr;
    return E_NOTIMPL;
}

long ZorResultSet_toStream(void*, ZorStream*, qw::remote::TDS::Writer*) { return E_NOTIMPL; }
