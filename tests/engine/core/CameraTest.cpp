// The camera's view, projection, shake and frustum, read back from a real device.
#include "engine/core/Zelvo3DCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "tests/platform/gpu/GpuFixture.h"

namespace zelvo {
namespace {

constexpr float Pi = std::numbers::pi_v<float>;

void ExpectMatrixNear(const gpu::TMatrix& Actual, const float (&Expected)[4][4], float Tolerance = 1e-5f) {
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) EXPECT_NEAR(Actual.m[R][C], Expected[R][C], Tolerance) << "m[" << R << "][" << C << "]";
}

void ExpectPlaneNear(const TZelvo3D_Plane& P, float a, float b, float c, float d, float DTolerance = 1e-5f) {
  EXPECT_NEAR(P.a, a, 1e-5f);
  EXPECT_NEAR(P.b, b, 1e-5f);
  EXPECT_NEAR(P.c, c, 1e-5f);
  EXPECT_NEAR(P.d, d, DTolerance);
}

class CameraTest : public gpu::test::TGpuTest {
protected:
  gpu::TMatrix View() const { return Device->GetTransform(gpu::TTransformState::View); }
};

// Looking along +x from (10, 20, 30): the camera's x axis is world -z, its z axis world +x.
constexpr float FacingPlusX[4][4] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {30, -20, -10, 1}};

TEST_F(CameraTest, FreeAndTargetedViewsMatchHandValues) {
  TZelvo3D_Camera Free;
  Free.Position = {10, 20, 30};
  Free.Rotation = {Pi / 2, 0, 0};
  Free.Apply(Device.get());
  ExpectMatrixNear(View(), FacingPlusX);

  TZelvo3D_Camera Targeted;
  Targeted.Mode = 1;
  Targeted.Position = {10, 20, 30};
  Targeted.Target = {15, 20, 30};
  Targeted.Rotation = {1, 2, 3};  // replaced by the angles toward the target
  Targeted.Apply(Device.get());
  ExpectMatrixNear(View(), FacingPlusX);
  EXPECT_NEAR(Targeted.Rotation.x, Pi / 2, 1e-6f);
  EXPECT_EQ(Targeted.Rotation.y, 0);
  EXPECT_EQ(Targeted.Rotation.z, 0);

  const gpu::TMatrix World = Device->GetTransform(gpu::TTransformState::World);
  ExpectMatrixNear(World, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST_F(CameraTest, TargetModeTurnsTowardTheTargetAndKeepsTheAngles) {
  const struct {
    TZelvo3D_Vector Target;
    float Yaw, Pitch, Distance;
  } Cases[] = {
      {{2, 2 + std::sqrt(2.0f), 4}, Pi / 4, -Pi / 4, 2},  // up and to the front right
      {{1, 7, 3}, Pi / 2, -Pi / 2, 5},                    // straight above
      {{1, 2, -1}, Pi, 0, 4},                             // behind
  };
  for (const auto& C : Cases) {
    TZelvo3D_Camera Camera;
    Camera.Mode = 1;
    Camera.Position = {1, 2, 3};
    Camera.Target = C.Target;
    Camera.Apply(Device.get());
    EXPECT_NEAR(Camera.Rotation.x, C.Yaw, 1e-5f);
    EXPECT_NEAR(Camera.Rotation.y, C.Pitch, 1e-5f);
    const gpu::TVector3 Seen = gpu::Vec3TransformCoord({C.Target.x, C.Target.y, C.Target.z}, View());
    EXPECT_NEAR(Seen.x, 0, 1e-5f);
    EXPECT_NEAR(Seen.y, 0, 1e-5f);
    EXPECT_NEAR(Seen.z, C.Distance, 1e-5f);
    // The angles stay: back in free mode the view is the same.
    Camera.Mode = 0;
    Camera.Apply(Device.get());
    EXPECT_NEAR(gpu::Vec3TransformCoord({C.Target.x, C.Target.y, C.Target.z}, View()).z, C.Distance, 1e-5f);
  }
}

TEST_F(CameraTest, ShakeOffsetsAddToTheAngles) {
  TZelvo3D_Camera Shaken;
  Shaken.Position = {5, -3, 8};
  Shaken.Rotation = {0.1f, 0.2f, 0.3f};
  Shaken.ShakeOffset = {0.05f, 0.1f, -0.2f};
  Shaken.Apply(Device.get());
  const gpu::TMatrix WithShake = View();

  TZelvo3D_Camera Still;
  Still.Position = Shaken.Position;
  Still.Rotation = {0.15f, 0.3f, 0.1f};
  Still.Apply(Device.get());
  float Expected[4][4];
  for (int R = 0; R < 4; ++R)
    for (int C = 0; C < 4; ++C) Expected[R][C] = View().m[R][C];
  ExpectMatrixNear(WithShake, Expected);
  EXPECT_EQ(Shaken.Rotation, (TZelvo3D_Vector{0.1f, 0.2f, 0.3f}));  // the offsets are not stored
}

TEST_F(CameraTest, ProjectionFollowsTheFieldOfViewAndClipDistances) {
  TZelvo3D_Camera Camera;
  Camera.FOV = 60;
  Camera.NearPlane = 2;
  Camera.FarPlane = 102;
  Camera.ApplyProjection(Device.get());
  const float Y = 1 / std::tan(Pi / 6);
  const float Expected[4][4] = {{Y * 0.75f, 0, 0, 0}, {0, Y, 0, 0}, {0, 0, 1.02f, 1}, {0, 0, -2.04f, 0}};
  ExpectMatrixNear(Device->GetTransform(gpu::TTransformState::Projection), Expected);
  ExpectMatrixNear(Camera.Projection, Expected);
}

TEST(CameraShake, ClocksRunWithoutAnAmountAndTheOffsetsFollowThem) {
  TZelvo3D_Camera Camera;
  EXPECT_EQ(Camera.ShakeFrequency1, 7.0f);
  EXPECT_EQ(Camera.ShakeFrequency2, 19.3214f);
  EXPECT_EQ(Camera.ShakeFactor, 0.3f);
  Camera.UpdateShake(0.5f);
  Camera.UpdateShake(0.5f);
  EXPECT_EQ(Camera.ShakeOffset, TZelvo3D_Vector{});
  EXPECT_NEAR(Camera.ShakeClock1, 1, 1e-6f);
  EXPECT_NEAR(Camera.ShakeClock2, 0.517f, 1e-6f);
  EXPECT_NEAR(Camera.ShakeClock3, 0.731f, 1e-6f);

  // The offsets start from where the clocks are, not from zero.
  Camera.ShakeAmount = 2;
  Camera.UpdateShake(0.25f);
  EXPECT_NEAR(Camera.ShakeOffset.x, 0.9157285f, 1e-4f);
  EXPECT_NEAR(Camera.ShakeOffset.y, -0.3271459f, 1e-4f);
  EXPECT_NEAR(Camera.ShakeOffset.z, 0.0052315f, 1e-4f);
}

TEST(Frustum, PlanesOfTheDefaultCamera) {
  TZelvo3D_Camera Camera;  // at the origin looking along +z, 90 degrees, 4:3
  Camera.Apply(static_cast<gpu::TDevice*>(nullptr));
  const TZelvo3D_Plane* P = Camera.Frustum.Planes;
  const float H = std::sqrt(0.5f);
  ExpectPlaneNear(P[TZelvo3D_Frustum::fpLeft], 0.6f, 0, 0.8f, 0);
  ExpectPlaneNear(P[TZelvo3D_Frustum::fpRight], -0.6f, 0, 0.8f, 0);
  ExpectPlaneNear(P[TZelvo3D_Frustum::fpBottom], 0, H, H, 0);
  ExpectPlaneNear(P[TZelvo3D_Frustum::fpTop], 0, -H, H, 0);
  // The near plane lies halfway to the eye: z > zf / (2 zf - zn).
  ExpectPlaneNear(P[TZelvo3D_Frustum::fpNear], 0, 0, 1, -10000.0f / 19999.0f);
  ExpectPlaneNear(P[TZelvo3D_Frustum::fpFar], 0, 0, -1, 10000, 10);
}

TEST(Frustum, SpheresAgainstAMovedCamera) {
  TZelvo3D_Camera Camera;
  Camera.Position = {10, 20, 30};
  Camera.Rotation = {Pi / 2, 0, 0};  // looking along +x; world +z is on the left
  Camera.Apply(static_cast<gpu::TDevice*>(nullptr));
  const struct {
    TZelvo3D_Vector Center;
    float Radius;
    bool Inside;
  } Cases[] = {
      {{60, 20, 30}, 1, true},        // straight ahead
      {{-40, 20, 30}, 1, false},      // behind
      {{-40, 20, 30}, 60, true},      // behind but large enough to reach into view
      {{60, 20, 90}, 1, true},        // left, within 53 degrees of the view axis
      {{60, 20, 100}, 1, false},      // left, outside
      {{60, 20, -40}, 1, false},      // right, outside
      {{60, 75, 30}, 1, false},       // above
      {{10.4f, 20, 30}, 0, false},    // 0.4 in front: before the near test
      {{10.6f, 20, 30}, 0, true},     // 0.6 in front: inside the loose near test
      {{10020, 20, 30}, 1, false},    // beyond the far plane
      {{10020, 20, 30}, 30, true},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Camera.Frustum.SphereInside(C.Center, C.Radius), C.Inside)
        << C.Center.x << "," << C.Center.y << "," << C.Center.z << " r " << C.Radius;
}

TEST(Frustum, TouchingAPlaneFromOutsideIsOutside) {
  // The identity view and projection give the cube from -1 to 1 with exact planes.
  TZelvo3D_Frustum Frustum;
  Frustum.Update(gpu::MatrixIdentity(), gpu::MatrixIdentity());
  ExpectPlaneNear(Frustum.Planes[TZelvo3D_Frustum::fpLeft], 1, 0, 0, 1);
  ExpectPlaneNear(Frustum.Planes[TZelvo3D_Frustum::fpFar], 0, 0, -1, 1);
  const struct {
    TZelvo3D_Vector Center;
    float Radius;
    bool Inside;
  } Cases[] = {
      {{-3, 0, 0}, 2, false}, {{-3, 0, 0}, 2.001f, true}, {{0, 3, 0}, 2, false},  {{0, 3, 0}, 2.001f, true},
      {{0, 0, 3}, 2, false},  {{0, 0, -3}, 2, false},     {{0, 0, 0}, 0, true},   {{1, 0, 0}, 0, false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(Frustum.SphereInside(C.Center, C.Radius), C.Inside)
        << C.Center.x << "," << C.Center.y << "," << C.Center.z << " r " << C.Radius;
}

TEST(Frustum, APlaneWithoutDirectionRejectsNothing) {
  gpu::TMatrix Flat{};
  for (auto& Row : Flat.m)
    for (float& V : Row) V = 0;
  Flat.m[3][3] = -1;  // every plane becomes 0 x + 0 y + 0 z - 1
  TZelvo3D_Frustum Frustum;
  Frustum.Update(gpu::MatrixIdentity(), Flat);
  EXPECT_TRUE(Frustum.SphereInside({0, 0, 0}, 1));
}

}  // namespace
}  // namespace zelvo
