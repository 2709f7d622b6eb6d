/* Numeric axis scaling. Every computation runs in scale space (the logarithm of the values on a
 * logarithmic axis); the bounds always reach zero on an automatic scale, the step is a "nice"
 * number from the range's leading digit, and a range across zero puts zero exactly on a division.
 * Steps are rounded to 1e-7 so that label values keep no accumulated error. */
#include "graph/axis_scale.h"

#include <cmath>
#include <cstdlib>

namespace qw::graph {
namespace {

// Halves go up, towards positive infinity, for negative values too, because floor is applied after
// adding 0.5.
double round7(double x)
{
    return std::floor(x * 1e7 + 0.5) * 1e-7;
}

/* The nice step of a range: a power of ten by its decimal-point position, refined on a linear
 * axis by its leading digit. */
double niceStep(long scale_type, double range)
{
    if (scale_type == kScaleLog10)
        return 1.0;
    int dec = 0, sign = 0;
    // _fcvt gives the digits without a decimal point and puts the point's position in dec: 250
    // yields a first digit of 2 and dec 3, 7 yields dec 1.
    const char* digits = _fcvt(range, 7, &dec, &sign);
    const int d = digits && *digits >= '0' && *digits <= '9' ? *digits - '0' : 0;
    double s = 1.0;
    if (dec > 1)
        for (int i = 0; i < dec - 1; ++i)
            s *= 10.0;
    if (dec < -1)
        for (int i = 0; i < -1 - dec; ++i)
            s *= 0.1;
    // A leading digit below 4 would leave too few divisions, so the power of ten is halved: a
    // range of 250 goes from 100 to 50 and gets five divisions, while 700 keeps 100 and gets
    // seven. A natural-log axis skips this and keeps the plain power of ten.
    if (scale_type == kScaleLinear) {
        if (dec >= 1 && d < 4)
            s *= 0.5;
        if (dec < 1)
            s *= d == 1 ? 0.1 : d == 2 ? 0.2 : d == 3 ? 0.5 : 1.0;
    }
    return s;
}

// Thins the divisions to 7 or fewer by dividing out small factors, so the remaining lines still
// fall on multiples of the step: 12 becomes 6, 9 becomes 3. A count with no factor up to 7, such
// as 11, becomes 5, and the caller then derives a new step from the range.
int reduceDivisions(int n)
{
    while (n > 7) {
        if (n % 2 == 0)
            n /= 2;
        else if (n % 3 == 0)
            n /= 3;
        else if (n % 5 == 0)
            n /= 5;
        else if (n % 7 == 0)
            n /= 7;
        else
            n = 5;
    }
    return n;
}

}  // namespace

double toScale(long scale_type, double v)
{
    switch (scale_type) {
    case kScaleLog10: return v <= 0.0 ? 0.0 : std::log10(v);
    case kScaleLn: return v <= 0.0 ? 0.0 : std::log(v);
    default: return v;
    }
}

double fromScale(long scale_type, double v)
{
    switch (scale_type) {
    case kScaleLinear: return v;
    case kScaleLog10: return std::pow(10.0, v);
    case kScaleLn: return std::exp(v);
    default: return 0.0;
    }
}

void scaleAxis(AxisScale* a, double low, double high)
{
    const long type = a->scale_type;
    double lo, hi;
    if (a->automatic) {
        lo = toScale(type, low);
        hi = toScale(type, high);
        // Scale-space zero is the value 1 on a logarithmic axis, so there the automatic bounds are
        // stretched to include 1.
        if (lo > 0)
            lo = 0;
        if (hi < 0)
            hi = 0;
        if (hi == 0 && lo == 0)
            hi = type == kScaleLinear ? 10.0 : 1.0;
    } else {
        hi = toScale(type, a->maximum);
        lo = toScale(type, a->minimum);
    }
    double range = hi - lo;
    double s = niceStep(type, range);
    // A round_to of 1 on a logarithmic axis has logarithm 0, which would be a zero divisor below;
    // the raw setting is used instead.
    if (a->round_to > 0 && a->automatic) {
        s = toScale(type, a->round_to);
        if (s == 0)
            s = a->round_to;
    }
    if (a->automatic) {
        // Both bounds move outward to whole steps. With s = 50 a high of 251 gives trunc(6.01) = 6
        // and becomes 300, while 250 stays; the 0.99999 instead of 1 keeps an exact multiple from
        // gaining an extra step. A low of -30 becomes -50.
        hi = std::trunc(hi / s + 0.99999) * s;
        lo = std::trunc(lo / s - 0.99999) * s;
        if (hi == 0 && lo == 0)
            hi = toScale(type, 100.0);
        range = hi - lo;
    }
    int n;
    if (a->major_divisions > 0) {
        n = a->major_divisions;
    } else {
        n = static_cast<int>(std::trunc(range / s + 0.5));
        // A lone division is split in four: round_to 100 with data up to 80 gives bounds 0 to 100
        // and a step of 25.
        if (n == 1)
            n = 4;
        n = reduceDivisions(n);
    }
    a->divisions = n;
    if (!a->automatic) {
        // On a manual scale the user's bounds stay untouched and only the step is derived. The
        // fallback of 5 avoids dividing by zero when equal bounds give n = 0.
        const int m = n > 0 ? n : 5;
        a->major_step = round7(range / m + 1e-12);
    } else {
        if (lo < 0 && hi > 0) {
            n = n < 2 ? 2 : n;
            // r is the share of the n divisions that lies above zero and p is that share rounded.
            // The side that got too few divisions sets the step and the other bound is pushed
            // outward, so no data is cut off. With bounds -50 to 250 and n = 4, r is 3.33 and p is
            // 3, so the step is 83.33 and the low becomes -83.33.
            const double r = hi / (hi - lo) * n;
            const int p = static_cast<int>(std::trunc(r + 0.5));
            // If rounding leaves one side of zero without a division, that side is given exactly
            // one and the other side shares n - 1. This also keeps p and n - p from being zero as
            // divisors below.
            if (p == n) {
                a->major_step = hi / (n - 1);
                lo = -a->major_step;
            } else if (p == 0) {
                a->major_step = -lo / (n - 1);
                hi = a->major_step;
            } else if (p < r) {
                a->major_step = hi / p;
                lo = -(n - p) * a->major_step;
            } else {
                a->major_step = -lo / (n - p);
                hi = p * a->major_step;
            }
        } else {
            a->major_step = n > 0 ? round7(range / n + 1e-12) : 0.0;
        }
        // The bounds go back to value space while the steps stay in scale space, so the position
        // functions must transform the bounds again.
        a->maximum = fromScale(type, hi);
        a->minimum = fromScale(type, lo);
    }
    a->minor_step = a->minor_divisions > 0 ? round7(a->major_step / a->minor_divisions + 1e-12) : 0.0;
}

double valueToPosF(const AxisScale& a, double from, double to, double value)
{
    const long type = a.scale_type;
    const double lo = toScale(type, a.minimum), hi = toScale(type, a.maximum);
    // A value without a logarithm is drawn where 1 lies if the axis holds it, else at the axis
    // start. The recursion ends after one call because 1 is positive.
    if ((type == kScaleLog10 || type == kScaleLn) && value <= 0)
        return lo <= 0 && hi >= 0 ? valueToPosF(a, from, to, 1.0) : from;
    if (hi - lo == 0)
        return from;
    double v = toScale(type, value);
    v = v < lo ? lo : v > hi ? hi : v;
    return (v - lo) / (hi - lo) * (to - from) + from;
}

long valueToPos(const AxisScale& a, long from, long to, double value)
{
    const long type = a.scale_type;
    const double lo = toScale(type, a.minimum), hi = toScale(type, a.maximum);
    if ((type == kScaleLog10 || type == kScaleLn) && value <= 0)
        return lo <= 0 && hi >= 0 ? valueToPos(a, from, to, 1.0) : from;
    if (hi - lo == 0)
        return from;
    double v = toScale(type, value);
    v = v < lo ? lo : v > hi ? hi : v;
    // Truncation goes towards zero, so the half must carry the sign of the offset. With from below
    // to on screen, an offset of -120.7 becomes -121; adding 0.5 would give -120.
    const double h = from > to ? -0.5 : 0.5;
    return static_cast<long>(std::trunc((v - lo) / (hi - lo) * (to - from) + h)) + from;
}

double barUnitWidth(const BarLayout& b)
{
    const double c = b.slots, k = b.series < 1 ? 1 : b.series, g = b.gap;
    if (b.slots == 0)
        return -1.0;
    if (b.stacked_or_3d)
        return b.length / ((c + 1) * g + c);
    if (b.objects_3d)
        return b.length / ((c + 1) * g + k * c);
    // The length is c groups of k - (k - 1) * overlap bar widths plus c + 1 gaps, the gap being a
    // fraction of a bar. For length 300, 4 slots, 2 series, overlap 0.5 and gap 1 that is 300 / 11
    // = 27.27.
    return b.length / ((k - (k - 1) * b.overlap) * c + (c + 1) * g);
}

double barGroupWidth(const BarLayout& b)
{
    // Bars are whole pixels wide; the lost fractions return through barGap. Continuing with 27.27:
    // u is 27 and the group is ceil(13.5) + 27 = 41.
    const double u = std::floor(barUnitWidth(b)), k = b.series < 1 ? 1 : b.series;
    if (b.stacked_or_3d)
        return u;
    if (b.objects_3d)
        return k * u;
    return std::ceil((1 - b.overlap) * (k - 1) * u) + u;
}

double barGap(const BarLayout& b)
{
    // What the groups leave over is spread on slots + 1 gaps: 300 - 4 * 41 = 136 gives 27.2 each,
    // so the pitch is 68.2. A remainder of 0.1 or less, or a negative one, counts as no gap.
    const double r = b.length - barGroupWidth(b) * b.slots;
    return r <= 0.1 ? 0.0 : r / (b.slots + 1);
}

double barPitch(const BarLayout& b)
{
    return barGroupWidth(b) + barGap(b);
}

}  // namespace qw::graph
