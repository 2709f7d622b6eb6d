// The retrieval arguments a page passes to retrieveex as text: one line per argument, read by the
// type the grid declares for it (one line per declared argument: name, tab, type).
#ifndef QW_WEBGRID_SCRIPT_RETRIEVAL_ARGS_H
#define QW_WEBGRID_SCRIPT_RETRIEVAL_ARGS_H

#include <string>
#include <vector>

#include "sessions/component/component.h"
#include "webgrid/script/store_calls.h"

namespace qw::webgrid::script {

// Type codes of a declared argument.
enum ArgType { kArgNumber = 1, kArgString = 2, kArgDate = 3, kArgDateTime = 4, kArgTime = 5, kArgInvalid = 6 };

struct RetrievalArg {
    ArgType type = kArgString;
    bool list = false;               // one argument holding a list of values
    std::vector<std::string> texts;  // the value's text, or the list's texts
};

// 1 with one value per line of `text` (lines beyond the declared arguments read as strings); a
// line holding tabs, or of a type ending in "list", is a list of the values between the tabs.
// -1 at the first argument whose declared type is unknown.
long parse_retrieval_args(const std::string& declared, const std::string& text, std::vector<RetrievalArg>* out);

// The retrieval's argument nodes and what they hold (dates, times, the arrays of the lists),
// kept for as long as the call.
class RetrievalValues {
public:
    explicit RetrievalValues(obthis* s);
    ~RetrievalValues();
    RetrievalValues(const RetrievalValues&) = delete;
    RetrievalValues& operator=(const RetrievalValues&) = delete;
    // false when a list could not be made.
    bool append(Args& args, const RetrievalArg& arg);

private:
    obthis* s_;
    QWISession* session_ = nullptr;
    std::vector<PSH_TIME*> records_;
    std::vector<QWIUnknown*> held_;
};

}  // namespace qw::webgrid::script

#endif
