/*
 * Draws the scene through the screen's gpu device. Initialize stores the lists to draw from, loads
 * the system textures and makes three vertex buffers (the icon quads, a full-screen quad and a
 * line), and only then sets Ready, without which RenderScene does nothing. RenderScene runs its
 * passes in a fixed order: sky, static objects, terrain, mesh instances, particles, debug tree,
 * editor icons. Between passes it resets texture, fog and world-transform state. Triangle draws go
 * through DrawPrimitives, which runs every pass of the shader tied to the bound multi-texture, or
 * draws once when there is none. TriangleCount is zeroed per scene and grown by each counted draw.
 */
#include "engine/core/Zelvo3DRender.h"

#include "engine/core/Zelvo3DShader.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DDummyActor.h"
#include "engine/core/Zelvo3DFog.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DParticles.h"
#include "engine/core/Zelvo3DQuadTree.h"
#include "engine/core/Zelvo3DShader.h"
#include "engine/core/Zelvo3DShadowMapper.h"
#include "engine/core/Zelvo3DTerrain.h"
#include "engine/core/Zelvo3DTexture.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DVertexDefs.h"
#include "engine/ostrel/OstrelScreen.h"
#include "engine/services/Zelvo3DSound.h"
#include "engine/services/Zelvo3DTrigger.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

using gpu::TPrimitiveType;
using gpu::TRenderState;

namespace {

// Loaded in this order into SystemTextures by LoadSystemTextures; the st indices used below pick
// entries from that array.
constexpr const char* SystemTextureNames[SystemTextureCount] = {
    "System\\Textures\\White.bmp", "System\\Textures\\Trigger.tga", "System\\Textures\\Emitter.tga",
    "System\\Textures\\Light.tga", "System\\Textures\\Sound.tga"};

// All four bytes 255: opaque white in the A,R,G,B layout that PackColor builds, used both as a
// vertex colour and as a neutral ambient.
constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t LitStride = sizeof(TZelvo3D_LitVertex);
constexpr uint32_t LightmapStride = sizeof(TZelvo3D_LightmapVertex);
constexpr int IconVertices = 8;  // the unit quad, then the quad with explicit corners
constexpr float IconSize = 25;
// DrawMeshInstance picks between these two diffuse colours by whether the bound texture is a
// multi-texture; they differ only in alpha.
constexpr TZelvo3D_ColorValue WhiteNoAlpha{1, 1, 1, 0};
constexpr TZelvo3D_ColorValue OpaqueWhite{1, 1, 1, 1};

// Maps a 0..1 channel to a byte, clamping before scaling; for example 0.5 gives 0.5*255+0.5 = 128.
uint32_t ToByte(float Value) {
  if (Value > 1) return 255;
  if (Value < 0) return 0;
  return static_cast<uint32_t>(Value * 255 + 0.5f);
}

// For channels already on the 0..255 scale: rounds, turns NaN into 0 and clamps, so 300 gives 255,
// -3 gives 0 and 127.6 gives 128.
uint32_t RoundByte(float Value) {
  const float Rounded = std::nearbyint(Value);
  return static_cast<uint32_t>(std::clamp(std::isnan(Rounded) ? 0.0f : Rounded, 0.0f, 255.0f));
}

gpu::TColorValue DeviceColour(const TZelvo3D_ColorValue& C) { return {C.r, C.g, C.b, C.a}; }

// A bit copy, so it compiles only when both matrix types have the same size and are trivially
// copyable; the element order is taken as it is.
gpu::TMatrix DeviceMatrix(const TZelvo3D_Matrix& Matrix) { return std::bit_cast<gpu::TMatrix>(Matrix); }

// A buffer of Count vertices of Fvf in the managed pool, nullptr (and the message logged) when the
// device has none to give.
gpu::PVertexBuffer MakeBuffer(gpu::TDevice& Device, uint32_t Count, uint32_t Fvf, const char* Failure) {
  gpu::PVertexBuffer Buffer;
  // The byte size is Count times the stride of Fvf. A success code that still leaves Buffer null
  // is treated as a failure too.
  if (gpu::Failed(Device.CreateVertexBuffer(Count * gpu::FvfStride(Fvf), gpu::usageWriteOnly, Fvf,
                                            gpu::TPool::Managed, Buffer)) ||
      !Buffer) {
    LogError(Failure);
    return nullptr;
  }
  return Buffer;
}

// Writes Count vertices at vertex First of Buffer; false when it cannot be locked.
template <class TVertex>
bool WriteVertices(const gpu::PVertexBuffer& Buffer, uint32_t First, const TVertex* Vertices, uint32_t Count) {
  // A buffer that MakeBuffer could not create makes every write a no-op returning false, which
  // DrawLine and DrawQuadUV use to skip their draw.
  if (!Buffer) return false;
  void* Data = nullptr;
  // Offsets are in bytes from sizeof(TVertex), so TVertex must match the buffer's vertex format;
  // First 4 of a lit buffer locks its second quad.
  if (gpu::Failed(Buffer->Lock(First * sizeof(TVertex), Count * sizeof(TVertex), &Data, 0)) || !Data) return false;
  std::copy(Vertices, Vertices + Count, static_cast<TVertex*>(Data));
  Buffer->Unlock();
  return true;
}

}  // namespace

// Packs A,R,G,B from the top byte down; r 1, g 0.5, b 0, a 1 gives 0xFFFF8000.
uint32_t PackColor(const TZelvo3D_ColorValue& C) {
  return ToByte(C.a) << 24 | ToByte(C.r) << 16 | ToByte(C.g) << 8 | ToByte(C.b);
}

// Alpha is always 255; r 255, g 127.6, b 0 gives 0xFFFF8000, the same as PackColor gives for its
// 0..1 equivalent.
uint32_t PackColor255(float r, float g, float b) {
  return 0xFF000000u | RoundByte(r) << 16 | RoundByte(g) << 8 | RoundByte(b);
}

// --- Set-up ---

TZelvo3D_Render::TZelvo3D_Render()
    : ShadowMapper(std::make_unique<TZelvo3D_ShadowMapper>()), Octree(std::make_unique<TZelvo3D_QuadTree>()) {}

// Defined here, where the shadow mapper and tree types are complete, as destroying their
// unique_ptr members requires.
TZelvo3D_Render::~TZelvo3D_Render() = default;

// Keeps plain pointers to the lists; the destructor frees none of them. Screen must be set here,
// since CreateBuffers reads its size.
void TZelvo3D_Render::Initialize(TOstrelScreen* AScreen, TZelvo3D_Textures* ATextures, TZelvo3D_TriggerList* ATriggers,
                                 TZelvo3D_Geometry* AGeometry, TZelvo3D_ParticleEngine* AParticles,
                                 TZelvo3D_ModelList* AModels, TZelvo3D_Lights* ALights, TZelvo3D_Sound* ASound,
                                 TZelvo3D_TerrainEngine* ATerrain, TZelvo3D_DummyActorList* ADummies,
                                 TZelvo3D_ShaderList* AShaders, TZelvo3D_Fog* AFog) {
  Screen = AScreen;
  Textures = ATextures;
  Triggers = ATriggers;
  Geometry = AGeometry;
  Particles = AParticles;
  Models = AModels;
  Lights = ALights;
  Sound = ASound;
  Terrain = ATerrain;
  Dummies = ADummies;
  Shaders = AShaders;
  Fog = AFog;
  // Runs after Screen and Geometry are assigned, because it receives both.
  ShadowMapper->Initialize(Screen, Geometry, this);
  LoadSystemTextures();
  CreateBuffers();
  // Set even when a buffer could not be made: DrawQuad, DrawLine and DrawQuadUV then draw nothing.
  Ready = true;
}

void TZelvo3D_Render::LoadSystemTextures() {
  // Without a texture list, SystemTextures keeps whatever indices it already held.
  if (!Textures) return;
  for (int I = 0; I < SystemTextureCount; ++I) SystemTextures[static_cast<size_t>(I)] = Textures->LoadTexture(SystemTextureNames[I]);
}

void TZelvo3D_Render::CreateBuffers() {
  gpu::TDevice* D = Device();
  if (!D) return;
  // Eight vertices: the unit quad centred on the origin, written twice. Vertices 0..3 stay fixed
  // for DrawQuad and DrawIcon, while DrawQuadUV overwrites 4..7.
  IconBuffer = MakeBuffer(*D, IconVertices, FVF_LITVERTEX, "Failed to create vertex buffer for actor rendering");
  TZelvo3D_LitVertex Icon[IconVertices];
  for (int Half = 0; Half < 2; ++Half) {
    TZelvo3D_LitVertex* Q = Icon + 4 * Half;
    // Strip order right-top, right-bottom, left-top, left-bottom gives two triangles, with U 1 on
    // the right and V 1 at the bottom.
    Q[0] = MakeLitVertex(White, 0.5f, 0.5f, 0, 1, 0);
    Q[1] = MakeLitVertex(White, 0.5f, -0.5f, 0, 1, 1);
    Q[2] = MakeLitVertex(White, -0.5f, 0.5f, 0, 0, 0);
    Q[3] = MakeLitVertex(White, -0.5f, -0.5f, 0, 0, 1);
  }
  WriteVertices(IconBuffer, 0, Icon, IconVertices);

  ScreenQuadBuffer = MakeBuffer(*D, 4, FVF_SCREENVERTEX, "Failed to create vertex buffer for GUI rendering");
  // Spans the screen's width and height in pixels as read at this call, with UV 0..1 across it.
  const auto W = static_cast<float>(Screen->Width()), H = static_cast<float>(Screen->Height());
  const TZelvo3D_ScreenVertex ScreenQuad[4] = {MakeScreenVertex(White, 0, 0, 0, 0), MakeScreenVertex(White, W, 0, 1, 0),
                                               MakeScreenVertex(White, 0, H, 0, 1), MakeScreenVertex(White, W, H, 1, 1)};
  WriteVertices(ScreenQuadBuffer, 0, ScreenQuad, 4);

  // Left unfilled; DrawLine writes both of its vertices on each call.
  LineBuffer = MakeBuffer(*D, 2, FVF_LITVERTEX, "Failed to create vertex buffer for line rendering");
}

// Null without a screen; the drawing helpers that check it then draw nothing.
gpu::TDevice* TZelvo3D_Render::Device() const { return Screen ? Screen->Device() : nullptr; }

// --- The scene pass ---

void TZelvo3D_Render::RenderCamera(TZelvo3D_Camera* ACamera) { RenderScene(ACamera, true, true, true, true, true, false); }

void TZelvo3D_Render::RenderScene(TZelvo3D_Camera* ACamera, bool Meshes, bool Static, bool WithTerrain, bool Sky,
                                  bool WithParticles, bool WithShadows) {
  gpu::TDevice* D = Device();
  // Nothing is drawn before Initialize has run, without a camera or without a device.
  if (!Ready || !ACamera || !D) return;
  // Shadow volumes are never asked for: no caller passes WithShadows.
  (void)WithShadows;
  Camera = ACamera;
  Camera->Apply(Screen);
  SetFilters();
  TriangleCount = 0;
  Textures->SetLightmapTexture(-1, -1);
  Textures->SetBlendMode(0);
  Fog->ApplyEnable(false);
  // Wireframe stops depth writes; solid mode turns culling off here because StaticPass sets each
  // object's own cull mode.
  if (Wireframe) {
    D->SetRenderState(TRenderState::FillMode, gpu::fillWireframe);
    D->SetRenderState(TRenderState::ZWriteEnable, false);
  } else {
    D->SetRenderState(TRenderState::FillMode, gpu::fillSolid);
    D->SetRenderState(TRenderState::CullMode, gpu::cullNone);
    D->SetRenderState(TRenderState::ZWriteEnable, true);
  }
  // Drawn first: SkyPass clears the depth buffer afterwards, so everything drawn later covers the
  // sky.
  if (Sky) SkyPass();

  // Read again after the static pass, and that later value is what the mesh, particle and icon
  // passes restore.
  gpu::TMatrix KeptWorld = D->GetTransform(gpu::TTransformState::World);
  Textures->SetLightmapTexture(-1, -1);
  if (!Wireframe) Fog->ApplyEnable(true);
  if (Static) StaticPass();

  ShadowMapper->ResetVertexCount();
  // Leaves lighting off with a white ambient, after the lights have been applied once with On.
  LightsOnOff(true);
  LightsOnOff(false);

  Camera->Apply(Screen);
  D->SetRenderState(TRenderState::Ambient, White);
  D->SetTextureStageState(0, gpu::TStageState::TexCoordIndex, 0);
  Textures->SetLightmapTexture(-1, -1);
  KeptWorld = D->GetTransform(gpu::TTransformState::World);
  if (WithTerrain) TerrainPass();
  if (Meshes) MeshesPass();
  D->SetTransform(gpu::TTransformState::World, KeptWorld);
  Textures->SetLightmapTexture(-1, -1);

  // Drawn after the solid passes; DrawEmitter turns depth writes off so particles do not hide one
  // another.
  if (WithParticles) ParticlePass();
  Fog->ApplyEnable(false);
  D->SetTransform(gpu::TTransformState::World, KeptWorld);

  // Each cell's edges go through DrawLine.
  if (ShowOctree) Octree->DebugDraw(*this);
  // The bones of every model would be drawn for ShowBones here; the model list is always empty.
  if (ShowEditorIcons) EditorIcons();
  D->SetTransform(gpu::TTransformState::World, KeptWorld);
}

void TZelvo3D_Render::SetFilters() {
  gpu::TDevice* D = Device();
  // Min and mag filters go on all eight sampler stages; the mip filter goes only on stage 0.
  for (uint32_t S = 0; S < 8; ++S) {
    D->SetSamplerState(S, gpu::TSamplerState::MinFilter, static_cast<uint32_t>(MinFilter));
    D->SetSamplerState(S, gpu::TSamplerState::MagFilter, static_cast<uint32_t>(MagFilter));
  }
  D->SetSamplerState(0, gpu::TSamplerState::MipFilter, static_cast<uint32_t>(MipFilter));
}

// --- Sky ---

float TZelvo3D_Render::SkyRadius() const {
  // A missing or unreadable radius takes in nothing: the pass then only clears the depth.
  std::string Text;
  double Radius = 0;
  // Called only from SkyPass, after its check that SkyDummy exists; a variable of "500" gives a
  // radius of 500.
  if (!SkyDummy->GetVar("Radius", Text) || !TryStrToFloat(Text, Radius)) return 0;
  return static_cast<float>(Radius);
}

void TZelvo3D_Render::SkyPass() {
  // Without a sky dummy the depth buffer is not cleared either.
  if (!ShowSky || !SkyDummy) return;
  gpu::TDevice* D = Device();
  const float Radius = SkyRadius();
  TZelvo3D_Camera* Previous = Camera;
  // The temporary camera keeps the view's rotation, projection and shake state but sits at the sky
  // dummy, so nearby sky objects are seen from the player's direction.
  auto Sky = std::make_unique<TZelvo3D_Camera>();
  Sky->Rotation = Previous->Rotation;
  Sky->FOV = Previous->FOV;
  Sky->NearPlane = Previous->NearPlane;
  Sky->FarPlane = Previous->FarPlane;
  Sky->ShakeAmount = Previous->ShakeAmount;
  Sky->ShakeFrequency1 = Previous->ShakeFrequency1;
  Sky->ShakeFrequency2 = Previous->ShakeFrequency2;
  Sky->ShakeFactor = Previous->ShakeFactor;
  Sky->ShakeOffset = Previous->ShakeOffset;
  Sky->ShakeClock1 = Previous->ShakeClock1;
  Sky->ShakeClock2 = Previous->ShakeClock2;
  Sky->ShakeClock3 = Previous->ShakeClock3;
  Sky->Position = SkyDummy->Position;
  Sky->Apply(Screen);
  // Swapped in because DrawMeshInstance and the emitter draw read Camera for LOD distance, culling
  // and facing; it is restored at the end.
  Camera = Sky.get();

  // Forces the first instance to bind its stream, since earlier draws may have changed it.
  LastMesh = -1;
  for (const auto& Info : Geometry->MeshList->MeshInfos)
    if (VectorDistance(Info->Position, Camera->Position) < Radius) DrawMeshInstance(*Info);
  D->SetFvf(FVF_LITVERTEX);
  for (const auto& Emitter : Particles->Emitters)
    if (VectorDistance(Emitter->Position, Camera->Position) < Radius) DrawEmitter(*Emitter);

  // Clears depth only when the screen has a depth buffer.
  if (Screen->ZBuffer()) D->Clear(gpu::clearZBuffer, 0, 1.0f, 0);
  Camera = Previous;
  Camera->Apply(Screen);
}

// --- Static objects ---

void TZelvo3D_Render::StaticPass() {
  gpu::TDevice* D = Device();
  // Records whether a lightmap was bound without its texture, for the unbinding after the loop.
  bool LightmapAlone = false;
  for (const auto& Object : Geometry->Objects) {
    if (!Object->IsDrawable()) continue;
    // With neither lighting nor textures there is no binding call, so whatever was bound before
    // stays.
    if (Lighting && UseTextures) {
      Textures->SetLightmapTexture(Object->TextureIndex, Object->LightmapIndex);
    } else if (UseTextures) {
      Textures->SetTexture(Object->TextureIndex);
    } else if (Lighting) {
      Textures->SetLightmapTexture(-1, Object->LightmapIndex);
      LightmapAlone = LightmapAlone || Object->LightmapIndex > -1;
    }
    // In wireframe mode the cullNone set by RenderScene stays.
    if (!Wireframe) D->SetRenderState(TRenderState::CullMode, static_cast<uint32_t>(Object->CullMode));
    // Per-object depth test, switched back on after the loop.
    D->SetRenderState(TRenderState::ZEnable, !Object->NoDepthTest);
    D->SetStreamSource(0, Object->VertexBuffer, 0, LightmapStride);
    D->SetFvf(FVF_LIGHTMAPVERTEX);
    DrawPrimitives(TPrimitiveType::TriangleList, 0, static_cast<uint32_t>(Object->TriangleCount()));
    TriangleCount += Object->TriangleCount();
  }
  D->SetRenderState(TRenderState::ZEnable, true);
  // A lightmap drawn alone sits on stage 0 while the texture list still counts -1 as bound, so
  // unbinding with -1 would leave it for the meshes: an index outside the list unbinds for real.
  if (LightmapAlone) Textures->SetTexture(-2);
}

// --- Terrain ---

void TZelvo3D_Render::TerrainPass() {
  gpu::TDevice* D = Device();
  // The wireframe branch turns lighting on, but the Lighting branch below runs afterwards and
  // replaces the lighting and vertex-colour states in both modes.
  D->SetFvf(FVF_LIGHTMAPVERTEX);
  if (Wireframe) {
    D->SetRenderState(TRenderState::FillMode, gpu::fillWireframe);
    D->SetRenderState(TRenderState::ZWriteEnable, false);
    D->SetRenderState(TRenderState::Lighting, true);
    D->SetRenderState(TRenderState::ColorVertex, false);
    D->SetRenderState(TRenderState::CullMode, gpu::cullNone);
  } else {
    D->SetRenderState(TRenderState::FillMode, gpu::fillSolid);
    D->SetRenderState(TRenderState::CullMode, gpu::cullCW);
    D->SetRenderState(TRenderState::ZWriteEnable, true);
  }
  if (Lighting) {
    // The terrain's vertex colours carry its lighting.
    D->SetRenderState(TRenderState::Lighting, false);
    D->SetRenderState(TRenderState::ColorVertex, true);
  } else {
    D->SetRenderState(TRenderState::Ambient, White);
    D->SetRenderState(TRenderState::Lighting, true);
    D->SetRenderState(TRenderState::ColorVertex, false);
  }
  // The render states are set even when there is no terrain engine.
  if (!Terrain) return;
  for (const auto& T : Terrain->Terrains)
    if (T->IsBuilt()) DrawTerrain(*T);
}

void TZelvo3D_Render::DrawTerrain(const TZelvo3D_Terrain& T) {
  gpu::TDevice* D = Device();
  const auto Triangles = static_cast<uint32_t>(T.GetTriangleCount());
  // With textures off the base layer uses the white system texture, not an unbound stage.
  Textures->SetTexture(UseTextures ? T.TextureIndex : SystemTextures[stWhite]);
  D->SetStreamSource(0, T.VertexBuffer, 0, LightmapStride);
  // The splat layers go over the base texture, each blended by the mode its texture binds with.
  DrawPrimitives(TPrimitiveType::TriangleList, 0, Triangles);
  // Each layer redraws the whole mesh and is counted again: 1000 triangles with two loaded layers
  // add 3000.
  TriangleCount += T.GetTriangleCount();
  if (!UseTextures || !T.UseSplat) return;
  for (const TZelvo3D_TerrainTexture& Layer : T.SplatTextures) {
    // A layer whose file failed is left out as a missing one is, not drawn untextured over the rest.
    if (!Textures->IsLoaded(Layer.TextureIndex)) continue;
    Textures->SetTexture(Layer.TextureIndex);
    DrawPrimitives(TPrimitiveType::TriangleList, 0, Triangles);
    TriangleCount += T.GetTriangleCount();
  }
}

// --- Mesh instances ---

void TZelvo3D_Render::MeshesPass() {
  if (Lighting) {
    // Lighting on uses the packed Ambient colour; lighting off sets a white, alpha-0 material
    // instead.
    LightsOnOff(true);
  } else {
    SetMaterial(WhiteNoAlpha, WhiteNoAlpha);
    LightsOnOff(false);
  }
  // Forces the first instance to bind its stream.
  LastMesh = -1;
  for (const auto& Info : Geometry->MeshList->MeshInfos) DrawMeshInstance(*Info);
  if (Lighting) LightsOnOff(false);
}

void TZelvo3D_Render::DrawMeshInstance(const TZelvo3D_MeshInfo& Info) {
  const TZelvo3D_MeshList& List = *Geometry->MeshList;
  // An index outside the mesh list, or a mesh with no levels, draws nothing.
  if (Info.MeshIndex < 0 || Info.MeshIndex >= List.MeshCount()) return;
  const TZelvo3D_Mesh& Mesh = *List.Meshes[static_cast<size_t>(Info.MeshIndex)];
  if (Mesh.LODCount() == 0) return;
  // Distance is measured from the current Camera, which during SkyPass is the sky camera.
  const int LOD = Mesh.PickLOD(VectorDistance(Info.Position, Camera->Position));
  if (!Info.IsVisible()) return;
  // The cull radius depends on the level, so the level is picked before this test.
  if (!Camera->Frustum.SphereInside(Info.Position, Info.CullRadius(LOD))) return;
  const TZelvo3D_Object& Object = *Mesh.LODs[static_cast<size_t>(LOD)].Object;
  // A level without a vertex buffer (no triangles, or none could be made) has nothing to draw.
  if (!Object.VertexBuffer) return;

  gpu::TDevice* D = Device();
  // Cull mode, vertex format and stream are reset only when mesh or level change, so runs of the
  // same mesh share them; the cull mode always comes from level 0.
  if (Info.MeshIndex != LastMesh || LOD != LastLOD) {
    D->SetRenderState(TRenderState::CullMode, static_cast<uint32_t>(Mesh.LODs[0].Object->CullMode));
    D->SetFvf(FVF_LITVERTEX);
    D->SetStreamSource(0, Object.VertexBuffer, 0, LitStride);
    LastMesh = Info.MeshIndex;
    LastLOD = LOD;
  }
  // With textures off the binding is cleared, which also leaves BoundShader with nothing to find.
  Textures->SetTexture(UseTextures ? Info.TextureIndex : -1);
  SetMaterial(BoundIsMultiTexture() ? OpaqueWhite : WhiteNoAlpha, Ambient);
  TZelvo3D_Matrix World;
  Info.GetWorldMatrix(World);
  SetWorld(World);
  DrawPrimitives(TPrimitiveType::TriangleList, 0, static_cast<uint32_t>(Object.TriangleCount()));
  TriangleCount += Object.TriangleCount();
}

bool TZelvo3D_Render::BoundIsMultiTexture() const {
  // -1 or an index outside the list counts as not a multi-texture.
  const int Index = Textures->GetCurrentIndex();
  return Index >= 0 && Index < Textures->Count() && Textures->Textures[static_cast<size_t>(Index)]->Kind == 1;
}

// --- Particles ---

void TZelvo3D_Render::ParticlePass() {
  // The format DrawEmitter's quads use.
  Device()->SetFvf(FVF_LITVERTEX);
  for (const auto& Emitter : Particles->Emitters) DrawEmitter(*Emitter);
}

void TZelvo3D_Render::DrawEmitter(const TZelvo3D_ParticleEmitter& Emitter) {
  gpu::TDevice* D = Device();
  D->SetRenderState(TRenderState::ZWriteEnable, false);
  D->SetRenderState(TRenderState::CullMode, gpu::cullNone);
  D->SetRenderState(TRenderState::Lighting, true);
  D->SetRenderState(TRenderState::FillMode, gpu::fillSolid);
  SetMaterial(WhiteNoAlpha, WhiteNoAlpha);
  // The binding is cleared before the emitter's own texture is bound.
  Textures->SetTexture(-1);
  Textures->SetTexture(Emitter.TextureIndex);
  // Only types 0 and 2 are drawn here; any other type gets only the state changes.
  if (Emitter.ParticleType == 0 || Emitter.ParticleType == 2) {
    // Binding may have switched depth writes back on.
    Textures->SetBlendMode(Emitter.BlendMode);
    D->SetRenderState(TRenderState::ZWriteEnable, false);
    if (Emitter.ParticleType == 0) DrawBillboards(Emitter);
    else DrawRibbons(Emitter);
  }
  // Unbinds and leaves lighting off with a white ambient for the passes that follow.
  Textures->SetTexture(-1);
  D->SetRenderState(TRenderState::Ambient, White);
  D->SetRenderState(TRenderState::Lighting, false);
}

void TZelvo3D_Render::DrawBillboards(const TZelvo3D_ParticleEmitter& Emitter) {
  gpu::TDevice* D = Device();
  for (const TZelvo3D_Particle& P : Emitter.Particles) {
    if (!P.Alive) continue;
    // With lighting on, the particle's colour reaches the quad through the ambient state; colour
    // 255,128,0 gives 0xFFFF8000.
    D->SetRenderState(TRenderState::Ambient, PackColor255(P.Color.R, P.Color.G, P.Color.B));
    // Taking the camera's X and Y rotation turns the quad to face the camera, while the particle's
    // own Z spin is kept.
    DrawQuad(P.Position, MakeVector(Camera->Rotation.x, Camera->Rotation.y, P.Rotation.z), P.Scale);
  }
}

void TZelvo3D_Render::DrawRibbons(const TZelvo3D_ParticleEmitter& Emitter) {
  gpu::TDevice* D = Device();
  const auto& Slots = Emitter.Particles;
  const TZelvo3D_Vector Zero{}, One{1, 1, 1};
  for (const TZelvo3D_Particle& P : Slots) {
    // A Next of -1, or one outside the slots, links to nothing.
    if (P.Next < 0 || P.Next >= static_cast<int>(Slots.size())) continue;
    const TZelvo3D_Particle& N = Slots[static_cast<size_t>(P.Next)];
    if (!P.Alive || !N.Alive) continue;
    // Only Scale.x sets the ribbon's width: P at y 10 with scale 2 gives corners at y 12 and 8.
    const float S = P.Scale.x, T = N.Scale.x;
    // U runs from 1 at the older particle to 0 at the newer one, and V from 0 at the top to 1 at
    // the bottom.
    const TZelvo3D_QuadCorners Quad{{{P.Position.x, P.Position.y + S, P.Position.z},
                                     {P.Position.x, P.Position.y - S, P.Position.z},
                                     {N.Position.x, N.Position.y + T, N.Position.z},
                                     {N.Position.x, N.Position.y - T, N.Position.z}},
                                    {1, 1, 0, 0},
                                    {0, 1, 0, 1}};
    // A segment takes the colour of the particle it leads to.
    D->SetRenderState(TRenderState::Ambient, PackColor255(N.Color.R, N.Color.G, N.Color.B));
    // The corners are already in world space; they are passed with zero position and rotation and
    // unit scale.
    DrawQuadUV(Quad, Zero, Zero, One);
  }
}

// --- Editor icons ---

void TZelvo3D_Render::EditorIcons() {
  gpu::TDevice* D = Device();
  // Icons before the lights are drawn unlit, in their texture's colour.
  LightsOnOff(false);
  D->SetFvf(FVF_LITVERTEX);
  // DrawIcon relies on this stream and these states being set here.
  D->SetStreamSource(0, IconBuffer, 0, LitStride);
  D->SetRenderState(TRenderState::CullMode, gpu::cullNone);
  D->SetRenderState(TRenderState::FillMode, gpu::fillSolid);
  const TZelvo3D_Vector IconScale{IconSize, IconSize, IconSize};
  if (Triggers)
    for (const auto& Trigger : Triggers->Triggers) DrawIcon(SystemTextures[stTrigger], Trigger->Position, IconScale);
  for (const auto& Emitter : Particles->Emitters) DrawIcon(SystemTextures[stEmitter], Emitter->Position, IconScale);
  if (Sound)
    for (const auto& Info : Sound->Infos) DrawIcon(SystemTextures[stSound], Info->Position, IconScale);
  // Dummies use their own texture and scale instead of the shared icon size.
  for (const auto& Dummy : Dummies->Dummys) DrawIcon(Dummy->TextureIndex, Dummy->Position, Dummy->Scale);
  D->SetRenderState(TRenderState::Lighting, true);
  // Lighting on with a white material lets each light's icon take that light's colour from the
  // ambient state.
  SetMaterial(OpaqueWhite, OpaqueWhite);
  for (int I = 0; I < Lights->Count(); ++I) {
    const TZelvo3D_Light& Light = *Lights->Items(I);
    D->SetRenderState(TRenderState::Ambient, PackColor255(Light.R, Light.G, Light.B));
    DrawIcon(SystemTextures[stLight], Light.Position, IconScale);
  }
  D->SetRenderState(TRenderState::Ambient, White);
  D->SetRenderState(TRenderState::Lighting, false);
}

void TZelvo3D_Render::DrawIcon(int TextureIndex, const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Scale) {
  Textures->SetTexture(TextureIndex);
  // Uses the camera's rotation so the quad faces it; icons are not added to TriangleCount.
  SetWorld(MakeWorldMatrix(Position, Camera->Rotation, Scale));
  DrawPrimitives(TPrimitiveType::TriangleStrip, 0, 2);
}

// --- Drawing services ---

void TZelvo3D_Render::LightsOnOff(bool On) {
  if (gpu::TDevice* D = Device()) {
    // On gives the packed Ambient colour; off gives white so unlit draws keep their full colour.
    D->SetRenderState(TRenderState::Ambient, On ? PackColor(Ambient) : White);
    D->SetRenderState(TRenderState::Lighting, On);
  }
  // The lights list is told as well, when there is one.
  if (Lights) Lights->Apply(On);
}

void TZelvo3D_Render::SetMaterial(const TZelvo3D_ColorValue& Diffuse, const TZelvo3D_ColorValue& AmbientColour) {
  gpu::TDevice* D = Device();
  if (!D) return;
  gpu::TMaterial Material;
  Material.Diffuse = DeviceColour(Diffuse);
  Material.Ambient = DeviceColour(AmbientColour);
  D->SetMaterial(Material);
}

TZelvo3D_Shader* TZelvo3D_Render::BoundShader() const {
  if (!Textures || !Shaders) return nullptr;
  const int Index = Textures->GetCurrentIndex();
  if (Index < 0 || Index >= Textures->Count()) return nullptr;
  // dynamic_cast gives null for plain textures, which then have no shader.
  const auto* Multi = dynamic_cast<const TZelvo3D_MultiTexture*>(Textures->Textures[static_cast<size_t>(Index)].get());
  if (!Multi || Multi->ShaderIndex < 0 || Multi->ShaderIndex >= Shaders->Count()) return nullptr;
  TZelvo3D_Shader* Shader = Shaders->Shaders[static_cast<size_t>(Multi->ShaderIndex)].get();
  // A shader that is not ready falls back to a plain draw.
  return Shader->IsReady() ? Shader : nullptr;
}

void TZelvo3D_Render::DrawPrimitives(TPrimitiveType Type, uint32_t StartVertex, uint32_t Count) {
  gpu::TDevice* D = Device();
  if (!D) return;
  TZelvo3D_Shader* Shader = BoundShader();
  uint32_t Passes = 0;
  // No shader, or a failing Begin, gives one plain draw.
  if (!Shader || gpu::Failed(Shader->Effect->Begin(Passes))) {
    D->DrawPrimitive(Type, StartVertex, Count);
    return;
  }
  // Every pass Begin reports draws the same primitives; with zero passes nothing is drawn, but End
  // is still called.
  for (uint32_t Pass = 0; Pass < Passes; ++Pass) {
    Shader->Effect->BeginPass(Pass);
    D->DrawPrimitive(Type, StartVertex, Count);
    Shader->Effect->EndPass();
  }
  Shader->Effect->End();
}

void TZelvo3D_Render::SetWorld(const TZelvo3D_Matrix& Matrix) {
  Device()->SetTransform(gpu::TTransformState::World, DeviceMatrix(Matrix));
}

void TZelvo3D_Render::DrawLine(const TZelvo3D_Vector& From, const TZelvo3D_Vector& To,
                               const TZelvo3D_ColorValue& Colour) {
  gpu::TDevice* D = Device();
  if (!D || !Textures) return;
  // Channels above 1 clamp, so the tree's 255 root colour becomes white.
  const uint32_t Packed = PackColor(Colour);
  const TZelvo3D_LitVertex Line[2] = {MakeLitVertex(Packed, From.x, From.y, From.z, 0, 0),
                                      MakeLitVertex(Packed, To.x, To.y, To.z, 1, 1)};
  if (!WriteVertices(LineBuffer, 0, Line, 2)) return;
  // Lines are drawn untextured and straight through the device, outside any shader, and are not
  // counted.
  Textures->SetTexture(-1);
  D->SetStreamSource(0, LineBuffer, 0, LitStride);
  D->SetFvf(FVF_LITVERTEX);
  D->SetRenderState(TRenderState::CullMode, gpu::cullNone);
  D->DrawPrimitive(TPrimitiveType::LineList, 0, 1);
}

void TZelvo3D_Render::DrawQuad(const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Rotation,
                               const TZelvo3D_Vector& Scale) {
  gpu::TDevice* D = Device();
  if (!D || !IconBuffer) return;
  // Draws from vertex 0, the fixed unit quad, scaled and turned by the world matrix.
  D->SetStreamSource(0, IconBuffer, 0, LitStride);
  D->SetRenderState(TRenderState::CullMode, gpu::cullNone);
  SetWorld(MakeWorldMatrix(Position, Rotation, Scale));
  DrawPrimitives(TPrimitiveType::TriangleStrip, 0, 2);
  TriangleCount += 2;
}

void TZelvo3D_Render::DrawQuadUV(const TZelvo3D_QuadCorners& Quad, const TZelvo3D_Vector& Position,
                                 const TZelvo3D_Vector& Rotation, const TZelvo3D_Vector& Scale) {
  gpu::TDevice* D = Device();
  if (!D) return;
  TZelvo3D_LitVertex Corners[4];
  for (int I = 0; I < 4; ++I) {
    const TZelvo3D_Vector& P = Quad.Corners[I];
    Corners[I] = MakeLitVertex(White, P.x, P.y, P.z, Quad.U[I], Quad.V[I]);
  }
  // Written into vertices 4..7 so the unit quad in 0..3 stays intact for DrawQuad and DrawIcon;
  // the strip then starts at vertex 4.
  if (!WriteVertices(IconBuffer, 4, Corners, 4)) return;
  D->SetStreamSource(0, IconBuffer, 0, LitStride);
  D->SetRenderState(TRenderState::CullMode, gpu::cullNone);
  SetWorld(MakeWorldMatrix(Position, Rotation, Scale));
  DrawPrimitives(TPrimitiveType::TriangleStrip, 4, 2);
  TriangleCount += 2;
}

}  // namespace zelvo
