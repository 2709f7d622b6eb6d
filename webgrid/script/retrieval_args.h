// The retrieval arguments a page passes to retrieveex as text: one line per argument, read by the
// type the grid declares for it (one line per declared argument: name, tab, type).
#ifndef QW_WEBGRID_SCRIPT_RETRIEVAL_ARGS_H
#define QW_WEBGRID_SCRIPT_RETRIEVAL_ARGS_H

#include <string>
#include <vector>

#include "webgrid/script/store_calls.h"

namespace qw::webgrid::script {

// Type codes of a declared argument.
enum ArgType { kArgNumber = 1, kArgString = 2, kArgDate = 3, kArgDateTime = 4, kArgTime = 5, kArgInvalid = 6 };

struct RetrievalArg {
    ArgType type = kArgString;
    std::string text;  // the value's text
};

// 1 with one value per line of `text` (lines beyond the declared arguments read as strings), or
// -1 at the first argument whose declared type is unknown or whose value is a list (values
// separated by tabs, or a type ending in "list"), which a retrieval of this grid cannot take.
long parse_retrieval_args(const std::string& declared, const std::string& text, std::vector<RetrievalArg>* out);

// The value as a retrieval argument; `record` holds a date or time for as long as the arguments.
void append_retrieval_arg(Args& args, const RetrievalArg& arg, PSH_TIME* record);

}  // namespace qw::webgrid::script

#endif
