// The graph functions of scripts on graph controls, grid controls and data stores: each finds its
// graph (a graph control's own, or a grid's graph object named by a first argument), reads its
// arguments in script order, calls the graph's handle interface and sets the script result. No
// entry raises a runtime error: failure is the result (-1, -1.0 or ""), a null argument gives the
// initial result flagged null. A change that succeeded repaints the calling object's window.
#include "graph/graph.h"

#include <commdlg.h>

#include <cstring>
#include <string>
#include <utility>

#include "graph/hooks.h"
#include "grid/data/data.h"
#include "interpreter/interpreter.h"
#include "objects/objects.h"
#include "windows/windowlayer.h"

namespace {

constexpr UINT kGridGraphByName = 0x54A;  // a grid's graph object of the name: its graph handle
constexpr long kScatter = 13;

// One entry's call: the calling object, the null flag of the arguments read so far, the graph.
struct Call {
    // The session every helper works through. The arguments sit on its cursor, so each read takes
    // the next one and the entries must read them in script order.
    obthis* s;
    OB_RTINST* object = nullptr;
    // Collects the null flag of the object and of each argument by OR and is never cleared. One
    // null argument therefore stops the graph call through go() and marks the result null in the
    // return methods.
    int null = 0;
    void* graph = nullptr;
    // Set only when the entry admits grids and the object is one; SaveAs tests it to choose the
    // way a PDF is written.
    bool grid = false;
    // A copy of its own, because the constructor gives the argument's text back before the entry
    // runs.
    std::string graph_name; /* a grid's graph object named in the call */
    // Counts the script's arguments without a grid's graph name, so one test serves both kinds of
    // object: GetData(1, 2, type) on a graph control and GetData("gr_1", 1, 2, type) on a grid
    // both leave 3 here.
    unsigned long count;

    // Graph controls only: the control's own graph.
    Call(obthis* session, unsigned long argument_count, bool grid_too) : s(session), count(argument_count)
    {
        // The object comes before any argument is read, because its kind decides whether the first
        // argument is a graph name.
        ot_get_curr_obinst_expr(s, &object, &null);
        if (!grid_too || !GR_IsRowframe(s, object)) {
            // A null object leaves no graph, so go() fails and the entry gives its failure result.
            graph = null ? nullptr : GR_GetPGraph(s, object);
            return;
        }
        grid = true;
        int name_null = 0;
        char* name = static_cast<char*>(ot_get_valptr_arg(s, &name_null));
        null |= name_null;
        // Without a usable name the graph stays null. The entry still reads its other arguments
        // and then fails at go().
        if (!null && name) {
            graph_name = name;
            HWND window = GR_GetHandle(s, object);
            graph = window ? reinterpret_cast<void*>(rfSendMessage(window, kGridGraphByName, 0,
                                                                   reinterpret_cast<LPARAM>(name)))
                           : nullptr;
        }
        // Freed whether or not the graph was found, but only after the message that uses the text
        // has been sent.
        if (name)
            qwstg_fee(s->storage, name);
        // The count is unsigned, so lowering it at zero would wrap to a huge number and make every
        // optional argument look given.
        if (count)
            --count;  // the count without the graph name
    }

    long intArg()
    {
        // Each reader has its own flag and ORs it in, so a later argument that is not null cannot
        // wipe out an earlier null one. The value is returned even when null, so callers must test
        // go() before they use it.
        int n = 0;
        const long v = ot_get_intarg(s, &n);
        null |= n;
        return v;
    }
    long longArg()
    {
        // Works as intArg, for numbers that may need more than 16 bits, such as colours and row
        // numbers.
        int n = 0;
        const long v = ot_get_longarg(s, &n);
        null |= n;
        return v;
    }
    // A text argument: held until the call ends.
    const char* textArg()
    {
        int n = 0;
        char* text = static_cast<char*>(ot_get_valptr_arg(s, &n));
        null |= n;
        // There are two slots, and the destructor frees what they hold. A third text in one call
        // would take the first one's slot and the first would no longer be freed; the entries here
        // read at most one through this method.
        if (text)
            texts[held++ % 2] = text;
        return text;
    }
    // A value argument as a value node for the graph.
    BGR_VALUE_NODE valueArg()
    {
        // A missing or null argument gives the placeholder node and sets the null flag, so go()
        // keeps the placeholder away from the graph.
        OT_DATA_NODE* node = ot_get_next_evaled_arg(s);
        BGR_VALUE_NODE v = {nullptr, 0x0D01, 0};
        if (!node || ot_node_is_null(node)) {
            null = 1;
            return v;
        }
        // Takes the leading bytes of the interpreter's node as they are, so the layout of
        // BGR_VALUE_NODE must match the start of OT_DATA_NODE. The copy is shallow: a pointer
        // inside still refers to the argument's own data.
        std::memcpy(&v, node, sizeof v);
        return v;
    }
    // A by-reference argument: its pack (null without one); its null flag counts only when asked.
    OT_REFPAK* refArg(bool counts)
    {
        unsigned short* declared = nullptr;
        // Read as an lvalue, so that the entry gets the script's variable to store into and not
        // just its value.
        OT_DATA_NODE* node = ot_get_next_lvalue_arg(s, &declared);
        // A missing argument returns null without setting the flag, so the entry must test the
        // pack itself; its -1 is then not marked null.
        if (!node)
            return nullptr;
        OT_REFPAK* pack = reinterpret_cast<OT_REFPAK*>(node->data);
        // With counts false, a variable that is null at the moment is accepted, as a getter is
        // about to fill it. With counts true the same variable makes the whole call null.
        if (counts && (ot_node_is_null(node) || !pack))
            null = 1;
        return pack;
    }
    // The test each entry makes between reading its arguments and touching the graph: no null so
    // far, and a graph found.
    bool go() const { return !null && graph; }

    // Marks the whole window for repainting without erasing its background, then has it painted at
    // once instead of when the message queue is next idle. An object without a window is passed
    // over.
    void redraw() const
    {
        if (HWND window = GR_GetHandle(s, object)) {
            InvalidateRect(window, nullptr, FALSE);
            UpdateWindow(window);
        }
    }

    long returnInt(long value) const
    {
        // The value is cut to 16 bits: -1 is stored as 0xFFFF, and 70000 would come out as 4464.
        // Results that can grow past that range belong in returnLong.
        OT_DATA_NODE r = {static_cast<unsigned short>(value), static_cast<unsigned short>(OT_FLAGS_INLINE16 | (null ? 1 : 0)),
                          OT_TYPE_INT};
        ot_set_return_val(s, &r);
        // This 1 is the entry's own return to the interpreter; the script's result is the node set
        // just before.
        return 1;
    }
    // Keeps 32 bits, for data point numbers, item counts and import results.
    long returnLong(long value) const
    {
        OT_DATA_NODE r = {static_cast<unsigned long>(value), static_cast<unsigned short>(OT_FLAGS_INLINE32 | (null ? 1 : 0)),
                          OT_TYPE_LONG};
        ot_set_return_val(s, &r);
        return 1;
    }
    long returnText(const char* text) const
    {
        // Null text and a null argument both become an empty string; only the second also flags
        // the result null.
        const size_t n = text && !null ? std::strlen(text) : 0;
        // The script gets a copy in the session's storage, since the text passed in belongs to the
        // graph. One extra byte holds the terminator, so even empty text allocates.
        char* copy = static_cast<char*>(qwstg_alc(s->storage, n + 1, s->string_pool));
        if (copy) {
            if (n)
                std::memcpy(copy, text, n);
            copy[n] = '\0';
        }
        // A failed allocation also marks the result null, because there is then no text behind its
        // pointer.
        OT_DATA_NODE r = {0, static_cast<unsigned short>(OT_FLAGS_APART | (null || !copy ? 1 : 0)), OT_TYPE_STRING};
        ot_node_set_ptr(&r, copy);
        ot_set_return_val(s, &r);
        return 1;
    }
    long returnDouble(double value) const
    {
        // Takes the value by address and the null flag apart, so no result node is built here.
        ot_set_return_double(s, &value, null ? 1 : 0);
        return 1;
    }

    ~Call()
    {
        // Runs after the entry's return expression has been evaluated, so texts stay valid for
        // every graph call in it. A Call must not be copied, as both copies would free the same
        // texts; the helpers therefore take it by reference.
        for (char* t : texts)
            if (t)
                qwstg_fee(s->storage, t);
    }

    char* texts[2] = {nullptr, nullptr};
    int held = 0;
};

// The series of the name, or -1.
long seriesByName(void* graph, const char* name)
{
    // Series numbers start at 1. Folding 0 and negative answers into -1 lets callers return the
    // result as it is or test it with a single comparison.
    const long n = BGR_GetSeriesByName(graph, name);
    return n >= 1 ? n : -1;
}

// The data point's value nodes of an add, insert or modify: (value) or, from a script's (value,
// category), the graph's (category, value); a scatter graph keeps (x, y).
long readValues(Call& c, BGR_VALUE_NODE* nodes, long count)
{
    // With no values given the nodes stay unfilled, and the returned 0 tells the graph call to use
    // none of them.
    if (count < 1)
        return 0;
    // The callers' arrays hold two nodes, so further arguments are left unread.
    if (count > 2)
        count = 2;
    for (long i = 0; i < count; ++i)
        nodes[i] = c.valueArg();
    // AddData(1, 5.0, "Jan") reads {5.0, "Jan"} and hands the graph {"Jan", 5.0}. On a scatter
    // graph the pair is already x then y and must keep its order.
    if (count == 2 && !GR_IsGraphTypeScatter(c.s, c.object))
        std::swap(nodes[0], nodes[1]);
    return count;
}

// The colour getters and setters of a colour type: 0 colour, 1 background, 2 shade, any other the
// line colour.
using SeriesColorGetter = long(QWAPI*)(void*, long, uint32_t*);
using SeriesColorSetter = long(QWAPI*)(void*, long, uint32_t);
using ItemColorGetter = long(QWAPI*)(void*, long, long, uint32_t*);
using ItemColorSetter = long(QWAPI*)(void*, long, long, uint32_t);
// Each path returns a function, even for an unknown type, so the callers invoke the result without
// testing it for null. The item and setter versions below follow the same order.
SeriesColorGetter seriesColorGetter(long colour_type)
{
    return colour_type == 0 ? BGR_GetSeriesColor
           : colour_type == 1 ? BGR_GetSeriesBkColor
           : colour_type == 2 ? BGR_GetSeriesShadeColor
                              : BGR_GetSeriesLineColor;
}
// Must list its types in the same order as seriesColorGetter, or a script would read back another
// colour than the one it set.
SeriesColorSetter seriesColorSetter(long colour_type)
{
    return colour_type == 0 ? BGR_SetSeriesColor
           : colour_type == 1 ? BGR_SetSeriesBkColor
           : colour_type == 2 ? BGR_SetSeriesShadeColor
                              : BGR_SetSeriesLineColor;
}
// The counterpart of seriesColorGetter for one data point, which takes the point number as a
// further argument.
ItemColorGetter itemColorGetter(long colour_type)
{
    return colour_type == 0 ? BGR_GetItemColor
           : colour_type == 1 ? BGR_GetItemBkColor
           : colour_type == 2 ? BGR_GetItemShadeColor
                              : BGR_GetItemLineColor;
}
// SetDataStyle uses this with the style value as the colour type; the colour itself arrives in the
// extra argument.
ItemColorSetter itemColorSetter(long colour_type)
{
    return colour_type == 0 ? BGR_SetItemColor
           : colour_type == 1 ? BGR_SetItemBkColor
           : colour_type == 2 ? BGR_SetItemShadeColor
                              : BGR_SetItemLineColor;
}

// The script's enumerations the style entries read and store.
constexpr unsigned short kEnumFillPattern = 0x4016;
// A style of this type does not hold a colour: its value says which colour to set, and the next
// argument gives the colour.
constexpr unsigned short kEnumColourType = 0x401C;
constexpr unsigned short kEnumSymbol = 0x4026;
constexpr unsigned short kEnumLineStyle = 0x4031;
// Marks a type without a class: styleArg neither resolves such a type nor accepts it as the
// resolved answer.
constexpr unsigned short kNoClass = 0xC000;

// The style argument of SetDataStyle and SetSeriesStyle: its value unconverted (16 bits) and its
// enumeration type, a group's own type resolved through the argument's declared type.
struct StyleArg {
    long value = 0;
    unsigned short type = 0;
};
// The style setters have one argument for several enumerations, so the type found here, not the
// value, decides which graph function runs. It must be read before styleExtra, which depends on
// that type.
StyleArg styleArg(Call& c)
{
    StyleArg a;
    unsigned short* declared = nullptr;
    // Read as an lvalue because this call also gives the declared type, which is needed below to
    // resolve a group's own type.
    OT_DATA_NODE* node = ot_get_next_lvalue_arg(c.s, &declared);
    if (!node || ot_node_is_null(node)) {
        c.null = 1;
        return a;
    }
    // Only the low 16 bits count, taken as signed, so 0xFFFF becomes -1.
    a.value = static_cast<int16_t>(node->data & 0xFFFF);
    a.type = node->type;
    // A boolean needs no resolving; SetSeriesStyle takes it as the overlay flag.
    if (a.type == OT_TYPE_BOOL)
        return a;
    const unsigned short group = declared ? *declared : 0xFFFF;
    // System types are final as they stand, and without a declared type (0xFFFF) there is nothing
    // to resolve against.
    if ((a.type & OT_CLASS_SPACE_MASK) != OT_CLASS_SYSTEM && group != 0xFFFF && a.type != kNoClass) {
        // Type and declared type are packed into one handle, the type in the high word. The answer
        // uses the same form, so its high word is the resolved type.
        const unsigned long handle = ob_classhndl_indirect(c.s, (static_cast<unsigned long>(a.type) << 16) | group);
        const unsigned short resolved = static_cast<unsigned short>(handle >> 16);
        if (resolved != kNoClass)
            a.type = resolved;
    }
    return a;
}

// The extra argument of a style setter: the line width for a line style, else the colour.
struct StyleExtra {
    // Tells a width of 0 given by the script from no width at all, so that the line setters can
    // leave the width alone.
    bool given = false;
    long value = 0;
};
// The third parameter is the number of required arguments, graph name not counted. SetDataStyle
// passes 3, so a fourth argument is the extra one; SetSeriesStyle passes 2.
StyleExtra styleExtra(Call& c, const StyleArg& style, unsigned long needed)
{
    StyleExtra e;
    if (c.count <= needed)
        return e;
    e.given = true;
    // A width is read as an integer and anything else as a long, because a colour needs more than
    // 16 bits.
    e.value = style.type == kEnumLineStyle ? c.intArg() : c.longArg();
    return e;
}

}  // namespace

extern "C" {

long QWAPI fngrAddSeries(obthis* s, unsigned long argc)
{
    // The false limits the entry to a graph control's own graph. The entries that add, change,
    // delete, reset or import data all do this, while reading, styling, copying and saving also
    // accept a grid.
    Call c(s, argc, false);
    const char* name = c.textArg();
    if (!c.go())
        return c.returnInt(-1);
    // Position 0 stands for no position given; InsertSeries passes the script's position to the
    // same function.
    const long n = BGR_CreateSeries(c.graph, name, 0);
    if (n != 0)
        c.redraw();
    return c.returnInt(n);
}

long QWAPI fngrInsertSeries(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    const char* name = c.textArg();
    const long position = c.intArg();
    if (!c.go())
        return c.returnInt(-1);
    const long n = BGR_CreateSeries(c.graph, name, position);
    if (n != 0)
        c.redraw();
    return c.returnInt(n);
}

long QWAPI fngrDeleteSeries(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    const char* name = c.textArg();
    if (!c.go())
        return c.returnInt(-1);
    // The graph deletes by number, so the name is looked up first; an unknown name ends in -1
    // without a delete.
    const long n = seriesByName(c.graph, name);
    if (n < 1 || BGR_DestroySeries(c.graph, n) != 0)
        return c.returnInt(-1);
    c.redraw();
    return c.returnInt(1);
}

long QWAPI fngrFindSeries(obthis* s, unsigned long argc)
{
    // On a grid the constructor has already taken the graph's name, so the text read next is the
    // series name on either object.
    Call c(s, argc, true);
    const char* name = c.textArg();
    return c.returnInt(c.go() ? seriesByName(c.graph, name) : -1);
}

long QWAPI fngrSeriesCount(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    return c.returnInt(c.go() ? BGR_GetSeriesCount(c.graph) : -1);
}

long QWAPI fngrSeriesName(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long n = c.intArg();
    // If the graph gives no name, returnText turns the null into an empty string.
    return c.returnText(c.go() ? BGR_GetSeriesName(c.graph, n) : nullptr);
}

long QWAPI fngrAddCategory(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    BGR_VALUE_NODE value = c.valueArg();
    if (!c.go())
        return c.returnInt(-1);
    // As with series, adding is an insert at position 0. Results above 0 count as success and
    // cause a repaint.
    const long n = BGR_InsertCategoryObData(c.graph, 0, &value);
    if (n > 0)
        c.redraw();
    return c.returnInt(n);
}

long QWAPI fngrInsertCategory(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    BGR_VALUE_NODE value = c.valueArg();
    const long position = c.intArg();
    if (!c.go())
        return c.returnInt(-1);
    const long n = BGR_InsertCategoryObData(c.graph, position, &value);
    if (n > 0)
        c.redraw();
    return c.returnInt(n);
}

long QWAPI fngrDeleteCategory(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    BGR_VALUE_NODE value = c.valueArg();
    // The category is found by its value, not its number. The delete answers 0 on success, which
    // the script sees as 1.
    if (!c.go() || BGR_DeleteCategoryObData(c.graph, &value) != 0)
        return c.returnInt(-1);
    c.redraw();
    return c.returnInt(1);
}

long QWAPI fngrFindCategory(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    BGR_VALUE_NODE value = c.valueArg();
    return c.returnInt(c.go() ? BGR_FindCategoryObData(c.graph, &value) : -1);
}

long QWAPI fngrCategoryCount(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    return c.returnInt(c.go() ? BGR_GetCategoryCount(c.graph) : -1);
}

long QWAPI fngrCategoryName(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long n = c.intArg();
    return c.returnText(c.go() ? BGR_GetCategoryLabel(c.graph, n) : nullptr);
}

long QWAPI fngrAddData(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    const long series = c.intArg();
    BGR_VALUE_NODE nodes[2];
    // What remains after the series number is one or two values. The cast comes before the
    // subtraction because the count is unsigned: with no arguments it gives -1, which readValues
    // treats as none.
    const long count = readValues(c, nodes, static_cast<long>(c.count) - 1);
    if (!c.go())
        return c.returnLong(-1);
    const long n = BGR_InsertItemObData(c.graph, series, 0, nodes, count);
    if (n != -1)
        c.redraw();
    // Returned as a long because a series can hold more points than 16 bits can number.
    return c.returnLong(n);
}

long QWAPI fngrInsertData(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    const long series = c.intArg();
    const long position = c.intArg();
    BGR_VALUE_NODE nodes[2];
    // Series and position come first here, so two arguments are taken off: InsertData(1, 3, 5.0,
    // "Jan") leaves 2 values.
    const long count = readValues(c, nodes, static_cast<long>(c.count) - 2);
    if (!c.go())
        return c.returnLong(-1);
    const long n = BGR_InsertItemObData(c.graph, series, position, nodes, count);
    if (n != -1)
        c.redraw();
    return c.returnLong(n);
}

long QWAPI fngrModifyData(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    const long series = c.intArg();
    const long point = c.intArg();
    BGR_VALUE_NODE nodes[2];
    const long count = readValues(c, nodes, static_cast<long>(c.count) - 2);
    // A negative answer is the failure here, whereas DeleteData below expects exactly 0 for
    // success. Each graph function has its own test.
    if (!c.go() || BGR_SetItemObData(c.graph, series, point, nodes, count) < 0)
        return c.returnInt(-1);
    c.redraw();
    return c.returnInt(1);
}

long QWAPI fngrDeleteData(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    const long series = c.intArg();
    const long point = c.intArg();
    if (!c.go() || BGR_DeleteItem(c.graph, series, point) != 0)
        return c.returnInt(-1);
    c.redraw();
    return c.returnInt(1);
}

long QWAPI fngrDataCount(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const char* name = c.textArg();
    if (!c.go())
        return c.returnLong(-1);
    const long n = seriesByName(c.graph, name);
    // An unknown series gives -1, which keeps it apart from a series that exists but has no
    // points.
    return c.returnLong(n >= 1 ? BGR_GetItemCount(c.graph, n) : -1);
}

long QWAPI fngrGetData(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long series = c.intArg();
    const long point = c.intArg();
    long type = 1;
    // The data type is optional and stays 1 when left out. The count excludes a grid's graph name,
    // so the same 3 holds for both objects.
    if (c.count >= 3) {
        int n = 0;
        type = static_cast<int16_t>(ot_get_simple_intarg(s, &n));
        c.null |= n;
    }
    // A failed call gives -1.0, which a script cannot tell from a data point whose value is -1.
    return c.returnDouble(c.go() ? BGR_GetItemNumber(c.graph, series, point, type) : -1.0);
}

long QWAPI fngrReset(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    int n = 0;
    // The enumeration value is used as a signed 16-bit number, and its null flag is added by hand
    // because this read does not go through intArg.
    const long kind = static_cast<int16_t>(ot_get_simple_intarg(s, &n));
    c.null |= n;
    if (!c.go() || BGR_Reset(c.graph, kind) != 0)
        return c.returnInt(-1);
    c.redraw();
    return c.returnInt(1);
}

long QWAPI fngrResetDataColors(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long series = c.intArg();
    const long point = c.intArg();
    if (!c.go() || BGR_ResetItemColors(c.graph, series, point) != 0)
        return c.returnInt(-1);
    c.redraw();
    return c.returnInt(1);
}

long QWAPI fngrSetDataPieExplode(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long series = c.intArg();
    const long point = c.intArg();
    const long percent = c.intArg();
    if (!c.go() || BGR_SetItemPieExplodePercent(c.graph, series, point, percent) < 0)
        return c.returnInt(-1);
    c.redraw();
    return c.returnInt(1);
}

long QWAPI fngrGetDataPieExplode(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long series = c.intArg();
    const long point = c.intArg();
    // Here a null variable counts, so it makes the call fail with a result flagged null. The style
    // getters below pass false and accept one.
    OT_REFPAK* pack = c.refArg(true);
    long percent = 0;
    if (!c.go() || !pack || BGR_GetItemPieExplodePercent(c.graph, series, point, &percent) != 0)
        return c.returnInt(-1);
    // The variable is written only after the graph call has succeeded; on failure it keeps its old
    // value.
    ot_assign_ref_int(s, pack, static_cast<unsigned short>(percent), 0);
    return c.returnInt(1);
}

long QWAPI fngrDataStyleColor(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long series = c.intArg();
    const long point = c.intArg();
    int n = 0;
    const long colour_type = static_cast<int16_t>(ot_get_simple_intarg(s, &n));
    c.null |= n;
    OT_REFPAK* pack = c.refArg(false);
    uint32_t colour = 0;
    // The point must lie between 1 and the series' item count: in a series of 4 points, 0 and 5
    // both give -1. The tests run left to right, so the count is asked only when there is a graph.
    if (!c.go() || !pack || point < 1 || point > BGR_GetItemCount(c.graph, series))
        return c.returnInt(-1);
    if (itemColorGetter(colour_type)(c.graph, series, point, &colour) < 0)
        return c.returnInt(-1);
    ot_assign_ref_long(s, pack, static_cast<long>(colour), 0);
    return c.returnInt(1);
}

long QWAPI fngrDataStyleFillPat(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long series = c.intArg();
    const long point = c.intArg();
    OT_REFPAK* pack = c.refArg(false);
    int16_t fill = 0;
    if (!c.go() || !pack || BGR_GetItemFill(c.graph, series, point, &fill) < 0)
        return c.returnInt(-1);
    // Stored with its enumeration type as well as its number, so the variable holds a fill pattern
    // and not a plain integer.
    ot_assign_ref_enum(s, pack, static_cast<unsigned short>(fill), 0, kEnumFillPattern);
    return c.returnInt(1);
}

long QWAPI fngrDataStyleSymType(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long series = c.intArg();
    const long point = c.intArg();
    OT_REFPAK* pack = c.refArg(false);
    long symbol = 0;
    if (!c.go() || !pack || BGR_GetItemBitmapEnum(c.graph, series, point, &symbol) < 0)
        return c.returnInt(-1);
    ot_assign_ref_enum(s, pack, static_cast<unsigned short>(symbol), 0, kEnumSymbol);
    return c.returnInt(1);
}

long QWAPI fngrDataStyleLine(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long series = c.intArg();
    const long point = c.intArg();
    OT_REFPAK* style_pack = c.refArg(false);
    // The width variable is optional: only a fourth argument after series, point and style is read
    // as one. Its absence is no failure.
    OT_REFPAK* width_pack = c.count > 3 ? c.refArg(false) : nullptr;
    int16_t style = 0, width = 0;
    if (!c.go() || !style_pack || BGR_GetItemLineTypeEx(c.graph, series, point, &style, &width) < 0)
        return c.returnInt(-1);
    ot_assign_ref_enum(s, style_pack, static_cast<unsigned short>(style), 0, kEnumLineStyle);
    if (width_pack)
        ot_assign_ref_int(s, width_pack, static_cast<unsigned short>(width), 0);
    return c.returnInt(1);
}

// GetDataValue(series, point, ref variable [, data type]): the point's value stored by the
// variable's type (a double, a text, a date, time or date-time); other types store nothing.
long QWAPI fngrGetDataValue(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long series = c.intArg();
    const long point = c.intArg();
    OT_REFPAK* pack = c.refArg(true);
    long type = 1;
    // One more than in GetData, because the variable stands before the data type.
    if (c.count >= 4) {
        int n = 0;
        type = static_cast<int16_t>(ot_get_simple_intarg(s, &n));
        c.null |= n;
    }
    if (!c.go() || !pack)
        return c.returnInt(-1);
    // The variable's own type chooses how the value is fetched; the result value only reports
    // success.
    switch (pack->type) {
    case OT_TYPE_DOUBLE: {
        const double value = BGR_GetItemNumber(c.graph, series, point, type);
        unsigned long words[2];
        // The interpreter takes a double as two 32-bit words, so its bytes are copied into them
        // unchanged; converting the number would lose its fraction.
        std::memcpy(words, &value, sizeof words);
        ot_assign_ref_double(s, pack, words[0], words[1], 0);
        return c.returnInt(1);
    }
    case OT_TYPE_STRING: {
        const char* text = BGR_GetItemString(c.graph, series, point, type);
        if (!text)
            return c.returnInt(-1);
        // The graph keeps its own text, so the variable is given a copy from the session's
        // storage. It is not freed here, because the variable refers to it from now on.
        char* copy = qwstg_strdup(s->storage, text, s->string_pool);
        if (!copy)
            return c.returnInt(-1);
        ot_assign_ref_string(s, pack, copy, 0);
        return c.returnInt(1);
    }
    case OT_TYPE_DATE:
    case OT_TYPE_TIME:
    case OT_TYPE_DATETIME: {
        PSH_TIME value{};
        // Read into a local first, so that a point without a usable date or time fails before
        // anything is allocated. All three variable types share this one block layout.
        if (BGR_GetItemDateTime(c.graph, series, point, type, &value) != 0)
            return c.returnInt(-1);
        auto* block = static_cast<PSH_TIME*>(qwstg_alc(s->storage, sizeof(PSH_TIME), s->string_pool));
        if (!block)
            return c.returnInt(-1);
        *block = value;
        ot_assign_ref_datetime(s, pack, block, 0);
        return c.returnInt(1);
    }
    default:
        return c.returnInt(-1);
    }
}

// SetDataStyle(series, point, style [, colour or width]): by the style's enumeration the point's
// fill pattern, a colour of the colour type, its symbol, or its line style (and width).
long QWAPI fngrSetDataStyle(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const long series = c.intArg();
    const long point = c.intArg();
    const StyleArg style = styleArg(c);
    // Must follow styleArg: the style's type decides whether this argument is read as a width or
    // as a colour.
    const StyleExtra extra = styleExtra(c, style, 3);
    if (!c.go())
        return c.returnInt(-1);
    long r;
    switch (style.type) {
    case kEnumFillPattern: r = BGR_SetItemFill(c.graph, series, point, style.value); break;
    case kEnumColourType:
        // The style value picks the setter and the extra argument is the colour. If the script
        // leaves it out, the colour passed is 0.
        r = itemColorSetter(style.value)(c.graph, series, point, static_cast<uint32_t>(extra.value));
        break;
    case kEnumSymbol: r = BGR_SetItemBitmapEnum(c.graph, series, point, style.value); break;
    // Every other type is taken as a line style.
    default:
        r = BGR_SetItemLineType(c.graph, series, point, style.value);
        // The width is applied by a second call, made only when the style itself was accepted and
        // the script gave a width; otherwise the line keeps the width it has.
        if (r >= 0 && extra.given)
            r = BGR_SetItemLineTypeEx(c.graph, series, point, style.value, extra.value);
        break;
    }
    if (r < 0)
        return c.returnInt(-1);
    c.redraw();
    return c.returnInt(1);
}

// SetSeriesStyle(name, style [, colour or width]): as SetDataStyle for the series, and a boolean
// style sets its overlay flag.
long QWAPI fngrSetSeriesStyle(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const char* name = c.textArg();
    const StyleArg style = styleArg(c);
    const StyleExtra extra = styleExtra(c, style, 2);
    // The lookup waits until all arguments are read. A null argument, a missing graph and an
    // unknown name all become -1 and leave through the one test below.
    const long series = c.go() ? seriesByName(c.graph, name) : -1;
    if (series < 1)
        return c.returnInt(-1);
    long r;
    switch (style.type) {
    case kEnumFillPattern: r = BGR_SetSeriesFill(c.graph, series, style.value); break;
    case kEnumColourType:
        r = seriesColorSetter(style.value)(c.graph, series, static_cast<uint32_t>(extra.value));
        break;
    case kEnumSymbol: r = BGR_SetSeriesBitmapEnum(c.graph, series, style.value); break;
    // Any non-zero value counts as true. Only a series has this case; SetDataStyle sends a boolean
    // to its line style branch.
    case OT_TYPE_BOOL: r = BGR_SetSeriesOverlay(c.graph, series, style.value ? 1 : 0); break;
    default:
        r = BGR_SetSeriesLineType(c.graph, series, style.value);
        if (r >= 0 && extra.given)
            r = BGR_SetSeriesLineTypeEx(c.graph, series, style.value, extra.value);
        break;
    }
    if (r < 0)
        return c.returnInt(-1);
    c.redraw();
    return c.returnInt(1);
}

}  // extern "C"

namespace {

// The type by which readImportType recognises an import type among the arguments.
constexpr unsigned short kEnumSaveAs = 0x404A;
constexpr long kErrSecuredSession = 20569;  // "Function %s cannot be called from a secured runtime session"
// The result of ImportFile when no file was named and none was chosen, kept apart from the general
// failure -1.
constexpr long kNoFileChosen = -3;
// Compared with the code from saveCode, not with the script's number: a script reaches it with
// save-as type 17.
constexpr long kSaveAsPdf = 14;
// Pairs of label and pattern, each ended by a null character. The dialog needs one more null at
// the end of the list, which the literal's own terminator supplies.
constexpr char kImportFilter[] =
    "Tab separated file(.txt)\0*.txt\0CSV(.csv)\0*.csv\0XML(.xml)\0*.xml\0Dbase II & III(.dbf)\0*.dbf\0";
constexpr char kImportTitle[] = "Select Import File";

// The sources of the import entries, in the columns of the kind table.
enum ImportSource { kFromClipboard = 0, kFromString = 1, kFromFile = 2 };

// The request's kind word of an import type (the save-as enumeration), or of none.
uint16_t importKind(ImportSource source, bool typed, long type)
{
    struct Row {
        long type;
        uint16_t kinds[3];
    };
    static const Row kRows[] = {{1, {0x0101, 0x0102, 0x0108}},
                                {2, {0x0801, 0x0802, 0x0808}},
                                {7, {0x0080, 0x0080, 0x0208}},
                                {8, {0x0080, 0x0080, 0x0208}},
                                {15, {0x0401, 0x0402, 0x0408}}};
    // Used when the script names no type; for a file the entry differs from every typed one.
    static const uint16_t kUntyped[3] = {0x0101, 0x0102, 0x0004};
    if (!typed)
        return kUntyped[source];
    for (const Row& r : kRows)
        if (r.type == type)
            return r.kinds[source];
    return RF_IMPORT_UNSUPPORTED;
}

// The optional import type: an argument of the save-as enumeration, read without its null flag.
uint16_t readImportType(Call& c, ImportSource source)
{
    // Looks at the next argument without taking it, because the type is optional and stands first.
    // ImportFile("a.txt") and ImportFile(type, "a.txt") must both work, and only the argument's
    // type tells them apart.
    const OT_ARGLIST& list = c.s->args;
    // When the session has counted its arguments, the cursor must be below that count, or the look
    // ahead would pass the last one.
    const bool more = list.args && (!c.s->args_counted || list.cursor < c.s->arg_count);
    if (!more || c.count == 0 || list.args[list.cursor].type != kEnumSaveAs)
        return importKind(source, false, 0);
    int ignored = 0;
    const long type = static_cast<int16_t>(ot_get_simple_intarg(c.s, &ignored));
    // The type is taken off the count, so the tests for name and range that follow see only what
    // is left.
    --c.count;
    return importKind(source, true, type);
}

// The optional rows and columns: first row, last row, first column and a fourth number.
void readImportRange(Call& c, RF_IMPORT_REQUEST* r)
{
    // Must be called last, when the count covers only the range. ImportFile("a.txt", 2, 10) leaves
    // 2: first row 2, last row 10, and both columns stay at -1.
    const unsigned long n = c.count;
    r->first_row = n > 0 ? c.longArg() : 1;
    // From here on a null argument ends the reading, and the remaining fields take their defaults;
    // go() then stops the import anyway.
    r->last_row = n > 1 && !c.null ? c.longArg() : -1;
    r->first_column = static_cast<int16_t>(n > 2 && !c.null ? c.intArg() : -1);
    r->last_column = -1;
    r->first_target_column = static_cast<int16_t>(n > 3 && !c.null ? c.intArg() : -1);
}

long runImport(Call& c, RF_IMPORT_REQUEST* request)
{
    // An import type the source cannot give (0x80 alone) never reaches the importer.
    if (request->kind == RF_IMPORT_UNSUPPORTED)
        return c.returnLong(-1);
    // The importer's result goes to the script unchanged, so negative codes stay distinguishable.
    // Only a result above 0 repaints.
    const long r = BGR_Import(c.graph, request);
    if (r > 0)
        c.redraw();
    return c.returnLong(r);
}

// The open dialog of ImportFile: the chosen path in the session's storage (null when cancelled).
char* askImportFile(obthis* s, OB_RTINST* object)
{
    // The path must start empty, because the dialog takes the buffer's contents as the file name
    // to show first.
    char path[256] = "", title[256] = "";
    OPENFILENAMEA dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = GR_GetHandle(s, object);
    dialog.hInstance = bgrModule();
    dialog.lpstrFilter = kImportFilter;
    dialog.lpstrFile = path;
    dialog.nMaxFile = sizeof path;
    dialog.lpstrFileTitle = title;
    dialog.nMaxFileTitle = sizeof title;
    dialog.lpstrTitle = kImportTitle;
    dialog.lpstrDefExt = "*.txt";
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_EXTENSIONDIFFERENT;
    // Zero means the user cancelled or the dialog failed, for example on a path too long for the
    // buffer. Both count as no file chosen.
    if (!GetOpenFileNameA(&dialog))
        return nullptr;
    // The copy outlives the local buffer, and the caller must free it.
    return qwstg_strdup(s->storage, path, s->string_pool);
}

// The file-type code of a save-as type.
long saveCode(long type)
{
    // Indexed by the save-as type: type 1 gives code 2 and type 10 gives code 15. Numbers outside
    // the table, negative ones included, fall back to 2.
    static const long kCodes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 2, 2, 2, 11, 12, 2, kSaveAsPdf, 13};
    return type >= 0 && type < static_cast<long>(sizeof kCodes / sizeof kCodes[0]) ? kCodes[type] : 2;
}

}  // namespace

extern "C" {

long QWAPI fngrImportClipboard(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    // Building the request already takes the import type from the arguments, so this line must
    // stay ahead of the range. The five numbers are defaults that readImportRange replaces.
    RF_IMPORT_REQUEST request = {nullptr, readImportType(c, kFromClipboard), 1, -1, -1, -1, -1};
    readImportRange(c, &request);
    if (!c.go())
        return c.returnLong(-1);
    return runImport(c, &request);
}

long QWAPI fngrImportString(obthis* s, unsigned long argc)
{
    Call c(s, argc, false);
    RF_IMPORT_REQUEST request = {nullptr, readImportType(c, kFromString), 1, -1, -1, -1, -1};
    // The text is held by the Call, so it stays valid until the import has finished.
    request.source = c.count ? c.textArg() : nullptr;
    if (c.count)
        --c.count;
    readImportRange(c, &request);
    if (!c.go() || !request.source)
        return c.returnLong(-1);
    return runImport(c, &request);
}

long QWAPI fngrImportFile(obthis* s, unsigned long argc)
{
    // Tested before any argument is read. In a secured session the entry raises the runtime error
    // and returns 0 without setting a script result; SaveAs does the same.
    if (ob_session_is_secured(s)) {
        _rt_formatted_error(s, kErrSecuredSession, "ImportFile");
        return 0;
    }
    Call c(s, argc, false);
    RF_IMPORT_REQUEST request = {nullptr, readImportType(c, kFromFile), 1, -1, -1, -1, -1};
    // Kept out of the call's null flag, or a null name would fail at go() before the dialog could
    // open.
    int name_null = 0;  // a null name asks for one, as a missing one does
    char* name = c.count ? static_cast<char*>(ot_get_valptr_arg(s, &name_null)) : nullptr;
    if (c.count)
        --c.count;
    readImportRange(c, &request);
    char* chosen = nullptr;
    long result = -1;
    if (c.go()) {
        request.source = name;
        // A missing, null or empty name opens the dialog.
        if (!name || !*name) {
            chosen = askImportFile(s, c.object);
            // A file chosen in the dialog replaces the whole request, so an import type or range
            // given by the script no longer applies.
            if (chosen)
                request = {chosen, RF_IMPORT_FILE_UNTYPED, 1, 0, 1, 0, 1};
        }
        // After a cancelled dialog the source is still the missing or empty name, which leads to
        // -3 here.
        if (!request.source || !*request.source)
            result = c.returnLong(kNoFileChosen);
        else
            result = runImport(c, &request);
    } else {
        result = c.returnLong(-1);
    }
    // Both texts are freed only now, because the request points to one of them during the import.
    if (name)
        qwstg_fee(s->storage, name);
    if (chosen)
        qwstg_fee(s->storage, chosen);
    return result;
}

long QWAPI fngrSaveAs(obthis* s, unsigned long argc)
{
    if (ob_session_is_secured(s)) {
        _rt_formatted_error(s, kErrSecuredSession, "SaveAs");
        return 0;
    }
    Call c(s, argc, true);
    const char* name = nullptr;
    long type = 1, headers = 1;
    // With fewer than two arguments nothing is read: the name stays null, the type is 1 and
    // headers are on.
    if (c.count >= 2) {
        name = c.textArg();
        int n = 0;
        type = static_cast<int16_t>(ot_get_simple_intarg(s, &n));
        c.null |= n;
        headers = static_cast<int16_t>(ot_get_simple_intarg(s, &n));
        c.null |= n;
    }
    const long code = saveCode(type);
    // Comes before the go() test, because a grid's graph may not exist yet and its null handle
    // must not stop the PDF.
    if (code == kSaveAsPdf) {
        // A grid's graph goes out as PDF through the grid's report, whose copy builds the graph
        // from the rows, also before the grid has drawn it (a data store never does); a graph
        // control has no report.
        auto pdf = graph_hooks().rows().grid_graph_pdf;
        RF_INSTANCE* grid = c.grid ? static_cast<RF_INSTANCE*>(ob_get_underlying_object(s, c.object)) : nullptr;
        // Tests the null flag alone in place of go(). An object that is not a grid has no grid
        // pointer here and gets -1.
        if (c.null || !pdf || !grid || !name)
            return c.returnInt(-1);
        // Passes the graph's name, not its handle, since the report builds its own graph from the
        // rows.
        return c.returnInt(pdf(grid, c.graph_name.c_str(), name) >= 0 ? 1 : -1);
    }
    if (!c.go())
        return c.returnInt(-1);
    // Headers are asked for by setting all bits from 15 up, which makes the number negative: code
    // 2 becomes 0xFFFF8002, or -32766. Without headers the plain code is passed.
    const long heading = headers ? static_cast<long>(code | 0xFFFF8000ul) : code;
    return c.returnInt(BGR_SaveAs(c.graph, name, code, heading) >= 0 ? 1 : -1);
}

// ObjectAtPointer(ref series, ref data point) on a graph control, or (graph name, ref series, ref
// data point) on a grid control: the type of the graph object under the mouse pointer, the series
// and data point numbers into the variables.
long QWAPI fngrObjectAtPointer(obthis* s, unsigned long)
{
    constexpr unsigned short kEnumObjectType = 0x4020;
    // Does its own reading instead of using a Call, because on a grid the pointer position must be
    // fitted to the named graph object as well as the graph found.
    OB_RTINST* object = nullptr;
    int null = 0;
    ot_get_curr_obinst_expr(s, &object, &null);
    void* graph = nullptr;
    POINT point = {};
    HWND window = null ? nullptr : GR_GetHandle(s, object);
    if (window) {
        GetCursorPos(&point);
        // The pointer is reported in screen coordinates, while the graph looks things up relative
        // to the window.
        ScreenToClient(window, &point);
        if (!GR_IsRowframe(s, object)) {
            graph = GR_GetPGraph(s, object);
        } else {
            int name_null = 0;
            char* name = static_cast<char*>(ot_get_valptr_arg(s, &name_null));
            null |= name_null;
            long row = 0;
            // The position is passed by address so that it can be turned into one within the named
            // object. A negative answer means it could not be, and the graph stays null.
            if (name && !name_null && static_cast<int16_t>(rfClientToObject(window, name, &point, &row)) >= 0)
                graph = reinterpret_cast<void*>(rfSendMessage(window, kGridGraphByName, 0, reinterpret_cast<LPARAM>(name)));
            if (name)
                qwstg_fee(s->storage, name);
        }
    }
    unsigned short* declared = nullptr;
    OT_DATA_NODE* series_node = ot_get_next_lvalue_arg(s, &declared);
    OT_DATA_NODE* point_node = ot_get_next_lvalue_arg(s, &declared);
    // Remains 0 when there is no graph to ask, and the variables are then left as they were.
    long type = 0;
    if (!null && graph) {
        long series = 0, item = 0;
        BGR_GetClickedObject(graph, point.x, point.y, &type, &series, &item);
        // Series and point numbers are stored by the same steps; a variable the script left out is
        // skipped, and the other is still filled.
        for (auto [node, value] : {std::pair{series_node, series}, std::pair{point_node, item}})
            if (node && node->data)
                ot_assign_ref_int(s, reinterpret_cast<OT_REFPAK*>(node->data), static_cast<unsigned short>(value), 0);
        null = 0;
    }
    // The type goes back as a constant of the object type enumeration, not as a plain integer.
    OT_DATA_NODE r = {static_cast<unsigned short>(type), static_cast<unsigned short>(OT_FLAGS_ENUM_CONST | (null ? 1 : 0)),
                      kEnumObjectType};
    ot_set_return_val(s, &r);
    return 1;
}

long QWAPI fngrClipboard(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    // The copy is tried only when go() holds. It changes nothing in the graph, so no repaint
    // follows.
    return c.returnInt(c.go() && BGR_Clipboard(c.graph) >= 0 ? 1 : -1);
}

long QWAPI fngrSeriesStyleBool(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const char* name = c.textArg();
    OT_REFPAK* pack = c.refArg(false);
    long flag = 0;
    // As in SetSeriesStyle, -1 covers a failed call and an unknown name alike. The other series
    // style getters below use the same pattern.
    const long series = c.go() ? seriesByName(c.graph, name) : -1;
    if (series < 1 || !pack || BGR_GetSeriesOverlay(c.graph, series, &flag) < 0)
        return c.returnInt(-1);
    ot_assign_ref_bool(s, pack, flag ? 1 : 0, 0);
    return c.returnInt(1);
}

long QWAPI fngrSeriesStyleFillPat(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const char* name = c.textArg();
    OT_REFPAK* pack = c.refArg(false);
    int16_t fill = 0;
    const long series = c.go() ? seriesByName(c.graph, name) : -1;
    if (series < 1 || !pack || BGR_GetSeriesFill(c.graph, series, &fill) < 0)
        return c.returnInt(-1);
    ot_assign_ref_enum(s, pack, static_cast<unsigned short>(fill), 0, kEnumFillPattern);
    return c.returnInt(1);
}

long QWAPI fngrSeriesStyleSymType(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const char* name = c.textArg();
    OT_REFPAK* pack = c.refArg(false);
    long symbol = 0;
    const long series = c.go() ? seriesByName(c.graph, name) : -1;
    if (series < 1 || !pack || BGR_GetSeriesBitmapEnum(c.graph, series, &symbol) < 0)
        return c.returnInt(-1);
    ot_assign_ref_enum(s, pack, static_cast<unsigned short>(symbol), 0, kEnumSymbol);
    return c.returnInt(1);
}

long QWAPI fngrSeriesStyleLine(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const char* name = c.textArg();
    OT_REFPAK* style_pack = c.refArg(false);
    // One less than in DataStyleLine, since a name stands in place of series and point: (name,
    // style, width) makes 3.
    OT_REFPAK* width_pack = c.count > 2 ? c.refArg(false) : nullptr;
    int16_t style = 0, width = 0;
    const long series = c.go() ? seriesByName(c.graph, name) : -1;
    if (series < 1 || !style_pack || BGR_GetSeriesLineTypeEx(c.graph, series, &style, &width) < 0)
        return c.returnInt(-1);
    ot_assign_ref_enum(s, style_pack, static_cast<unsigned short>(style), 0, kEnumLineStyle);
    if (width_pack)
        ot_assign_ref_int(s, width_pack, static_cast<unsigned short>(width), 0);
    return c.returnInt(1);
}

long QWAPI fngrSeriesStyleColor(obthis* s, unsigned long argc)
{
    Call c(s, argc, true);
    const char* name = c.textArg();
    int n = 0;
    // The colour type stands between the name and the variable and must be read there, or the next
    // read would take the wrong argument.
    const long colour_type = static_cast<int16_t>(ot_get_simple_intarg(s, &n));
    c.null |= n;
    OT_REFPAK* pack = c.refArg(false);
    uint32_t colour = 0;
    const long series = c.go() ? seriesByName(c.graph, name) : -1;
    // The order of the tests matters: the getter runs only with a valid series and a variable to
    // store into.
    if (series < 1 || !pack || seriesColorGetter(colour_type)(c.graph, series, &colour) < 0)
        return c.returnInt(-1);
    ot_assign_ref_long(s, pack, static_cast<long>(colour), 0);
    return c.returnInt(1);
}

}  // extern "C"
