/* The scaling of a numeric axis: its bounds, major and minor steps and number of divisions from the
 * data range and the user's settings, the linear and logarithmic transforms, the mapping of a value
 * to a coordinate along the axis; and the widths of bars and columns along the category axis.
 * Internal to the graph engine. */
#ifndef QW_GRAPH_AXIS_SCALE_H
#define QW_GRAPH_AXIS_SCALE_H

namespace qw::graph {

/* Scale types of an axis. */
enum ScaleType : long { kScaleLinear = 0, kScaleLog10 = 1, kScaleLn = 2 };

struct AxisScale {
    /* the user's settings */
    bool automatic = true;
    long scale_type = kScaleLinear;
    double minimum = 0.0; /* manual scale: the user's; automatic: computed */
    double maximum = 0.0;
    double round_to = 0.0;
    int major_divisions = 0; /* 0: automatic */
    int minor_divisions = 0;
    /* computed, the steps in scale space */
    double major_step = 0.0;
    double minor_step = 0.0;
    int divisions = 0;
};

/* The value in scale space and back: log10 or ln for the logarithmic types (0 for a value that is
 * 0 or negative); back, 0 for a scale type above 2. */
double toScale(long scale_type, double v);
double fromScale(long scale_type, double v);
/* Scales the axis for data from low to high. */
void scaleAxis(AxisScale* axis, double low, double high);
/* The coordinate of a value between from (the axis minimum) and to (its maximum), rounded, and
 * unrounded. */
long valueToPos(const AxisScale& axis, long from, long to, double value);
double valueToPosF(const AxisScale& axis, double from, double to, double value);

/* The widths of bars along an axis of length pixels holding slots categories. */
struct BarLayout {
    double length = 0.0;
    int slots = 0;      /* the larger of the category count and every series' point count */
    int series = 1;     /* series that are no overlays, at least 1 */
    double overlap = 0.0; /* fraction 0 to 1 */
    double gap = 1.0;     /* fraction 0 to 9.99 */
    bool stacked_or_3d = false;
    bool objects_3d = false;
};
/* -1.0 without slots. */
double barUnitWidth(const BarLayout& b);
double barGroupWidth(const BarLayout& b);
double barGap(const BarLayout& b);
double barPitch(const BarLayout& b);

}  // namespace qw::graph

#endif
