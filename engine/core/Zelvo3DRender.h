#pragma once
// The scene pass and the small drawing services (line, quad) of the engine.
#include <array>
#include <cstdint>
#include <memory>

#include "engine/core/Zelvo3DUtils.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Camera;
class TZelvo3D_DummyActor;
class TZelvo3D_Fog;
class TZelvo3D_Geometry;
class TZelvo3D_Lights;
class TZelvo3D_MeshInfo;
class TZelvo3D_ModelList;
class TZelvo3D_ParticleEmitter;
class TZelvo3D_ParticleEngine;
class TZelvo3D_QuadTree;
class TZelvo3D_Shader;
class TZelvo3D_ShaderList;
class TZelvo3D_ShadowMapper;
class TZelvo3D_Sound;
class TZelvo3D_TerrainEngine;
class TZelvo3D_Terrain;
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

// 0xAARRGGBB of a colour on the 0..1 scale: above 1 gives 255, below 0 gives 0, otherwise the
// integer part of value x 255 + 0.5.
uint32_t PackColor(const TZelvo3D_ColorValue& Colour);
// 0xFFRRGGBB of a colour on the 0..255 scale (lights, particles), each part rounded and clamped.
uint32_t PackColor255(float r, float g, float b);

// The index of each system texture in SystemTextures.
enum TZelvo3D_SystemTexture { stWhite, stTrigger, stEmitter, stLight, stSound, SystemTextureCount };

// The render object: draws the scene from a camera with the fixed-function device in a fixed order
// of passes (sky, static objects, terrain, mesh instances, particles, debug drawing and editor
// icons), and draws lines and quads for the user interface, the fonts and the render-target
// animations. It owns its vertex buffers, the shadow mapper and the spatial tree; the scene lists
// are borrowed from the engine object.
class TZelvo3D_Render : public TObject {
public:
  // Makes the spatial tree and the shadow mapper; the rest waits for Initialize.
  TZelvo3D_Render();
  ~TZelvo3D_Render() override;
  // Keeps the device and the scene lists, loads the system textures and makes the vertex buffers
  // of icons and quads, the screen quad and lines; Ready from then on.
  void Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, TZelvo3D_TriggerList* ATriggers,
                  TZelvo3D_Geometry* AGeometry, TZelvo3D_ParticleEngine* AParticles, TZelvo3D_ModelList* AModels,
                  TZelvo3D_Lights* ALights, TZelvo3D_Sound* ASound, TZelvo3D_TerrainEngine* ATerrain,
                  TZelvo3D_DummyActorList* ADummies, TZelvo3D_ShaderList* AShaders, TZelvo3D_Fog* AFog);
  // Loads the five system textures into the texture list (again after every scene clear); a
  // missing file leaves its index -1.
  void LoadSystemTextures();
  // The scene pass from ACamera with the chosen kinds of content; nothing before Ready. No caller
  // asks for shadows, and none are drawn.
  void RenderScene(TZelvo3D_Camera* ACamera, bool Meshes, bool Static, bool WithTerrain, bool Sky,
                   bool WithParticles, bool WithShadows);
  // The full scene pass from ACamera, without shadows.
  void RenderCamera(TZelvo3D_Camera* ACamera);
  // Triangles drawn since the last scene pass began.
  int32_t GetTriangleCount() const { return TriangleCount; }
  // A line in the current world transform, untextured, in Colour (0..1, clamped); not counted.
  void DrawLine(const TZelvo3D_Vector& From, const TZelvo3D_Vector& To, const TZelvo3D_ColorValue& Colour);
  // The unit quad placed by Scale x Rotation x Position with the texture, vertex format, material
  // and ambient colour the caller set; counts 2 triangles.
  void DrawQuad(const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Rotation, const TZelvo3D_Vector& Scale);
  // The same with the quad's corners and texture coordinates given.
  void DrawQuadUV(const TZelvo3D_QuadCorners& Quad, const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Rotation,
                  const TZelvo3D_Vector& Scale);
  // On: the map's lights and the ambient colour light what follows; off: plain white, unlit.
  void LightsOnOff(bool On);
  // A material of that diffuse and ambient colour, black specular and emissive, power 0.
  void SetMaterial(const TZelvo3D_ColorValue& Diffuse, const TZelvo3D_ColorValue& AmbientColour);
  // Draws Count primitives from StartVertex of stream 0, through every pass of the bound multi
  // texture's effect when it has a ready one.
  void DrawPrimitives(gpu::TPrimitiveType Type, uint32_t StartVertex, uint32_t Count);

  TOstrelScreen* Screen = nullptr;
  TZelvo3D_Textures* Textures = nullptr;
  TZelvo3D_Camera* Camera = nullptr;
  TZelvo3D_TriggerList* Triggers = nullptr;
  TZelvo3D_Geometry* Geometry = nullptr;
  TZelvo3D_ParticleEngine* Particles = nullptr;
  TZelvo3D_ModelList* Models = nullptr;
  TZelvo3D_Lights* Lights = nullptr;
  TZelvo3D_Sound* Sound = nullptr;
  TZelvo3D_TerrainEngine* Terrain = nullptr;
  TZelvo3D_DummyActorList* Dummies = nullptr;
  TZelvo3D_ShaderList* Shaders = nullptr;
  std::unique_ptr<TZelvo3D_ShadowMapper> ShadowMapper;
  TZelvo3D_Fog* Fog = nullptr;
  bool Ready = false;
  int32_t TriangleCount = 0;
  int32_t LastMesh = -1;
  int32_t LastLOD = -1;
  gpu::PVertexBuffer IconBuffer;
  gpu::PVertexBuffer ScreenQuadBuffer;
  gpu::PVertexBuffer LineBuffer;
  std::array<int, SystemTextureCount> SystemTextures{-1, -1, -1, -1, -1};
  bool ShowEditorIcons = false;
  bool Wireframe = false;
  bool UseTextures = true;
  bool Lighting = true;
  bool Shadows = true;
  bool ShowSky = false;
  bool ShowOctree = false;
  bool ShowBones = false;
  int32_t MinFilter = 2;
  int32_t MagFilter = 2;
  int32_t MipFilter = 2;
  TZelvo3D_DummyActor* SkyDummy = nullptr;
  TZelvo3D_ColorValue Ambient;
  std::unique_ptr<TZelvo3D_QuadTree> Octree;

private:
  // The effect of the bound multi texture when it is ready to draw with.
  TZelvo3D_Shader* BoundShader() const;
  gpu::TDevice* Device() const;
  void CreateBuffers();
  void SetFilters();
  void SkyPass();
  float SkyRadius() const;
  void StaticPass();
  void TerrainPass();
  void DrawTerrain(const TZelvo3D_Terrain& T);
  void MeshesPass();
  void DrawMeshInstance(const TZelvo3D_MeshInfo& Info);
  void ParticlePass();
  void DrawEmitter(const TZelvo3D_ParticleEmitter& Emitter);
  void DrawBillboards(const TZelvo3D_ParticleEmitter& Emitter);
  void DrawRibbons(const TZelvo3D_ParticleEmitter& Emitter);
  void EditorIcons();
  void DrawIcon(int TextureIndex, const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Scale);
  void SetWorld(const TZelvo3D_Matrix& Matrix);
  bool BoundIsMultiTexture() const;
};

}  // namespace zelvo
