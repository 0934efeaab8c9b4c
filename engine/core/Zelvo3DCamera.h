#pragma once
// Cameras: a position and either three angles or a target point turned into the device's view and
// projection, the view frustum for culling and a procedural shake; and the cameras that follow
// dummies and draw the scene into textures.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Zelvo3DFrustum.h"
#include "engine/core/Zelvo3DUtils.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_DummyActor;
class TZelvo3D_RenderTarget;
class TZelvo3D_Textures;

// A camera. Mode 0 looks along Rotation (yaw, pitch, roll); mode 1 turns to look at Target and
// keeps the angles it found in Rotation.
class TZelvo3D_Camera : public TObject {
public:
  // Sets the projection, the view (with the shake offsets) and the identity world transform, and
  // takes the frustum from the view.
  void Apply(TOstrelScreen* Screen);
  // The same on a bare device; with no device only the camera's own fields change.
  void Apply(gpu::TDevice* Device);
  // Projection from FOV (degrees), AspectX / AspectY and the clip distances, set on the device.
  void ApplyProjection(TOstrelScreen* Screen);
  // The same on a bare device; with no device only Projection changes.
  void ApplyProjection(gpu::TDevice* Device);
  // Advances the shake clocks and recomputes the offsets (they run whatever the amount).
  void UpdateShake(float DeltaTime);

  gpu::TMatrix Projection;
  TZelvo3D_Frustum Frustum;
  TZelvo3D_Vector UpVector{0, 1, 0};
  TZelvo3D_Vector Position;
  TZelvo3D_Vector Rotation;
  TZelvo3D_Vector Target;
  // The aspect stays 4:3 whatever the screen's size.
  float AspectX = 800;
  float AspectY = 600;
  float FOV = 90;
  float NearPlane = 1;
  float FarPlane = 10000;
  float ShakeAmount = 0;
  float ShakeFrequency1 = 7.0f;
  float ShakeFrequency2 = 19.3214f;
  float ShakeFactor = 0.3f;
  TZelvo3D_Vector ShakeOffset;  // yaw, pitch, roll
  float ShakeClock1 = 0;
  float ShakeClock2 = 0;
  float ShakeClock3 = 0;
  uint8_t Mode = 0;
};

// A camera that follows a dummy and draws the whole scene into a render-target texture.
class TZelvo3D_CameraRenderTarget : public TZelvo3D_Camera {
public:
  // Takes the texture named TextureName, making a render target sized by the dummy's "Width" and
  // "Height" when there is none, clears to opaque black into it and follows the dummy.
  void Setup(const std::string& TextureName, TZelvo3D_Textures* Textures, TZelvo3D_DummyActor* ADummy);
  // Follows the dummy and draws the scene into the texture, when it can be drawn into.
  void Update(float DeltaTime);
  // Lets go of the texture and the dummy.
  void Deactivate();

  TZelvo3D_RenderTarget* Texture = nullptr;
  TZelvo3D_DummyActor* Dummy = nullptr;
  bool Active = false;
};

// The render-target cameras made from the dummies of the last dummy block.
class TZelvo3D_CameraList : public TObject {
public:
  // Keeps the texture manager.
  void SetTextures(TZelvo3D_Textures* ATextures) { Textures = ATextures; }
  // Adds a camera for a dummy with a "Texture" variable, unless that names a texture of another kind.
  void AddFromDummy(TZelvo3D_DummyActor* Dummy);
  // Lets every camera draw into its texture, in list order.
  void Update(float DeltaTime);
  // Deactivates and frees every camera.
  void Clear();
  // Number of cameras.
  int Count() const { return static_cast<int>(Cameras.size()); }

  TZelvo3D_Textures* Textures = nullptr;
  std::vector<std::unique_ptr<TZelvo3D_CameraRenderTarget>> Cameras;
};

}  // namespace zelvo
