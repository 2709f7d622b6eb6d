/* The expression anchor of a graph: a hidden grid window, compiled from a syntax the graph writes,
 * whose one row holds the context of the text being drawn (title, axis labels, the current series,
 * category and value, their sums, shares and counts) and whose nine computed fields evaluate the
 * display expressions of text elements 1 to 9 with their display formats. The drawing fills the
 * row and reads the computed texts; hosts borrow the window to edit expressions. The texts the
 * drawing shows come through displayText, which falls back to the plain text whenever an element
 * keeps its default expression or the anchor cannot be made. Internal to the graph engine. */
#ifndef QW_GRAPH_EXPRESSION_ANCHOR_H
#define QW_GRAPH_EXPRESSION_ANCHOR_H

#include <string>

#include "graph/graph_record.h"

namespace qw::graph {

/* The context columns of the anchor's row, numbered as the grid numbers them in an anchor that
 * has them all (the anchor of element 0). */
enum AnchorColumn : int {
    kColTitle = 1,
    kColSeriesAxisLabel,
    kColCategoryAxisLabel,
    kColValuesAxisLabel,
    kColSeries,
    kColCategory,
    kColValue,
    kColSumForGraph,
    kColSumForSeries,
    kColSumForCategory,
    kColPercentOfGraph,
    kColPercentOfSeries,
    kColPercentOfCategory,
    kColSeriesPercentOfGraph,
    kColCategoryPercentOfGraph,
    kColSeriesCount,
    kColCategoryCount,
    kColGraphType,
    kColSeriesNumber,
    kColCategoryNumber,
    kAnchorColumnCount = kColCategoryNumber
};

/* The name of a context column (1 to 20) and of element e's computed field (1 to 9); null
 * outside. */
const char* anchorColumnName(int column);
const char* anchorComputeName(int element);
/* Whether the anchor of display element e has the context column. */
bool anchorColumnAvailable(const Graph* g, int element, int column);
/* The default display expression of element 1 to 9 (the legend's by the drawing kind); "" for 0. */
const char* defaultExpression(const Graph* g, int element);
/* Every element's expression set to its default; or only those that are empty. */
void anchorDefaults(Graph* g);
void anchorDefaultsIfEmpty(Graph* g);

/* The syntax of element e's anchor: its context columns and the nine computed fields, with the
 * elements' formats and expressions quoted for the syntax (or, with literal, every expression
 * replaced by the empty text). */
std::string anchorSyntax(const Graph* g, int element, bool literal = false);
/* A text quoted for a grid syntax or Modify statement: framed by double quotes, with a tilde
 * before every double quote and every tilde inside. */
std::string syntaxQuoted(const std::string& text);
/* Creates the anchor for element e (an existing one destroyed first): 0; -1 when no window can be
 * made; -2 when its row cannot be inserted; -3 when even the plain syntax does not compile. The
 * graph owns the new anchor. */
long anchorCreate(Graph* g, int element);
/* The anchor, created for element 0 when there is none: 0, or -1 with null stored. */
long anchorGet(Graph* g, HWND* out);
/* Destroys the anchor when the graph owns it: 0; 1 when a caller owns it (it stays). */
long anchorDestroy(Graph* g);
/* The compute column number of element 1 to 9 in the anchor (0 when there is none). */
long anchorComputeColumn(const Graph* g, int element);
/* Element e's expression or format set in the anchor: 0 accepted as it is, 1 taken as a literal
 * text (the expression did not compile), -1 refused or no anchor. */
long anchorSetExpression(Graph* g, int element, const char* text);
long anchorSetFormat(Graph* g, int element, const char* text);

/* The row filled for the graph, a series (1-based), a category (1-based) and a data point. 0; -1
 * when there is no anchor; -2 for no such series, category collection or point; a category fill
 * without categories answers 1. */
long anchorFillGraph(Graph* g);
long anchorFillSeries(Graph* g, long series);
long anchorFillCategory(Graph* g, long category);
long anchorFillPoint(Graph* g, long series, long point);
/* A value column (category or value) set to a number: an axis's text at a division. */
long anchorFillValue(Graph* g, int column, double value);
/* The formatted text of element e's computed field for the filled row: false when there is no
 * anchor or the field cannot be read. */
bool anchorText(Graph* g, int element, std::string* out);

/* What the drawing shows of a text element. The context of the text. */
struct TextContext {
    long series = 0;   /* 1-based, 0 none */
    long category = 0; /* 1-based, 0 none */
    long point = 0;    /* 1-based, 0 none */
    bool has_value = false;
    double value = 0; /* a division of the value axis (of a scatter graph's category axis) */
};
/* The text of element e in the context: plain when the element has no expression or keeps a
 * default that names the plain text (every default but the pie labels'), else its display
 * expression evaluated by the anchor, the plain text when that fails. */
std::string displayText(Graph* g, int element, const TextContext& at, const std::string& plain);

}  // namespace qw::graph

#endif
