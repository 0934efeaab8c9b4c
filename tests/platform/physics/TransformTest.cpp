/*
 * Checks how a body's pose is reported. OnTransform and Matrix() give the same row-layout matrix,
 * with the position in row 3, and only bodies the world moved get the callback. Torque about y
 * shows as yaw, and a placing matrix's scale and mirroring survive. EulerAngles returns yaw, pitch
 * and roll in x, y and z. WriteBack keeps what the callback delivers in the Instance that the
 * body's UserData points to.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "PhysicsTestKit.h"

namespace zelvo::physics::test {
namespace {

void ExpectMatrixNear(const TMatrix& a, const TMatrix& b, float Tolerance) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(a.m[i][j], b.m[i][j], Tolerance) << "element " << i << "," << j;
}

// What the engine keeps of a body: the drawn matrix, the position and the rotation vector.
struct Instance {
  TMatrix PhysicsMatrix;
  TVector3 Position, Rotation;
  int Transforms = 0;
};

void WriteBack(Body& Sender, const TMatrix& m) {
  // Unchecked cast: UserData must point to a live Instance before any update can call WriteBack.
  auto* i = static_cast<Instance*>(Sender.UserData);
  i->PhysicsMatrix = m;
  i->Rotation = EulerAngles(m);
  i->Position = {m.m[3][0], m.m[3][1], m.m[3][2]};
  ++i->Transforms;
}

TEST(Transform, CallbackReportsThePoseInDirect3DLayout) {
  auto w = World::Create();
  Instance Piece;
  const float Yaw = 0.5f;
  Body* b = AddBody(*w, CreateBox(1, 2, 3), Multiply(RotationY(Yaw), Translation(1, 20, 3)));
  b->UserData = &Piece;
  b->OnTransform = WriteBack;
  w->Update(1);
  EXPECT_EQ(Piece.Transforms, 1) << "once per update";
  // One update of 1 s runs 60 sub-steps of 1/60 s. Falling from rest over n steps covers half g t
  // squared times 1 + 1/n, here about 4.98.
  const float c = std::cos(Yaw), s = std::sin(Yaw), Fall = 0.5f * kGravity * (1 + 1.0f / 60);
  const TMatrix Expected{{{c, 0, -s, 0}, {0, 1, 0, 0}, {s, 0, c, 0}, {1, 20 - Fall, 3, 1}}};
  ExpectMatrixNear(Piece.PhysicsMatrix, Expected, 1e-3f);
  // Tolerance 0: Matrix() must return exactly the matrix the callback was given.
  ExpectMatrixNear(b->Matrix(), Piece.PhysicsMatrix, 0);
  EXPECT_NEAR(Piece.Position.y, 20 - Fall, 1e-3f);
  EXPECT_NEAR(Piece.Rotation.x, Yaw, 1e-4f);
  EXPECT_NEAR(Piece.Rotation.y, 0, 1e-4f);
  EXPECT_NEAR(Piece.Rotation.z, 0, 1e-4f);
}

TEST(Transform, OnlyBodiesThatMovedAreReported) {
  auto w = World::Create();
  AddFloor(*w, 0);
  Instance Falling, Resting;
  Body* a = AddBody(*w, CreateBox(2, 2, 2), Translation(10, 200, 0));
  Body* b = AddBody(*w, CreateBox(2, 2, 2), Translation(-10, 1.2f, 0));
  a->UserData = &Falling, b->UserData = &Resting;
  a->OnTransform = b->OnTransform = WriteBack;
  Simulate(*w, 4);
  ASSERT_TRUE(b->Frozen());
  Resting.Transforms = 0;
  w->Update(0.1f);
  // Forty updates from Simulate plus this one, each reporting the still falling box once; it has
  // dropped only about 80 of its 200.
  EXPECT_EQ(Falling.Transforms, 41);
  EXPECT_EQ(Resting.Transforms, 0);
  // Placing a body is no motion of the world's.
  b->SetMatrix(Translation(-10, 1, 0));
  b->SetMassMatrix({0, 0, 0, 0});
  w->Update(0.1f);
  EXPECT_EQ(Resting.Transforms, 0);
}

TEST(Transform, TorqueAboutYTurnsTheYawOfTheEngine) {
  auto w = World::Create();
  // Inertia 2 on every axis gives the angular acceleration 1/2 for a torque of 1. The new callback
  // replaces ApplyGravity, so the body stays at the origin and its matrix is a pure turn about y.
  Body* b = AddBody(*w, CreateBox(1, 1, 1), TMatrix{}, 1, 2);
  b->OnForceAndTorque = [](Body& Sender) { Sender.AddTorque({0, 1, 0}); };
  w->Update(1);
  // Angular acceleration a = 1/2 for t = 1 s against the damping k = -ln 0.9 a second:
  // a/k (t - (1 - e^-kt)/k), and 1/60 more for the sub-steps.
  const float a = 0.5f, k = -std::log(0.9f), t = 1;
  // With k about 0.105 this is about 0.241, and 0.245 with the sub-step factor, a little under the
  // undamped 0.25.
  const float Yaw = a / k * (t - (1 - std::exp(-k * t)) / k) * (1 + 1.0f / 60);
  ExpectMatrixNear(b->Matrix(), RotationY(Yaw), 1e-3f);
  EXPECT_NEAR(EulerAngles(b->Matrix()).x, Yaw, 1e-3f);
}

TEST(Transform, ScaleOfThePlacingMatrixStaysWhileTheBodyMoves) {
  auto w = World::Create();
  const TMatrix Placed = Multiply(Multiply(Scaling(2, 3, 4), RotationY(0.3f)), Translation(5, 50, 5));
  Body* b = AddBody(*w, CreateBox(1, 1, 1), Placed);
  ExpectMatrixNear(b->Matrix(), Placed, 1e-5f);
  w->Update(1);
  TMatrix Expected = Placed;
  // Only the position row changes, by the same fall as in the first test; the scaled rows stay as
  // placed.
  Expected.m[3][1] -= 0.5f * kGravity * (1 + 1.0f / 60);
  ExpectMatrixNear(b->Matrix(), Expected, 1e-3f);
  // A mirroring matrix comes back mirrored.
  const TMatrix Mirrored = Multiply(Scaling(1, 1, -1), RotationY(0.3f));
  b->SetMatrix(Mirrored);
  // The z scale of -1 flips handedness, and the matrix still comes back within 1e-5 rather than as
  // a proper rotation.
  ExpectMatrixNear(b->Matrix(), Mirrored, 1e-5f);
}

TEST(Transform, EulerAnglesAreTheYawPitchRollOfTheRotation) {
  // Hand-written rows of a quarter turn about each axis.
  EXPECT_NEAR(EulerAngles(TMatrix{{{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}}}).x, kPi / 2, 1e-5f);
  // These are the rows of RotationX(kPi / 2), read back as pitch in y. The line before holds
  // RotationY's rows, read as yaw in x, and the next line holds RotationZ's, read as roll in z.
  EXPECT_NEAR(EulerAngles(TMatrix{{{1, 0, 0, 0}, {0, 0, 1, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}}}).y, kPi / 2, 1e-5f);
  EXPECT_NEAR(EulerAngles(TMatrix{{{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}}).z, kPi / 2, 1e-5f);
  const TVector3 Cases[] = {{0.3f, -0.7f, 1.1f}, {-2.5f, 1.2f, -3.0f}, {3.0f, 0.1f, 0.2f}, {0, 0, 0}};
  for (const TVector3& a : Cases) {
    // The scale in front gives the rows lengths 2, 0.5 and 3, so EulerAngles must work from their
    // directions. Yaws of -2.5 and 3.0 and a roll of -3.0 lie beyond a quarter turn and must come
    // back as given.
    const TMatrix Scaled = Multiply(Scaling(2, 0.5f, 3), RotationYawPitchRoll(a.x, a.y, a.z));
    const TVector3 e = EulerAngles(Scaled);
    EXPECT_NEAR(e.x, a.x, 1e-4f);
    EXPECT_NEAR(e.y, a.y, 1e-4f);
    EXPECT_NEAR(e.z, a.z, 1e-4f);
  }
  // Pitched straight up, roll and yaw turn about the same axis: the angles still rebuild the matrix.
  const TMatrix Up = RotationYawPitchRoll(0.4f, kPi / 2, 0.3f);
  const TVector3 e = EulerAngles(Up);
  // Straight up, the split between yaw and roll is not unique, so only the rebuilt matrix is
  // compared, to 1e-3.
  ExpectMatrixNear(RotationYawPitchRoll(e.x, e.y, e.z), Up, 1e-3f);
}

}  // namespace
}  // namespace zelvo::physics::test
