// The native accessors (FNX_*): plain C entries through which native code that holds only a
// window handle reads and moves a grid control, a rich-text control and the language object behind
// a window. Grids are reached through the grid engine's entries as the window layer bound them,
// the rich-text control through its library's window messages, objects through the window layer's
// control records and the OLE control entries. Texts go into caller buffers, always terminated.
#include <string.h>

#include "diagnostics/ide/ide.h"
#include "ole/ole.h"
#include "windows/windowlayer.h"

namespace qw::ole {
namespace {

// Grid messages (answered by the grid window procedure, sent through the engine's rfSendMessage).
constexpr UINT kGridSaveAs = 0x519, kGridGetRow = 0x521, kGridRowCount = 0x528, kGridSelectRow = 0x535,
               kGridChild = 0x54B;
// The event-flag words that turn on every notification of a grid.
constexpr unsigned long kAllEventsFirst = 0xFFFFFFFFul, kAllEventsSecond = 0xFF800000ul;
// Column types of the grid.
constexpr long kTypeChar = 1, kTypeNumber = 2, kTypeDateTime = 3, kTypeDate = 4, kTypeTime = 5, kTypeDecimal = 10,
               kTypeReal = 11, kTypeLong = 12, kTypeULong = 13;
// Save-as: file types 0 to 12 are codes 1 to 13; any other type saves as code 2 (text).
constexpr long kLastFileType = 12, kDefaultSaveCode = 2;
// The engine's band and object texts under the pointer fill an area of this size.
constexpr size_t kPointerTextSize = 256;

// Messages of the rich-text control library.
constexpr UINT kRteLineCount = 0xBBF, kRteLineLength = 0xBC0, kRteGetCaretBlock = 0xBC4,
               kRteExtendSelection = 0xBCE, kRteGetLine = 0xBD4, kRteSetCaret = 0xBF0, kRteBandDetail = 0xBF1,
               kRteBandHeader = 0xBF2, kRteBandFooter = 0xBF3, kRteCurrentBand = 0xC2D, kRteGetCharFormat = 0xC2F;

bool IsGrid(HWND window) { return window && IsWindow(window); }

long ColumnType(HWND window, short column) { return FN_RFGetColumnType(window, column); }

// At most size - 1 bytes of text into the cleared buffer; the full length of the text.
long CopyOut(const char* text, char* buffer, long size)
{
    const size_t length = text ? strlen(text) : 0;
    if (text && size > 1) {
        const size_t n = length < static_cast<size_t>(size - 1) ? length : static_cast<size_t>(size - 1);
        memcpy(buffer, text, n);
        buffer[n] = '\0';
    }
    return static_cast<long>(length);
}

long UnderPointer(HWND window, char* buffer, long size, long(QWAPI* entry)(HWND, char*))
{
    if (!buffer || size <= 0)
        return 0;
    memset(buffer, 0, static_cast<size_t>(size));
    if (!IsGrid(window))
        return 0;
    char area[kPointerTextSize] = {};
    entry(window, area);
    area[kPointerTextSize - 1] = '\0';
    return CopyOut(area, buffer, size);
}

long SetCurrent(HWND window, long row, long column)
{
    return static_cast<short>(FN_RFSetCurrentRowCol(window, row, column)) >= 0 ? 1 : -1;
}

long SendRte(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    return static_cast<long>(SendMessageA(window, message, wparam, lparam));
}

// The block of the rich-text caret message: the pointers it fills and how many of them.
struct RteCaretBlock {
    long* values[4];
    long count;
};
static_assert(sizeof(RteCaretBlock) == 20, "four pointers and their count");

}  // namespace
}  // namespace qw::ole

using namespace qw::ole;

extern "C" {

// ---- grids

long QWAPI FNX_RowframeDescribe(HWND window, const char* request, char* buffer, long size)
{
    if (!buffer || size <= 0)
        return 0;
    memset(buffer, 0, static_cast<size_t>(size));
    if (!IsGrid(window) || !request)
        return 0;
    char* answer = FN_RFDescribe(window, request);
    if (!answer)
        return 0;
    const long length = CopyOut(answer, buffer, size);
    FN_RFStgFree(window, answer);
    return length;
}

long QWAPI FNX_RowframeGetBandAtPointer(HWND window, char* buffer, long size)
{
    return UnderPointer(window, buffer, size, FN_RFGetBandUnderMouse);
}

long QWAPI FNX_RowframeGetObjectAtPointer(HWND window, char* buffer, long size)
{
    return UnderPointer(window, buffer, size, FN_RFGetObjectUnderMouse);
}

long QWAPI FNX_RowframeGetChild(HWND window, const void* request)
{
    if (!IsGrid(window) || !request)
        return 0;
    return static_cast<long>(FN_RFSendMessage(window, kGridChild, 0, reinterpret_cast<LPARAM>(request)));
}

long QWAPI FNX_RowframeGetCurrentColumn(HWND window) { return IsGrid(window) ? FN_RFGetCurrentCol(window, 0) : 0; }

long QWAPI FNX_RowframeGetCurrentRow(HWND window)
{
    return IsGrid(window) ? static_cast<long>(FN_RFSendMessage(window, kGridGetRow, 0, 0)) : 0;
}

long QWAPI FNX_RowframeGetRowCount(HWND window)
{
    return IsGrid(window) ? static_cast<long>(FN_RFSendMessage(window, kGridRowCount, 0, 0)) : 0;
}

long QWAPI FNX_RowframeGetItemString(HWND window, long row, short column, char* buffer, short size)
{
    if (!IsGrid(window) || !buffer || size <= 0 || ColumnType(window, column) != kTypeChar)
        return -1;
    return FN_RFGetItemStringOf(window, row, column, buffer, size, 0, 1) == 0 ? 1 : -1;
}

long QWAPI FNX_RowframeGetItemDateTime(HWND window, long row, short column, PSH_TIME* out)
{
    if (!IsGrid(window) || !out)
        return -1;
    const long type = ColumnType(window, column);
    if (type != kTypeDateTime && type != kTypeDate && type != kTypeTime)
        return -1;
    return FN_RFGetItemDateTime(window, row, column, out, 0, 1) == 0 ? 1 : -1;
}

long QWAPI FNX_RowframeGetItemNumber(HWND window, long row, short column, double* out)
{
    if (!IsGrid(window) || !out)
        return -1;
    switch (ColumnType(window, column)) {
    case kTypeNumber:
    case kTypeDecimal:
    case kTypeReal:
    case kTypeLong:
    case kTypeULong:
        break;
    default:
        return -1;
    }
    return FN_RFGetItemDouble(window, row, column, out, 0, 1) == 0 ? 1 : -1;
}

long QWAPI FNX_RowframeSaveAs(HWND window, long file_type, const char* file, long headings)
{
    if (!IsGrid(window))
        return -1;
    long code = file_type >= 0 && file_type <= kLastFileType ? file_type + 1 : kDefaultSaveCode;
    if (headings)
        code = -code;
    const LRESULT answer = FN_RFSendMessage(window, kGridSaveAs, static_cast<WPARAM>(code),
                                            reinterpret_cast<LPARAM>(file));
    return static_cast<long>(answer) >= 0 ? 1 : -1;
}

long QWAPI FNX_RowframeSelectRow(HWND window, long row, long select)
{
    if (!IsGrid(window))
        return -1;
    return static_cast<long>(FN_RFSendMessage(window, kGridSelectRow, static_cast<WPARAM>(select), row)) >= 0 ? 1
                                                                                                              : -1;
}

long QWAPI FNX_RowframeSetAllEvents(HWND window)
{
    if (!IsGrid(window))
        return -1;
    FN_RFSetEventFlags(window, kAllEventsFirst, kAllEventsSecond, nullptr);
    return 1;
}

long QWAPI FNX_RowframeSetCurrentColumn(HWND window, long column)
{
    if (!IsGrid(window))
        return -1;
    return SetCurrent(window, static_cast<long>(FN_RFSendMessage(window, kGridGetRow, 0, 0)), column);
}

long QWAPI FNX_RowframeSetCurrentRow(HWND window, long row)
{
    if (!IsGrid(window))
        return -1;
    return SetCurrent(window, row, FN_RFGetCurrentCol(window, 0));
}

// ---- objects behind windows

long QWAPI FNX_IsQuillObject(HWND window) { return window && IsWindow(window) && FN_CtlFromHwnd(window) ? 1 : 0; }

long QWAPI FNX_ObjectClassName(HWND window, char* buffer, long size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    obthis* s = FN_RtFromHwnd(window);
    CTLDATA* record = FN_CtlFromHwnd(window);
    if (!s || !record || !record->object)
        return 0;
    const unsigned long handle = ob_get_obinst_class_hndl(s, record->object);
    if ((handle >> 16) == 0xC000)
        return 0;
    const char* name = ob_class_name(s, handle);
    if (!name)
        return 0;
    const long length = CopyOut(name, buffer, size);
    buffer[size - 1] = '\0';
    return length;
}

long QWAPI FNX_ObjectIUnknown(HWND window, IUnknown** out)
{
    if (out)
        *out = nullptr;
    CTLDATA* record = FN_CtlFromHwnd(window);
    const unsigned short code = record ? static_cast<unsigned short>(record->class_code & 0xFFFF) : 0;
    if (!out || (code != FN_CLASS_OLE_CONTROL && code != FN_CLASS_OLE_CUSTOM_CONTROL))
        return -1;
    const long* words = static_cast<const long*>(record->runtime_data);
    void* control = words ? reinterpret_cast<void*>(words[FN_OLE_CONTROL_OBJECT]) : nullptr;
    // An OLE control without its object, or one that gives no interface, has nothing to hand out.
    if (!control || QWROI_ControlGetIUnknown(control, out) != 0 || !*out)
        return -1;
    return 1;
}

// ---- rich-text controls

long QWAPI FNX_RteGetCharFormat(HWND window, void* block)
{
    return SendRte(window, kRteGetCharFormat, 0, reinterpret_cast<LPARAM>(block));
}

long QWAPI FNX_RteGetCurrentBand(HWND window)
{
    switch (SendRte(window, kRteCurrentBand, 0, 0)) {
    case 0:
        return 3;
    case 1:
        return 1;
    case 2:
        return 2;
    default:
        return -1;
    }
}

long QWAPI FNX_RteSetCurrentBand(HWND window, long band)
{
    UINT message = 0;
    switch (band) {
    case 1:
        message = kRteBandDetail;
        break;
    case 2:
        message = kRteBandHeader;
        break;
    case 3:
        message = kRteBandFooter;
        break;
    default:
        return -1;
    }
    SendRte(window, message, 0, 0);
    return 1;
}

long QWAPI FNX_RteLineCount(HWND window) { return SendRte(window, kRteLineCount, 0, 0); }

long QWAPI FNX_RteLineLength(HWND window, long line) { return SendRte(window, kRteLineLength, 0, line); }

long QWAPI FNX_RteGetLine(HWND window, long line, char* buffer, long size)
{
    SendRte(window, kRteSetCaret, 0, line);
    return SendRte(window, kRteGetLine, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer));
}

long QWAPI FNX_RteGetSelection(HWND window, long* line1, long* column1, long* line2, long* column2)
{
    RteCaretBlock block = {{line1, column1, line2, column2}, 4};
    SendRte(window, kRteGetCaretBlock, 0, reinterpret_cast<LPARAM>(&block));
    return 1;
}

// The selection from (line 1, column 1) to (line 2, column 2): the caret put at the earlier point,
// then extended by a count of characters on one line or by lines to a column. Line 2 and column 2
// both 0 only place the caret.
long QWAPI FNX_RteSetSelection(HWND window, long line1, long column1, long line2, long column2)
{
    if (line1 < 1 || column1 < 1 || line2 < 0 || column2 < 0 || (line2 == 0) != (column2 == 0))
        return -1;
    if (line2 == 0)
        return SendRte(window, kRteSetCaret, static_cast<WPARAM>(column1), line1);
    long caret_line = line1, caret_column = column1, extent = 0, lines = 0;
    if (line1 == line2) {
        if (column1 < column2) {
            extent = column2 - column1 + 1;
        } else {
            caret_column = column2;
            extent = column1 - column2 + 1;
        }
    } else if (line1 < line2) {
        lines = line2 - line1;
        extent = column2;
    } else {
        caret_line = line2;
        caret_column = column2;
        lines = line1 - line2;
        extent = column1;
    }
    // Within one line running forwards too the caret goes to the start first, so the extent
    // counts from the selection's own start and not from wherever the caret stood.
    if (SendRte(window, kRteSetCaret, static_cast<WPARAM>(caret_column), caret_line) == -1)
        return -1;
    return SendRte(window, kRteExtendSelection, static_cast<WPARAM>(extent), lines);
}

}  // extern "C"
