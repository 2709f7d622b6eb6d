/* The display names of the graph engine's setting codes (data types, display elements, legend
 * positions, round-to units, scale, tick and value types, sorts, font styles, symbol bitmaps,
 * alignments and label rotations): string resources of the engine's module, loaded on demand into
 * one buffer per table, so a name stays valid until the next call for the same table. Also the
 * code of a shown name, and the fillers of the property pages' lists. Internal to the graph
 * engine and its pages. */
#ifndef QW_GRAPH_NAMES_H
#define QW_GRAPH_NAMES_H

#include <windows.h>

namespace qw::graph {

struct Graph;

enum NameTable : int {
    kNamesDataType,       /* 1-5 String, Number, DateTime, Date, Time */
    kNamesDisplayElement, /* 0-9 Graph, Title ... Pie Graph Labels */
    kNamesLegend,         /* 0-4 (None), Left, Right, Top, Bottom */
    kNamesRoundToUnit,    /* 0-9 Default, Years ... Microseconds, Units, Default */
    kNamesScaleType,      /* 0-2 Linear, Log 10, Log e */
    kNamesSort,           /* 0-2 Unsorted, Ascending, Descending */
    kNamesTickStyle,      /* 0-3 (None), Inside, Outside, Straddle */
    kNamesValueType,      /* 0-3 Actual, Cumulative, Percentage, Cum Percent */
    kNamesFontStyle,      /* 0-3 Normal, Italic, Bold, Bold Italic */
    kNamesSymbol,         /* 1-13 the bitmap resource names of the point symbols */
    kNameTableCount
};

/* The code a name maps to when no table holds it (and the code refused by every table). */
constexpr long kNoCode = 99;

/* The name of a code in the table: null for a code outside the table or a missing resource. The
 * round-to unit table answers its buffer unchanged for a code outside 0 to 9. */
const char* bgrNameOfCode(NameTable table, long code);
/* The code of a name: the first code of the table whose name equals it (compared byte-wise, by
 * characters on double-byte systems); 99 for none. */
long bgrCodeOfName(NameTable table, const char* name);

/* The bitmap resource name of symbol 0 to 13 (null for other codes and symbol 0). */
const char* bgrNameOfSymbol(long symbol);
/* The symbol series n takes by default: n up to 13, then 1 to 13 again; 99 for a negative n. */
long bgrDefaultSymbol(long series);
/* The legend position of a shown name: 0 stored (the graph marked changed), -1 for a name that is
 * no legend position (nothing changed). */
long bgrGraphSetLegendByName(Graph* g, const char* name);

/* Alignments 0 left, 1 center, 2 right by name (99 for another text), and back (null outside). */
long bgrAlignmentOfName(const char* name);
const char* bgrAlignmentName(long alignment);
/* The name of a text escapement in tenths of a degree, taken round to 0 to 3599: "(None)" for 0,
 * then 45 and 90 degrees left and right by sector; the escapement of a name (0, 450, 900, 3150,
 * 2700), -1 for another text. */
const char* bgrRotationName(long escapement);
long bgrRotationOfName(const char* name);

/* List fillers: each empties the dialog's control and adds the names in the order the pages show
 * them. */
void bgrFillDataTypeList(HWND dialog, int id, bool with_string);
/* Title, Legend, then the pie labels (pie graphs) or the axis labels and texts; into a list box
 * when asked, else a combo box. */
void bgrFillDisplayElementList(HWND dialog, int id, const Graph* g, bool list_box);
void bgrFillLegendList(HWND dialog, int id);
/* The units an axis of the data type rounds to: one fixed unit selected and the control disabled
 * for texts and numbers; the date and time units, then "Default" selected, for the others. */
void bgrFillRoundToUnitList(HWND dialog, int id, long data_type);
/* Linear only on pies (0), else the three scales (1). */
long bgrFillScaleTypeList(HWND dialog, int id, const Graph* g);
void bgrFillSortList(HWND dialog, int id);
void bgrFillFontStyleList(HWND dialog, int id);
void bgrFillTickStyleList(HWND dialog, int id);
/* The one value type the graph type draws with. */
void bgrFillValueTypeList(HWND dialog, int id, const Graph* g);
void bgrFillAlignmentList(HWND dialog, int id);
void bgrFillRotationList(HWND dialog, int id);

}  // namespace qw::graph

#endif
