/* The element classes of flat graphs and the shapes each builds. */
#include "graph/elements.h"

#include <cmath>

namespace qw::graph {
namespace {

// The first corner is repeated at the end to close the outline, and the far edges lie at x + w and
// y + h.
std::vector<POINT> rectangle(long x, long y, long w, long h)
{
    return {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}};
}

}  // namespace

// The low byte picks the pen and the next byte is the width: 0x0300 gives a solid pen of width 3,
// while 0x0201 gives a plain dash and loses its width. A style outside the table becomes solid,
// kLineNone included, so LineElement and WallElement test for that one before they call this.
long penWord(long line_style)
{
    const long style = line_style & 0xFF;
    const long width = (line_style >> 8) & 0xFF;
    static constexpr long kPen[5] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT};
    const long pen = style >= 0 && style < 5 ? kPen[style] : PS_SOLID;
    return pen == PS_SOLID ? pen | (width << 8) : pen;
}

// A base of 0 stands for the bar's own thickness: the width of a column, the height of a bar.
BarElement::BarElement(long series, long point, long layer, long x, long y, long width, long height, long base,
                       bool objects_3d, bool column)
    : Element(kElemBar, kObjItem, series, point, layer), x(x), y(y), width(width), height(height),
      base(base ? base : (column ? width : height)), objects_3d(objects_3d), column(column)
{
}

// Shapes are rebuilt from scratch, so the element can be built again after its fields change. The
// front face is always made, the two oblique faces only for 3D objects.
void BarElement::build(Scene&)
{
    shapes.clear();
    shapes.push_back(
        std::make_unique<PolygonShape>(this, 0, nullptr, hidden, layer, rectangle(x, y, width, height)));
    if (!objects_3d)
        return;
    // The diagonal is cut to whole pixels before it is halved: a base of 20 gives 14 and then a
    // shift of 7, a base of 10 gives 7 and then 3.
    const long d = static_cast<long>(std::trunc(std::sqrt(double(base) * base * 0.5))) / 2;
    // Both faces share an edge with the front and shift by d to the right and upward, as y grows
    // downward on the screen.
    std::vector<POINT> top = {{x, y}, {x + d, y - d}, {x + width + d, y - d}, {x + width, y}, {x, y}};
    std::vector<POINT> side = {{x + width, y},
                               {x + width + d, y - d},
                               {x + width + d, y + height - d},
                               {x + width, y + height},
                               {x + width, y}};
    // The two extra faces swap layers with the direction: on layer 10 a column has its side at 11
    // and its top at 12, a bar the reverse.
    const long top_layer = layer + (column ? 2 : 1), side_layer = layer + (column ? 1 : 2);
    shapes.push_back(std::make_unique<PolygonShape>(this, 0, nullptr, hidden, top_layer, std::move(top)));
    shapes.push_back(std::make_unique<PolygonShape>(this, 2, nullptr, hidden, side_layer, std::move(side)));
}

LineElement::LineElement(long clicked, long series, long point, long layer, POINT a, POINT b, long line_style)
    : Element(kElemLine, clicked, series, point, layer), a(a), b(b), line_style(line_style)
{
}

void LineElement::build(Scene&)
{
    shapes.clear();
    // Only the low byte decides, so a width in the higher bits does not bring back a line of style
    // none.
    if ((line_style & 0xFF) == kLineNone)
        return;
    // The model flag and the depths are not constructor arguments; they must be set on the element
    // before it is built, or the line is made flat.
    if (model) {
        shapes.push_back(std::make_unique<Polyline3DShape>(this, selector, nullptr, hidden, layer,
                                                           std::vector<Point3>{{a.x, a.y, za}, {b.x, b.y, zb}},
                                                           penWord(line_style)));
        return;
    }
    shapes.push_back(std::make_unique<PolylineShape>(this, selector, nullptr, hidden, layer,
                                                     std::vector<POINT>{a, b}, penWord(line_style)));
}

PolylineElement::PolylineElement(long series, long layer, std::vector<POINT> points, long line_style)
    : Element(kElemPolyline, kObjSeries, series, -1, layer), points(std::move(points)), line_style(line_style)
{
}

void PolylineElement::build(Scene&)
{
    shapes.clear();
    // The points are copied into the shape, not moved, so the element keeps them for another
    // build.
    shapes.push_back(
        std::make_unique<PolylineShape>(this, selector, nullptr, hidden, layer, points, penWord(line_style)));
}

MarkerElement::MarkerElement(long clicked, long series, long point, long layer, long x, long y, long size,
                             long symbol, std::shared_ptr<SymbolBitmap> bitmap)
    : Element(kElemMarker, clicked, series, point, layer), x(x), y(y), size(size), symbol(symbol),
      bitmap(std::move(bitmap))
{
}

void MarkerElement::build(Scene&)
{
    shapes.clear();
    // One size serves as both width and height. The bitmap is a shared pointer, so many markers
    // can use one image, and it stays alive as long as any holder does.
    shapes.push_back(
        std::make_unique<SymbolShape>(this, selector, nullptr, hidden, layer, x, y, size, size, symbol, bitmap));
}

BoxElement::BoxElement(long clicked, long series, long point, long layer, RECT box)
    : Element(kElemLegendBox, clicked, series, point, layer), box(box)
{
}

void BoxElement::build(Scene&)
{
    shapes.clear();
    // The right and bottom members are extents here: {10, 20, 30, 40} spans x from 10 to 40 and y
    // from 20 to 60. Passing far edges would make the box too large.
    shapes.push_back(std::make_unique<PolygonShape>(this, selector, nullptr, hidden, layer,
                                                    rectangle(box.left, box.top, box.right, box.bottom)));
}

TextElement::TextElement(long clicked, long series, long point, long layer, long x, long y, RECT box,
                         std::string text, const TextAttrs& attrs, long halign, long vanchor)
    : Element(kElemText, clicked, series, point, layer), x(x), y(y), box(box), text(std::move(text)), attrs(attrs),
      halign(halign), vanchor(vanchor)
{
}

// Position, depth and clip are handed over at build time, so model, z and clip have to be set
// before this runs; later changes need another build.
void TextElement::build(Scene&)
{
    shapes.clear();
    auto shape = std::make_unique<TextShape>(this, hidden, layer, x, y, box, text, attrs, halign, vanchor);
    shape->model = model;
    shape->anchor = {x, y, z};
    // For a projected text the outline is also kept as model_clip, so the shape holds the
    // unprojected points beside the clip it uses.
    if (!clip.empty()) {
        shape->clip = clip;
        if (model)
            shape->model_clip = clip;
    }
    shapes.push_back(std::move(shape));
}

BoxElement3D::BoxElement3D(long series, long point, long layer, long x, long y, long z, long width, long height,
                           long depth)
    : Element(kElemBox, kObjItem, series, point, layer), x(x), y(y), z(z), width(width), height(height),
      depth(depth)
{
}

/* Every face lists its corners clockwise as seen from outside the box, so that a face shows
 * clockwise on the screen exactly when it faces the viewer. */
void BoxElement3D::build(Scene&)
{
    shapes.clear();
    // y is the bottom edge, so the top is found by subtracting the height; the back lies at the
    // larger z.
    const long t = y - height, r = x + width, b = z + depth;
    const Point3 p1{x, y, z}, p2{x, t, z}, p3{r, t, z}, p4{r, y, z};
    const Point3 p5{x, y, b}, p6{x, t, b}, p7{r, t, b}, p8{r, y, b};
    // In order: front, back, left, right, top, bottom. The offsets set the painting order, not the
    // order in this array: on layer 100 the front gets 100 and the back 105, so one box takes up
    // six layer numbers.
    const struct {
        std::vector<Point3> corners;
        long selector, offset;
    } faces[] = {
        {{p1, p2, p3, p4, p1}, 0, 0}, {{p5, p8, p7, p6, p5}, 2, 5}, {{p1, p5, p6, p2, p1}, 0, 3},
        {{p4, p3, p7, p8, p4}, 2, 2}, {{p2, p6, p7, p3, p2}, 0, 1}, {{p1, p4, p8, p5, p1}, 1, 4},
    };
    for (const auto& f : faces)
        shapes.push_back(std::make_unique<FaceShape>(this, f.selector, nullptr, hidden,
                                                     layer == kNoLayer ? layer : layer + f.offset, f.corners));
}

AreaElement::AreaElement(long series, long layer, std::vector<POINT> points)
    : Element(kElemArea, kObjSeries, series, 0, layer), points(std::move(points))
{
}

void AreaElement::build(Scene&)
{
    shapes.clear();
    shapes.push_back(std::make_unique<PolygonShape>(this, selector, nullptr, hidden, layer, points));
}

// The end angle a2 comes before the start angle a1 in the arguments; swapping them reverses the
// sweep.
SliceElement::SliceElement(long series, long point, long cx, long cy, long radius, double a2, double a1)
    : Element(kElemSlice, kObjItem, series, point, 99999), cx(cx), cy(cy), radius(radius), a2(a2), a1(a1)
{
}

std::vector<POINT> SliceElement::outline() const
{
    const double sweep = a2 - a1;
    // The sweep times the radius is the arc's length: a quarter turn at radius 100 is about 157
    // pixels, which gives 31 steps. An arc shorter than 2.5 pixels gives none, and the outline is
    // empty.
    const long k = static_cast<long>(std::trunc(0.5 + std::fabs(sweep) * radius * 0.2));
    if (k < 1)
        return {};
    // Both offsets are subtracted, so angle 0 lies left of the centre, pi/2 above it and pi to the
    // right. At radius 100, angle 0 gives cx - 99 and pi gives cx + 100.
    auto at = [&](double a) {
        return POINT{cx - static_cast<long>(std::trunc(std::cos(a) * radius - 0.5)),
                     cy - static_cast<long>(std::trunc(std::sin(a) * radius - 0.5))};
    };
    std::vector<POINT> points;
    if (k > 1) {
        const double s = sweep / k;
        for (long i = 0; i <= k - 2; ++i)
            points.push_back(at(a1 + i * s));
    }
    // The last three points are always the arc's end, the centre and the arc's start, and
    // Slice3DElement::build relies on that order. With k = 31 the loop adds 30 points and the
    // outline has 33; with k = 1 it is just these three.
    points.push_back(at(a2));
    points.push_back({cx, cy});
    points.push_back(at(a1));
    return points;
}

void SliceElement::build(Scene&)
{
    shapes.clear();
    std::vector<POINT> points = outline();
    if (!points.empty())
        shapes.push_back(std::make_unique<PolygonShape>(this, 0, nullptr, hidden, layer, std::move(points)));
}

// The base constructor has already set the flat slice's kind and layer; both are replaced here,
// and the layer becomes the front depth z.
Slice3DElement::Slice3DElement(long series, long point, long cx, long cy, long radius, double a2, double a1,
                               long z, long depth)
    : SliceElement(series, point, cx, cy, radius, a2, a1), z(z), depth(depth)
{
    kind = kElemSlice3D;
    layer = z;
}

void Slice3DElement::build(Scene&)
{
    shapes.clear();
    const std::vector<POINT> points = outline();
    if (points.empty())
        return;
    const long back = z + depth;
    // Every face of the slice goes through this helper, so that none is left with the default
    // solid flag. Only the top sector gets a layer of its own; the other faces pass kNoLayer.
    auto face = [&](std::vector<Point3> corners, long sel, long key) {
        auto f = std::make_unique<FaceShape>(this, sel, nullptr, hidden, key, std::move(corners));
        f->solid = false;
        shapes.push_back(std::move(f));
    };
    std::vector<Point3> top;
    for (const POINT& p : points)
        top.push_back({p.x, p.y, z});
    face(std::move(top), 0, layer);
    /* the outline runs along the arc, then to the centre and back to the arc's start */
    const size_t n = points.size();
    // An outline that is not empty has at least three points, so these unsigned indices cannot
    // wrap below zero.
    const POINT c = points[n - 2];
    const POINT a = points[n - 1], b = points[n - 3];
    face({{c.x, c.y, z}, {a.x, a.y, z}, {a.x, a.y, back}, {c.x, c.y, back}, {c.x, c.y, z}}, 2, kNoLayer);
    face({{c.x, c.y, z}, {b.x, b.y, z}, {b.x, b.y, back}, {c.x, c.y, back}, {c.x, c.y, z}}, 2, kNoLayer);
    // The walls end at the arc's end point, since the centre and the closing point are not part of
    // the arc. Writing the test as a sum avoids unsigned underflow: 33 points give 30 walls, 3
    // points give none.
    for (size_t i = 0; i + 3 < n; ++i) {
        const POINT& p = points[i];
        const POINT& q = points[i + 1];
        face({{p.x, p.y, z}, {q.x, q.y, z}, {q.x, q.y, back}, {p.x, p.y, back}, {p.x, p.y, z}}, 2, kNoLayer);
    }
}

RibbonElement::RibbonElement(long clicked, long series, long point, long layer, Point3 a, Point3 b, long depth)
    : Element(kElemRibbon, clicked, series, point, layer), a(a), b(b), depth(depth)
{
    // y grows downward, so a.y < b.y means that the segment falls from a to b: 100 to 140 takes
    // selector 2, while a level or rising one takes 0.
    selector = a.y < b.y ? 2 : 0;
}

void RibbonElement::build(Scene&)
{
    shapes.clear();
    // The depth row is taken from a alone; b.z is not read, so both ends are drawn at the same
    // depth.
    const long back = a.z + depth;
    auto face = std::make_unique<FaceShape>(
        this, selector, nullptr, hidden, layer,
        std::vector<Point3>{
            {a.x, a.y, a.z}, {a.x, a.y, back}, {b.x, b.y, back}, {b.x, b.y, a.z}, {a.x, a.y, a.z}});
    face->solid = false;
    shapes.push_back(std::move(face));
}

SlabElement::SlabElement(long clicked, long series, long point, long layer, std::vector<POINT> outline, long z,
                         long depth)
    : Element(kElemSlab, clicked, series, point, layer), outline(std::move(outline)), z(z), depth(depth)
{
    // The outline is closed here once, so build can treat every neighbouring pair as an edge. The
    // member needs this-> because the parameter of the same name hides it and has already been
    // moved from.
    if (!this->outline.empty() &&
        (this->outline.back().x != this->outline.front().x || this->outline.back().y != this->outline.front().y))
        this->outline.push_back(this->outline.front());
}

/* The side faces: 1 (the background) where the edge runs leftward, 2 (the shade) where it turns
 * against the first edge's direction, else 0. */
void SlabElement::build(Scene&)
{
    shapes.clear();
    // A single point has no edge, and outline[1] below needs at least two points.
    if (outline.size() < 2)
        return;
    const long back = z + depth;
    const bool first_down = outline[1].y > outline[0].y;
    const long side_layer = layer == kNoLayer ? layer : layer + 1;
    for (size_t i = 1; i < outline.size(); ++i) {
        const POINT& p = outline[i - 1];
        const POINT& q = outline[i];
        // For an outline that starts upward, runs right along the top, drops and returns left
        // along the base, the drop gets 2 and the base gets 1. If the first edge goes down, rising
        // edges get 2 instead. Leftward edges are tested first, so they get 1 whichever way they
        // slope.
        const long sel = q.x < p.x ? 1 : (first_down ? q.y < p.y : q.y > p.y) ? 2 : 0;
        auto side = std::make_unique<FaceShape>(
            this, sel, nullptr, hidden, side_layer,
            std::vector<Point3>{{p.x, p.y, z}, {p.x, p.y, back}, {q.x, q.y, back}, {q.x, q.y, z}, {p.x, p.y, z}});
        side->solid = false;
        shapes.push_back(std::move(side));
    }
    std::vector<Point3> front;
    // The stored outline is already closed, so the front face needs no extra point.
    for (const POINT& p : outline)
        front.push_back({p.x, p.y, z});
    auto face = std::make_unique<FaceShape>(this, selector, nullptr, hidden, layer, std::move(front));
    face->solid = false;
    shapes.push_back(std::move(face));
}

// The filled flag fixes the kind and the selector at construction, so changing the public field
// later would leave those two behind. The line style matters only for an outlined wall.
WallElement::WallElement(const Point3 (&c)[4], bool filled, long line_style)
    : Element(filled ? kElemWall : kElemWallOutline, kObjGraph, 0, -1, kNoLayer), corners{c[0], c[1], c[2], c[3]},
      filled(filled), line_style(line_style)
{
    selector = filled ? 2 : 0;
}

void WallElement::build(Scene&)
{
    shapes.clear();
    std::vector<Point3> outline(std::begin(corners), std::end(corners));
    // The first corner is repeated so that the outline draws its fourth side as well.
    outline.push_back(corners[0]);
    if (filled) {
        auto face = std::make_unique<FaceShape>(this, selector, nullptr, hidden, layer, std::move(outline));
        face->solid = false;
        shapes.push_back(std::move(face));
    } else if ((line_style & 0xFF) != kLineNone) {
        shapes.push_back(std::make_unique<Polyline3DShape>(this, selector, nullptr, hidden, layer,
                                                           std::move(outline), penWord(line_style)));
    }
}

}  // namespace qw::graph
