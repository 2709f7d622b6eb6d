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
        if (type == kArgInvalid)
            return -1;
        list = list || piece.find('\t') != std::string::npos;
        out->push_back({type, list, list ? split(piece, '\t') : std::vector<std::string>{piece}});
    }
    return 1;
}

namespace {

// The date-time of a text: the characters up to the first blank are the date, those after it up
// to the next blank the time.
bool parse_date_and_time(const std::string& text, PSH_TIME* record)
{
    const size_t blank = text.find(' ');
    std::string time = blank == std::string::npos ? "" : text.substr(blank + 1);
    time = time.substr(0, time.find(' '));
    PSH_TIME d = {}, t = {};
    if (!parse_date(text.substr(0, blank), &d))
        return false;
    const bool timed = parse_time(time, &t);
    shdtBuildTime(record, d.year + 1900, d.month + 1, d.day, timed ? t.hour : 0, timed ? t.minute : 0,
                  timed ? t.second : 0, 0);
    return true;
}

// The record of a date, time or date-time text, false when it does not convert.
bool record_of(ArgType type, const std::string& text, PSH_TIME* record)
{
    switch (type) {
    case kArgDate:
        return parse_date(text, record);
    case kArgTime:
        return parse_time(text, record);
    default:
        return parse_date_and_time(text, record);
    }
}

unsigned short node_type(ArgType type)
{
    switch (type) {
    case kArgDate:
        return OT_TYPE_DATE;
    case kArgTime:
        return OT_TYPE_TIME;
    default:
        return OT_TYPE_DATETIME;
    }
}

long value_kind(ArgType type)
{
    switch (type) {
    case kArgNumber:
        return QWI_TYPE_DOUBLE;
    case kArgDate:
        return QWI_TYPE_DATE;
    case kArgTime:
        return QWI_TYPE_TIME;
    case kArgDateTime:
        return QWI_TYPE_DATETIME;
    default:
        return QWI_TYPE_STRING;
    }
}

// One element of a list into its value; an element that does not convert stays null.
long set_element(QWIValue* v, ArgType type, const std::string& text)
{
    if (type == kArgNumber)
        return v->SetDouble(atof(text.c_str()));
    if (type == kArgString) {
        QWIString* t = nullptr;
        if (CreateQWIString(text.c_str(), &t) < 0)
            return QWRESULT_FAIL;
        const long r = v->SetString(t);
        t->Release();
        return r;
    }
    PSH_TIME record = {};
    if (!record_of(type, text, &record))
        return v->SetNull(1);
    long r = QWRESULT_FAIL;
    if (type == kArgDate) {
        QWIDateRuntime* face = nullptr;
        QWIDate* date = nullptr;
        if (CreateQWIDateRuntime(&record, &face) >= 0 &&
            face->QueryInterface(&QWIID_QWIDate, reinterpret_cast<void**>(&date)) >= 0)
            r = v->SetDate(date);
        if (date)
            date->Release();
        if (face)
            face->Release();
    } else if (type == kArgTime) {
        QWITimeRuntime* face = nullptr;
        QWITime* time = nullptr;
        if (CreateQWITimeRuntime(&record, &face) >= 0 &&
            face->QueryInterface(&QWIID_QWITime, reinterpret_cast<void**>(&time)) >= 0)
            r = v->SetTime(time);
        if (time)
            time->Release();
        if (face)
            face->Release();
    } else {
        QWIDateTimeRuntime* face = nullptr;
        QWIDateTime* datetime = nullptr;
        if (CreateQWIDateTimeRuntime(&record, &face) >= 0 &&
            face->QueryInterface(&QWIID_QWIDateTime, reinterpret_cast<void**>(&datetime)) >= 0)
            r = v->SetDateTime(datetime);
        if (datetime)
            datetime->Release();
        if (face)
            face->Release();
    }
    return r;
}

}  // namespace

RetrievalValues::RetrievalValues(obthis* s) : s_(s) {}

RetrievalValues::~RetrievalValues()
{
    for (PSH_TIME* r : records_)
        delete r;
    for (auto it = held_.rbegin(); it != held_.rend(); ++it)
        (*it)->Release();
    if (session_)
        session_->Release();
}

bool RetrievalValues::append(Args& args, const RetrievalArg& arg)
{
    if (!arg.list) {
        const std::string& text = arg.texts.empty() ? std::string() : arg.texts[0];
        if (arg.type == kArgNumber) {
            args.real(atof(text.c_str()));
        } else if (arg.type == kArgString) {
            args.text(text);
        } else {
            records_.push_back(new PSH_TIME{});
            args.time(record_of(arg.type, text, records_.back()) ? records_.back() : nullptr, node_type(arg.type));
        }
        return true;
    }
    // A list: an unbounded array of the values, made in the session the routine runs in.
    if (!session_) {
        QWISessionRuntime* runtime = nullptr;
        if (CreateQWISessionRuntime(s_, &runtime) < 0 || !runtime)
            return false;
        runtime->QueryInterface(&QWIID_QWISession, reinterpret_cast<void**>(&session_));
        runtime->Release();
        if (!session_)
            return false;
    }
    QWIArrayBoundsList* list = nullptr;
    QWIArrayBounds* bounds = nullptr;
    QWIArray* array = nullptr;
    bool ok = CreateQWIArrayBoundsList(&list) >= 0 &&
              CreateQWIArrayBounds(1, static_cast<long>(arg.texts.size()), session_, &bounds) >= 0 && bounds &&
              list->Add(bounds) >= 0 && CreateQWIUnboundedArray(list, value_kind(arg.type), session_, &array) >= 0;
    if (bounds)
        bounds->Release();
    if (list)
        list->Release();
    for (long i = 0; ok && i < static_cast<long>(arg.texts.size()); ++i) {
        QWIValue* v = nullptr;
        const long index = i + 1;
        ok = CreateQWIValue(value_kind(arg.type), session_, &v) >= 0 &&
             set_element(v, arg.type, arg.texts[i]) >= 0 && array->SetItem(1, &index, v) >= 0;
        if (v)
            v->Release();
    }
    QWIArrayRuntime* face = nullptr;
    OT_DATA_NODE* node = nullptr;
    if (ok && array->QueryInterface(&QWIID_QWIArrayRuntime, reinterpret_cast<void**>(&face)) >= 0 && face) {
        face->GetNode(&node);
        held_.push_back(face);
    }
    if (array)
        held_.push_back(array);
    if (!node)
        return false;
    OT_DATA_NODE borrowed = *node;
    borrowed.flags = static_cast<unsigned short>(borrowed.flags | OT_FLAG_BORROWED);
    args.nodes().push_back(borrowed);
    return true;
}

}  // namespace qw::webgrid::script
