// The view rotation and the projection, against a plain double-precision
// reference and against the cases whose results are known exactly.
#include <gtest/gtest.h>

#include <cmath>

#include "sprites/sprites.h"

namespace {

// Checks SetViewRotation and ProjectPoint against a reference worked out in double precision, and
// against cases whose results are exact. ReferenceRotation multiplies three elementary rotations,
// ReferenceProject carries a point through matrix, translation, rotation and perspective divide,
// and Project runs the real function on a copy. The view rotation is state shared by the whole
// process: SetViewRotation stores it and ProjectPoint reads it, so every test sets its own angles
// before it projects.
constexpr double Pi = 3.14159265358979323846;

// Double counterpart of Vec3, so that the reference adds no float rounding of its own.
struct Point {
  double x, y, z;
};

// Rotation matrix Rx(c) * Ry(b) * Rz(a), built by multiplying the three
// elementary rotations rather than from the closed form.
void ReferenceRotation(double a, double b, double c, double out[3][3]) {
  // Angles come in degrees, as SetViewRotation takes them: a turns about z, b about y, c about x.
  a *= Pi / 180;
  b *= Pi / 180;
  c *= Pi / 180;
  const double rz[3][3] = {
      {std::cos(a), -std::sin(a), 0}, {std::sin(a), std::cos(a), 0}, {0, 0, 1}};
  const double ry[3][3] = {
      {std::cos(b), 0, std::sin(b)}, {0, 1, 0}, {-std::sin(b), 0, std::cos(b)}};
  const double rx[3][3] = {
      {1, 0, 0}, {0, std::cos(c), -std::sin(c)}, {0, std::sin(c), std::cos(c)}};
  // Must start at zero because the loops below add into it.
  double yz[3][3] = {};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) yz[i][j] += ry[i][k] * rz[k][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      // The caller passes an uninitialised array, so each entry is cleared before its sum.
      out[i][j] = 0;
      for (int k = 0; k < 3; ++k) out[i][j] += rx[i][k] * yz[k][j];
    }
}

// The 1000 has to agree with the FocalLength that Project passes. Depth is the divisor and is not
// checked, so test points must stay well in front of -1000.
Point ReferenceProject(Point p, const Matrix3& m, const Vec3& t, const double r[3][3]) {
  const double q[3] = {m.m[0] * p.x + m.m[1] * p.y + m.m[2] * p.z + t.x,
                       m.m[3] * p.x + m.m[4] * p.y + m.m[5] * p.z + t.y,
                       m.m[6] * p.x + m.m[7] * p.y + m.m[8] * p.z + t.z};
  double v[3];
  for (int i = 0; i < 3; ++i) v[i] = r[i][0] * q[0] + r[i][1] * q[1] + r[i][2] * q[2];
  const double depth = v[2] + 1000.0;
  // The third value is the depth, not the rotated z: a point on the zero plane gives 1000.
  return {v[0] * 1000.0 / depth, v[1] * 1000.0 / depth, depth};
}

constexpr Matrix3 Identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};

// ProjectPoint overwrites its first argument; taking the point by value keeps the caller's copy
// intact.
Vec3 Project(Vec3 point, const Matrix3& matrix, Vec3 position) {
  EXPECT_EQ(ProjectPoint(point, matrix, position, FocalLength), 0);
  return point;
}

TEST(ViewRotation, ZeroAnglesGiveExactlyTheIdentity) {
  // A rotation with no zero angle first, so that entries left over from it would show after the
  // reset.
  SetViewRotation(30, 45, 60);
  SetViewRotation(0, 0, 0);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(ViewRotation().m[i], Identity.m[i]) << i;
}

TEST(ViewRotation, MatchesTheProductOfElementaryRotations) {
  const float angles[][3] = {{90, 0, 0}, {0, 180, 0}, {0, 0, 90}, {30, 45, 60}, {-20, 170, 5}};
  for (const auto& a : angles) {
    SetViewRotation(a[0], a[1], a[2]);
    double reference[3][3];
    ReferenceRotation(a[0], a[1], a[2], reference);
    for (int i = 0; i < 9; ++i) {
      // The matrix is stored by rows: entry 5 is row 1, column 2. The tolerance is about four
      // float steps at 1.
      EXPECT_NEAR(ViewRotation().m[i], reference[i / 3][i % 3], 5e-7)
          << a[0] << "," << a[1] << "," << a[2] << " entry " << i;
    }
  }
}

TEST(ViewRotation, KeepsTheFloatRoundingOfTheConvertedAngle) {
  // 90 degrees become the float nearest pi/2, which lies above pi/2 by
  // 4.37e-8; its cosine is minus that, not 0.
  SetViewRotation(90, 0, 0);
  // The subtraction is done in double and only its result becomes a float; in float both sides
  // would be equal and give 0.
  const float belowPiHalf =
      static_cast<float>(Pi / 2 - static_cast<double>(static_cast<float>(Pi / 2)));
  EXPECT_EQ(ViewRotation().m[0], belowPiHalf);
  EXPECT_LT(ViewRotation().m[0], 0.0f);
  // The sine is off by only about 1e-15, far below a float step at 1, so it rounds to exactly 1.
  EXPECT_EQ(ViewRotation().m[3], 1.0f);
  SetViewRotation(0, 0, 0);
}

TEST(ProjectPoint, MapsObjectSpaceOneToOneAtDepthZero) {
  SetViewRotation(0, 0, 0);
  // The scale is 1000/1000 or 1000/2000, both exact in binary, so the results are compared without
  // a tolerance.
  const struct {
    Vec3 point, position, expected;
  } cases[] = {
      {{0, 0, 0}, {10, 20, 0}, {10, 20, 1000}},
      {{70, 70, 0}, {10, 20, 0}, {80, 90, 1000}},
      {{-35, 12, 0}, {300, 100, 0}, {265, 112, 1000}},
      {{0, 0, 0}, {10, 20, 1000}, {5, 10, 2000}},  // twice as far: half-way to the origin
      {{60, 40, 0}, {0, 0, 1000}, {30, 20, 2000}},
  };
  for (const auto& c : cases) {
    const Vec3 got = Project(c.point, Identity, c.position);
    EXPECT_EQ(got.x, c.expected.x) << c.point.x << "," << c.point.y << " at z " << c.position.z;
    EXPECT_EQ(got.y, c.expected.y);
    EXPECT_EQ(got.z, c.expected.z);
  }
}

TEST(ProjectPoint, AppliesMatrixThenTranslationThenRotation) {
  const float angles[][3] = {{0, 0, 0}, {90, 0, 0}, {0, 180, 0}, {0, 20, 0}, {15, -30, 40}};
  // Doubling shows the order of steps: x 70 at position 10 gives 2 * 70 + 10 = 150, where
  // translating first would give 160.
  const Matrix3 matrices[] = {
      Identity,
      {{2, 0, 0, 0, 1, 0, 0, 0, 1}},   // twice as wide
      {{-1, 0, 0, 0, 1, 0, 0, 0, 1}},  // mirrored in x
      {{0.8f, -0.6f, 0, 0.6f, 0.8f, 0, 0, 0, 1}},
      {{1, 0.5f, 0.25f, 0, 1, 0, 0.1f, 0, 1}},
  };
  const Point points[] = {{0, 0, 0}, {1, 0, 0}, {70, 70, 0}, {-35, 35, 0}, {10, -5, 20}};
  const Vec3 positions[] = {{0, 0, 0}, {10, 20, 0}, {300, 100, 50}};
  for (const auto& a : angles) {
    SetViewRotation(a[0], a[1], a[2]);
    double rotation[3][3];
    ReferenceRotation(a[0], a[1], a[2], rotation);
    for (const Matrix3& m : matrices) {
      for (const Point& p : points) {
        for (const Vec3& t : positions) {
          const Point want = ReferenceProject(p, m, t, rotation);
          const Vec3 got = Project(Vec3{float(p.x), float(p.y), float(p.z)}, m, t);
          // Float error grows with the coordinates, so the tolerance does too: a result of (300,
          // 100) is allowed 1e-5 * 401, about 0.004.
          const double tolerance = 1e-5 * (1 + std::fabs(want.x) + std::fabs(want.y));
          // ASSERT stops at the first mismatch; the loops cover 375 combinations, and one wrong
          // sign would fail many of them.
          ASSERT_NEAR(got.x, want.x, tolerance) << a[0] << "," << a[1] << "," << a[2];
          ASSERT_NEAR(got.y, want.y, tolerance) << a[0] << "," << a[1] << "," << a[2];
          ASSERT_NEAR(got.z, want.z, 1e-3) << a[0] << "," << a[1] << "," << a[2];
        }
      }
    }
  }
  SetViewRotation(0, 0, 0);
}

TEST(ProjectPoint, NamedRotationsMoveTheUnitPointAsExpected) {
  const struct {
    float a, b, c;
    Vec3 expected;
  } cases[] = {
      {90, 0, 0, {0, 1, 1000}},    // right of the origin becomes below it
      {0, 180, 0, {-1, 0, 1000}},  // the plane turned over
      {0, 0, 180, {1, 0, 1000}},   // about x: the unit point on the axis stays
  };
  for (const auto& c : cases) {
    SetViewRotation(c.a, c.b, c.c);
    const Vec3 got = Project({1, 0, 0}, Identity, {0, 0, 0});
    EXPECT_NEAR(got.x, c.expected.x, 1e-6) << c.a << "," << c.b << "," << c.c;
    EXPECT_NEAR(got.y, c.expected.y, 1e-6) << c.a << "," << c.b << "," << c.c;
    // Looser than x and y because neighbouring floats near 1000 are already about 6e-5 apart.
    EXPECT_NEAR(got.z, c.expected.z, 1e-4) << c.a << "," << c.b << "," << c.c;
  }
  // Turned over, depth changes sign: a point 100 deep comes 100 nearer.
  SetViewRotation(0, 180, 0);
  // The half turn maps z 100 to -100, so the depth is 1000 - 100 = 900.
  EXPECT_NEAR(Project({0, 0, 0}, Identity, {0, 0, 100}).z, 900.0f, 1e-3);
  SetViewRotation(0, 0, 0);
}

TEST(ProjectPoint, DoubledWidthStretchesAboutTheAnchor) {
  SetViewRotation(0, 0, 0);
  // The matrix acts before the translation, so the edges land at 100 - 70 = 30 and 100 + 70 = 170
  // while the anchor stays at 100.
  const Matrix3 wide{{2, 0, 0, 0, 1, 0, 0, 0, 1}};
  // A 70-wide rectangle anchored at its centre, drawn at (100, 50).
  EXPECT_EQ(Project({-35, -35, 0}, wide, {100, 50, 0}).x, 30.0f);
  EXPECT_EQ(Project({35, 35, 0}, wide, {100, 50, 0}).x, 170.0f);
  EXPECT_EQ(Project({0, 0, 0}, wide, {100, 50, 0}).x, 100.0f);
  // The height is not scaled: 35 + 50 = 85.
  EXPECT_EQ(Project({35, 35, 0}, wide, {100, 50, 0}).y, 85.0f);
}

}  // namespace
