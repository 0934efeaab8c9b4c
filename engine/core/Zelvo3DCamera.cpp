/*
 * Turns a camera's position, and either its angles or a target point, into projection and view
 * transforms on a device, and refreshes the frustum from them. A separate shake offset is added to
 * the angles when the view is built, and Rotation itself is left unchanged. The camera list makes
 * one render-target camera per dummy that names a texture. On each update, such a camera copies
 * its dummy's pose and has the engine render the scene into that texture.
 */
#include "engine/core/Zelvo3DCamera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Zelvo3DDummyActor.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DTexture.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// A null screen gives a null device, so the device overloads then change only the camera's own
// fields.
gpu::TDevice* DeviceOf(TOstrelScreen* Screen) { return Screen ? Screen->Device() : nullptr; }

}  // namespace

void TZelvo3D_Camera::Apply(TOstrelScreen* Screen) { Apply(DeviceOf(Screen)); }

void TZelvo3D_Camera::ApplyProjection(TOstrelScreen* Screen) { ApplyProjection(DeviceOf(Screen)); }

void TZelvo3D_Camera::Apply(gpu::TDevice* Device) {
  ApplyProjection(Device);
  // Yaw comes from the direction on the x-z plane and pitch from the height against the horizontal
  // length. A target along +z gives yaw 0 and pitch 0, along +x gives yaw pi/2, and straight up
  // gives pitch -pi/2.
  if (Mode == 1) {
    const TZelvo3D_Vector D = VectorSubtract(Target, Position);
    const float H = std::sqrt(D.x * D.x + D.z * D.z);
    Rotation.x = std::numbers::pi_v<float> / 2 - std::atan2(D.z, D.x);
    Rotation.y = std::atan2(H, D.y) - std::numbers::pi_v<float> / 2;
    Rotation.z = 0;
  }
  // The shake is added only here, so it never builds up in Rotation.
  const gpu::TQuaternion Turn = gpu::QuaternionRotationYawPitchRoll(
      Rotation.x + ShakeOffset.x, Rotation.y + ShakeOffset.y, Rotation.z + ShakeOffset.z);
  // The camera's placement in the world: turn first, then move to Position. Its inverse is the
  // view.
  const gpu::TMatrix Eye = gpu::MatrixMultiply(gpu::MatrixRotationQuaternion(Turn),
                                               gpu::MatrixTranslation(Position.x, Position.y, Position.z));
  gpu::TMatrix View;
  gpu::MatrixInverse(Eye, View);
  if (Device) {
    Device->SetTransform(gpu::TTransformState::View, View);
    Device->SetTransform(gpu::TTransformState::World, gpu::MatrixIdentity());
  }
  // The frustum follows the view even with no device, so culling still matches the camera.
  Frustum.Update(View, Projection);
}

void TZelvo3D_Camera::ApplyProjection(gpu::TDevice* Device) {
  // FOV goes from degrees to radians, so 90 gives pi/2. The aspect 800/600 gives about 1.333.
  Projection = gpu::MatrixPerspectiveFovLH(FOV * std::numbers::pi_v<float> / 180, AspectX / AspectY, NearPlane,
                                           FarPlane);
  if (Device) Device->SetTransform(gpu::TTransformState::Projection, Projection);
}

// The three clocks run at rates 1, 0.517 and 0.731, which keeps the axes out of step. At clock 0
// with amount 0.1 and factor 0.3, the yaw offset is (0 - 0.3) * 0.1 = -0.03.
void TZelvo3D_Camera::UpdateShake(float DeltaTime) {
  ShakeClock1 += DeltaTime;
  ShakeClock2 += 0.517f * DeltaTime;
  ShakeClock3 += 0.731f * DeltaTime;
  const float A = ShakeAmount, F1 = ShakeFrequency1, F2 = ShakeFrequency2, K = ShakeFactor;
  ShakeOffset.x = (std::sin(ShakeClock1 * F1) - K * std::cos(ShakeClock1 * F2)) * A;
  ShakeOffset.y = (std::cos(ShakeClock2 * F1) - K * std::sin(ShakeClock2 * F2)) * A;
  ShakeOffset.z = (std::sin(ShakeClock3 * F1) - K * std::cos(ShakeClock3 * F2)) * A;
}

namespace {

// The render-target size from the dummy's "Width" and "Height": 256 each when missing, 256 both when
// either is no integer, at least 2.
void TargetSize(const TZelvo3D_DummyActor& Dummy, int& Width, int& Height) {
  std::string W = "256", H = "256";
  Dummy.GetVar("Width", W);
  Dummy.GetVar("Height", H);
  // The reset also undoes a width already parsed when only the height fails.
  if (!TryStrToInt(W, Width) || !TryStrToInt(H, Height)) Width = Height = 256;
  // "0" or "-5" both become 2.
  Width = std::max(Width, 2);
  Height = std::max(Height, 2);
}

}  // namespace

void TZelvo3D_CameraRenderTarget::Setup(const std::string& TextureName, TZelvo3D_Textures* Textures,
                                        TZelvo3D_DummyActor* ADummy) {
  // An existing texture of that name is reused with its own size; only a new one is sized from the
  // dummy.
  int Index = Textures->IndexOfName(TextureName);
  if (Index < 0) {
    // The new texture is of kind 2, the kind that is cast to a render target below.
    Index = Textures->Add(2);
    int Width, Height;
    TargetSize(*ADummy, Width, Height);
    static_cast<TZelvo3D_RenderTarget*>(Textures->Textures[static_cast<size_t>(Index)].get())->CreateTarget(Width, Height);
  }
  Texture = static_cast<TZelvo3D_RenderTarget*>(Textures->Textures[static_cast<size_t>(Index)].get());
  Texture->SetName(TextureName);
  Texture->ClearColor[0] = Texture->ClearColor[1] = Texture->ClearColor[2] = 0;
  Texture->ClearColor[3] = 1;
  Dummy = ADummy;
  Active = true;
}

void TZelvo3D_CameraRenderTarget::Update(float) {
  if (!Active || !Texture || !Dummy) return;
  Position = Dummy->Position;
  Rotation = Dummy->Rotation;
  // Mode 0 makes the camera use the dummy's angles rather than a target.
  Mode = 0;
  // When the target cannot begin a render, that frame is skipped and nothing is cleared.
  if (!Texture->BeginRender()) return;
  Texture->Clear();
  if (Zelvo3D_Engine) Zelvo3D_Engine->RenderFromCamera(this);
  Texture->EndRender();
}

void TZelvo3D_CameraRenderTarget::Deactivate() {
  // With these pointers null, Update returns at once.
  Texture = nullptr;
  Dummy = nullptr;
  Active = false;
}

void TZelvo3D_CameraList::AddFromDummy(TZelvo3D_DummyActor* Dummy) {
  std::string TextureName;
  if (!Dummy || !Dummy->GetVar("Texture", TextureName)) return;
  // This is logged before the texture-manager check, so it appears even when no camera is added.
  WriteLog("Found cam!");
  if (!Textures) return;
  const int Index = Textures->IndexOfName(TextureName);
  // A texture of another kind blocks the camera, while a name not yet in the list lets Setup
  // create it.
  if (Index >= 0 && Textures->Textures[static_cast<size_t>(Index)]->Kind != 2) return;
  auto Camera = std::make_unique<TZelvo3D_CameraRenderTarget>();
  Camera->Setup(TextureName, Textures, Dummy);
  Cameras.push_back(std::move(Camera));
}

void TZelvo3D_CameraList::Update(float DeltaTime) {
  for (auto& Camera : Cameras) Camera->Update(DeltaTime);
}

void TZelvo3D_CameraList::Clear() {
  // Each camera drops its pointers before it is freed.
  for (auto& Camera : Cameras) Camera->Deactivate();
  Cameras.clear();
}

}  // namespace zelvo
