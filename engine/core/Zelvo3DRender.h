#pragma once
// The scene pass and the small drawing services (line, quad) of the engine.
#include <cstdint>

#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Camera;
class TZelvo3D_DummyActor;
class TZelvo3D_Fog;
class TZelvo3D_Geometry;
class TZelvo3D_Lights;
class TZelvo3D_ModelList;
class TZelvo3D_ParticleEngine;
class TZelvo3D_ShaderList;
class TZelvo3D_Sound;
class TZelvo3D_TerrainEngine;
class TZelvo3D_Textures;
class TZelvo3D_TriggerList;
class TZelvo3D_DummyActorList;

// A colour of four floats, 0 to 1.
struct TZelvo3D_ColorValue {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  bool operator==(const TZelvo3D_ColorValue&) const = default;
};

// Four corner positions, then the four corners' U, then their V.
struct TZelvo3D_QuadCorners {
  TZelvo3D_Vector Corners[4];
  float U[4];
  float V[4];
};
static_assert(sizeof(TZelvo3D_QuadCorners) == 20 * sizeof(float));

// The render object: the switches the engine states set and the scene lists it draws. Drawing
// is not built yet: the scene pass, the lines and quads and the system textures do nothing.
class TZelvo3D_Render : public TObject {
public:
  TZelvo3D_Render() = default;
  // Keeps the device and the scene lists.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, TZelvo3D_TriggerList* ATriggers,
                  TZelvo3D_Geometry* AGeometry, TZelvo3D_ParticleEngine* AParticles, TZelvo3D_ModelList* AModels,
                  TZelvo3D_Lights* ALights, TZelvo3D_Sound* ASound, TZelvo3D_TerrainEngine* ATerrain,
                  TZelvo3D_DummyActorList* ADummies, TZelvo3D_ShaderList* AShaders, TZelvo3D_Fog* AFog);
  // Loads the five system textures; does nothing yet.
  void LoadSystemTextures();
  // The full scene pass from Camera; draws nothing yet.
  void RenderCamera(TZelvo3D_Camera* ACamera);
  // Triangles drawn since the last scene pass began.
  int32_t GetTriangleCount() const { return TriangleCount; }
  // A coloured line; draws nothing yet.
  void DrawLine(const TZelvo3D_Vector& From, const TZelvo3D_Vector& To, const TZelvo3D_ColorValue& Colour);
  // The textured unit quad; draws nothing yet.
  void DrawQuad(const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Rotation, const TZelvo3D_Vector& Scale);
  // A quad with explicit corners and texture coordinates; draws nothing yet.
  void DrawQuadUV(const TZelvo3D_QuadCorners& Quad, const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Rotation,
                  const TZelvo3D_Vector& Scale);

  TOstrelScreen* Screen = nullptr;
  TZelvo3D_Textures* Textures = nullptr;
  TZelvo3D_TriggerList* Triggers = nullptr;
  TZelvo3D_Geometry* Geometry = nullptr;
  TZelvo3D_ParticleEngine* Particles = nullptr;
  TZelvo3D_ModelList* Models = nullptr;
  TZelvo3D_Lights* Lights = nullptr;
  TZelvo3D_Sound* Sound = nullptr;
  TZelvo3D_TerrainEngine* Terrain = nullptr;
  TZelvo3D_DummyActorList* Dummies = nullptr;
  TZelvo3D_ShaderList* Shaders = nullptr;
  TZelvo3D_Fog* Fog = nullptr;
  int32_t TriangleCount = 0;
  bool ShowEditorIcons = false;
  bool Wireframe = false;
  bool UseTextures = true;
  bool Lighting = true;
  bool ShowSky = false;
  bool ShowOctree = false;
  bool ShowBones = false;
  int32_t MinFilter = 2;
  int32_t MagFilter = 2;
  int32_t MipFilter = 2;
  TZelvo3D_DummyActor* SkyDummy = nullptr;
  TZelvo3D_ColorValue Ambient;
};

}  // namespace zelvo
