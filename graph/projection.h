/* The 3D view of a graph: model points (device pixels with a depth z, 0 at the front of the plot)
 * turned by the elevation and rotation about the plot's centre, scaled to fit the body and
 * corrected for perspective. Internal to the graph engine. */
#ifndef QW_GRAPH_PROJECTION_H
#define QW_GRAPH_PROJECTION_H

namespace qw::graph {

struct Point3 {
    long x = 0, y = 0, z = 0;
};

/* What the view is set up from: the body's size, the depth D in pixels, the plot's centre, the
 * angles in degrees, the perspective, and whether the scale fits the turned box (all but pies). */
struct ViewSettings {
    double width = 0, height = 0, depth = 0, cx = 0, cy = 0;
    double elevation = 0, rotation = 0, perspective = 1;
    bool fit = true;
};

class Projection {
public:
    void setup(const ViewSettings& v);
    /* The device position of a model point, with its projected depth (larger is farther). */
    Point3 project(const Point3& model) const;
    double scale() const { return s_; }

private:
    double m_[4][4]{}, n_[4][4]{};
    double half_depth_ = 0, twice_depth_ = 0, p_ = 1, s_ = 0.8;
};

}  // namespace qw::graph

#endif
