/* The graph element classes of flat graphs, each with its kind code and the shapes its build
 * makes: bars (with the oblique faces of 3D objects), lines, polylines, symbols, legend boxes and
 * texts. Internal to the graph engine. */
#ifndef QW_GRAPH_ELEMENTS_H
#define QW_GRAPH_ELEMENTS_H

#include "graph/scene.h"

namespace qw::graph {

enum ElementKind : long {
    kElemMarker = 1,
    kElemBar = 2,
    kElemSlice = 3,
    kElemLine = 4,
    kElemArea = 5,
    kElemLegendBox = 6,
    kElemText = 7,
    kElemBox = 9,
    kElemSlice3D = 11,
    kElemWallOutline = 10,
    kElemWall = 14,
    kElemRibbon = 17,
    kElemSlab = 18,
    kElemPolyline = 19
};

/* A bar or column: its rectangle; with 3D objects a top and a side face of depth about 0.35 of the
 * extrusion base (the bar's thickness). */
class BarElement : public Element {
public:
    BarElement(long series, long point, long layer, long x, long y, long width, long height, long base,
               bool objects_3d, bool column);
    void build(Scene& scene) override;
    long x, y, width, height, base;
    bool objects_3d, column;
};

/* A two-point line with its line style (5 none draws nothing). */
class LineElement : public Element {
public:
    LineElement(long clicked, long series, long point, long layer, POINT a, POINT b, long line_style);
    void build(Scene& scene) override;
    POINT a, b;
    long line_style;
    bool model = false; /* a line of a 3D graph: a and b at depths za and zb, projected */
    long za = 0, zb = 0;
};

/* A run of connected line segments of one series. */
class PolylineElement : public Element {
public:
    PolylineElement(long series, long layer, std::vector<POINT> points, long line_style);
    void build(Scene& scene) override;
    std::vector<POINT> points;
    long line_style;
};

/* A data point's symbol. */
class MarkerElement : public Element {
public:
    MarkerElement(long clicked, long series, long point, long layer, long x, long y, long size, long symbol,
                  std::shared_ptr<SymbolBitmap> bitmap);
    void build(Scene& scene) override;
    long x, y, size, symbol;
    std::shared_ptr<SymbolBitmap> bitmap;
};

/* A filled rectangle: the legend's frame and its swatches. */
class BoxElement : public Element {
public:
    BoxElement(long clicked, long series, long point, long layer, RECT box);
    void build(Scene& scene) override;
    RECT box; /* left, top, width, height */
};

/* A text at its anchor with its box (width or height -1: measured) and alignment codes. */
class TextElement : public Element {
public:
    TextElement(long clicked, long series, long point, long layer, long x, long y, RECT box, std::string text,
                const TextAttrs& attrs, long halign, long vanchor);
    void build(Scene& scene) override;
    long x, y;
    RECT box; /* left, top, width, height */
    std::string text;
    TextAttrs attrs;
    long halign, vanchor;
    bool model = false; /* the anchor of a 3D graph's text: (x, y) at depth z, projected */
    long z = 0;
    std::vector<POINT> clip; /* the outline a turned label keeps to; empty: none */
};

/* A box of a 3D bar or column graph: x its left edge, y its bottom, z its front; six faces, each
 * painted only when it faces the viewer, the back first and the front last. */
class BoxElement3D : public Element {
public:
    BoxElement3D(long series, long point, long layer, long x, long y, long z, long width, long height, long depth);
    void build(Scene& scene) override;
    long x, y, z, width, height, depth;
};

/* A filled outline: the trapezoids of an area graph. */
class AreaElement : public Element {
public:
    AreaElement(long series, long layer, std::vector<POINT> points);
    void build(Scene& scene) override;
    std::vector<POINT> points;
};

/* A pie slice from angle a1 to a2 (radians, counter-clockwise from three o'clock, y upward) around
 * its centre: a polygon of about one step per 5 pixels of arc; none for a tiny slice. */
class SliceElement : public Element {
public:
    SliceElement(long series, long point, long cx, long cy, long radius, double a2, double a1);
    void build(Scene& scene) override;
    /* The outline from a1 to a2 and back through the centre; empty for a tiny slice. */
    std::vector<POINT> outline() const;
    long cx, cy, radius;
    double a2, a1;
};

/* A segment of a 3D line: the quad standing from A to B through the series' depth row, in the
 * shade style when it falls to the right. */
class RibbonElement : public Element {
public:
    RibbonElement(long clicked, long series, long point, long layer, Point3 a, Point3 b, long depth);
    void build(Scene& scene) override;
    Point3 a, b;
    long depth;
};

/* A stretch of a 3D area: the closed outline at the front of its depth row and a side face along
 * every edge of it; no back face. */
class SlabElement : public Element {
public:
    SlabElement(long clicked, long series, long point, long layer, std::vector<POINT> outline, long z, long depth);
    void build(Scene& scene) override;
    std::vector<POINT> outline;
    long z, depth;
};

/* A slice of a 3D pie: its top sector at the front of its depth row, the two radial faces and the
 * wall along its arc. */
class Slice3DElement : public SliceElement {
public:
    Slice3DElement(long series, long point, long cx, long cy, long radius, double a2, double a1, long z,
                   long depth);
    void build(Scene& scene) override;
    long z, depth;
};

/* A wall of a 3D graph's box: four model corners, filled in the shade style or outlined. */
class WallElement : public Element {
public:
    WallElement(const Point3 (&corners)[4], bool filled, long line_style);
    void build(Scene& scene) override;
    Point3 corners[4];
    bool filled;
    long line_style;
};

/* The pen style word of a line style: 0 solid, 1 dash, 2 dot, 3 dash-dot, 4 dash-dot-dot, 5 none;
 * a width in bits 8-15 of the style is kept for solid lines. */
long penWord(long line_style);

}  // namespace qw::graph

#endif
