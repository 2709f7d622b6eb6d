// The retrieval argument dialog: asked when a run's source declares retrieval arguments and
// Start gave no values. A grid of the grid companion library's "retrieval_args" definition lists
// the arguments (name, type as a number) and takes a value text for each; OK turns the texts into
// values of the arguments' types, Cancel gives none. The values live in the record's storage and
// are freed with free_argument_values.
// Relies on the grid engine (loaded through the window layer; the grid's items through the
// pipeline's grid rows), the dialog resource of the module that holds this code, the date parser
// and Win32 dialogs.
#include "database/pipeline/argument_dialog.h"
#include "database/pipeline/internal.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/foundation.h"
#include "values/values.h"
#include "windows/windowlayer.h"

namespace qw::pipeline {
namespace {

// Shows a modal dialog with one grid row per retrieval argument and turns the typed texts into a
// DPargs block. ask_argument_values keeps a DialogBlock on its stack and passes it to the dialog
// procedure, which stores the pointer as a window property for later messages. fill_grid adds the
// rows, and on OK collect reads them back and has argument_values_from_texts convert them. That
// conversion uses no window, and its result outlives the dialog, so the caller must free it with
// free_argument_values.
constexpr const char* kProperty = "QWDPARG90";
constexpr COLORREF kBackground = 0xC0C0C0;
constexpr UINT kReset = 0x531;
constexpr UINT kInsertRow = 0x520;
constexpr UINT kAcceptText = 0x53A;
constexpr WORD kFirstFocusNotice = 2304, kLastFocusNotice = 2307;
constexpr short kNameColumn = 1, kTypeColumn = 2, kValueColumn = 3;
// This plus one has to fit a short, because collect passes the buffer size as one: 32001 is below
// the limit of 32767.
constexpr size_t kMaxValueText = 32000;

// rows runs parallel to the arguments, and values stays null until OK has collected the texts.
struct DialogBlock {
    DPinfo* record;
    const DPargList* arguments;
    std::vector<long> rows;  // the grid row of each argument
    DPargs* values = nullptr;
};

// The property holds a memory handle whose content is the block's address, not the block itself.
// The address is copied out before unlocking, and a missing property gives null.
DialogBlock* block_of(HWND dialog)
{
    HGLOBAL handle = static_cast<HGLOBAL>(GetPropA(dialog, kProperty));
    auto* at = handle ? static_cast<DialogBlock**>(GlobalLock(handle)) : nullptr;
    DialogBlock* block = at ? *at : nullptr;
    if (at)
        GlobalUnlock(handle);
    return block;
}

// The size is that of a pointer, since just the address is stored. If any step fails the handle is
// freed and no property is set, so block_of answers null.
void keep_block(HWND dialog, DialogBlock* block)
{
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, sizeof block);
    auto* at = handle ? static_cast<DialogBlock**>(GlobalLock(handle)) : nullptr;
    if (!at) {
        if (handle)
            GlobalFree(handle);
        return;
    }
    *at = block;
    GlobalUnlock(handle);
    if (!SetPropA(dialog, kProperty, handle))
        GlobalFree(handle);
}

// RemovePropA hands back the handle as it takes the property away, so a second call finds nothing
// to free.
void drop_block(HWND dialog)
{
    if (HGLOBAL handle = static_cast<HGLOBAL>(RemovePropA(dialog, kProperty)))
        GlobalFree(handle);
}

HBRUSH background_brush()
{
    // Made once and reused: the colour messages arrive on repaints, and a new brush for each would
    // use up GDI handles.
    static HBRUSH brush = CreateSolidBrush(kBackground);
    return brush;
}

// Relies on the numbering of the DP_ARG types, where an even number is an array; a new type has to
// keep to that.
bool is_array_type(int type) { return type % 2 == 0; }

// An array has the same kind as its single form, because the kind describes one element. An
// unlisted type falls through to time.
uint8_t value_kind(int type)
{
    switch (type) {
    case DP_ARG_NUMBER: case DP_ARG_NUMBER_ARRAY: return DP_VALUE_NUMBER;
    case DP_ARG_STRING: case DP_ARG_STRING_ARRAY: return DP_VALUE_TEXT;
    case DP_ARG_DATETIME: case DP_ARG_DATETIME_ARRAY: return DP_VALUE_DATETIME;
    case DP_ARG_DATE: case DP_ARG_DATE_ARRAY: return DP_VALUE_DATE;
    default: return DP_VALUE_TIME;
    }
}

/* One value of a kind from its text, in the record's storage; null when it cannot be had (a date
 * or time that does not parse reads as a null value). */
void* value_of(DPinfo* r, uint8_t kind, const std::string& text)
{
    switch (kind) {
    case DP_VALUE_NUMBER: {
        // Text that is no number does not give null: "abc" reads as 0 and "12x" as 12.
        const double d = atof(text.c_str());
        void* p = qwstg_alc(r->storage, sizeof d, nullptr);
        if (p)
            memcpy(p, &d, sizeof d);
        return p;
    }
    case DP_VALUE_TEXT: return qwstg_strdup(r->storage, text.c_str(), nullptr);
    default: {
        const int mode = kind == DP_VALUE_DATETIME ? 1 : kind == DP_VALUE_DATE ? 2 : 3;
        PSH_TIME t{};
        if (shdtParse(&t, text.c_str(), mode) != 0)
            return nullptr;
        void* p = qwstg_alc(r->storage, sizeof t, nullptr);
        if (p)
            memcpy(p, &t, sizeof t);
        return p;
    }
    }
}

}  // namespace

// Spaces and commas separate items unless they stand inside single quotes: 1, 'a, b' c gives the
// three items 1, then a, b as one item, then c.
std::vector<std::string> split_argument_items(const std::string& text)
{
    std::vector<std::string> items;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ',') {
            ++i;
            continue;
        }
        if (text[i] == '\'') {
            const size_t end = text.find('\'', i + 1);
            // An unclosed quote takes the rest of the text. A doubled quote is no escape: 'it''s'
            // gives the two items it and s.
            items.push_back(text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? text.size() : end + 1;
            continue;
        }
        const size_t end = text.find_first_of(" ,", i);
        items.push_back(text.substr(i, end == std::string::npos ? std::string::npos : end - i));
        i = end == std::string::npos ? text.size() : end;
    }
    return items;
}

DPargs* argument_values_from_texts(DPinfo* r, const DPargList* arguments, const std::vector<std::string>& texts)
{
    const int count = arguments ? arguments->count : 0;
    // The record ends in an array of values, so its size is the part before the array plus one
    // slot per argument, and one slot even when there are no arguments.
    const size_t bytes = offsetof(DPargs, values) + static_cast<size_t>(count > 0 ? count : 1) * sizeof(DPvalue);
    auto* values = static_cast<DPargs*>(qwstg_alc(r->storage, bytes, nullptr));
    if (!values)
        return nullptr;
    memset(values, 0, bytes);
    for (int i = 0; i < count; ++i) {
        const int type = arguments->args[i].type;
        const std::string text = i < static_cast<int>(texts.size()) ? texts[i] : std::string();
        // A missing text counts as empty, and count grows with the loop, so it covers the entries
        // begun so far.
        DPvalue& v = values->values[values->count++];
        v.kind = value_kind(type);
        // -1 marks a single value; zero or more marks a list of that many pointers.
        // free_argument_values relies on this to know whether value points at a list.
        v.items = -1;
        if (!is_array_type(type)) {
            // An empty text becomes a null value, for strings as well.
            v.value = text.empty() ? nullptr : value_of(r, v.kind, text);
            continue;
        }
        const std::vector<std::string> items = split_argument_items(text);
        // At least one slot is allocated, so an empty array has a list with items 0 and stays
        // distinct from a null value.
        auto** list = static_cast<void**>(qwstg_alc(r->storage, (items.empty() ? 1 : items.size()) * sizeof(void*), nullptr));
        if (!list)
            continue;
        memset(list, 0, (items.empty() ? 1 : items.size()) * sizeof(void*));
        for (size_t k = 0; k < items.size(); ++k)
            list[k] = value_of(r, v.kind, items[k]);
        v.value = list;
        v.items = static_cast<int16_t>(items.size());
    }
    return values;
}

void free_argument_values(DPinfo* r, DPargs* values)
{
    if (values == nullptr)
        return;
    // The elements go before the list that points at them. Null elements are skipped; they come
    // from dates that did not parse or from failed allocations.
    for (int i = 0; i < values->count; ++i) {
        DPvalue& v = values->values[i];
        if (v.value == nullptr)
            continue;
        if (v.items >= 0) {
            void** items = static_cast<void**>(v.value);
            for (int k = 0; k < v.items; ++k)
                if (items[k])
                    qwstg_fee(r->storage, items[k]);
        }
        qwstg_fee(r->storage, v.value);
    }
    qwstg_fee(r->storage, values);
}

namespace {

void fill_grid(HWND dialog, DialogBlock& b)
{
    HWND grid = GetDlgItem(dialog, DP_ARGS_GRID);
    const auto& rows = g_hooks.rows();
    SendMessageA(grid, kReset, 0, 0);
    for (int i = 0; i < b.arguments->count; ++i) {
        const long row = static_cast<long>(SendMessageA(grid, kInsertRow, 0, 0));
        // The row is recorded even when the insert failed, so that position i in rows still
        // belongs to argument i; collect reads such a row as empty text.
        b.rows.push_back(row);
        if (row <= 0)
            continue;
        const DParg& a = b.arguments->args[i];
        // The name may fill its array without a closing zero, so it is copied into a buffer one
        // byte longer.
        char name[sizeof a.name + 1] = {};
        memcpy(name, a.name, sizeof a.name);
        if (rows.grid_set_text)
            rows.grid_set_text(grid, row, kNameColumn, name);
        if (rows.grid_set_number)
            rows.grid_set_number(grid, row, kTypeColumn, a.type);
    }
}

/* The value texts of the grid, or false when the grid refuses the edit pending. */
bool collect(HWND dialog, DialogBlock& b)
{
    HWND grid = GetDlgItem(dialog, DP_ARGS_GRID);
    // The cell being edited must be accepted first, or its new text would not yet be in the grid
    // when the rows are read.
    if (static_cast<long>(SendMessageA(grid, kAcceptText, 0, 0)) < 0)
        return false;
    std::vector<std::string> texts;
    std::vector<char> buffer(kMaxValueText + 1);
    const auto& rows = g_hooks.rows();
    for (long row : b.rows) {
        // The buffer is shared by the rows, so it is emptied each time; otherwise a row that
        // cannot be read would take over the text of the one before.
        buffer[0] = '\0';
        if (row <= 0 || !rows.grid_get_text ||
            rows.grid_get_text(grid, row, kValueColumn, buffer.data(), static_cast<short>(buffer.size())) != 0)
            buffer[0] = '\0';
        texts.emplace_back(buffer.data());
    }
    b.values = argument_values_from_texts(b.record, b.arguments, texts);
    return true;
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam)
{
    // An exception must not unwind through the Windows code that calls this procedure, so it stops
    // here and the message counts as not handled.
    try {
        switch (message) {
        case WM_INITDIALOG: {
            // This message alone brings the block in lparam; later ones fetch it through the
            // property.
            auto* b = reinterpret_cast<DialogBlock*>(lparam);
            keep_block(dialog, b);
            fill_grid(dialog, *b);
            shCenterWindow(dialog);
            return TRUE;
        }
        case WM_CTLCOLORDLG: return reinterpret_cast<INT_PTR>(background_brush());
        case WM_CTLCOLORSTATIC:
            SetBkColor(reinterpret_cast<HDC>(wparam), kBackground);
            return reinterpret_cast<INT_PTR>(background_brush());
        case WM_COMMAND: {
            const WORD id = LOWORD(wparam), code = HIWORD(wparam);
            if (id == DP_ARGS_GRID && code >= kFirstFocusNotice && code <= kLastFocusNotice) {
                SetFocus(GetDlgItem(dialog, IDOK));
                return TRUE;
            }
            if (id == IDOK) {
                DialogBlock* b = block_of(dialog);
                // When the grid refuses the pending edit the dialog stays open, and the user can
                // correct it.
                if (b && collect(dialog, *b))
                    EndDialog(dialog, 1);
                return TRUE;
            }
            if (id == IDCANCEL) {
                EndDialog(dialog, 0);
                return TRUE;
            }
            return FALSE;
        }
        // Windows expects a window's properties to be removed before the window is gone, and this
        // is the last point used for it.
        case WM_DESTROY: drop_block(dialog); return FALSE;
        default: return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}

}  // namespace

long ask_argument_values(DPinfo* r, const DPargList* arguments, DPargs** values)
{
    *values = nullptr;
    if (!r || !arguments || arguments->count <= 0)
        return 0;
    // The grid class is the engine's.
    FN_RFEngineLoad();
    // The block can live on the stack because DialogBoxParamA does not return until the dialog is
    // closed.
    DialogBlock block{r, arguments, {}};
    HCURSOR previous = SetCursor(LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_WAIT)));
    // The stored parent may have been closed since, and an invalid owner would make the dialog
    // fail to open.
    HWND owner = r->error_parent && IsWindow(r->error_parent) ? r->error_parent : nullptr;
    const INT_PTR answer = DialogBoxParamA(os_get_instance(), MAKEINTRESOURCEA(DP_ARGS_DIALOG), owner, dialog_proc,
                                           reinterpret_cast<LPARAM>(&block));
    SetCursor(previous);
    // Cancel gives 0 and a dialog that could not be opened gives 0 or -1. An OK whose values could
    // not be allocated also ends here and counts as no answer.
    if (answer != 1 || !block.values) {
        free_argument_values(r, block.values);
        return 0;
    }
    *values = block.values;
    return 1;
}

}  // namespace qw::pipeline
