// The SAX parser of the XML companion over Xerces-C, and the count of the library's live objects
// that DllCanUnloadNow reads. The parser library must have been initialised (library.cpp does it
// before the first parser).
#ifndef QW_COMPANIONS_QWXERCES90_SAX_PARSER_H
#define QW_COMPANIONS_QWXERCES90_SAX_PARSER_H

#include <windows.h>

#include "builtins/system/system_builtins.h"

namespace qw::xmlcompanion {

// The objects of the library alive (parsers, handlers, error information).
extern LONG g_live_objects;

// A new parser (count 1), or null when memory runs out.
QwXMLSAXParser* make_sax_parser();

}  // namespace qw::xmlcompanion

#endif
