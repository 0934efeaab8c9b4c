#pragma once
// The engine's one list of textures; every part names a texture by its index here.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Zelvo3DTexture.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_ShaderList;

// The texture list. Entries are added and emptied; loading by name, binding, blend modes, stages,
// animation and the render-target reset hook are not built yet and do nothing.
class TZelvo3D_Textures : public TObject {
public:
  explicit TZelvo3D_Textures(const std::string& ABasePath) : BasePath(ABasePath) {}
  // Keeps the screen and the shader list.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_ShaderList* AShaders);
  // Number of entries.
  int Count() const { return static_cast<int>(Textures.size()); }
  // Appends a new unloaded texture of Kind (0 static, 1 multi, 2 render target, 3 video) and
  // returns its index.
  int Add(int Kind);
  // Discards every entry, then empties the shader list.
  void Clear();
  // Binds a texture for drawing, -1 none; does nothing yet.
  void SetTexture(int Index);
  // Binds a texture and a lightmap on the next stage; does nothing yet.
  void SetLightmapTexture(int Index, int LightmapIndex);
  // Puts the default texture stages back; does nothing yet.
  void ResetStages();
  // Advances the animated textures and render targets; does nothing yet.
  void Animate(float DeltaTime);
  // Lets the render targets' device textures go before a device reset; does nothing yet.
  void ReleaseRenderTargets();
  // Makes the render targets' device textures again after a reset; does nothing yet.
  void RestoreRenderTargets();

  TOstrelScreen* Screen = nullptr;
  std::string BasePath;
  TZelvo3D_ShaderList* Shaders = nullptr;
  std::vector<std::unique_ptr<TZelvo3D_Texture>> Textures;
};

}  // namespace zelvo
