/* Sending the rows of one buffer as the result of a component running inside the application
 * server: the columns are described and bound through the server's dispatcher library, then each
 * row's values are placed in the bound buffers and sent. Both the dispatcher and the client
 * library (its decimal conversion) belong to the server; they are loaded by name for each call,
 * from the program's folder and the system folder only, never from the current folder. Nothing
 * is shown to the user: the answer says what went wrong. */
#include <stdio.h>
#include <string.h>
#include <vector>
#include "grid/data/routines.h"
#include "remote/remote.h"
#include "values/values.h"

namespace {

#ifndef LOAD_LIBRARY_SEARCH_DEFAULT_DIRS
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
#endif

constexpr char kDispatcher[] = "libzordispatch.dll", kClient[] = "libzorcs.dll";
constexpr long kSucceed = 1000, kClientVersion = 1100;
constexpr long kMissing = -10, kNoEntry = -11, kCallFailed = -12, kBadBuffer = -5;
/* Result type codes. */
constexpr long kChar = 0, kLongChar = 2, kLong = 8, kReal = 9, kDouble = 10, kDateTime = 12, kDecimal = 17;
constexpr long kDecimalLength = 35, kShortCharLimit = 255;
/* The client library's format record and its type and format codes. */
constexpr int32_t kFormatChar = 0, kFormatNullTerminated = 1, kTextMax = 44, kDecimalMax = 18;

struct CsFormat {
    char name[132];
    int32_t name_length, type, format, max_length, scale, precision, status, count, user_type;
    void* locale;
};
static_assert(sizeof(CsFormat) == 172, "client format record");

/* The binding record of one column. */
#pragma pack(push, 2)
struct Binding {
    unsigned char* data;
    int32_t length;
    int16_t indicator;
};
#pragma pack(pop)
static_assert(sizeof(Binding) == 10, "column binding record");

using InZorvan = long(__stdcall*)();
using BeginResults = long(__stdcall*)(long);
using DescribeCol = long(__stdcall*)(long, long, const char*, long, long, long, long, long);
using BindCol = long(__stdcall*)(long, long, long, void*, long, int32_t*, int16_t*);
using SendData = long(__stdcall*)();
using EndResults = long(__stdcall*)(long);
using CtxGlobal = long(__stdcall*)(long, void**);
using Convert = long(__stdcall*)(void*, CsFormat*, void*, CsFormat*, void*, void*);

HMODULE loadServerLibrary(const char* name)
{
    return LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

template <class F>
F entry(HMODULE module, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

struct Library {
    explicit Library(const char* name) : module(loadServerLibrary(name)) {}
    ~Library()
    {
        if (module)
            FreeLibrary(module);
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    HMODULE module;
};

/* The decimal text converted into the server's 35-byte decimal: 0, or -10 when the conversion
 * context cannot be made. */
long decimalToResult(const char* text, long precision, long scale, unsigned char* out)
{
    Library client(kClient);
    if (!client.module)
        return kMissing;
    auto context_of = entry<CtxGlobal>(client.module, "cs_ctx_global");
    auto convert = entry<Convert>(client.module, "cs_convert");
    void* context = nullptr;
    if (!context_of || !convert || context_of(kClientVersion, &context) != 1)
        return kMissing;
    CsFormat source = {}, destination = {};
    source.type = kFormatChar;
    source.format = kFormatNullTerminated;
    source.max_length = kTextMax;
    source.count = 1;
    destination.type = kDecimal;
    destination.max_length = kDecimalMax;
    destination.scale = static_cast<int32_t>(scale);
    destination.precision = static_cast<int32_t>(precision);
    destination.count = 1;
    char copy[kTextMax + 1] = {};
    snprintf(copy, sizeof copy, "%s", text);
    convert(context, &source, copy, &destination, out, nullptr); /* its answer is not checked */
    return 0;
}

struct Dispatcher {
    InZorvan inside;
    BeginResults begin;
    DescribeCol describe;
    BindCol bind;
    SendData send;
    EndResults end;
};

/* Places one item in its column's bound buffer: 0, or a conversion's failure code. */
long placeValue(const RF_COLUMN& col, long described, Binding& b, const void* value)
{
    if (!value) {
        b.indicator = -1;
        return 0;
    }
    b.indicator = 0;
    switch (col.coltype) {
    case RF_COLTYPE_CHAR: {
        const char* text = static_cast<const char*>(value);
        size_t room = static_cast<size_t>(col.length > 0 ? col.length : 1);
        size_t n = strnlen(text, room);
        memset(b.data, 0, room);
        memcpy(b.data, text, n);
        b.length = static_cast<int32_t>(n);
        if (n == 0)
            b.indicator = -1; /* an empty text travels as null */
        return 0;
    }
    case RF_COLTYPE_DATETIME:
        rfDateTimeToResult(static_cast<const PSH_TIME*>(value), b.data);
        return 0;
    case RF_COLTYPE_DECIMAL: {
        char text[64] = "";
        ConvDecimalToAscii(text, static_cast<const PSH_DEC*>(value));
        return decimalToResult(text, col.length, col.scale, b.data);
    }
    default:
        if (described > 0)
            memcpy(b.data, value, static_cast<size_t>(described));
        return 0;
    }
}

long sendRows(RF_INSTANCE* g, int buffer, const Dispatcher& z)
{
    RF_DEFINITION* def = g->definition;
    const int columns = def->column_limit - 1;
    obZorResultsetNotify(g->session);
    if (z.begin(columns) != kSucceed)
        return kCallFailed;
    std::vector<Binding> bindings(static_cast<size_t>(columns > 0 ? columns : 0));
    std::vector<long> types(bindings.size()), lengths(bindings.size());
    long answer = 0;
    for (int c = 1; c <= columns && answer == 0; c++) {
        const RF_COLUMN& col = def->columns[c];
        Binding& b = bindings[static_cast<size_t>(c - 1)];
        rfResultTypeOf(col.coltype, col.length, &types[c - 1], &lengths[c - 1]);
        bool decimal = types[c - 1] == kDecimal;
        if (z.describe(c, 0, col.name ? col.name : "", types[c - 1], lengths[c - 1], decimal ? col.length : 0,
                       decimal ? col.scale : 0, 1) != kSucceed) {
            answer = kCallFailed;
            break;
        }
        long room = col.coltype == RF_COLTYPE_CHAR ? col.length : lengths[c - 1];
        b.data = static_cast<unsigned char*>(
            qwstg_alc(g->stg, static_cast<size_t>(room > 0 ? room : 1), g->stg_pool));
        if (!b.data) {
            answer = kCallFailed;
            break;
        }
        memset(b.data, 0, static_cast<size_t>(room > 0 ? room : 1));
        b.length = static_cast<int32_t>(lengths[c - 1]);
        if (z.bind(c, 0, types[c - 1], b.data, room, &b.length, &b.indicator) != kSucceed)
            answer = kCallFailed;
    }
    long sent = 0;
    /* a bad buffer code still opens and closes an empty result */
    const bool bad = buffer < RF_PRIMARY || buffer > RF_FILTER;
    RF_BUFFER* rows = answer == 0 && !bad ? rfBuffer(g, buffer) : nullptr;
    const int mode = def->storage_mode;
    for (int32_t r = 0; rows && r < rows->count && answer == 0; r++) {
        for (int c = 1; c <= columns && answer == 0; c++) {
            const RF_COLUMN& col = def->columns[c];
            void* value = rfItemValueFetch(g, c, mode, rows->rows[r]->items[c]);
            answer = placeValue(col, lengths[c - 1], bindings[static_cast<size_t>(c - 1)], value);
            rfItemValueRelease(g, c, mode, value);
        }
        if (answer != 0)
            break;
        if (z.send() != kSucceed) {
            answer = kCallFailed;
            break;
        }
        sent++;
    }
    /* rows already sent stay sent: the end carries their count */
    if (z.end(sent) != kSucceed && answer == 0)
        answer = kCallFailed;
    for (Binding& b : bindings)
        if (b.data)
            qwstg_fee(g->stg, b.data);
    return answer == 0 && bad ? kBadBuffer : answer;
}

}  // namespace

void rfResultTypeOf(int coltype, int32_t length, long* type, long* described)
{
    switch (coltype) {
    case RF_COLTYPE_CHAR:
        *type = length > kShortCharLimit ? kLongChar : kChar;
        *described = length - 1;
        return;
    case RF_COLTYPE_NUMBER:
        *type = kDouble, *described = 8;
        return;
    case RF_COLTYPE_DATETIME:
        *type = kDateTime, *described = 8;
        return;
    case RF_COLTYPE_DECIMAL:
        *type = kDecimal, *described = kDecimalLength;
        return;
    case RF_COLTYPE_REAL:
        *type = kReal, *described = 4;
        return;
    case RF_COLTYPE_LONG:
    case RF_COLTYPE_ULONG:
        *type = kLong, *described = 4;
        return;
    default:
        *type = kChar, *described = 0;
        return; /* date, time, timestamp, blobs: nothing */
    }
}

void rfDateTimeToResult(const PSH_TIME* v, unsigned char out[8])
{
    int32_t day = 0;
    if (v->year != PSH_TIME_NO_DATE)
        day = static_cast<int32_t>(sh_cal_day_number(v->year + PSH_TIME_YEAR_BASE, v->month + 1, v->day));
    uint32_t time = 0;
    if (v->second != PSH_TIME_NO_TIME_SECOND && v->hour != PSH_TIME_NO_TIME) {
        uint64_t ms = (static_cast<uint64_t>(v->hour) * 3600 + v->minute * 60u + v->second) * 1000u +
                      static_cast<uint64_t>(v->usec) / 1000u;
        time = static_cast<uint32_t>((ms * 3 + 5) / 10);
    }
    memcpy(out, &day, 4);
    memcpy(out + 4, &time, 4);
}

long rfSendResultSet(RF_INSTANCE* grid, int buffer)
{
    if (!grid || !grid->definition)
        return kBadBuffer;
    RF_INSTANCE* owner = rfDataOwner(grid);
    if (owner && owner != grid)
        return rfSendResultSet(owner, buffer);
    Library dispatcher(kDispatcher);
    if (!dispatcher.module)
        return kMissing;
    Dispatcher z = {entry<InZorvan>(dispatcher.module, "ZorInZorvan"),
                    entry<BeginResults>(dispatcher.module, "ZorBeginResults"),
                    entry<DescribeCol>(dispatcher.module, "ZorDescribeCol"),
                    entry<BindCol>(dispatcher.module, "ZorBindCol"),
                    entry<SendData>(dispatcher.module, "ZorSendData"),
                    entry<EndResults>(dispatcher.module, "ZorEndResults")};
    if (!z.inside || !z.begin || !z.describe || !z.bind || !z.send || !z.end)
        return kNoEntry;
    if (z.inside() == 0)
        return kMissing;
    return sendRows(grid, buffer, z);
}

namespace qw::grid::data {

/* GenerateResultSet([buffer]): 1 sent, or the negative answer of the send. */
long rw_generate_result_set(RF_INSTANCE* g, RoutineCall& c)
{
    long r = rfSendResultSet(g, c.given >= 1 ? static_cast<int>(c.arg[0]) : RF_PRIMARY);
    return r == 0 ? 1 : r;
}

}  // namespace qw::grid::data
