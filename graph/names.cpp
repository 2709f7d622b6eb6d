/* The names of the graph engine's setting codes, loaded from the engine's string resources into
 * one buffer per table, the codes of shown names, and the fillers of the property pages' lists.
 * Relies on the module given to BGR_Init for the resources. */
#include "graph/names.h"

#include <mbstring.h>

#include <cstring>
#include <initializer_list>

#include "graph/graph_record.h"
#include "graph/layout.h"

namespace qw::graph {
namespace {

/* One name table: the codes first to last are named by string resources base + code, loaded into
 * a buffer of the given size. */
struct TableRow {
    UINT base;
    long first, last;
    int buffer;
};
constexpr TableRow kTables[kNameTableCount] = {
    {2700, 1, 5, 31}, /* data types */
    {4500, 0, 9, 31}, /* display elements */
    {2100, 0, 4, 7},  /* legend positions */
    {2800, 0, 9, 31}, /* round-to units */
    {1900, 0, 2, 14}, /* scale types */
    {2600, 0, 2, 31}, /* sorts */
    {1800, 0, 3, 14}, /* tick styles */
    {2000, 0, 3, 14}, /* value types */
    {2900, 0, 3, 31}, /* font styles */
    {2500, 1, 13, 15} /* symbol bitmaps */
};
char g_buffers[kNameTableCount][32];

constexpr UINT kAlignmentNames = 5200; /* Left, Center, Right */
constexpr UINT kRotationNames = 5300;  /* (None), 45 and 90 degrees left, 90 and 45 degrees right */
constexpr long kRotations[5] = {0, 450, 900, 2700, 3150}; /* the escapement each rotation name stands for */
char g_alignment[32];
char g_rotation[32];

/* A string resource into a buffer: the buffer, null when the resource is missing. */
const char* load(UINT id, char* buffer, int size)
{
    return LoadStringA(bgrModule(), id, buffer, size) > 0 ? buffer : nullptr;
}

bool sameName(const char* a, const char* b)
{
    return _mbscmp(reinterpret_cast<const unsigned char*>(a), reinterpret_cast<const unsigned char*>(b)) == 0;
}

/* The name of code c of a table into a scratch buffer (for the fillers, which add it at once). */
const char* scratchName(NameTable table, long code)
{
    static char scratch[32];
    return load(kTables[table].base + static_cast<UINT>(code), scratch, kTables[table].buffer);
}

void reset(HWND dialog, int id, bool list_box = false)
{
    SendDlgItemMessageA(dialog, id, list_box ? LB_RESETCONTENT : CB_RESETCONTENT, 0, 0);
}

void add(HWND dialog, int id, const char* text, bool list_box = false)
{
    if (text)
        SendDlgItemMessageA(dialog, id, list_box ? LB_ADDSTRING : CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

void fill(HWND dialog, int id, NameTable table, std::initializer_list<long> codes, bool list_box = false)
{
    reset(dialog, id, list_box);
    for (long code : codes)
        add(dialog, id, scratchName(table, code), list_box);
}

}  // namespace

const char* bgrNameOfCode(NameTable table, long code)
{
    if (table < 0 || table >= kNameTableCount)
        return nullptr;
    const TableRow& t = kTables[table];
    char* buffer = g_buffers[table];
    if (code < t.first || code > t.last)
        return table == kNamesRoundToUnit ? buffer : nullptr;
    return load(t.base + static_cast<UINT>(code), buffer, t.buffer);
}

long bgrCodeOfName(NameTable table, const char* name)
{
    if (table < 0 || table >= kNameTableCount || !name)
        return kNoCode;
    const TableRow& t = kTables[table];
    char text[32];
    for (long code = t.first; code <= t.last; ++code) {
        if (!load(t.base + static_cast<UINT>(code), text, t.buffer))
            return kNoCode; /* only the names there are can be found */
        if (sameName(text, name))
            return code;
    }
    return kNoCode;
}

const char* bgrNameOfSymbol(long symbol)
{
    /* symbol 0 (none) is named too when the module has a name for it */
    if (symbol < 0 || symbol > 13)
        return nullptr;
    return load(kTables[kNamesSymbol].base + static_cast<UINT>(symbol), g_buffers[kNamesSymbol],
                kTables[kNamesSymbol].buffer);
}

long bgrDefaultSymbol(long series)
{
    if (series < 0)
        return kNoCode;
    return series <= 13 ? series : (series - 1) % 13 + 1;
}

long bgrGraphSetLegendByName(Graph* g, const char* name)
{
    const long position = bgrCodeOfName(kNamesLegend, name);
    if (!g || position == kNoCode)
        return -1;
    g->settings[kSetLegend] = position;
    g->needs_redraw = true;
    return 0;
}

long bgrAlignmentOfName(const char* name)
{
    char text[32];
    for (long a = 0; name && a <= 2; ++a)
        if (load(kAlignmentNames + static_cast<UINT>(a), text, sizeof text) && sameName(text, name))
            return a;
    return kNoCode;
}

const char* bgrAlignmentName(long alignment)
{
    if (alignment < 0 || alignment > 2)
        return nullptr;
    return load(kAlignmentNames + static_cast<UINT>(alignment), g_alignment, sizeof g_alignment);
}

const char* bgrRotationName(long escapement)
{
    long e = escapement % 3600;
    if (e < 0)
        e += 3600;
    const UINT name = e == 0 ? 0 : e <= 450 ? 1 : e <= 1800 ? 2 : e <= 3149 ? 3 : 4;
    return load(kRotationNames + name, g_rotation, sizeof g_rotation);
}

long bgrRotationOfName(const char* name)
{
    char text[32];
    for (UINT k = 0; name && k < 5; ++k)
        if (load(kRotationNames + k, text, sizeof text) && sameName(text, name))
            return kRotations[k];
    return -1;
}

void bgrFillDataTypeList(HWND dialog, int id, bool with_string)
{
    reset(dialog, id);
    if (with_string)
        add(dialog, id, scratchName(kNamesDataType, kTypeString));
    for (long type : {2L, 4L, 5L, 3L})
        add(dialog, id, scratchName(kNamesDataType, type));
}

void bgrFillDisplayElementList(HWND dialog, int id, const Graph* g, bool list_box)
{
    const bool pie = g && drawKind(g->settings[kSetType]) == kKindPie;
    if (pie)
        fill(dialog, id, kNamesDisplayElement, {1, 8, 9}, list_box);
    else
        fill(dialog, id, kNamesDisplayElement, {1, 8, 2, 3, 4, 5, 6, 7}, list_box);
}

void bgrFillLegendList(HWND dialog, int id) { fill(dialog, id, kNamesLegend, {0, 4, 3, 1, 2}); }

void bgrFillRoundToUnitList(HWND dialog, int id, long data_type)
{
    /* texts and numbers round to their one unit: shown, not chosen */
    if (data_type == kTypeString || data_type == kTypeNumber) {
        fill(dialog, id, kNamesRoundToUnit, {data_type == kTypeString ? 9L : 8L});
        SendDlgItemMessageA(dialog, id, CB_SETCURSEL, 0, 0);
        EnableWindow(GetDlgItem(dialog, id), FALSE);
        return;
    }
    const long first = data_type == 5 ? 4 : 1;
    const long last = data_type == 4 ? 3 : 7;
    reset(dialog, id);
    for (long unit = first; data_type >= 3 && data_type <= 5 && unit <= last; ++unit)
        add(dialog, id, scratchName(kNamesRoundToUnit, unit));
    const char* fallback = scratchName(kNamesRoundToUnit, 0);
    const LRESULT at = fallback ? SendDlgItemMessageA(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fallback))
                                : CB_ERR;
    SendDlgItemMessageA(dialog, id, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
    EnableWindow(GetDlgItem(dialog, id), TRUE);
}

long bgrFillScaleTypeList(HWND dialog, int id, const Graph* g)
{
    if (g && drawKind(g->settings[kSetType]) == kKindPie) {
        fill(dialog, id, kNamesScaleType, {0});
        return 0;
    }
    fill(dialog, id, kNamesScaleType, {0, 1, 2});
    return 1;
}

void bgrFillSortList(HWND dialog, int id) { fill(dialog, id, kNamesSort, {0, 1, 2}); }

void bgrFillFontStyleList(HWND dialog, int id) { fill(dialog, id, kNamesFontStyle, {0, 1, 2, 3}); }

void bgrFillTickStyleList(HWND dialog, int id) { fill(dialog, id, kNamesTickStyle, {0, 2, 1, 3}); }

void bgrFillValueTypeList(HWND dialog, int id, const Graph* g)
{
    const long type = g ? g->settings[kSetType] : 0;
    const long value_type = type == 4 || type == 5 || type == 9 || type == 10 ? 1 : type == 12 || type == 14 ? 2 : 0;
    fill(dialog, id, kNamesValueType, {value_type});
}

void bgrFillAlignmentList(HWND dialog, int id)
{
    reset(dialog, id);
    char text[32];
    for (UINT a : {1u, 0u, 2u})
        add(dialog, id, load(kAlignmentNames + a, text, sizeof text));
}

void bgrFillRotationList(HWND dialog, int id)
{
    reset(dialog, id);
    for (long escapement : {0L, 450L, 900L, 3150L, 2700L})
        add(dialog, id, bgrRotationName(escapement));
}

}  // namespace qw::graph
