/* The axis pages ("Series Axis", "Category Axis", "Value Axis"): one axis of the working copy with
 * its label, data type, scale, automatic scaling and bounds, round-to value and unit, major and
 * minor divisions with their ticks and grid lines, label interval, drop lines, line styles and
 * back-edge shading. Which controls are usable follows the axis, the graph type and the 3D flag;
 * the apply copies the whole axis into the graph. */
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "graph/dialogs/dialogs.h"
#include "graph/graph.h"
#include "graph/graph_record.h"
#include "graph/names.h"
#include "graph/text_output.h"

namespace qw::graph {

namespace {

enum : int {
    kLabel = 1710,
    kAutoscale = 1712,
    kScale = 1713,
    kMaximum = 1715,
    kMinimum = 1716,
    kRoundTo = 1717,
    kMajorDivs = 1721,
    kMajorTicks = 1722,
    kDropLines = 1723,
    kMajorGrid = 1724,
    kMinorDivs = 1731,
    kMinorTicks = 1732,
    kMinorGrid = 1734,
    kPrimary = 1741,
    kSecondary = 1742,
    kFrame = 1743,
    kOrigin = 1744,
    kShadeBackEdge = 1745,
    kUnit = 1795,
    kDataType = 1796,
    kLabelEvery = 1797,
};
enum : long { kPageString = 1, kPageNumber = 2, kPageDateTime = 3, kPageDate = 4, kPageTime = 5 };
constexpr long kKindArea = 0, kKindLine = 11, kKindPie = 12, kKindScatter = 13;
constexpr size_t kBoundText = 65;

/* A line-style list and the axis setting it edits. */
struct LineList {
    int id;
    int setting;
};
const LineList kLineLists[] = {
    {kDropLines, 1},  /* drop lines */
    {kMajorGrid, 4},  /* major grid line */
    {kMinorGrid, 7},  /* minor grid line */
    {kPrimary, 10},   /* primary line */
    {kSecondary, 11}, /* secondary line */
    {kFrame, 2},      /* frame */
    {kOrigin, 9},     /* origin line */
};
/* The controls a series or category axis offers only in a scatter graph (the value axis keeps the
 * first four of them). */
const int kScaleControls[] = {kMajorDivs, kMinorDivs, kMinorTicks, kMinorGrid, kAutoscale, kScale, kOrigin};

long kindOf(void* copy) { return drawKind(BGR_GetGraphType(copy)); }

Axis& axisRecord(BGR_PAGE_STATE* state) { return asGraph(state->working_copy)->axes[state->axis]; }

/* The engine's data type of the axis: 1 text, 2 number, 3 date-time of any kind. */
long engineType(BGR_PAGE_STATE* state)
{
    return asGraph(state->working_copy)->settings[kSetSeriesType + state->axis];
}

/* A numeric axis: the value axis, or a scatter graph's category axis. */
bool numericAxis(BGR_PAGE_STATE* state)
{
    return state->axis == 2 || (state->axis == 1 && kindOf(state->working_copy) == kKindScatter);
}

long setDataType(void* copy, long axis, long type)
{
    switch (axis) {
    case 0:
        return BGR_SetSeriesDataType(copy, type);
    case 1:
        return BGR_SetCategoryDataType(copy, type);
    default:
        return BGR_SetValueDataType(copy, type);
    }
}

std::string boundText(BGR_PAGE_STATE* state, bool maximum)
{
    char buffer[kBoundText] = "";
    const char* text = maximum ? BGR_GetAxisMaxValString(state->working_copy, state->axis, buffer, sizeof buffer)
                               : BGR_GetAxisMinValString(state->working_copy, state->axis, buffer, sizeof buffer);
    return text ? text : "";
}

/* A bound from its text, read as the axis's data type: 0 stored, 1 a text axis (nothing stored),
 * -1 a text that is no value of the type, -2 a bound that would not keep the minimum below the
 * maximum. */
long setBoundText(BGR_PAGE_STATE* state, const std::string& text, bool maximum)
{
    const long type = engineType(state);
    if (type != kTypeNumber && type != kTypeDateTime)
        return 1;
    Value v;
    if (valueFromText(text.c_str(), type, &v) != 0 || v.type != type)
        return -1;
    Axis& a = axisRecord(state);
    if (type == kTypeNumber) {
        if (maximum ? v.number <= a.minimum : v.number >= a.maximum)
            return -2;
        (maximum ? a.maximum : a.minimum) = v.number;
    } else {
        long result = maximum ? BGR_SetAxisMaxValDateTime(state->working_copy, state->axis, &v.time)
                              : BGR_SetAxisMinValDateTime(state->working_copy, state->axis, &v.time);
        /* a maximum before any minimum: the bound is taken, ordered when the minimum comes */
        if (maximum && result == -1 && !a.has_min_time) {
            a.max_time = v.time;
            a.has_max_time = true;
            result = 0;
        }
        if (result != 0)
            return -2;
    }
    asGraph(state->working_copy)->needs_redraw = true;
    return 0;
}

/* The round-to value from its text: false when the text is no number. */
bool setRoundToText(BGR_PAGE_STATE* state, const std::string& text)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t'))
        ++end;
    if (!end || *end)
        return false;
    BGR_SetAxisRoundTo(state->working_copy, state->axis, value);
    asGraph(state->working_copy)->needs_redraw = true;
    return true;
}

void sheetChanged(HWND page) { SendMessageA(GetParent(page), kSheetChanged, reinterpret_cast<WPARAM>(page), 0); }

long dataTypeCode(const char* name) { return bgrCodeOfName(kNamesDataType, name); }
long unitCode(const char* name) { return bgrCodeOfName(kNamesRoundToUnit, name); }
long scaleCode(const char* name) { return bgrCodeOfName(kNamesScaleType, name); }
long tickCode(const char* name) { return bgrCodeOfName(kNamesTickStyle, name); }

/* The unit list for the page's data type and, where the axis has bounds, the bounds. */
void showRange(HWND page, BGR_PAGE_STATE* state)
{
    bgrFillRoundToUnitList(page, kUnit, state->data_type);
    listTakeCodes(page, kUnit, unitCode);
    const bool fixed = state->data_type == kPageString || state->data_type == kPageNumber;
    /* a text axis's one "Default" is the unit 9 of texts, not the date-times' default 0 */
    if (state->data_type == kPageString)
        SendDlgItemMessageA(page, kUnit, CB_SETITEMDATA, 0, 9);
    if (state->axis == 1 && kindOf(state->working_copy) != kKindScatter) {
        SetDlgItemTextA(page, kMaximum, "");
        SetDlgItemTextA(page, kMinimum, "");
        enable(page, kUnit, false);
        return;
    }
    SetDlgItemTextA(page, kMaximum, boundText(state, true).c_str());
    SetDlgItemTextA(page, kMinimum, boundText(state, false).c_str());
    long unit = 0;
    BGR_GetAxisRoundToUnit(state->working_copy, state->axis, &unit);
    if (!listSelectCode(page, kUnit, unit)) {
        listSelectCode(page, kUnit, fixed ? (state->data_type == kPageString ? 9 : 8) : 0);
        BGR_SetAxisRoundToUnit(state->working_copy, state->axis, listSelectedCode(page, kUnit, 0));
    }
}

void refresh(HWND page, BGR_PAGE_STATE* state)
{
    void* copy = state->working_copy;
    const long kind = kindOf(copy);
    const bool three_d = BGR_Get3D(copy) != 0;
    const bool usable = kind != kKindPie && (three_d || state->axis != 0);
    EnumChildWindows(page, reinterpret_cast<WNDENUMPROC>(BGR_EnableChildWindowProc), usable);
    if (!usable)
        return;
    for (int id : {kRoundTo, kUnit, kMinimum, kMaximum})
        enable(page, id, false);
    if (numericAxis(state)) {
        if (BGR_GetAxisAutoScale(copy, state->axis)) {
            enable(page, kRoundTo, true);
            enable(page, kUnit, true);
            std::string minimum = itemText(page, kMinimum), maximum = itemText(page, kMaximum);
            lstrcpynA(state->saved_minimum, minimum.c_str(), sizeof state->saved_minimum);
            lstrcpynA(state->saved_maximum, maximum.c_str(), sizeof state->saved_maximum);
            SetDlgItemTextA(page, kMinimum, "");
            SetDlgItemTextA(page, kMaximum, "");
        } else {
            /* the range the edits held before autoscale came on, taken once: a later refresh
             * must not put back an old range over one typed since */
            if (state->saved_minimum[0] && state->saved_maximum[0] &&
                BGR_SetAxisMinMaxValString(copy, state->axis, state->saved_minimum, state->saved_maximum) == 0) {
                SetDlgItemTextA(page, kMinimum, state->saved_minimum);
                SetDlgItemTextA(page, kMaximum, state->saved_maximum);
            } else {
                SetDlgItemTextA(page, kMaximum, boundText(state, true).c_str());
                SetDlgItemTextA(page, kMinimum, boundText(state, false).c_str());
            }
            state->saved_minimum[0] = state->saved_maximum[0] = '\0';
            enable(page, kMinimum, true);
            enable(page, kMaximum, true);
        }
    }
    const bool allowed = state->allow_type_change != 0;
    enable(page, kDataType,
           state->axis == 1 ? allowed : state->axis == 2 && allowed && kind != kKindPie && !BGR_GetStacked(copy));
    if (state->axis == 2) {
        for (int k = 0; k < 4; ++k)
            enable(page, kScaleControls[k], true);
    } else {
        for (int id : kScaleControls)
            enable(page, id, kind == kKindScatter);
    }
    enable(page, kDropLines, state->axis != 0 && (kind == kKindArea || kind == kKindLine || kind == kKindScatter));
    enable(page, kFrame, three_d);
    enable(page, kShadeBackEdge, three_d);
}

long init(HWND page, const QWPROPSHEETPAGE* description)
{
    const auto* param = reinterpret_cast<const BGR_PAGE_PARAM*>(description ? description->lParam : 0);
    if (!param || !param->working_copy)
        return -1;
    BGR_PAGE_STATE* state = pageStateNew(page, param);
    if (!state)
        return -2;
    void* copy = state->working_copy;
    state->axis = param->page - kPageSeriesAxis;
    const long axis = state->axis;
    const char* label = BGR_GetAxisLabel(copy, axis);
    SetDlgItemTextA(page, kLabel, label ? label : "");
    const long kind = kindOf(copy);
    state->allow_type_change = asGraph(copy)->allow_type_change ? 1 : 0;
    bgrFillDataTypeList(page, kDataType, axis == 0 || (axis == 1 && kind != kKindScatter));
    listTakeCodes(page, kDataType, dataTypeCode);
    state->data_type = static_cast<int32_t>(engineType(state));
    listSelectCode(page, kDataType, state->data_type);
    enable(page, kDataType, state->allow_type_change && axis != 0);
    showRange(page, state);
    enable(page, kScale, bgrFillScaleTypeList(page, kScale, asGraph(copy)) != 0);
    listTakeCodes(page, kScale, scaleCode);
    listSelectCode(page, kScale, BGR_GetAxisScaleType(copy, axis));
    for (int id : {kMajorTicks, kMinorTicks}) {
        bgrFillTickStyleList(page, id);
        listTakeCodes(page, id, tickCode);
    }
    listSelectCode(page, kMajorTicks, BGR_GetAxisMajorTic(copy, axis));
    listSelectCode(page, kMinorTicks, BGR_GetAxisMinorTic(copy, axis));
    const Axis& a = axisRecord(state);
    for (const LineList& l : kLineLists)
        initLineList(GetDlgItem(page, l.id), lineItemOfStyle(a.settings[l.setting]), true);
    SetDlgItemTextA(page, kRoundTo, formatNumber(BGR_GetAxisRoundTo(copy, axis), loadText(5191).c_str()).c_str());
    SetDlgItemTextA(page, kMaximum, boundText(state, true).c_str());
    SetDlgItemTextA(page, kMinimum, boundText(state, false).c_str());
    showNumber(page, kMajorDivs, static_cast<uint16_t>(BGR_GetAxisMajorDivs(copy, axis)));
    showNumber(page, kMinorDivs, static_cast<uint16_t>(BGR_GetAxisMinorDivs(copy, axis)));
    int16_t every = 0;
    BGR_GetAxisLabelEveryN(copy, axis, &every);
    showNumber(page, kLabelEvery, static_cast<uint16_t>(every));
    CheckDlgButton(page, kAutoscale, BGR_GetAxisAutoScale(copy, axis) ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, kShadeBackEdge, BGR_GetAxisShadeBackEdge(copy, axis) ? BST_CHECKED : BST_UNCHECKED);
    refresh(page, state);
    return 0;
}

/* A 16-bit count from its edit: false when the text is no unsigned number. */
bool storeCount(BGR_PAGE_STATE* state, HWND page, int id)
{
    long number = 0;
    if (!readUnsigned(page, id, &number) || number > 0xFFFF)
        return false;
    void* copy = state->working_copy;
    const auto value = static_cast<int16_t>(number);
    switch (id) {
    case kMajorDivs:
        BGR_SetAxisMajorDivs(copy, state->axis, value);
        break;
    case kMinorDivs:
        BGR_SetAxisMinorDivs(copy, state->axis, value);
        break;
    default:
        BGR_SetAxisLabelEveryN(copy, state->axis, value);
        break;
    }
    return true;
}

/* 0 when every entry passed into the axis, else the first failing control. */
long validate(BGR_PAGE_STATE* state, HWND page)
{
    void* copy = state->working_copy;
    BGR_SetAxisLabel(copy, state->axis, itemText(page, kLabel).c_str());
    if (!setRoundToText(state, itemText(page, kRoundTo)))
        return kRoundTo;
    if (BGR_SetAxisRoundToUnit(copy, state->axis, listSelectedCode(page, kUnit, -1)) != 0)
        return kUnit;
    /* only a numeric axis has bounds to edit: the others keep their edits empty and disabled */
    if (!BGR_GetAxisAutoScale(copy, state->axis) && numericAxis(state) &&
        BGR_SetAxisMinMaxValString(copy, state->axis, itemText(page, kMinimum).c_str(),
                                   itemText(page, kMaximum).c_str()) != 0)
        return kMinimum;
    for (int id : {kMajorDivs, kMinorDivs, kLabelEvery})
        if (!storeCount(state, page, id))
            return id;
    return 0;
}

/* An edit left after a change: its value stored, or the invalid-entry message posted. */
void editLeft(HWND page, BGR_PAGE_STATE* state, int id)
{
    HWND edit = GetDlgItem(page, id);
    if (!SendMessageA(edit, EM_GETMODIFY, 0, 0))
        return;
    SendMessageA(edit, EM_SETMODIFY, FALSE, 0);
    bool ok = true;
    switch (id) {
    case kMaximum:
    case kMinimum:
        ok = setBoundText(state, itemText(page, id), id == kMaximum) >= 0;
        break;
    case kRoundTo:
        ok = setRoundToText(state, itemText(page, id));
        break;
    case kMajorDivs:
    case kMinorDivs:
    case kLabelEvery:
        ok = storeCount(state, page, id);
        break;
    default:
        return;
    }
    if (ok)
        sheetChanged(page);
    else
        postInvalidEntry(page, state, id);
}

void selectionChanged(HWND page, BGR_PAGE_STATE* state, int id)
{
    void* copy = state->working_copy;
    const long axis = state->axis;
    switch (id) {
    case kScale:
        BGR_SetAxisScaleType(copy, axis, listSelectedCode(page, id, 0));
        break;
    case kMajorTicks:
        BGR_SetAxisMajorTic(copy, axis, listSelectedCode(page, id, 0));
        break;
    case kMinorTicks:
        BGR_SetAxisMinorTic(copy, axis, listSelectedCode(page, id, 0));
        break;
    case kUnit:
        if (BGR_SetAxisRoundToUnit(copy, axis, listSelectedCode(page, id, -1)) != 0)
            return;
        break;
    case kDataType: {
        const long type = listSelectedCode(page, id, -1);
        if (type < 0 || setDataType(copy, axis, type) < 0)
            return;
        /* the engine keeps dates and times as date-times: the page keeps the kind chosen */
        state->data_type = static_cast<int32_t>(engineType(state) == kTypeDateTime ? type : engineType(state));
        showRange(page, state);
        break;
    }
    default: {
        for (const LineList& l : kLineLists)
            if (l.id == id) {
                axisRecord(state).settings[l.setting] = lineStyleOfItem(listSelectedCode(page, id, 0));
                asGraph(copy)->needs_redraw = true;
                sheetChanged(page);
            }
        return;
    }
    }
    sheetChanged(page);
}

void command(HWND page, BGR_PAGE_STATE* state, int id, int code)
{
    void* copy = state->working_copy;
    if (id == kCmdInvalidEntry) {
        showInvalidEntry(page, code);
        return;
    }
    switch (code) {
    case EN_UPDATE:
        if (id == kLabel && SendDlgItemMessageA(page, id, EM_GETMODIFY, 0, 0)) {
            BGR_SetAxisLabel(copy, state->axis, itemText(page, id).c_str());
            sheetChanged(page);
            SendDlgItemMessageA(page, id, EM_SETMODIFY, FALSE, 0);
        }
        return;
    case EN_KILLFOCUS:
        editLeft(page, state, id);
        return;
    case CBN_SELCHANGE:
        selectionChanged(page, state, id);
        return;
    case BN_CLICKED:
        if (id == kAutoscale) {
            BGR_SetAxisAutoScale(copy, state->axis, IsDlgButtonChecked(page, id) == BST_CHECKED);
            refresh(page, state);
            sheetChanged(page);
        } else if (id == kShadeBackEdge) {
            BGR_SetAxisShadeBackEdge(copy, state->axis, IsDlgButtonChecked(page, id) == BST_CHECKED);
            sheetChanged(page);
        }
        return;
    default:
        return;
    }
}

INT_PTR notify(HWND page, BGR_PAGE_STATE* state, const NMHDR* header)
{
    switch (static_cast<int>(header->code)) {
    case -200:
        refresh(page, state);
        return notifyAnswer(page, 0);
    case -201:
    case -202: {
        if (long failed = validate(state, page)) {
            postInvalidEntry(page, state, static_cast<int>(failed));
            return notifyAnswer(page, 1);
        }
        if (static_cast<int>(header->code) == -202) {
            bgrAxisCopy(asGraph(state->request->graph), asGraph(state->working_copy), state->axis);
            finishApply(page, state);
        }
        return notifyAnswer(page, 0);
    }
    case -205:
        showDialogHelp(state, kHelpAxisPage);
        return notifyAnswer(page, 0);
    default:
        return FALSE;
    }
}

bool isLineList(UINT id)
{
    for (const LineList& l : kLineLists)
        if (static_cast<UINT>(l.id) == id)
            return true;
    return false;
}

}  // namespace

}  // namespace qw::graph

using namespace qw::graph;

QW_EXTERN_C INT_PTR QWAPI QWBGraphAXDlgProc(HWND page, UINT message, WPARAM wparam, LPARAM lparam)
{
    try {
        if (message == WM_INITDIALOG) {
            if (init(page, reinterpret_cast<const QWPROPSHEETPAGE*>(lparam)) != 0)
                EndDialog(page, -1);
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
            if (!item || !isLineList(item->CtlID))
                return FALSE;
            drawLineList(item);
            return TRUE;
        }
        BGR_PAGE_STATE* state = pageState(page);
        if (!state)
            return FALSE;
        switch (message) {
        case WM_COMMAND:
            command(page, state, LOWORD(wparam), HIWORD(wparam));
            return FALSE;
        case WM_NOTIFY:
            return notify(page, state, reinterpret_cast<const NMHDR*>(lparam));
        case WM_DESTROY:
            pageStateFree(page);
            return FALSE;
        default:
            return FALSE;
        }
    } catch (...) {
        return FALSE;
    }
}
