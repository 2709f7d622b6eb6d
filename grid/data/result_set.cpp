/* The result set: an object with a fixed table of typed getters over one buffer of a grid, read
 * live through the item getters (every call checks first that the grid still lives), and a grid
 * built from any object that offers the same table (its syntax made from the result set's
 * columns, then one row per result-set row). No C++ exception leaves an operation. */
#include <string.h>
#include <new>
#include <string>
#include <vector>
#include "grid/data/error_frame.h"
#include "values/values.h"

namespace {

constexpr GUID kResultSetId = {0xD8B27656, 0x393B, 0x11D2, {0x92, 0xD4, 0x08, 0x00, 0x09, 0xDC, 0x1C, 0x95}};
constexpr size_t kNameMax = 261;

/* The result-set type code of a column type. */
long typeCode(int coltype)
{
    switch (coltype) {
    case RF_COLTYPE_CHAR:
        return 6;
    case RF_COLTYPE_NUMBER:
        return 4;
    case RF_COLTYPE_DATETIME:
        return 14;
    case RF_COLTYPE_DATE:
        return 12;
    case RF_COLTYPE_TIME:
        return 13;
    case RF_COLTYPE_BLOB:
        return 11;
    case RF_COLTYPE_BLOB_UNTYPED:
        return 6;
    case 9:
        return 7;
    case RF_COLTYPE_DECIMAL:
        return 5;
    case RF_COLTYPE_REAL:
        return 3;
    case RF_COLTYPE_LONG:
        return 2;
    case RF_COLTYPE_ULONG:
        return 10;
    default:
        return 0;
    }
}

bool numeric(int coltype)
{
    return coltype == RF_COLTYPE_NUMBER || coltype == RF_COLTYPE_DECIMAL || coltype == RF_COLTYPE_REAL ||
           coltype == RF_COLTYPE_LONG || coltype == RF_COLTYPE_ULONG;
}

template <class Work>
HRESULT guarded(Work&& work)
{
    try {
        return work();
    } catch (...) {
        return E_FAIL;
    }
}

}  // namespace

/* The object: its operations in slot order. */
struct RF_RESULT_SET {
    virtual HRESULT __stdcall QueryInterface(const GUID& iid, void** out)
    {
        if (!out)
            return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, kResultSetId)) {
            AddRef();
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    virtual ULONG __stdcall AddRef() { return static_cast<ULONG>(InterlockedIncrement(&refs)); }
    virtual ULONG __stdcall Release()
    {
        LONG n = InterlockedDecrement(&refs);
        if (n == 0) {
            this->~RF_RESULT_SET();
            QwHeap_free(this);
        }
        return static_cast<ULONG>(n);
    }
    virtual HRESULT __stdcall GetRowCount(long* count)
    {
        return guarded([&]() -> HRESULT {
            if (!alive() || !count || buffer > RF_FILTER)
                return E_FAIL;
            RF_QUERY_ASIDE aside(grid); /* the data rows the getters read, not the criteria rows */
            *count = rfBufferRowCount(rfDataOwner(grid)->definition, buffer);
            return S_OK;
        });
    }
    virtual HRESULT __stdcall GetColumnCount(long* count)
    {
        if (!alive() || !count)
            return E_FAIL;
        *count = grid->definition->column_limit - 1;
        return S_OK;
    }
    virtual HRESULT __stdcall GetColumnInfo(long column, StringValue** name, long* reserved1, long* type,
                                            long* length, long* reserved2)
    {
        return guarded([&]() -> HRESULT {
            if (!alive() || column < 1 || column >= grid->definition->column_limit)
                return E_INVALIDARG;
            const RF_COLUMN& c = grid->definition->columns[column];
            long code = typeCode(c.coltype);
            if (name) {
                *name = nullptr;
                if (c.name)
                    CreateString(c.name, name);
            }
            if (type)
                *type = code;
            if (length)
                *length = code == 5 ? c.scale : c.coltype == RF_COLTYPE_CHAR ? c.length - 1 : c.length;
            if (reserved1)
                *reserved1 = 0;
            if (reserved2)
                *reserved2 = 0;
            return S_OK;
        });
    }
    virtual HRESULT __stdcall GetString(long row, long column, StringValue** out)
    {
        return guarded([&]() -> HRESULT {
            if (!out || !alive() || typeOf(column) != RF_COLTYPE_CHAR)
                return E_INVALIDARG;
            *out = nullptr;
            char* text = nullptr;
            long length = 0;
            long r = rfGetItemTextAllocWorker(grid, row, static_cast<int>(column), &text, 0, buffer, 0, &length,
                                              grid->stg, grid->stg_pool);
            if (r == RF_E_NULL || (r == 0 && !text))
                return S_OK;
            if (r != 0)
                return E_INVALIDARG;
            HRESULT hr = CreateString(text, out);
            qwstg_fee(grid->stg, text);
            return hr;
        });
    }
    virtual HRESULT __stdcall GetDateTime(long row, long column, DateTimeValue** out)
    {
        return getTime(row, column, out, RF_COLTYPE_DATETIME, CreateDateTimeFromPSH_TIME);
    }
    virtual HRESULT __stdcall GetDate(long row, long column, DateTimeValue** out)
    {
        return getTime(row, column, out, RF_COLTYPE_DATE, CreateDateFromPSH_TIME);
    }
    virtual HRESULT __stdcall GetTime(long row, long column, DateTimeValue** out)
    {
        return getTime(row, column, out, RF_COLTYPE_TIME, CreateTimeFromPSH_TIME);
    }
    virtual HRESULT __stdcall GetDouble(long row, long column, double* out, long* is_null)
    {
        return guarded([&]() -> HRESULT {
            if (!alive() || column < 1 || column >= grid->definition->column_limit)
                return E_INVALIDARG;
            if (!numeric(typeOf(column)))
                return S_OK;
            double d = 0;
            long r = rfGetItemDoubleWorker(grid, row, static_cast<int>(column), &d, buffer, 0);
            if (r != 0 && r != RF_E_NULL)
                return E_INVALIDARG;
            if (out)
                *out = r == RF_E_NULL ? 0.0 : d;
            if (is_null)
                *is_null = r == RF_E_NULL ? 1 : 0;
            return S_OK;
        });
    }
    virtual HRESULT __stdcall GetDecimal(long row, long column, DecimalValue** out)
    {
        return guarded([&]() -> HRESULT {
            if (!alive() || column < 1 || column >= grid->definition->column_limit)
                return E_INVALIDARG;
            if (!numeric(typeOf(column)) || !out)
                return S_OK;
            *out = nullptr;
            PSH_DEC d{};
            long r = rfGetItemDecimalWorker(grid, row, static_cast<int>(column), &d, buffer, 0);
            if (r == RF_E_NULL)
                return S_OK;
            if (r != 0)
                return E_INVALIDARG;
            return CreateDecimalFromPSH_DEC(&d, out);
        });
    }
    virtual HRESULT __stdcall Reserved12(void*) { return E_NOTIMPL; }

    RF_RESULT_SET(RF_INSTANCE* g, int b)
        : grid(g), window(g->hwnd), definition(g->definition), buffer(static_cast<int16_t>(b))
    {
    }
    virtual ~RF_RESULT_SET() = default;

    /* The grid lives: its window still holds it, or it is still a live windowless grid. */
    bool alive() const
    {
        if (window)
            return IsWindow(window) && rfInstanceFromWindow(window) == grid;
        return rfGridAlive(grid, nullptr) != 0;
    }
    int typeOf(long column) const
    {
        return column >= 1 && column < grid->definition->column_limit ? grid->definition->columns[column].coltype
                                                                      : 0;
    }
    template <class Create>
    HRESULT getTime(long row, long column, DateTimeValue** out, int type, Create create)
    {
        return guarded([&]() -> HRESULT {
            if (!alive() || column < 1 || column >= grid->definition->column_limit)
                return E_INVALIDARG;
            if (typeOf(column) != type || !out)
                return S_OK;
            *out = nullptr;
            PSH_TIME t{};
            long r = rfGetItemDateTimeWorker(grid, row, static_cast<int>(column), &t, buffer, 0);
            if (r == RF_E_NULL)
                return S_OK;
            if (r != 0)
                return E_INVALIDARG;
            return create(&t, out);
        });
    }

    volatile LONG refs = 1;
    RF_INSTANCE* grid;
    HWND window;
    RF_DEFINITION* definition;
    int16_t buffer;
};

long rfResultSetCreate(RF_INSTANCE* grid, int buffer, RF_RESULT_SET** out)
{
    *out = nullptr;
    if (!grid || !rfIsInstance(grid) || buffer < RF_PRIMARY || buffer > RF_FILTER)
        return RF_E_NO_GRID;
    RF_INSTANCE* owner = rfDataOwner(grid);
    void* block = QwHeap_malloc(sizeof(RF_RESULT_SET));
    if (!block)
        return RF_E_NO_GRID;
    *out = new (block) RF_RESULT_SET(owner, buffer);
    return 0;
}

void rfResultSetRelease(RF_RESULT_SET* set)
{
    if (set)
        set->Release();
}

namespace {

const char* typeName(long code)
{
    switch (code) {
    case 1:
    case 2:
    case 9:
        return "long";
    case 3:
        return "real";
    case 4:
        return "number";
    case 5:
        return "decimal";
    case 6:
        return "char";
    case 7:
        return "long"; /* a boolean travels as a long: the syntax has no boolean columns */
    case 10:
        return "ulong";
    case 11:
        return "blob";
    case 12:
        return "date";
    case 13:
        return "time";
    case 14:
        return "datetime";
    default:
        return nullptr;
    }
}

/* A valid column name from a database name ("col<n>" without one). */
std::string columnName(const char* db_name, long column)
{
    if (!db_name || !*db_name)
        return "col" + std::to_string(column);
    const char* dot = strchr(db_name, '.');
    std::string name = (dot ? dot + 1 : db_name);
    if (name.size() > kNameMax)
        name.resize(kNameMax);
    if (name.empty())
        return "col" + std::to_string(column);
    auto byte = [](char c) { return static_cast<unsigned char>(c); };
    if (!isalpha(byte(name[0])) && byte(name[0]) < 128)
        name[0] = 'c';
    if (_stricmp(name.c_str(), "column") == 0)
        name += "_c";
    for (size_t i = 0; i < name.size(); i++) {
        unsigned char c = byte(name[i]);
        if (c >= 128 && IsDBCSLeadByte(c) && i + 1 < name.size()) {
            i++;
            continue;
        }
        if (!isalnum(c) && c < 128 && c != '_' && c != '$')
            name[i] = '_';
    }
    return name;
}

}  // namespace

char* rfResultSetSyntax(qwstg_context* stg, qwstg_subpool* pool, RF_RESULT_SET* rs)
{
    RF_SYNTAX_WRITER w{stg, pool, nullptr, 0, 0, 0};
    for (const char* line :
         {"release 9;", "rowframe()", "header()", "summary()", "footer()", "detail()", "table("}) {
        rfWriterAppend(&w, line);
        rfWriterAppend(&w, "\n");
    }
    long columns = 0;
    if (rs->GetColumnCount(&columns) != S_OK)
        columns = 0;
    int written = 0;
    for (long c = 1; c <= columns; c++) {
        StringValue* name = nullptr;
        long reserved = 0, type = 0, length = 0;
        if (rs->GetColumnInfo(c, &name, &reserved, &type, &length, &reserved) != S_OK)
            continue;
        const char* text = nullptr;
        if (name)
            name->GetText(&text);
        const char* word = typeName(type);
        if (word) {
            rfWriterPrintf(&w, "column=(type=%s", word);
            if (type == 6 || type == 5)
                rfWriterPrintf(&w, "(%ld)", length);
            rfWriterAppend(&w, " updatewhereclause=yes name=");
            rfWriterAppend(&w, columnName(text, c).c_str());
            rfWriterAppend(&w, " dbname=\"");
            rfSyntaxEscapeString(&w, text ? text : "");
            rfWriterAppend(&w, "\")\n");
            written++;
        }
        if (name)
            name->Release();
    }
    rfWriterAppend(&w, ")\nhtmltable()\n");
    if (w.failed || written == 0) {
        if (w.text)
            qwstg_fee(stg, w.text);
        return nullptr;
    }
    return rfWriterTake(&w);
}

namespace {

long setFromResultSet(RF_INSTANCE* g, long row, long column, long type, RF_RESULT_SET* rs)
{
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 7:
    case 9:
    case 10: {
        double d = 0;
        long is_null = 0;
        if (rs->GetDouble(row, column, &d, &is_null) != S_OK)
            return RF_E_NO_GRID;
        return rfSetItemDoubleWorker(g, row, static_cast<int>(column), is_null ? nullptr : &d);
    }
    case 5: {
        DecimalValue* v = nullptr;
        if (rs->GetDecimal(row, column, &v) != S_OK)
            return RF_E_NO_GRID;
        PSH_DEC d{};
        if (v) {
            CopyDecimalToPSH_DEC(v, &d);
            v->Release();
        }
        return rfSetItemDecimalWorker(g, row, static_cast<int>(column), v ? &d : nullptr);
    }
    case 6: {
        StringValue* v = nullptr;
        if (rs->GetString(row, column, &v) != S_OK)
            return RF_E_NO_GRID;
        const char* text = nullptr;
        if (v)
            v->GetText(&text);
        long r = rfSetItemStringWorker(g, row, static_cast<int>(column), v ? text : nullptr);
        if (v)
            v->Release();
        return r;
    }
    case 12:
    case 13:
    case 14: {
        DateTimeValue* v = nullptr;
        HRESULT hr = type == 14   ? rs->GetDateTime(row, column, &v)
                     : type == 12 ? rs->GetDate(row, column, &v)
                                  : rs->GetTime(row, column, &v);
        if (hr != S_OK)
            return RF_E_NO_GRID;
        PSH_TIME t{};
        if (v) {
            CopyDateTimeToPSH_TIME(v, &t);
            v->Release();
        }
        return rfSetItemDateTimeWorker(g, row, static_cast<int>(column), v ? &t : nullptr);
    }
    default:
        return 0;
    }
}

long fillFromResultSet(RF_INSTANCE* g, RF_RESULT_SET* rs)
{
    long columns = 0, rows = 0;
    if (rs->GetColumnCount(&columns) != S_OK || rs->GetRowCount(&rows) != S_OK)
        return RF_E_NO_GRID;
    std::vector<long> types;
    for (long c = 1; c <= columns; c++) {
        long type = 0;
        if (rs->GetColumnInfo(c, nullptr, nullptr, &type, nullptr, nullptr) != S_OK)
            break;
        types.push_back(type);
    }
    long result = 0;
    for (long r = 1; r <= rows; r++) {
        long row = rfInsertRow(g, 0);
        if (row < 0)
            return RF_E_NO_GRID;
        for (size_t c = 0; c < types.size(); c++) {
            result = setFromResultSet(g, row, static_cast<long>(c + 1), types[c], rs);
            if (result < 0)
                return result;
        }
    }
    return result;
}

}  // namespace

long rfGridFromResultSet(RF_INSTANCE* old, RF_RESULT_SET* rs, RF_INSTANCE** out)
{
    *out = nullptr;
    if (!rs)
        return RF_E_NO_GRID;
    qwstg_context* stg = qwstg_begin(0);
    if (!stg)
        return RF_E_NO_GRID;
    char* syntax = rfResultSetSyntax(stg, nullptr, rs);
    RF_INSTANCE* grid = nullptr;
    if (syntax) {
        char error[RF_COMPILE_ERROR_SIZE] = {};
        grid = rfCompile(syntax, error, nullptr, 0);
    }
    qwstg_end(stg);
    if (!grid)
        return RF_E_NO_GRID;
    HWND window = old && old->hwnd && IsWindow(old->hwnd) ? old->hwnd : nullptr;
    /* the old grid's flags stay (its windowless flag among them) */
    const uint32_t flags = old ? old->style_flags : RF_WSF_WINDOWLESS;
    RF_HOST_EVENTS events{};
    if (old) {
        events = rfHostEvents(old);
        if (!rfTakeContents(old, grid)) {
            rfFree(grid);
            return RF_E_NO_GRID;
        }
        grid = old;
    }
    if (!window) {
        rfSetupInstance(grid);
    } else {
        if (!rfWindowTakeGrid(window, grid, flags))
            return RF_E_NO_GRID;
    }
    /* the set-up put the events back to their defaults: the old grid's host chose them */
    if (old)
        rfRestoreHostEvents(grid, events);
    *out = grid;
    return fillFromResultSet(grid, rs);
}

int rfWindowTakeGrid(HWND window, RF_INSTANCE* grid, uint32_t style)
{
    /* the window takes the grid as at its creation: it adopts a grid only while it holds none */
    RECT r = {};
    GetClientRect(window, &r);
    CREATESTRUCTA create = {};
    create.lpCreateParams = grid;
    create.hInstance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(window, GWLP_HINSTANCE));
    create.hwndParent = GetParent(window);
    create.cx = r.right;
    create.cy = r.bottom;
    create.style = static_cast<LONG>(style);
    SetWindowLongPtrA(window, 0, 0);
    SendMessageA(window, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create));
    if (rfInstanceFromWindow(window) != grid)
        return 0;
    InvalidateRect(window, nullptr, TRUE);
    return 1;
}
