/* The stand-in ADO recordset: late-bound objects over a fixed table (recordset.h). Each object
 * answers IDispatch, and the recordset also the recordset interface's identifier, as the dual
 * interface does. Names are matched without regard to case. */
#include "standins/adorecordset/recordset.h"

#include <string>
#include <vector>

namespace {

const IID kRecordset20 = {0x0000054f, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xaa, 0x00, 0x6d, 0x2e, 0xa4}};

// Type and size are only reported, by a field's Type and DefinedSize; they do not decide which
// variant type Cell makes. The price column, for one, holds a string.
struct Column {
    const wchar_t* name;
    long type;
    long size;
};
// Cell picks its values by position in this list, so a column that is moved or added needs its
// case there changed too; positions without a case get the price values.
constexpr Column kColumns[] = {{L"name", 200, 20}, {L"count", 3, 4},  {L"flag", 11, 4},
                               {L"stamp", 135, 4}, {L"id", 72, 4},    {L"price", 6, 4}};
constexpr long kRows = 2;

// The caller owns the result, including its string. QWS_CreateRecordset puts it into a row bit by
// bit, and the recordset's destructor clears it.
VARIANT Cell(long row, long column)
{
    VARIANT v;
    VariantInit(&v);
    switch (column) {
    case 0:
        if (row == 0) {
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(L"alpha");
        } else {
            v.vt = VT_NULL;
        }
        break;
    case 1: v.vt = VT_I4; v.lVal = row == 0 ? 7 : -2; break;
    case 2: v.vt = VT_BOOL; v.boolVal = row == 0 ? VARIANT_TRUE : VARIANT_FALSE; break;
    // In an Automation date the whole part counts days and the fraction is the time of day, also
    // below zero: -1.75 is 18:00 on the day before day 0, and 2.5 is noon on day 2.
    case 3: v.vt = VT_DATE; v.date = row == 0 ? -1.75 : 2.5; break;
    case 4: v.vt = VT_BSTR; v.bstrVal = SysAllocString(L"{00000000-0000-0000-0000-000000000001}"); break;
    default:
        if (row == 0) {
            v.vt = VT_BSTR;
            v.bstrVal = SysAllocString(L"12.50");
        } else {
            v.vt = VT_NULL;
        }
        break;
    }
    return v;
}

// A late-bound object with a list of member names; Call answers one member.
class Object : public IDispatch {
public:
    // The order of the names fixes the ids: the first name is 1, the second 2, and so on. The
    // switch in each Call relies on it, so a new name goes at the end.
    explicit Object(std::vector<const wchar_t*> names) : names_(std::move(names)) {}
    virtual ~Object() = default;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // An identifier accepted by Answers gets the same IDispatch pointer, so members are
        // reached through Invoke whichever identifier was asked for.
        if (iid == IID_IUnknown || iid == IID_IDispatch || Answers(iid)) {
            *out = static_cast<IDispatch*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        const LONG left = InterlockedDecrement(&references_);
        if (!left)
            delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override
    {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        for (UINT i = 0; i < count; ++i)
            ids[i] = DISPID_UNKNOWN;
        for (size_t i = 0; i < names_.size(); ++i)
            if (count && _wcsicmp(names[0], names_[i]) == 0) {
                // Ids start at 1 because 0 is DISPID_VALUE, the default member. For a recordset,
                // "move" is found at index 2 and gets id 3.
                ids[0] = static_cast<DISPID>(i + 1);
                return S_OK;
            }
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                     EXCEPINFO*, UINT*) override
    {
        if (result)
            VariantInit(result);
        std::vector<VARIANT> args;
        // Automation passes arguments last first, so they are turned round: Move(1, 0) arrives as
        // {0, 1} and Call sees {1, 0}. The copies are shallow and still belong to the caller, so
        // nothing here clears them.
        for (UINT i = params ? params->cArgs : 0; i > 0; --i)
            args.push_back(params->rgvarg[i - 1]);
        // Kept in the object because Call is not given the flags; Field::Call needs them to tell a
        // write of Value from a read.
        flags_ = flags;
        return Call(id, args, result);
    }

protected:
    WORD flags_ = 0;
    virtual bool Answers(REFIID) { return false; }
    virtual HRESULT Call(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) = 0;
    // Converts whatever the caller sent, so the string "2" also gives 2. A value that cannot be
    // converted gives -1, which Fields::Call refuses as an index.
    static long Number(const VARIANT& v)
    {
        VARIANT copy;
        VariantInit(&copy);
        return SUCCEEDED(VariantChangeType(&copy, const_cast<VARIANT*>(&v), 0, VT_I4)) ? copy.lVal : -1;
    }
    // Hands over the reference the object was created with, so there is no AddRef: the receiver's
    // Release is the one that balances it.
    static void Dispatch(VARIANT* result, IDispatch* object)
    {
        result->vt = VT_DISPATCH;
        result->pdispVal = object;
    }

private:
    std::vector<const wchar_t*> names_;
    // Starts at 1 for the creator, who either passes that reference on or releases it.
    LONG references_ = 1;
};

class Recordset;

// Holds a counted reference to the recordset and a column number, but no row. Value therefore
// follows the recordset: after a Move the same field object reads the new current row.
class Field final : public Object {
public:
    Field(Recordset* owner, long column);
    ~Field() override;

private:
    HRESULT Call(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) override;
    Recordset* owner_;
    long column_;
};

// Made anew for each request and counted on the recordset, which keeps no pointer back, so no
// reference cycle arises.
class Fields final : public Object {
public:
    explicit Fields(Recordset* owner);
    ~Fields() override;

private:
    HRESULT Call(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) override;
    Recordset* owner_;
};

// Owns its name, since the names DataFactory reads come from strings that are freed right after.
struct ColumnData {
    std::wstring name;
    long type;
    long size;
};

class Recordset final : public Object {
public:
    Recordset() : Object({L"RecordCount", L"Fields", L"Move", L"AddNew"}) {}
    ~Recordset() override
    {
        for (auto& r : rows)
            for (VARIANT& v : r)
                VariantClear(&v);
    }
    // Zero-based. It is 0 in an empty recordset too, so Field::Call checks it against the row
    // count before it touches a cell.
    long row = 0;
    // Filled before the first row is added: each row gets one cell per column at that moment and
    // is not widened later.
    std::vector<ColumnData> columns;
    std::vector<std::vector<VARIANT>> rows;

private:
    bool Answers(REFIID iid) override { return iid == kRecordset20; }
    HRESULT Call(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) override
    {
        switch (id) {
        case 1:
            if (result) {
                result->vt = VT_I4;
                result->lVal = static_cast<long>(rows.size());
            }
            return S_OK;
        case 2:
            if (result)
                Dispatch(result, new Fields(this));
            return S_OK;
        case 3: {
            // Move(rows, start): start 1 is the first record.
            const long start = args.size() > 1 && Number(args[1]) == 1 ? 0 : row;
            // With the current row at 1, Move(-1) gives 0, and Move(1, 1) starts from row 0 and
            // gives 1.
            const long to = start + (args.empty() ? 0 : Number(args[0]));
            // A target outside the rows fails and leaves the current row as it was; there is no
            // position before the first or after the last record.
            if (to < 0 || to >= static_cast<long>(rows.size()))
                return E_FAIL;
            row = to;
            return S_OK;
        }
        case 4: {
            // The new row counts in RecordCount at once and becomes the current one. Its cells
            // stay VT_EMPTY until a field's Value is put.
            std::vector<VARIANT> fresh(columns.size());
            for (VARIANT& v : fresh)
                VariantInit(&v);
            rows.push_back(fresh);
            row = static_cast<long>(rows.size()) - 1;
            return S_OK;
        }
        default: return E_NOTIMPL;
        }
    }
};

// Defined down here because the calls on owner_ need the complete Recordset type.
Fields::Fields(Recordset* owner) : Object({L"Count", L"Item"}), owner_(owner) { owner_->AddRef(); }
Fields::~Fields() { owner_->Release(); }

HRESULT Fields::Call(DISPID id, const std::vector<VARIANT>& args, VARIANT* result)
{
    if (!result)
        return E_POINTER;
    if (id == 1) {
        result->vt = VT_I4;
        result->lVal = static_cast<long>(owner_->columns.size());
        return S_OK;
    }
    // Items are found by number only. With six columns 0 to 5 are valid; a name such as "price"
    // does not convert, becomes -1 and is refused.
    const long column = args.empty() ? -1 : Number(args[0]);
    if (id != 2 || column < 0 || column >= static_cast<long>(owner_->columns.size()))
        return DISP_E_BADINDEX;
    Dispatch(result, new Field(owner_, column));
    return S_OK;
}

Field::Field(Recordset* owner, long column)
    : Object({L"Name", L"Type", L"DefinedSize", L"Value"}), owner_(owner), column_(column)
{
    owner_->AddRef();
}
Field::~Field() { owner_->Release(); }

HRESULT Field::Call(DISPID id, const std::vector<VARIANT>& args, VARIANT* result)
{
    // The index needs no check: Fields::Call tested it before making the field, and columns are
    // never removed.
    const ColumnData& c = owner_->columns[static_cast<size_t>(column_)];
    const bool in_row = owner_->row >= 0 && owner_->row < static_cast<long>(owner_->rows.size());
    // Handled before the test of result, because a property put normally comes without one.
    if (id == 4 && (flags_ & DISPATCH_PROPERTYPUT)) {
        if (!in_row || args.empty())
            return E_FAIL;
        VARIANT& cell = owner_->rows[static_cast<size_t>(owner_->row)][static_cast<size_t>(column_)];
        VariantClear(&cell);
        // A deep copy, since the argument still belongs to the caller, who frees it after the
        // call.
        return VariantCopy(&cell, const_cast<VARIANT*>(&args[0]));
    }
    if (!result)
        return E_POINTER;
    // Name, type and size need no current row, so they can be read from a recordset that has
    // columns but no records.
    switch (id) {
    case 1: result->vt = VT_BSTR; result->bstrVal = SysAllocString(c.name.c_str()); return S_OK;
    case 2: result->vt = VT_I4; result->lVal = c.type; return S_OK;
    case 3: result->vt = VT_I4; result->lVal = c.size; return S_OK;
    case 4:
        if (!in_row)
            return E_FAIL;
        return VariantCopy(result, &owner_->rows[static_cast<size_t>(owner_->row)][static_cast<size_t>(column_)]);
    default: return E_NOTIMPL;
    }
}

// The data factory: CreateRecordSet(columns) makes an empty recordset of those columns, each an
// array of name, type, size and nullable.
class DataFactory final : public Object {
public:
    DataFactory() : Object({L"CreateRecordSet"}) {}

private:
    HRESULT Call(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) override
    {
        if (id != 1 || args.empty() || args[0].vt != (VT_ARRAY | VT_VARIANT) || !result)
            return E_INVALIDARG;
        SAFEARRAY* list = args[0].parray;
        // These bounds describe an empty range, so the loop does not run if the real ones cannot
        // be read. The upper bound is inclusive, and the lower need not be 0.
        long lower = 0, upper = -1;
        SafeArrayGetLBound(list, 1, &lower);
        SafeArrayGetUBound(list, 1, &upper);
        Recordset* made = new Recordset();
        for (long i = lower; i <= upper; ++i) {
            VARIANT column;
            VariantInit(&column);
            // Returns a copy of the element, nested array included, which is why column is cleared
            // at the end of each round, as part is below.
            SafeArrayGetElement(list, &i, &column);
            ColumnData c{L"", 0, 0};
            if (column.vt == (VT_ARRAY | VT_VARIANT)) {
                long l = 0;
                SafeArrayGetLBound(column.parray, 1, &l);
                VARIANT part;
                // Reads name, type and size, counted from the array's own lower bound; the fourth
                // element is not looked at.
                for (long k = 0; k < 3; ++k) {
                    long at = l + k;
                    VariantInit(&part);
                    SafeArrayGetElement(column.parray, &at, &part);
                    if (k == 0 && part.vt == VT_BSTR)
                        c.name = part.bstrVal;
                    else if (k == 1)
                        c.type = Number(part);
                    else if (k == 2)
                        c.size = Number(part);
                    VariantClear(&part);
                }
            }
            VariantClear(&column);
            // Added even when the element was no array, with an empty name and zeros, so column
            // numbers keep matching the positions in the list.
            made->columns.push_back(c);
        }
        Dispatch(result, made);
        return S_OK;
    }
};

const IID kDataSpaceInterface = {0xbd96c556, 0x65a3, 0x11d0, {0x98, 0x3a, 0x00, 0xc0, 0x4f, 0xc2, 0x9e, 0x34}};

// The data space: CreateObject("RDSServer.DataFactory", server) makes a data factory.
class DataSpace final : public Object {
public:
    DataSpace() : Object({L"CreateObject"}) {}

private:
    bool Answers(REFIID iid) override { return iid == kDataSpaceInterface; }
    HRESULT Call(DISPID id, const std::vector<VARIANT>& args, VARIANT* result) override
    {
        // The type test has to come before the comparison, which reads bstrVal as a string. The
        // server argument is ignored.
        if (id != 1 || args.empty() || args[0].vt != VT_BSTR || _wcsicmp(args[0].bstrVal, L"RDSServer.DataFactory") ||
            !result)
            return E_INVALIDARG;
        Dispatch(result, new DataFactory());
        return S_OK;
    }
};

// A single static object, never deleted, so AddRef and Release return fixed numbers and
// QueryInterface counts nothing.
class SpaceFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        DataSpace* space = new DataSpace();
        const HRESULT hr = space->QueryInterface(iid, out);
        // Drops the creator's reference. After a successful QueryInterface the caller's one
        // remains; after a failed one this deletes the object.
        space->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }
};
SpaceFactory g_space_factory;

} // namespace

extern "C" HRESULT WINAPI QWS_CreateRecordset(IDispatch** out)
{
    if (!out)
        return E_POINTER;
    Recordset* r = new Recordset();
    // Columns go in first, because the row loop below takes its width from them. The caller
    // receives the recordset's first reference.
    for (const Column& c : kColumns)
        r->columns.push_back({c.name, c.type, c.size});
    for (long row = 0; row < kRows; ++row) {
        std::vector<VARIANT> cells;
        for (long column = 0; column < static_cast<long>(r->columns.size()); ++column)
            cells.push_back(Cell(row, column));
        r->rows.push_back(cells);
    }
    *out = r;
    return S_OK;
}

// The data space's class object, for whatever class id the test registers it under.
extern "C" HRESULT WINAPI DllGetClassObject(REFCLSID, REFIID iid, void** out)
{
    return g_space_factory.QueryInterface(iid, out);
}

// Live objects are not counted here, so the answer is always no and COM keeps the module loaded.
extern "C" HRESULT WINAPI DllCanUnloadNow() { return S_FALSE; }

// Stops the build if the function's signature departs from the pointer type.
[[maybe_unused]] static constexpr QWS_CREATE_RECORDSET_FN kCreateCheck = QWS_CreateRecordset;
