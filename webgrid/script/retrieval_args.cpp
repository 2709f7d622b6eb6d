// Retrieval arguments from text: a number by Double, a string as it is, a date by Date, a time by
// Time, a date-time split at blanks into its date text and time text.
#include "webgrid/script/retrieval_args.h"

#include <stdlib.h>

#include "values/values.h"

namespace qw::webgrid::script {
namespace {

std::vector<std::string> split(const std::string& text, char at)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(at, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return pieces;
        start = end + 1;
    }
}

ArgType type_of(const std::string& declared, bool* list)
{
    struct Row {
        const char* name;
        ArgType type;
        bool list;
    };
    static const Row kRows[] = {{"stringlist", kArgString, true},     {"string", kArgString, false},
                                {"datelist", kArgDate, true},         {"date", kArgDate, false},
                                {"datetimelist", kArgDateTime, true}, {"datetime", kArgDateTime, false},
                                {"numberlist", kArgNumber, true},     {"number", kArgNumber, false},
                                {"timelist", kArgTime, true},         {"time", kArgTime, false}};
    for (const Row& r : kRows)
        if (declared == r.name) {
            *list = r.list;
            return r.type;
        }
    *list = false;
    return kArgInvalid;
}

}  // namespace

long parse_retrieval_args(const std::string& declared, const std::string& text, std::vector<RetrievalArg>* out)
{
    std::vector<std::string> types;
    for (const std::string& line : split(declared, '\n')) {
        const size_t tab = line.find('\t');
        std::string t = tab == std::string::npos ? "string" : line.substr(tab + 1);
        while (!t.empty() && (t.back() == '\r' || t.back() == ' '))
            t.pop_back();
        types.push_back(t);
    }
    out->clear();
    for (const std::string& piece : split(text, '\n')) {
        const size_t k = out->size();
        bool list = false;
        const ArgType type = type_of(k < types.size() ? types[k] : "string", &list);
        if (type == kArgInvalid || list || piece.find('\t') != std::string::npos)
            return -1;
        out->push_back({type, piece});
    }
    return 1;
}

void append_retrieval_arg(Args& args, const RetrievalArg& arg, PSH_TIME* record)
{
    switch (arg.type) {
    case kArgNumber:
        args.real(atof(arg.text.c_str()));
        break;
    case kArgDate:
        args.time(parse_date(arg.text, record) ? record : nullptr, OT_TYPE_DATE);
        break;
    case kArgTime:
        args.time(parse_time(arg.text, record) ? record : nullptr, OT_TYPE_TIME);
        break;
    case kArgDateTime: {
        // The characters up to the first blank are the date, those after it up to the next the time.
        const size_t blank = arg.text.find(' ');
        const std::string date = arg.text.substr(0, blank);
        std::string time = blank == std::string::npos ? "" : arg.text.substr(blank + 1);
        time = time.substr(0, time.find(' '));
        PSH_TIME d = {}, t = {};
        if (parse_date(date, &d)) {
            const bool timed = parse_time(time, &t);
            shdtBuildTime(record, d.year + 1900, d.month + 1, d.day, timed ? t.hour : 0, timed ? t.minute : 0,
                          timed ? t.second : 0, 0);
            args.time(record, OT_TYPE_DATETIME);
        } else {
            args.time(nullptr, OT_TYPE_DATETIME);
        }
        break;
    }
    default:
        args.text(arg.text);
        break;
    }
}

}  // namespace qw::webgrid::script
