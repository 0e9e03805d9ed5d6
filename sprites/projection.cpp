// The program-wide view rotation and the projection of object-space points
// onto the screen. Every step is a 32-bit float operation except the degree
// conversion, whose factor is a double, so that results match bit for bit
// on every build.
#include <cmath>

#include "sprites/sprites.h"
#include "sprites/state.h"

namespace {

constexpr double RadiansPerDegree = 0.017453292519943295;

float Radians(float degrees) {
  return static_cast<float>(degrees * RadiansPerDegree);
}

// cos and sin of the float angle, taken in double and rounded once to float.
float Cos(float radians) {
  return static_cast<float>(std::cos(static_cast<double>(radians)));
}
float Sin(float radians) {
  return static_cast<float>(std::sin(static_cast<double>(radians)));
}

}  // namespace

const Matrix3& ViewRotation() {
  return TheSpriteState().viewRotation;
}

int SetViewRotation(float a, float b, float c) {
  const float ra = Radians(a), rb = Radians(b), rc = Radians(c);
  const float ca = Cos(ra), sa = Sin(ra);
  const float cb = Cos(rb), sb = Sin(rb);
  const float cc = Cos(rc), sc = Sin(rc);
  // Rx(c) * Ry(b) * Rz(a): turned about z by a, then about y by b, then
  // about x by c.
  float* m = TheSpriteState().viewRotation.m;
  m[0] = cb * ca;
  m[1] = -cb * sa;
  m[2] = sb;
  m[3] = sc * sb * ca + cc * sa;
  m[4] = cc * ca - sc * sb * sa;
  m[5] = -sc * cb;
  m[6] = sc * sa - cc * sb * ca;
  m[7] = sc * ca + cc * sb * sa;
  m[8] = cc * cb;
  bool straight = true;
  for (int i = 0; i < 9; ++i) {
    const bool diagonal = i % 4 == 0;
    straight = straight && (diagonal ? m[i] == 1.0f : m[i] == 0.0f);
  }
  TheSpriteState().viewStraight = straight;
  TheSpriteState().viewSet = true;
  TheSpriteState().error = "";
  return 0;
}

int ProjectPoint(Vec3& point, const Matrix3& matrix, const Vec3& position, float focalLength) {
  const float* m = matrix.m;
  const float* r = TheSpriteState().viewRotation.m;
  const Vec3 p = point;
  const Vec3 q{m[0] * p.x + m[1] * p.y + m[2] * p.z + position.x,
               m[3] * p.x + m[4] * p.y + m[5] * p.z + position.y,
               m[6] * p.x + m[7] * p.y + m[8] * p.z + position.z};
  const Vec3 v{r[0] * q.x + r[1] * q.y + r[2] * q.z,  //
               r[3] * q.x + r[4] * q.y + r[5] * q.z,  //
               r[6] * q.x + r[7] * q.y + r[8] * q.z};
  const float depth = v.z + focalLength;
  point.x = (v.x * focalLength) / depth;
  point.y = (v.y * focalLength) / depth;
  point.z = depth;
  return 0;
}
