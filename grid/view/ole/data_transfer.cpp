/* The rows of an OLE object's range sent to its server: grouped by the object's GROUPBY when a
 * target holds an aggregate, then as tab-separated text (a chart server and any server not
 * recognised), worksheet cells through automation (the worksheet class), or an RTF table (a word
 * processor). A value never escapes its cell: RTF control characters are escaped and the text
 * form's tabs and line breaks inside a value become blanks. Relies on the rows' aggregates
 * (grid/data), the evaluator's value texts and comparisons, and the control entries (ole/ole.h). */
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "grid/data/data.h"
#include "grid/view/view.h"
#include "ole/ole.h"

namespace {

// rfOleSendData answers this when the object cannot be queried, its user type or class cannot be
// read, the extent mark fails or SetData fails.
constexpr int16_t kFailed = -8;
constexpr LCID kAutomationLcid = 2048;
// These two cap the corner cell that carries the extent mark: 1500 rows of 40 targets put it at
// Cells(1000, 40).
constexpr int32_t kMaxRows = 1000;
constexpr int32_t kMaxColumns = 256;
constexpr int32_t kExtentMark = 137;
constexpr double kExtentValue = 99.0;
constexpr UINT kBlockFlags = 0x2042; /* GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_SHARE */
// A block starts at 2000 bytes and grows by 1000 until a piece and 20 spare bytes fit. After the
// 1274 bytes of the RTF head 726 are left, so an 800-byte row needs 820 and takes the block to
// 3000.
constexpr SIZE_T kBlockFirst = 2000, kBlockStep = 1000, kBlockSpare = 20;
constexpr uint16_t kRootNumber = 35, kRootInteger = 36;
const CLSID kSheetClass = {0x00020820, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

// The brace opened before \rtf1 stays open through the head; rfOleBuildRtf closes it after the
// last row. The rows' \f4 refers to the font table here.
constexpr char kRtfHead[] =
    "{\\rtf1\\ansi \\deff4\\deflang1033{\\fonttbl{\\f4\\froman\\fcharset0\\fprq2 Times New Roman;}}"
    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;\\red0\\green255\\blue0;"
    "\\red255\\green0\\blue255;\\red255\\green0\\blue0;\\red255\\green255\\blue0;\\red255\\green255\\blue255;"
    "\\red0\\green0\\blue128;\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;"
    "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;\\red192\\green192\\blue192;}"
    "{\\stylesheet{\\f4\\fs20 \\snext0 Normal;}{\\*\\cs10 \\additive Default Paragraph Font;}}"
    "{\\info{\\version1}{\\edmins1}{\\nofpages0}{\\nofwords0}{\\nofchars0}{\\vern49203}}"
    "\\widowctrl\\ftnbj\\aenddoc\\formshade \\fet0\\sectd \\linex0\\endnhere "
    "{\\*\\pnseclvl1\\pnucrm\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}"
    "{\\*\\pnseclvl2\\pnucltr\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}"
    "{\\*\\pnseclvl3\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxta .}}"
    "{\\*\\pnseclvl4\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxta )}}"
    "{\\*\\pnseclvl5\\pndec\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}"
    "{\\*\\pnseclvl6\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}"
    "{\\*\\pnseclvl7\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}"
    "{\\*\\pnseclvl8\\pnlcltr\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}"
    "{\\*\\pnseclvl9\\pnlcrm\\pnstart1\\pnindent720\\pnhang{\\pntxtb (}{\\pntxta )}}";
// sizeof counts the terminating null, hence the minus one. An edit of the head that changes its
// length stops the build until the number is changed too.
static_assert(sizeof kRtfHead - 1 == 1274, "the RTF head is 1274 characters");

// The kind is not checked here, so the caller must pass an OLE object.
RF_GOB_OLE* oleOf(RF_GOB* o) { return static_cast<RF_GOB_OLE*>(o->part); }

// A null node and a node that is not a list both give null, which the loops over targets and keys
// take as an empty list.
const RF_EXPR_LISTNODE* listOf(RF_EXPR_NODE* n)
{
    return n && n->code == RF_EXPR_LIST ? reinterpret_cast<const RF_EXPR_LISTNODE*>(n) : nullptr;
}

int16_t countOf(RF_EXPR_NODE* n)
{
    const RF_EXPR_LISTNODE* l = listOf(n);
    return l ? l->count : 0;
}

/* A text block of global memory that grows in steps while pieces are written. */
class TextBlock {
public:
    TextBlock() : memory_(GlobalAlloc(kBlockFlags, kBlockFirst)), size_(memory_ ? kBlockFirst : 0) {}
    ~TextBlock()
    {
        if (memory_)
            GlobalFree(memory_);
    }
    // Two owners of one handle would free it twice.
    TextBlock(const TextBlock&) = delete;
    TextBlock& operator=(const TextBlock&) = delete;
    // False means that nothing was added; the block is still owned and the destructor frees it.
    // After Release there is no block and a write fails too.
    bool Write(const std::string& piece)
    {
        if (!memory_)
            return false;
        while (size_ - used_ < piece.size() + kBlockSpare) {
            // The block is not locked here, so it may move. On failure the old handle stays valid,
            // which is why memory_ is replaced only after the test.
            HGLOBAL grown = GlobalReAlloc(memory_, size_ + kBlockStep, kBlockFlags);
            if (!grown)
                return false;
            memory_ = grown;
            size_ += kBlockStep;
        }
        // The handle is of moveable memory: the address holds only until the unlock and is taken
        // anew for each piece.
        auto* bytes = static_cast<char*>(GlobalLock(memory_));
        if (!bytes)
            return false;
        memcpy(bytes + used_, piece.data(), piece.size());
        used_ += piece.size();
        // The text is ended after every piece, but the null is not counted in used_, so the next
        // piece overwrites it. The spare bytes guarantee its room.
        bytes[used_] = 0;
        GlobalUnlock(memory_);
        return true;
    }
    HGLOBAL Release()
    {
        // The caller now owns the handle and must free it; the null left here keeps the destructor
        // away from it.
        HGLOBAL m = memory_;
        memory_ = nullptr;
        return m;
    }

private:
    // Must stay declared before size_, whose initial value reads it: members are initialised in
    // the order of declaration.
    HGLOBAL memory_;
    SIZE_T size_;
    SIZE_T used_ = 0;
};

/* The texts of one group: the aggregates over its rows, then each target for its first row. */
std::vector<std::string> groupValues(RF_OLE_TRANSFER* t, int32_t first, int32_t end, std::vector<bool>* null_values)
{
    RF_INSTANCE* g = t->grid;
    RF_GOB_OLE* part = oleOf(t->object);
    // The aggregates are worked out over first up to, not including, end before any target is
    // read, since the target texts may use them. eval_row is left at first; rfOleObjectControl
    // puts the old row back.
    rfAggrEvaluate(g, t->object, first, end);
    g->eval_row = first;
    std::vector<std::string> values;
    const RF_EXPR_LISTNODE* targets = listOf(part->target);
    for (int16_t k = 0; targets && k < targets->count; ++k) {
        // A null text still adds an empty string, so that values keep one entry per target and an
        // index in them is also a target's index. Only null_values tells null from empty.
        char* text = rfValueToTextAt(g, targets->items[k], first);
        if (null_values)
            null_values->push_back(text == nullptr);
        values.emplace_back(text ? text : "");
        if (text)
            qwstg_fee(g->stg, text);
    }
    return values;
}

/* Runs over the groups: consecutive rows that compare equal by GROUPBY when grouped. */
template <class Fn>
void forEachGroup(RF_OLE_TRANSFER* t, RF_ROW** rows, int32_t count, int32_t first, Fn fn)
{
    // The loop runs one step past the last row to close the last group. With keys A, A, B and
    // count 3, grouped rows give (0, 2) and (2, 3); ungrouped rows give (0, 1), (1, 2) and (2, 3).
    // An empty range calls nothing.
    int32_t start = first;
    for (int32_t i = first + 1; i <= count; ++i) {
        // Only neighbours are compared, so the rows must already be sorted by GROUPBY;
        // rfOleSendData sets grouped only after sorting.
        if (i < count && t->grouped && rfOleSortCmp(t, rows[i - 1], rows[i]) == 0)
            continue;
        if (!fn(start, i))
            return;
        start = i;
    }
}

bool quoted(RF_OLE_TRANSFER* t, int16_t k)
{
    if (t->no_quotes)
        return false;
    const RF_EXPR_LISTNODE* targets = listOf(oleOf(t->object)->target);
    // The choice goes by the root node of the target's expression, not by the value's text. A
    // missing target counts as root 0 and is quoted.
    const uint16_t root = targets->items[k] ? targets->items[k]->code : 0;
    return root != kRootNumber && root != kRootInteger;
}

/* A value in the text form: a tab or a line break inside it would shift cells or rows. */
std::string textCell(const std::string& v)
{
    std::string out = v;
    for (char& c : out)
        if (c == '\t' || c == '\r' || c == '\n')
            c = ' ';
    return out;
}

/* A value in RTF: no value may become a control word. */
std::string rtfCell(const std::string& v)
{
    std::string out;
    // The bytes are read as unsigned: as signed ones, those from 0x80 up would be negative and
    // miss the hex branch. The byte 0xE9 comes out as \'e9, four characters.
    for (unsigned char c : v) {
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x80) {
            char hex[8];
            snprintf(hex, sizeof hex, "\\'%02x", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string userTypeOf(IOleObject* object)
{
    LPOLESTR name = nullptr;
    // An empty answer stands for failure; rfOleSendData then gives up.
    if (FAILED(object->GetUserType(USERCLASSTYPE_FULL, &name)) || !name)
        return {};
    // One byte more than the conversion may fill, and zeroed, so the text is ended in any case.
    // The name itself is the caller's to free with CoTaskMemFree.
    char text[257] = {};
    WideCharToMultiByte(CP_ACP, 0, name, -1, text, 256, nullptr, nullptr);
    CoTaskMemFree(name);
    return text;
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    // Only the first n characters are compared, so "Excel.Sheet" also matches a ProgID with a
    // version behind it, such as "Excel.Sheet.8".
    const size_t n = strlen(prefix);
    return text.size() >= n && CompareStringA(LOCALE_USER_DEFAULT, NORM_IGNORECASE, text.c_str(), static_cast<int>(n),
                                              prefix, static_cast<int>(n)) == CSTR_EQUAL;
}

bool equalsNoCase(const std::string& text, const char* other) { return lstrcmpiA(text.c_str(), other) == 0; }

bool progIdStartsWith(IOleObject* object, const char* prefix)
{
    // A class that cannot be read or has no registered ProgID counts as no match, not as an error.
    CLSID cls{};
    if (FAILED(object->GetUserClassID(&cls)))
        return false;
    LPOLESTR prog = nullptr;
    if (FAILED(ProgIDFromCLSID(cls, &prog)) || !prog)
        return false;
    char text[257] = {};
    WideCharToMultiByte(CP_ACP, 0, prog, -1, text, 256, nullptr, nullptr);
    CoTaskMemFree(prog);
    return startsWithNoCase(text, prefix);
}

/* IDispatch calls with the automation locale. */
HRESULT idOf(IDispatch* d, RF_INSTANCE* g, const char* name, DISPID* id)
{
    // 200 bytes are the 100 wide characters that rfOleWideCopy may write; the two sizes must
    // change together.
    auto* wide = static_cast<wchar_t*>(qwstg_alc(g->stg, 200, g->stg_pool));
    if (!wide)
        return E_OUTOFMEMORY;
    rfOleWideCopy(wide, name);
    LPOLESTR names[1] = {wide};
    const HRESULT hr = d->GetIDsOfNames(IID_NULL, names, 1, kAutomationLcid, id);
    qwstg_fee(g->stg, wide);
    return hr;
}

HRESULT invoke(IDispatch* d, DISPID id, WORD flags, VARIANT* args, UINT count, VARIANT* result)
{
    DISPPARAMS params{args, nullptr, count, 0};
    DISPID put = DISPID_PROPERTYPUT;
    // Automation wants the new value of a property-put named DISPID_PROPERTYPUT. The one name
    // belongs to args[0], so the value must come first and any indexes after it.
    if (flags & DISPATCH_PROPERTYPUT) {
        params.rgdispidNamedArgs = &put;
        params.cNamedArgs = 1;
    }
    return d->Invoke(id, IID_NULL, kAutomationLcid, flags, &params, result, nullptr, nullptr);
}

/* Cells(row, column) of a dispatch object as a range object. */
HRESULT cellsRange(IDispatch* d, DISPID cells, int32_t row, int32_t column, IDispatch** range)
{
    *range = nullptr;
    VARIANT args[2];
    /* arguments go in reverse order */
    VariantInit(&args[0]);
    VariantInit(&args[1]);
    args[0].vt = VT_I4;
    args[0].lVal = column;
    args[1].vt = VT_I4;
    args[1].lVal = row;
    VARIANT result;
    VariantInit(&result);
    // Both flags are given because a server may offer Cells as a method or as a property.
    HRESULT hr = invoke(d, cells, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, 2, &result);
    // The reference held by the result passes to the caller, who must release it; the variant is
    // therefore not cleared here. A success without an object becomes E_FAIL.
    if (SUCCEEDED(hr) && result.vt == VT_DISPATCH && result.pdispVal)
        *range = result.pdispVal;
    else if (SUCCEEDED(hr)) {
        VariantClear(&result);
        hr = E_FAIL;
    }
    return hr;
}

/* Cells(row, column) set to a value by property-put. */
HRESULT putCell(IDispatch* d, DISPID cells, int32_t row, int32_t column, VARIANT* value)
{
    VARIANT args[3];
    // A plain copy of the variant: a string in it still belongs to the caller, who clears it after
    // the call, so it must not be cleared here.
    args[0] = *value; /* the put value, then the indexes in reverse order */
    VariantInit(&args[1]);
    VariantInit(&args[2]);
    args[1].vt = VT_I4;
    args[1].lVal = column;
    args[2].vt = VT_I4;
    args[2].lVal = row;
    return invoke(d, cells, DISPATCH_PROPERTYPUT, args, 3, nullptr);
}

int32_t bounded(int32_t v, int32_t most) { return v > most ? most : v; }

} // namespace

void rfOleWideCopy(wchar_t* destination, const char* text)
{
    // The destination must hold 100 characters, the null included. A longer text makes the
    // conversion fail and leaves an empty string, not a cut one.
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, destination, 100);
    if (n <= 0)
        destination[0] = 0;
}

QW_EXTERN_C int QWAPI rfOleSortCmp(RF_OLE_TRANSFER* t, RF_ROW* a, RF_ROW* b)
{
    // The sorters call this through a function pointer, so no exception may leave it; a failed
    // comparison counts as equal. The first key that differs decides, and without keys all rows
    // are equal.
    try {
        const RF_EXPR_LISTNODE* keys = listOf(oleOf(t->object)->groupby);
        RF_EVAL_CONTEXT c = rfEvalContext(t->grid, 0);
        for (int16_t k = 0; keys && k < keys->count; ++k)
            if (int r = rfCompareRows(&c, keys->items[k], a, b, nullptr))
                return r;
        return 0;
    } catch (...) {
        return 0;
    }
}

int rfOleIsExcelSheet(IOleObject* object) { return progIdStartsWith(object, "Excel.Sheet") ? 1 : 0; }
int rfOleIsWordDocument(IOleObject* object) { return progIdStartsWith(object, "Word.Document") ? 1 : 0; }

HGLOBAL rfOleBuildText(RF_OLE_TRANSFER* t, RF_ROW** rows, int32_t count, int32_t first)
{
    TextBlock block;
    // A chart server gets an empty line ahead of the rows.
    bool ok = !t->graph || block.Write("\r\n");
    forEachGroup(t, rows, count, first, [&](int32_t start, int32_t end) {
        std::vector<std::string> values = groupValues(t, start, end, nullptr);
        std::string line;
        // With the texts Ann and 42, the second from a number root, the line is "Ann", a tab, 42
        // and a line break. The quotes are added after textCell has cleaned the value.
        for (size_t k = 0; k < values.size(); ++k) {
            const bool q = quoted(t, static_cast<int16_t>(k));
            if (q)
                line += '"';
            line += textCell(values[k]);
            if (q)
                line += '"';
            line += k + 1 < values.size() ? "\t" : "\r\n";
        }
        // A failed write ends the walk over the groups, and the block's destructor frees what was
        // built. On success the caller owns the handle.
        ok = ok && block.Write(line);
        return ok;
    });
    return ok ? block.Release() : nullptr;
}

HGLOBAL rfOleBuildRtf(RF_OLE_TRANSFER* t, RF_ROW** rows, int32_t count, int32_t first)
{
    TextBlock block;
    bool ok = block.Write(kRtfHead);
    bool first_row = true;
    forEachGroup(t, rows, count, first, [&](int32_t start, int32_t end) {
        std::vector<std::string> values = groupValues(t, start, end, nullptr);
        // The blank ends the \row control word of the row before.
        std::string row = first_row ? "" : " ";
        row += "\\trowd \\trgaph108\\trleft-108 ";
        // Each \cellx gives the right edge of a cell in twips, so the numbers must rise: 1157,
        // 2657, 4157 for three targets. RTF needs one for each \cell, ahead of the row's contents.
        for (size_t k = 0; k < values.size(); ++k)
            row += " \\cellx" + std::to_string(1157 + 1500 * static_cast<int32_t>(k));
        // \pard resets only the paragraph, so the font and size set in the first row hold for the
        // later ones.
        row += first_row ? " \\pard\\plain \\intbl \\f4\\fs20 " : " \\pard \\intbl ";
        // The blank after \cell is a delimiter: without it a following value of 12 would be read
        // as the control word's parameter.
        for (const std::string& v : values)
            row += rtfCell(v) + "\\cell ";
        row += "\\pard \\intbl \\row";
        first_row = false;
        ok = ok && block.Write(row);
        return ok;
    });
    ok = ok && block.Write(" \\pard \\par }");
    return ok ? block.Release() : nullptr;
}

HRESULT rfOleExcelMarkExtent(RF_INSTANCE* g, IOleObject* object, RF_GOB* o, int32_t count)
{
    IDispatch* d = nullptr;
    HRESULT hr = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
    if (FAILED(hr) || !d)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    DISPID cells = 0;
    hr = idOf(d, g, "Cells", &cells);
    IDispatch* range = nullptr;
    // With 3 rows and 4 targets this is Cells(3, 4), the last cell the transfer fills.
    // rfOleSendData sends the text form afterwards.
    if (SUCCEEDED(hr))
        hr = cellsRange(d, cells, bounded(count, kMaxRows), bounded(countOf(oleOf(o)->target), kMaxColumns), &range);
    if (SUCCEEDED(hr)) {
        DISPID value = 0;
        hr = idOf(range, g, "Value", &value);
        if (SUCCEEDED(hr)) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_R8;
            v.dblVal = kExtentValue;
            hr = invoke(range, value, DISPATCH_PROPERTYPUT, &v, 1, nullptr);
        }
        range->Release();
    }
    d->Release();
    return hr;
}

void rfOleExcelPutCells(IOleObject* object, RF_OLE_TRANSFER* t, RF_ROW** rows, int32_t count, int32_t first)
{
    (void)rows;
    RF_INSTANCE* g = t->grid;
    IDispatch* d = nullptr;
    if (FAILED(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || !d)
        return;
    IDispatch* sheet = nullptr;
    DISPID id = 0;
    if (SUCCEEDED(idOf(d, g, "ActiveSheet", &id))) {
        VARIANT result;
        VariantInit(&result);
        // No VariantClear on success: sheet takes over the result's reference and is released at
        // the end.
        if (SUCCEEDED(invoke(d, id, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, 0, &result)) &&
            result.vt == VT_DISPATCH)
            sheet = result.pdispVal;
        else
            VariantClear(&result);
    }
    DISPID cells = 0;
    if (sheet && SUCCEEDED(idOf(sheet, g, "Cells", &cells))) {
        const int32_t columns = countOf(oleOf(t->object)->target);
        VARIANT mark;
        VariantInit(&mark);
        mark.vt = VT_I4;
        mark.lVal = kExtentMark;
        // The mark must go in before the values: the corner is also the last row's last cell, and
        // a later mark would replace its value.
        bool ok = SUCCEEDED(putCell(sheet, cells, bounded(count, kMaxRows), bounded(columns, kMaxColumns), &mark));
        /* every row a group of its own */
        for (int32_t i = first; ok && i < count; ++i) {
            std::vector<bool> nulls;
            std::vector<std::string> values = groupValues(t, i, i + 1, &nulls);
            for (size_t j = 0; ok && j < values.size(); ++j) {
                // A null value leaves its cell untouched, while the text and RTF forms write an
                // empty cell.
                if (nulls[j])
                    continue;
                const int n = MultiByteToWideChar(CP_ACP, 0, values[j].c_str(), -1, nullptr, 0);
                std::wstring wide(static_cast<size_t>(n > 0 ? n : 1), L'\0');
                MultiByteToWideChar(CP_ACP, 0, values[j].c_str(), -1, &wide[0], n);
                VARIANT v;
                VariantInit(&v);
                v.vt = VT_BSTR;
                v.bstrVal = SysAllocString(wide.c_str());
                // Cells counts from 1, the loops from 0: row 0, target 2 goes to Cells(1, 3). The
                // put does not take the string over, so VariantClear frees it.
                ok = SUCCEEDED(putCell(sheet, cells, i + 1, static_cast<int32_t>(j) + 1, &v));
                VariantClear(&v);
            }
        }
    }
    if (sheet)
        sheet->Release();
    d->Release();
}

int16_t rfOleSendData(RF_INSTANCE* g, void* control, RF_GOB* o, RF_ROW** rows, int32_t count, IDataObject* data)
{
    RF_GOB_OLE* part = oleOf(o);
    RF_OLE_TRANSFER t{o, g, g->definition, 0, 0, 0};
    IOleObject* object = nullptr;
    HGLOBAL block = nullptr;
    bool started = false;
    int16_t result = 0;
    try {
        // Sorting is needed only when GROUPBY has keys and a target holds an aggregate; otherwise
        // each row is sent by itself in the order given. It reorders the caller's array, which for
        // sendRange is a copy.
        if (part->groupby && countOf(part->groupby) > 0) {
            const RF_EXPR_LISTNODE* targets = listOf(part->target);
            bool aggregate = false;
            for (int16_t k = 0; targets && k < targets->count && !aggregate; ++k)
                aggregate = rfExprHasAggregate(targets->items[k]) != 0;
            if (aggregate) {
                auto compare = reinterpret_cast<SH_COMPARE_PARAM_FN>(rfOleSortCmp);
                // The count fits the sorter's unsigned short here; larger ranges take the other
                // sorter with the full count.
                if (count <= 16000)
                    sh_heapsort_param(&t, reinterpret_cast<void**>(rows), static_cast<unsigned short>(count), compare);
                else
                    sh_hugeheapsort_param(&t, reinterpret_cast<void**>(rows), count, compare);
                t.grouped = 1;
            }
        }
        if (FAILED(data->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(&object))) || !object) {
            object = nullptr;
            result = kFailed;
        }
        // Only a server started here is closed at the end; one that was already running is left
        // so.
        if (!result && !OleIsRunning(object)) {
            HCURSOR previous = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
            OleRun(object);
            SetCursor(previous);
            started = true;
        }
        std::string type;
        if (!result) {
            type = userTypeOf(object);
            if (type.empty())
                result = kFailed;
        }
        // Text is the fallback: it serves the chart server, unknown servers and sheets whose class
        // is not kSheetClass.
        enum { kText, kRtf, kSheet } form = kText;
        if (!result) {
            if (startsWithNoCase(type, "Microsoft Graph")) {
                t.graph = 1;
            } else if (rfOleIsExcelSheet(object) || equalsNoCase(type, "Microsoft Excel 5.0 Worksheet") ||
                       equalsNoCase(type, "Microsoft Excel Worksheet") ||
                       equalsNoCase(type, "Microsoft Excel Macrosheet") ||
                       equalsNoCase(type, "Microsoft Excel 5.0 Macrosheet")) {
                CLSID cls{};
                if (FAILED(object->GetUserClassID(&cls)))
                    result = kFailed;
                else if (IsEqualCLSID(cls, kSheetClass))
                    form = kSheet;
                else if (FAILED(rfOleExcelMarkExtent(g, object, o, count)))
                    result = kFailed;
            } else if (rfOleIsWordDocument(object) || equalsNoCase(type, "Microsoft Word 6.0 Document") ||
                       equalsNoCase(type, "Microsoft Word Document")) {
                form = kRtf;
            }
        }
        if (!result && form == kSheet) {
            rfOleExcelPutCells(object, &t, rows, count, 0);
        } else if (!result) {
            const CLIPFORMAT format =
                form == kRtf ? static_cast<CLIPFORMAT>(RegisterClipboardFormatA("Rich Text Format")) : CF_TEXT;
            block = form == kRtf ? rfOleBuildRtf(&t, rows, count, 0) : rfOleBuildText(&t, rows, count, 0);
            if (block) {
                FORMATETC fe{format, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
                STGMEDIUM medium{};
                medium.tymed = TYMED_HGLOBAL;
                medium.hGlobal = block;
                // FALSE leaves the block with this function, so it is freed below whether or not
                // the call succeeds.
                if (FAILED(data->SetData(&fe, &medium, FALSE))) {
                    result = kFailed;
                } else {
                    object->Update();
                    if (form == kRtf)
                        QWROI_ControlSaveSameStorage(control, 0);
                }
            }
        }
    } catch (...) {
        // The same release as on the normal way out, then the exception goes on. The data object
        // is given up on every way, so the caller must not release it again.
        if (started && object)
            object->Close(OLECLOSE_SAVEIFDIRTY);
        if (object)
            object->Release();
        data->Release();
        if (block)
            GlobalFree(block);
        throw;
    }
    if (started && object)
        object->Close(OLECLOSE_SAVEIFDIRTY);
    if (object)
        object->Release();
    data->Release();
    if (block)
        GlobalFree(block);
    return result;
}
