#pragma once
// Cameras: the main camera's view, projection and shake, and the list of cameras that draw the
// scene into textures.
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Textures;

// A camera. The view, projection, frustum and shake are not built yet: the operations do nothing.
class TZelvo3D_Camera : public TObject {
public:
  TZelvo3D_Camera() = default;
  // Sets the view and world transforms and the frustum; does nothing yet.
  void Apply(TOstrelScreen* Screen);
  // Sets the projection transform; does nothing yet.
  void ApplyProjection(TOstrelScreen* Screen);
  // Advances the shake; does nothing yet.
  void UpdateShake(float DeltaTime);
};

// The render-target cameras; none is made yet, so the list stays empty.
class TZelvo3D_CameraList : public TObject {
public:
  TZelvo3D_CameraList() = default;
  // Keeps the texture manager.
  void SetTextures(TZelvo3D_Textures* ATextures) { Textures = ATextures; }
  // Lets every camera draw into its texture; there are none yet.
  void Update(float DeltaTime);
  // Frees every camera; there are none yet.
  void Clear();

  TZelvo3D_Textures* Textures = nullptr;
};

}  // namespace zelvo
