/* The drawing scene of a graph: the GDI cache of shared pens and brushes with the fill and line
 * selections, the drawing shapes (symbols, polylines, polygons, texts) with their extents and hit
 * tests, the graph elements that build them with their clicked-object identity, and the element
 * tree that orders every shape by layer, paints it and answers which element lies under a point.
 * Internal to the graph engine. */
#ifndef QW_GRAPH_SCENE_H
#define QW_GRAPH_SCENE_H

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graph/graph_record.h"
#include "graph/projection.h"
#include "graph/text_output.h"

namespace qw::graph {

constexpr uint32_t kTransparent = 0x20000000u; /* the colour word's transparency flag */
constexpr long kNoLayer = -99999;              /* drawn after every layered shape */
constexpr long kLineNone = 5;                  /* line style: nothing drawn */

/* A shared pen or brush: its key (resolved colour and fill pattern or pen style word), the number
 * of holders and the handle. */
struct GdiObject {
    uint32_t color = 0;
    long key = 0;
    long count = 0;
    HGDIOBJ handle = nullptr;
};

/* The pens and brushes of one graph: one per (colour, pattern) and per (colour, pen style word). */
class GdiCache {
public:
    GdiCache() = default;
    GdiCache(const GdiCache&) = delete;
    GdiCache& operator=(const GdiCache&) = delete;
    ~GdiCache();
    /* The brush of the colour and pattern (0 solid, 1 to 6 the hatch styles), counted once more;
     * null when it cannot be made. */
    GdiObject* brush(uint32_t color, long pattern);
    /* The pen of the colour and pen style word (low byte the pen style, bits 8-15 the width). */
    GdiObject* pen(uint32_t color, long word);
    /* One holder less; the last one deletes the handle. The remaining count. */
    long release(GdiObject* object);
    size_t brushCount() const { return brushes_.size(); }
    size_t penCount() const { return pens_.size(); }

private:
    GdiObject* find(std::vector<std::unique_ptr<GdiObject>>& list, uint32_t color, long key);
    std::vector<std::unique_ptr<GdiObject>> brushes_, pens_;
};

/* What a fill or line selection replaced, for the matching restore. */
struct SavedAttrs {
    COLORREF back_color = 0;
    int back_mode = 0;
    HGDIOBJ brush = nullptr;
    HGDIOBJ pen = nullptr;
};

/* True when the reference context is a two-colour device: a printer or display of one bit, or a
 * memory context over a one-bit bitmap (not its 1 x 1 stock bitmap, with which it only measures). */
bool monochromeDevice(HDC ref);
/* Selects the brush and outline pen of selector 0 (foreground), 1 (background) or 2 (shade) of
 * the style: 0, -1 for another selector. The objects stay held by the cache. */
long selectFill(GdiCache& cache, HDC ref, HDC dc, SavedAttrs* saved, long selector, const Style& style);
long selectLine(GdiCache& cache, HDC ref, HDC dc, SavedAttrs* saved, long selector, long pen_word,
                const Style& style);
void restoreFill(HDC dc, const SavedAttrs& saved);
void restoreLine(HDC dc, const SavedAttrs& saved);
/* Fills (x, y, width, height) with the style's background, framed with its foreground when asked. */
void fillRect(GdiCache& cache, const Style& style, HDC dc, long x, long y, long width, long height, bool frame);

/* The extent of a shape: its bounding box (-1: not set), coordinate sums and the plane
 * coefficients a, b, c, d (c is twice the signed area for flat outlines, halved). */
struct Extent {
    long min_x = -1, min_y = -1, min_z = -1, max_x = -1, max_y = -1, max_z = -1;
    long sum_x = 0, sum_y = 0, sum_z = 0, count = 0;
    long a = -1, b = -1, c = -1, d = -1;
    double inverse_normal = -1.0;
    void reset() { *this = Extent{}; }
    void add(long x, long y, long z = -1);
    void finish(); /* the inverse normal length from a, b, c */
};

class Element;
class Scene;

enum ShapeKind : long { kShapeSymbol = 0, kShapePolyline = 2, kShapePolygon = 3, kShapeFace = 5, kShapeText = 7 };

/* The memory of elements and shapes: a draw pass makes and drops thousands of them (a symbol, a
 * label and a tick per point), and the blocks one pass gives back are kept, up to a bound, for the
 * next pass to take instead of the heap. */
struct PassBlocks {
    static void* operator new(size_t size);
    static void operator delete(void* block, size_t size);
};

/* A drawable shape of an element. A hidden shape draws nothing but still answers hit tests. */
class Shape : public PassBlocks {
public:
    Shape(Element* owner, long selector, const Style* style, bool hidden, long layer)
        : owner(owner), selector(selector), style(style), hidden(hidden), layer(layer)
    {
    }
    virtual ~Shape() = default;
    virtual long kind() const = 0;
    virtual void draw(Scene& scene, HDC ref, HDC dc, SavedAttrs* saved) = 0;
    virtual void computeExtent(Scene& scene) = 0;
    /* The bounding-box test, bounds included. */
    virtual bool hitTest(long x, long y) const;
    /* 3D shapes take their device points from their model points; flat shapes keep theirs. */
    virtual void project(const Projection&) {}
    virtual bool is3D() const { return false; }
    /* Draws through the paint's held attributes, reading nothing else of the target's state. */
    virtual bool drawsHeld() const { return false; }

    Element* owner;
    long selector;      /* 0 foreground, 1 background, 2 shade; 88 for texts */
    const Style* style; /* null: the owner element's */
    bool hidden;
    long layer;
    Extent extent;
};

class PolylineShape : public Shape {
public:
    PolylineShape(Element* owner, long selector, const Style* style, bool hidden, long layer,
                  std::vector<POINT> points, long pen_word);
    long kind() const override { return kShapePolyline; }
    void draw(Scene& scene, HDC ref, HDC dc, SavedAttrs* saved) override;
    void computeExtent(Scene& scene) override;
    bool hitTest(long x, long y) const override;
    std::vector<POINT> points;
    long pen_word;
};

class PolygonShape : public Shape {
public:
    PolygonShape(Element* owner, long selector, const Style* style, bool hidden, long layer,
                 std::vector<POINT> points);
    long kind() const override { return kShapePolygon; }
    void draw(Scene& scene, HDC ref, HDC dc, SavedAttrs* saved) override;
    void computeExtent(Scene& scene) override;
    bool hitTest(long x, long y) const override;
    std::vector<POINT> points;
};

/* A polygon of model points (a face of a solid): its projected outline is painted as a polygon,
 * and left out when it turns its back to the viewer (counter-clockwise on the screen). */
class FaceShape : public PolygonShape {
public:
    FaceShape(Element* owner, long selector, const Style* style, bool hidden, long layer,
              std::vector<Point3> model);
    long kind() const override { return solid ? kShapeFace : kShapePolygon; }
    void project(const Projection& view) override;
    void computeExtent(Scene& scene) override;
    bool is3D() const override { return true; }
    std::vector<Point3> model;
    std::vector<long> depth; /* the projected depth of each point */
    bool solid = true;       /* a face of a solid; a wall is painted from either side */
};

/* A polyline of model points. */
class Polyline3DShape : public PolylineShape {
public:
    Polyline3DShape(Element* owner, long selector, const Style* style, bool hidden, long layer,
                    std::vector<Point3> model, long pen_word);
    void project(const Projection& view) override;
    void computeExtent(Scene& scene) override;
    bool is3D() const override { return true; }
    std::vector<Point3> model;
    std::vector<long> depth;
};

/* A data point's symbol centred on (x, y): its bitmap stamped in the selected colour of its style
 * (no bitmap: nothing drawn). */
class SymbolShape : public Shape {
public:
    SymbolShape(Element* owner, long selector, const Style* style, bool hidden, long layer, long x, long y,
                long width, long height, long symbol, std::shared_ptr<SymbolBitmap> bitmap);
    long kind() const override { return kShapeSymbol; }
    void draw(Scene& scene, HDC ref, HDC dc, SavedAttrs* saved) override;
    bool drawsHeld() const override { return true; }
    void computeExtent(Scene& scene) override;
    long x, y, width, height, symbol;
    std::shared_ptr<SymbolBitmap> bitmap;
};

/* A text at its anchor, with the alignment codes of the text output; a box width or height of -1
 * is measured from the text. */
class TextShape : public Shape {
public:
    TextShape(Element* owner, bool hidden, long layer, long x, long y, RECT box, std::string text,
              const TextAttrs& attrs, long halign, long vanchor);
    long kind() const override { return kShapeText; }
    void draw(Scene& scene, HDC ref, HDC dc, SavedAttrs* saved) override;
    bool drawsHeld() const override { return clip.empty(); }
    void computeExtent(Scene& scene) override;
    bool hitTest(long x, long y) const override;
    long x, y;
    long box_left, box_top, box_width, box_height;
    std::string text;
    TextAttrs attrs;
    long halign, vanchor;
    std::vector<POINT> clip; /* an outline the text is clipped to and hit in; empty: none */
    bool model = false;      /* the anchor is a model point, projected */
    Point3 anchor;
    /* of a model text: the outline about the unprojected anchor, which moves with the anchor's
     * projection */
    std::vector<POINT> model_clip;
    void project(const Projection& view) override;
};

/* Whether (px, py) lies within 2 units of the segment (x1, y1)-(x2, y2). */
bool hitSegment(long px, long py, long x1, long y1, long x2, long y2);

/* Graph object types answered by the clicked-object lookup. */
enum ObjectType : long {
    kObjGraph = 0,
    kObjSeries = 1,
    kObjItem = 2,
    kObjCategory = 3,
    kObjTitle = 4,
    kObjSeriesLabel = 5,
    kObjCategoryLabel = 6,
    kObjValueLabel = 7,
    kObjLegend = 8,
    kObjSeriesAxis = 9,
    kObjCategoryAxis = 10,
    kObjValueAxis = 11
};

/* A graph element: the graph object it stands for (clicked and painter type, series and point
 * numbers, 1-based, 0 for none, -1 for a whole series), its layer and the shapes it builds. */
class Element : public PassBlocks {
public:
    Element(long kind, long clicked, long series, long point, long layer)
        : kind(kind), clicked(clicked), painter(clicked), series(series), point(point), layer(layer)
    {
    }
    virtual ~Element() = default;
    /* Releases the element's shapes and makes them again. */
    virtual void build(Scene& scene) = 0;
    /* The style the shapes draw with. */
    const Style* drawStyle() const { return style ? style : &own_style; }
    /* Takes a copy of a style as the element's own. */
    void ownStyle(const Style& s)
    {
        own_style = s;
        style = nullptr;
    }

    long kind, clicked, painter, series, point, layer;
    bool hidden = false;
    long selector = 0;
    const Style* style = nullptr; /* null: own_style */
    Style own_style;
    std::vector<std::unique_ptr<Shape>> shapes;
};

/* The element tree of one draw pass: the device contexts, the GDI cache, every element and the
 * drawing order of their shapes. */
class Scene {
public:
    /* Adds an element and builds its shapes; the element, or null. */
    Element* add(std::unique_ptr<Element> element);
    /* Drops every element and shape (the cache stays). */
    void clear();
    /* Projects the 3D shapes, measures every shape and orders them: the 3D shapes, then the flat
     * ones, each from the largest layer down (equal 3D layers the deepest first, equal flat layers
     * the newest shape first), shapes without a layer last; faces turned away are left out. */
    void buildOrder();
    /* Paints the ordered shapes. */
    void paint();
    /* The element of the front-most shape under (x, y), or null. */
    Element* hitTest(long x, long y) const;
    const std::vector<Shape*>& order() const { return order_; }
    const std::vector<std::unique_ptr<Element>>& elements() const { return elements_; }

    HDC ref = nullptr;
    HDC dc = nullptr;
    GdiCache cache;
    Projection projection; /* set up by the draw pass of a 3D graph */
    /* While paint() runs: what the symbols stamped ask of its contexts, read at the first stamp
     * (the contexts' devices do not change in a paint). */
    bool painting = false;
    bool stamp_devices_known = false;
    bool stamp_monochrome = false, stamp_true_colour = false;
    /* While paint() runs into a memory context (a metafile or a device records every setting as
     * it came): what the shapes drawing through it set on dc, put back before a shape that does
     * not and at the end. */
    bool holding = false;
    HeldAttrs held;

private:
    std::vector<std::unique_ptr<Element>> elements_;
    std::vector<Shape*> order_;
};

}  // namespace qw::graph

#endif
