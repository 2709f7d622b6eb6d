/* The flat drawing shapes of a graph: polylines, polygons, symbols and texts, their extents (the
 * bounding box and the signed area that tells a clockwise outline from an anticlockwise one) and
 * their hit tests. A shape draws through the fill and line selections of the GDI cache with its
 * own style, or its element's. */
#include <cmath>
#include <cstdlib>

#include "graph/scene.h"

namespace qw::graph {
namespace {

// Used twice by hitSegment: to widen the segment's box on each side and to bound the vertical
// distance from the line.
constexpr long kHitTolerance = 2;

/* Half the closed outline's sum of (y[i] + y[i+1]) x (x[i+1] - x[i]). */
long signedArea(const std::vector<POINT>& p)
{
    // The square (0,0), (10,0), (10,10), (0,10) sums to (10+10) x (0-10) = -200 and gives -100.
    // With y growing downwards that order is clockwise, so clockwise outlines come out negative.
    long s = 0;
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const POINT& a = p[i];
        // The modulo joins the last point back to the first; with no points the loop does not run,
        // so n is no zero divisor.
        const POINT& b = p[(i + 1) % n];
        s += (a.y + b.y) * (b.x - a.x);
    }
    return s / 2;
}

// A flat outline has its normal along z alone, so the area goes into c and the other terms are
// zero. finish() comes last because it reads a, b and c: an area of -100 gives an inverse normal
// of 0.01.
void outlineExtent(Extent* e, const std::vector<POINT>& points)
{
    e->reset();
    for (const POINT& p : points)
        e->add(p.x, p.y);
    e->a = e->b = e->d = 0;
    e->c = signedArea(points);
    e->finish();
}

// WINDING counts overlapping parts of a self-crossing outline as inside when their windings add up
// to nonzero. A region that cannot be made counts as a miss.
bool inRegion(const std::vector<POINT>& points, long x, long y)
{
    if (points.empty())
        return false;
    HRGN r = CreatePolygonRgn(points.data(), static_cast<int>(points.size()), WINDING);
    if (!r)
        return false;
    const bool in = PtInRegion(r, x, y) != 0;
    DeleteObject(r);
    return in;
}

/* The device points and depths of model points. */
void projectModel(const Projection& view, const std::vector<Point3>& model, std::vector<POINT>* points,
                  std::vector<long>* depth)
{
    // Projection can run again with another view, so old results are dropped first. The two
    // vectors stay parallel: depth[i] belongs to points[i].
    points->clear();
    depth->clear();
    for (const Point3& m : model) {
        const Point3 p = view.project(m);
        points->push_back({p.x, p.y});
        depth->push_back(p.z);
    }
}

/* Widens an extent's depth range over projected depths. */
void addDepths(Extent* e, const std::vector<long>& depth)
{
    // A min_z of -1 means not set yet and takes the first depth: 5, 3, 9 leave a range of 3 to 9.
    // The sums and the count are left alone, as add() has already counted the points.
    for (long z : depth) {
        e->min_z = e->min_z == -1 || e->min_z > z ? z : e->min_z;
        e->max_z = std::max(e->max_z, z);
    }
}

// A shape without its own style needs an owner whose drawStyle() is not null, since both are
// dereferenced unchecked.
const Style& shapeStyle(const Shape& s) { return s.style ? *s.style : *s.owner->drawStyle(); }

}  // namespace

void Extent::add(long x, long y, long z)
{
    sum_x += x;
    sum_y += y;
    // A z of -1 stands for no depth and stays out of the sum, though the point is still counted.
    if (z != -1)
        sum_z += z;
    ++count;
    if (min_x == -1 || min_x > x)
        min_x = x;
    if (min_y == -1 || min_y > y)
        min_y = y;
    if (min_z == -1 || min_z > z)
        min_z = z;
    max_x = std::max(max_x, x);
    max_y = std::max(max_y, y);
    max_z = std::max(max_z, z);
}

void Extent::finish()
{
    // The casts make the products doubles, so large areas do not overflow long. A normal of (3, 4,
    // 0) has length 5 and gives 0.2; a zero normal gives 0.0 instead of a division by zero.
    const double n = std::sqrt(double(a) * a + double(b) * b + double(c) * c);
    inverse_normal = n == 0 ? 0.0 : 1.0 / n;
}

// Needs computeExtent() to have run. The edges count as inside, and the derived shapes use this as
// a cheap first test before building a region.
bool Shape::hitTest(long x, long y) const
{
    return extent.min_x <= x && x <= extent.max_x && extent.min_y <= y && y <= extent.max_y;
}

bool hitSegment(long px, long py, long x1, long y1, long x2, long y2)
{
    if (px < std::min(x1, x2) - kHitTolerance || px > std::max(x1, x2) + kHitTolerance ||
        py < std::min(y1, y2) - kHitTolerance || py > std::max(y1, y2) + kHitTolerance)
        return false;
    // A vertical segment has no slope to divide by, and the widened box has already kept the point
    // within the tolerance.
    if (x1 == x2)
        return true;
    const double m = double(y2 - y1) / double(x2 - x1);
    // The distance is vertical, not perpendicular. For (0,0) to (10,5) the slope is 0.5: the point
    // (4,3) gives 2 - 3 = -1 and hits, while (4,5) gives -3 and misses.
    const double d = y2 - x2 * m + px * m - py;
    return d >= -kHitTolerance && d <= kHitTolerance;
}

PolylineShape::PolylineShape(Element* owner, long selector, const Style* style, bool hidden, long layer,
                             std::vector<POINT> points, long pen_word)
    : Shape(owner, selector, style, hidden, layer), points(std::move(points)), pen_word(pen_word)
{
}

void PolylineShape::draw(Scene& scene, HDC ref, HDC dc, SavedAttrs* saved)
{
    if (hidden || points.empty())
        return;
    // selectLine and restoreLine are a pair working on the same saved attributes, so nothing may
    // return between them.
    selectLine(scene.cache, ref, dc, saved, selector, pen_word, shapeStyle(*this));
    Polyline(dc, points.data(), static_cast<int>(points.size()));
    restoreLine(dc, *saved);
}

void PolylineShape::computeExtent(Scene&) { outlineExtent(&extent, points); }

/* Two points: the segment test. More: inside the bounding box and the closed outline, and near one
 * of the segments. */
bool PolylineShape::hitTest(long x, long y) const
{
    if (points.size() == 2)
        return hitSegment(x, y, points[0].x, points[0].y, points[1].x, points[1].y);
    if (points.size() < 2 || !Shape::hitTest(x, y) || !inRegion(points, x, y))
        return false;
    // Writing i + 1 < size() avoids an unsigned size() - 1, and leaves out the closing side, which
    // Polyline does not draw.
    for (size_t i = 0; i + 1 < points.size(); ++i)
        if (hitSegment(x, y, points[i].x, points[i].y, points[i + 1].x, points[i + 1].y))
            return true;
    return false;
}

PolygonShape::PolygonShape(Element* owner, long selector, const Style* style, bool hidden, long layer,
                           std::vector<POINT> points)
    : Shape(owner, selector, style, hidden, layer), points(std::move(points))
{
}

void PolygonShape::draw(Scene& scene, HDC ref, HDC dc, SavedAttrs* saved)
{
    if (hidden || points.empty())
        return;
    selectFill(scene.cache, ref, dc, saved, selector, shapeStyle(*this));
    Polygon(dc, points.data(), static_cast<int>(points.size()));
    restoreFill(dc, *saved);
}

void PolygonShape::computeExtent(Scene&) { outlineExtent(&extent, points); }

bool PolygonShape::hitTest(long x, long y) const { return Shape::hitTest(x, y) && inRegion(points, x, y); }

// The base starts with no points: until project() fills them from the model, draw() does nothing
// and hitTest() finds nothing.
FaceShape::FaceShape(Element* owner, long selector, const Style* style, bool hidden, long layer,
                     std::vector<Point3> model)
    : PolygonShape(owner, selector, style, hidden, layer, {}), model(std::move(model))
{
}

void FaceShape::project(const Projection& view) { projectModel(view, model, &points, &depth); }

void FaceShape::computeExtent(Scene& scene)
{
    // The base call resets the extent, so the depths must be added after it.
    PolygonShape::computeExtent(scene);
    addDepths(&extent, depth);
}

Polyline3DShape::Polyline3DShape(Element* owner, long selector, const Style* style, bool hidden, long layer,
                                 std::vector<Point3> model, long pen_word)
    : PolylineShape(owner, selector, style, hidden, layer, {}, pen_word), model(std::move(model))
{
}

// Must run before computeExtent() and again whenever the view changes, since the inherited drawing
// and hit test use the projected points.
void Polyline3DShape::project(const Projection& view) { projectModel(view, model, &points, &depth); }

void Polyline3DShape::computeExtent(Scene& scene)
{
    PolylineShape::computeExtent(scene);
    addDepths(&extent, depth);
}

// Position (x, y) is the symbol's centre. The shared pointer keeps the bitmap alive as long as the
// shape, since the graph's list holds weak references.
SymbolShape::SymbolShape(Element* owner, long selector, const Style* style, bool hidden, long layer, long x,
                         long y, long width, long height, long symbol, std::shared_ptr<SymbolBitmap> bitmap)
    : Shape(owner, selector, style, hidden, layer), x(x), y(y), width(width), height(height), symbol(symbol),
      bitmap(std::move(bitmap))
{
}

/* The symbol's bitmap stamped in the colour its selector chooses from the style, system colours
 * resolved. */
void SymbolShape::draw(Scene& scene, HDC ref, HDC dc, SavedAttrs*)
{
    if (hidden || !bitmap)
        return;
    const Style& s = shapeStyle(*this);
    const uint32_t color = selector == 1 ? s.back : selector == 2 ? s.shade : s.fore;
    // The device facts kept in the scene belong to its own pair of contexts. For others
    // bgrBitmapDraw asks the devices afresh and puts the text and background colours back itself.
    if (!scene.painting || ref != scene.ref || dc != scene.dc) {
        bgrBitmapDraw(bitmap.get(), ref, dc, x, y, width, height, resolveColor(color));
        return;
    }
    // The devices are asked at the first symbol and the answer is reused by later ones until the
    // flag is cleared.
    if (!scene.stamp_devices_known) {
        const StampDevices d = stampDevices(ref, dc);
        scene.stamp_monochrome = d.monochrome;
        scene.stamp_true_colour = d.true_colour;
        scene.stamp_devices_known = true;
    }
    bgrBitmapStamp(bitmap.get(), {scene.stamp_monochrome, scene.stamp_true_colour}, ref, dc, x, y, width, height,
                   resolveColor(color), scene.holding ? &scene.held : nullptr);
}

void SymbolShape::computeExtent(Scene&)
{
    extent.reset();
    // Halved as the stamping does, so box and picture agree: a width of 7 at x = 10 runs from 7 to
    // 14.
    const long l = x - width / 2, t = y - height / 2;
    extent.add(l, t);
    extent.add(l + width, t + height);
    extent.a = extent.b = 0;
    extent.c = extent.d = width * height;
    extent.finish();
}

// The box's right and bottom carry a width and a height, not coordinates; -1 in either makes
// computeExtent() measure the text.
TextShape::TextShape(Element* owner, bool hidden, long layer, long x, long y, RECT box, std::string text,
                     const TextAttrs& attrs, long halign, long vanchor)
    : Shape(owner, 88, nullptr, hidden, layer), x(x), y(y), box_left(box.left), box_top(box.top),
      box_width(box.right), box_height(box.bottom), text(std::move(text)), attrs(attrs), halign(halign),
      vanchor(vanchor)
{
}

void TextShape::draw(Scene& scene, HDC ref, HDC dc, SavedAttrs*)
{
    if (hidden)
        return;
    if (clip.empty()) {
        // The held attributes belong to one context, so text going to another takes the plain
        // path.
        if (scene.holding && dc == scene.held.dc())
            drawTextHeld(attrs, &scene.held, text, x, y, halign, vanchor);
        else
            drawText(attrs, ref, dc, text, x, y, halign, vanchor);
        return;
    }
    // LPtoDP converts in place, so it works on a copy; clip itself stays in logical units for the
    // next draw and the hit test.
    std::vector<POINT> device = clip;
    LPtoDP(dc, device.data(), static_cast<int>(device.size())); /* clip regions are in device units */
    HRGN region = CreatePolygonRgn(device.data(), static_cast<int>(device.size()), WINDING);
    SelectClipRgn(dc, region);
    drawText(attrs, ref, dc, text, x, y, halign, vanchor);
    // SelectClipRgn works with a copy of the region, which is why this shape still has to delete
    // its own.
    SelectClipRgn(dc, nullptr);
    DeleteObject(region);
}

void TextShape::computeExtent(Scene& scene)
{
    extent.reset();
    // A clip outline takes precedence over the box, as text outside it is not shown.
    if (clip.size() >= 2) {
        outlineExtent(&extent, clip);
        return;
    }
    long l = box_left, t = box_top, w = box_width, h = box_height;
    if (w == -1 || h == -1) {
        RECT r{};
        if (textBox(attrs, scene.ref, text, x, y, halign, vanchor, &r) == 0) {
            l = r.left;
            t = r.top;
            w = r.right - r.left;
            h = r.bottom - r.top;
        } else {
            // Text that cannot be measured gets an empty extent at the box's corner, with an
            // inverse normal of 0.
            w = h = 0;
        }
    }
    extent.add(l, t);
    extent.add(l + w, t + h);
    extent.a = extent.b = 0;
    extent.c = extent.d = w * h;
    extent.finish();
}

void TextShape::project(const Projection& view)
{
    if (!model)
        return;
    const Point3 p = view.project(anchor);
    x = p.x;
    y = p.y;
    // Starting from model_clip each time keeps shifts from adding up over repeated projections.
    // The outline is moved, not projected: an anchor going from (100,50) to (120,40) shifts each
    // point by (20,-10), so it keeps its shape.
    clip = model_clip;
    for (POINT& pt : clip) {
        pt.x += p.x - anchor.x;
        pt.y += p.y - anchor.y;
    }
}

// Without a clip the extent is the text box and decides alone; with one, the corners of the box
// outside the outline must miss.
bool TextShape::hitTest(long px, long py) const
{
    return Shape::hitTest(px, py) && (clip.empty() || inRegion(clip, px, py));
}

}  // namespace qw::graph
