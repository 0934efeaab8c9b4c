#pragma once
// The engine's one list of textures; every part names a texture by its index here, -1 for none.
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Zelvo3DTexture.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_ShaderList;

// The texture list: loads by file name (once per name), binds with blend mode and stages, animates,
// and lets render targets go and come back around a device reset. Blend modes:
//   -1 blending off; 0 SRCALPHA/INVSRCALPHA; 1 ONE/ONE; 2 SRCALPHA/ONE; 3 SRCCOLOR/INVSRCCOLOR;
//   4 SRCCOLOR/ONE; 5 ZERO/SRCCOLOR; 6 ZERO/SRCALPHA; 7 ZERO/INVSRCCOLOR; 8 ZERO/INVSRCALPHA;
//   9 INVDESTCOLOR/ZERO; 10 SRCCOLOR/SRCCOLOR; 11 DESTCOLOR/DESTCOLOR; 12 INVSRCCOLOR/INVSRCCOLOR;
//   13 INVDESTCOLOR/INVDESTCOLOR; any other number blends as 0.
class TZelvo3D_Textures : public TObject {
public:
  // BasePath is the data folder, ending with a separator; file names are relative to it.
  explicit TZelvo3D_Textures(const std::string& ABasePath) : BasePath(ABasePath) {}
  // Called once the device exists: keeps the screen and the shader list (which gets the screen),
  // then turns blending off and puts the default stages in place.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_ShaderList* AShaders);
  // Number of entries.
  int Count() const { return static_cast<int>(Textures.size()); }
  // Appends a new unloaded texture of Kind (0 static, 1 multi, 2 render target, 3 video) and
  // returns its index.
  int Add(int Kind);
  // Index of the first entry of this name, letter case aside; -1 when none.
  int IndexOfName(const std::string& AName) const;
  // Index of the texture of this file name, loading it first when it is not in the list; -1 for an
  // empty name, a missing file or an extension that names no kind. An image file that fails to load
  // keeps its entry and name: it is read once until the list is cleared. A ".ztx" number that is not
  // an integer raises EConvertError.
  int LoadTexture(const std::string& AName);
  // Loads what the stages and frames of a multi texture name.
  void ResolveStageTextures(int Index);
  // Unloads and discards every entry, then empties the shader list.
  void Clear();
  // Binds a texture for drawing with its blend mode and stages; -1 (or any index outside the list,
  // or an entry that did not load) unbinds. The index bound last is not bound again.
  void SetTexture(int Index);
  // Binds a texture, then a lightmap (when LightmapIndex > -1) on the stage after its last one.
  void SetLightmapTexture(int Index, int LightmapIndex);
  // Applies a blend mode with the depth-write and alpha-test switches, unless it is applied already.
  void SetBlendMode(int Mode, bool ZWrite, bool AlphaTest);
  // The same with depth writes on and the alpha test off.
  void SetBlendMode(int Mode) { SetBlendMode(Mode, true, false); }
  // Applies one stage record to device stage StageNumber (0..7).
  void SetStage(const TZelvo3D_TextureStage& Stage, int StageNumber);
  // Puts the default stage states back, unless they are in place.
  void ResetStages();
  // Moves on the animated multi textures and the render targets by DeltaTime seconds.
  void Animate(float DeltaTime);
  // Lets the render targets' device textures go before a device reset.
  void ReleaseRenderTargets();
  // Makes the render targets' device textures again, at their sizes, after a reset.
  void RestoreRenderTargets();
  // The index bound last.
  int GetCurrentIndex() const { return CurrentIndex; }
  // Whether Index names an entry that loaded: binding any other index draws as a missing file.
  bool IsLoaded(int Index) const {
    return Index >= 0 && Index < Count() && Textures[static_cast<size_t>(Index)]->Loaded;
  }

  TOstrelScreen* Screen = nullptr;
  int CurrentIndex = 0;
  int LastStage = 0;
  std::string BasePath;
  int BlendMode = 0;
  bool StagesAreDefault = false;
  TZelvo3D_ShaderList* Shaders = nullptr;
  std::vector<std::unique_ptr<TZelvo3D_Texture>> Textures;

private:
  friend class TZelvo3D_Texture;
  // Entry Index was renamed from Old to New.
  void Renamed(int Index, const std::string& Old, const std::string& New);
  // The device texture that binding the entry at Index on a stage shows: Bound is false when the
  // entry binds nothing (a multi texture without animation, or an animation that leads in a circle).
  gpu::PTexture StageTexture(int Index, bool& Bound) const;
  void Bind(int Index, int Depth);

  // The entries by lower-cased name, lowest index first.
  std::unordered_map<std::string, std::set<int>> FByName;
};

}  // namespace zelvo
