/* The 3D view: a row vector (x, y, z, 1) is moved so that the plot's centre and the middle of the
 * depth lie at the origin, y flipped to grow upward, scaled, tilted by the elevation and turned by
 * the rotation; then divided by the perspective factor of its depth and moved back. */
#include "graph/projection.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace qw::graph {
namespace {

constexpr double kDegree = 0.01745328888888889;
constexpr double kDefaultScale = 0.8;
constexpr double kFitSlack = 1.3;

using Matrix = double[4][4];

void identity(Matrix m)
{
    std::memset(m, 0, sizeof(Matrix));
    for (int i = 0; i < 4; ++i)
        m[i][i] = 1;
}

/* out = a x b */
void multiply(const Matrix a, const Matrix b, Matrix out)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            for (int k = 0; k < 4; ++k)
                r[i][j] += a[i][k] * b[k][j];
    std::memcpy(out, r, sizeof(Matrix));
}

void times(const double in[4], const Matrix m, double out[4])
{
    for (int j = 0; j < 4; ++j)
        out[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + in[3] * m[3][j];
}

}  // namespace

void Projection::setup(const ViewSettings& v)
{
    const double W = v.width, H = v.height, D2 = 2 * v.depth;
    half_depth_ = v.depth * 0.5;
    twice_depth_ = D2;
    const double e = -v.elevation * kDegree, r = v.rotation * kDegree;
    s_ = kDefaultScale;
    if (v.fit) {
        const double ey = std::max(std::fabs(std::cos(e) * H + std::sin(e) * D2),
                                   std::fabs(std::sin(e) * D2 - std::cos(e) * H));
        const double sy = ey <= H ? 1.0 : H / ey * kFitSlack;
        const double ex = std::max(std::fabs(std::cos(r) * W + std::sin(r) * D2),
                                   std::fabs(std::cos(r) * W - std::sin(r) * D2));
        const double sx = ex <= W ? 1.0 : W / ex * kFitSlack;
        s_ = std::min({kDefaultScale, sx, sy});
    }
    p_ = v.perspective * 0.04;
    if (p_ == 0)
        p_ = 1.0;

    Matrix rx, ry, f, s, t1, t2;
    identity(rx);
    rx[1][1] = std::cos(e);
    rx[1][2] = std::sin(e);
    rx[2][1] = -std::sin(e);
    rx[2][2] = std::cos(e);
    identity(ry);
    ry[0][0] = std::cos(r);
    ry[0][2] = std::sin(r);
    ry[2][0] = -std::sin(r);
    ry[2][2] = std::cos(r);
    identity(f);
    f[1][1] = -1;
    identity(s);
    s[0][0] = s[1][1] = s[2][2] = s_;
    identity(t1);
    t1[3][0] = -v.cx;
    t1[3][1] = -v.cy;
    t1[3][2] = -half_depth_;
    identity(t2);
    t2[3][0] = v.cx;
    t2[3][1] = v.cy;
    multiply(f, t2, n_);
    multiply(t1, f, m_);
    multiply(m_, s, m_);
    multiply(m_, rx, m_);
    multiply(m_, ry, m_);
}

Point3 Projection::project(const Point3& model) const
{
    const double in[4] = {double(model.x), double(model.y), double(model.z), 1.0};
    double a[4], b[4];
    times(in, m_, a);
    double q = twice_depth_ > 0 ? 1 - ((half_depth_ + a[2]) / twice_depth_) * p_ * -2.0 : 1.0;
    if (q < 1.0)
        q = 1.0;
    a[0] /= q;
    a[1] /= q;
    times(a, n_, b);
    return {static_cast<long>(std::trunc(b[0] + 0.5)), static_cast<long>(std::trunc(b[1] + 0.5)),
            static_cast<long>(std::trunc(b[2] + 0.5))};
}

}  // namespace qw::graph
