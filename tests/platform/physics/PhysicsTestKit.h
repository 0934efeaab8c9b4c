#pragma once
// Small worlds for the physics tests: matrices, floors and slopes of triangles, dropped bodies.
#include <cmath>
#include <memory>

#include "platform/physics/Physics.h"

namespace zelvo::physics::test {

constexpr float kGravity = 9.8f;
constexpr float kPi = 3.14159265358979f;

inline TMatrix Translation(float x, float y, float z) {
  TMatrix m;
  m.m[3][0] = x, m.m[3][1] = y, m.m[3][2] = z;
  return m;
}

inline TMatrix Multiply(const TMatrix& a, const TMatrix& b) {
  TMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = 0;
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
    }
  return r;
}

// Direct3D's left-handed row-vector rotations.
inline TMatrix RotationX(float a) {
  TMatrix m;
  m.m[1][1] = std::cos(a), m.m[1][2] = std::sin(a), m.m[2][1] = -std::sin(a), m.m[2][2] = std::cos(a);
  return m;
}
inline TMatrix RotationY(float a) {
  TMatrix m;
  m.m[0][0] = std::cos(a), m.m[0][2] = -std::sin(a), m.m[2][0] = std::sin(a), m.m[2][2] = std::cos(a);
  return m;
}
inline TMatrix RotationZ(float a) {
  TMatrix m;
  m.m[0][0] = std::cos(a), m.m[0][1] = std::sin(a), m.m[1][0] = -std::sin(a), m.m[1][1] = std::cos(a);
  return m;
}
// Roll first, then pitch, then yaw.
inline TMatrix RotationYawPitchRoll(float Yaw, float Pitch, float Roll) {
  return Multiply(Multiply(RotationZ(Roll), RotationX(Pitch)), RotationY(Yaw));
}
inline TMatrix Scaling(float x, float y, float z) {
  TMatrix m;
  m.m[0][0] = x, m.m[1][1] = y, m.m[2][2] = z;
  return m;
}

inline TVector3 Position(const Body& b) {
  const TMatrix m = b.Matrix();
  return {m.m[3][0], m.m[3][1], m.m[3][2]};
}

// A static square floor at height Y from -Half to Half on x and z: two faces with Attribute.
inline Body* AddFloor(World& w, float Y, float Half = 100, int32_t Attribute = 0) {
  TriangleCollisionBuilder Builder;
  Builder.AddFace({-Half, Y, -Half}, {-Half, Y, Half}, {Half, Y, Half}, Attribute);
  Builder.AddFace({-Half, Y, -Half}, {Half, Y, Half}, {Half, Y, -Half}, Attribute);
  return w.CreateBody(Builder.EndBuild());
}

// The weight of the body's mass, as the engine's force callback applies it.
inline void ApplyGravity(Body& b) { b.AddForce({0, -kGravity * b.MassMatrix().Mass, 0}); }

// A dynamic body of Shape placed at Matrix, under gravity, with the given inertia on every axis.
inline Body* AddBody(World& w, std::shared_ptr<Collision> Shape, const TMatrix& Matrix, float Mass = 1,
                     float Inertia = 1) {
  Body* b = w.CreateBody(std::move(Shape));
  b->SetMassMatrix({Mass, Inertia, Inertia, Inertia});
  b->SetMatrix(Matrix);
  b->OnForceAndTorque = ApplyGravity;
  return b;
}

// Updates the world for Seconds in updates of Step.
inline void Simulate(World& w, float Seconds, float Step = 0.1f) {
  for (int i = 0, n = static_cast<int>(std::lround(Seconds / Step)); i < n; ++i) w.Update(Step);
}

}  // namespace zelvo::physics::test
