#include "engine/core/Zelvo3DEngine.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>

#include "engine/core/Zelvo3DAttachList.h"
#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DDummyActor.h"
#include "engine/core/Zelvo3DDummyAssign.h"
#include "engine/core/Zelvo3DFog.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DLightmapper.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DMapProperties.h"
#include "engine/core/Zelvo3DModels.h"
#include "engine/core/Zelvo3DParticles.h"
#include "engine/core/Zelvo3DShader.h"
#include "engine/core/Zelvo3DTerrain.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DVertexDefs.h"
#include "engine/ostrel/OstrelScreen.h"
#include "engine/services/Zelvo3DGUI.h"
#include "engine/services/Zelvo3DInput.h"
#include "engine/services/Zelvo3DMusic.h"
#include "engine/services/Zelvo3DNetwork.h"
#include "engine/services/Zelvo3DPhysics.h"
#include "engine/services/Zelvo3DScripts.h"
#include "engine/services/Zelvo3DSound.h"
#include "engine/services/Zelvo3DTrigger.h"
#include "platform/net/Net.h"
#include "platform/os/Clock.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Files.h"
#include "platform/os/Forms.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

TZelvo3D_Engine* Zelvo3D_Engine = nullptr;

namespace {

constexpr uint8_t NoBlock = 1;

// The screen copy and the glow's two images, made and found by these names.
constexpr const char* ScreenTextureName = "@System\\$SCREEN_TEXTURE";
constexpr const char* Blur1Name = "@System\\$HDR_BLUR1";
constexpr const char* Blur2Name = "@System\\$HDR_BLUR2";
// The glow's images keep this size whatever the screen's.
constexpr int GlowSize = 512;
// Blend modes of the texture list used by the glow.
constexpr int BlendAdd = 1;
constexpr int BlendSoft = 3;
constexpr int BlendMultiply = 5;

// The block tags of a map and the kind numbers their readers go by.
struct TBlockTag {
  std::string_view Tag;
  uint8_t Kind;
};
constexpr TBlockTag BlockTags[] = {
    {"{?MAPINFO", 0}, {"{?OBJECT", 2},   {"{?MESHLIST", 4}, {"{?TRIGGERS", 5}, {"{?LIGHTS", 6}, {"{?EMITTERS", 7},
    {"{?SOUNDS", 8},  {"{?TERRAIN", 11}, {"{?DUMMYS", 10},  {"{?SCRIPT", 3},   {"{?TEXTURE", 9}, {"{?FOG", 12},
};

// The kind of a header line, NoBlock for any other line.
uint8_t BlockKindOf(std::string_view Line) {
  if (Line.size() < 2 || Line[0] != '{' || Line[1] != '?') return NoBlock;
  for (const TBlockTag& Tag : BlockTags)
    if (Line == Tag.Tag) return Tag.Kind;
  return NoBlock;
}

// The tag of a kind without its "{?", as a player finds it in the file.
std::string_view TagName(uint8_t Kind) {
  for (const TBlockTag& Tag : BlockTags)
    if (Tag.Kind == Kind) return Tag.Tag.substr(2);
  return {};
}

// The lines NextLine finds in Text: a break each LF and each CR without an LF after it, and one
// more for a last line without a break (the last character either ends the last line or is in it).
// Counted in runs of bytes short enough for a byte counter, which the compiler vectorises.
size_t LineCount(std::string_view Text) {
  if (Text.empty()) return 0;
  const auto* T = reinterpret_cast<const unsigned char*>(Text.data());
  const size_t Last = Text.size() - 1;
  size_t Breaks = 0;
  for (size_t Start = 0; Start < Last;) {
    const size_t End = std::min(Last, Start + 255);
    uint8_t Run = 0;
    for (size_t I = Start; I < End; ++I)
      Run += static_cast<uint8_t>((T[I] == '\n') | ((T[I] == '\r') & (T[I + 1] != '\n')));
    Breaks += Run;
    Start = End;
  }
  return Breaks + 1;
}

// Clears a flag on every way out of a scope.
class TFlagScope {
public:
  explicit TFlagScope(bool& AFlag) : FFlag(AFlag) { FFlag = true; }
  ~TFlagScope() { FFlag = false; }
  TFlagScope(const TFlagScope&) = delete;
  TFlagScope& operator=(const TFlagScope&) = delete;

private:
  bool& FFlag;
};

}  // namespace

// --- Construction and device set-up ---

TZelvo3D_Engine::TZelvo3D_Engine(TComponent* Owner, const std::string& ABasePath) {
  Ready = false;
  if (Zelvo3DLogForm) Zelvo3DLogForm->CreateConsole();
  LightmapsAfterLoad = ScriptsAfterLoad = State13 = MapMusicAfterLoad = PhysicsAfterLoad = false;
  PhysicsEveryFrame = true;
  Ambient = {};
  BlurPasses = 2;
  BasePath = ABasePath;
  if (BasePath.empty() || (BasePath.back() != '\\' && BasePath.back() != '/')) BasePath += '\\';
  InitVertexFormats();
  CreateSubObjects(Owner);
}

TZelvo3D_Engine::~TZelvo3D_Engine() {
  FAlive.reset();
  MapProperties.reset();
  Fog.reset();
  Network.reset();
  Input.reset();
  Scripts.reset();
  GUI.reset();
  Terrain.reset();
  Lightmapper.reset();
  AttachList.reset();
  Lights.reset();
  Music.reset();
  Models.reset();
  Sound.reset();
  Physics.reset();
  Dummies.reset();
  Triggers.reset();
  Particles.reset();
  Render.reset();
  Geometry.reset();
  Shaders.reset();
  Textures.reset();
  CameraList.reset();
  Camera.reset();
  if (Zelvo3D_Engine == this) Zelvo3D_Engine = nullptr;
}

void TZelvo3D_Engine::CreateSubObjects(TComponent* Owner) {
  Screen = NewComponent<TOstrelScreen>(Owner);
  Camera = std::make_unique<TZelvo3D_Camera>();
  CameraList = std::make_unique<TZelvo3D_CameraList>();
  Textures = std::make_unique<TZelvo3D_Textures>(BasePath);
  Shaders = std::make_unique<TZelvo3D_ShaderList>(BasePath);
  Geometry = std::make_unique<TZelvo3D_Geometry>(BasePath);
  Render = std::make_unique<TZelvo3D_Render>();
  Particles = std::make_unique<TZelvo3D_ParticleEngine>();
  Triggers = std::make_unique<TZelvo3D_TriggerList>();
  Dummies = std::make_unique<TZelvo3D_DummyActorList>();
  Physics = std::make_unique<TZelvo3D_Physics>();
  Sound = std::make_unique<TZelvo3D_Sound>(Owner, BasePath);
  Models = std::make_unique<TZelvo3D_ModelList>();
  Music = std::make_unique<TZelvo3D_Music>(BasePath, Owner);
  Lights = std::make_unique<TZelvo3D_Lights>();
  AttachList = std::make_unique<TZelvo3D_AttachList>();
  Lightmapper = std::make_unique<TZelvo3D_Lightmapper>(Owner);
  Terrain = std::make_unique<TZelvo3D_TerrainEngine>();
  GUI = std::make_unique<TZelvo3D_GUI>();
  Scripts = std::make_unique<TZelvo3D_ScriptList>(Owner, BasePath);
  Input = std::make_unique<TZelvo3D_Input>(Owner);
  Network = std::make_unique<TZelvo3D_Network>();
  Fog = std::make_unique<TZelvo3D_Fog>();
  MapProperties = std::make_unique<TZelvo3D_MapProperties>();
}

void TZelvo3D_Engine::InitDevice(TWindowHandle WindowHandle, int Width, int Height, int Bpp) {
  WriteLog("Initializing Zelvo3D v0.9 (DX9.2006)");
  Screen->SetWindow(WindowHandle);
  Screen->SetWidth(Width);
  Screen->SetHeight(Height);
  Screen->SetBpp(Bpp);
  // The screen lives with its window and may outlast this object.
  std::weak_ptr<bool> Alive = FAlive;
  Screen->OnUnInit = [this, Alive](TObject*) {
    if (Alive.lock()) ReleaseTextures();
  };
  Screen->EngineReleaseRenderTargets = [this, Alive] {
    if (Alive.lock()) Textures->ReleaseRenderTargets();
  };
  Screen->EngineRestoreRenderTargets = [this, Alive] {
    if (Alive.lock()) Textures->RestoreRenderTargets();
  };
  Screen->Initialize();
  Screen->SetRenderMode(TRenderMode::rmHardware);
  ReadDeviceCaps();
  WireSubObjects();
  Ready = true;
}

void TZelvo3D_Engine::WireSubObjects() {
  Textures->Initialize(Screen, Shaders.get());
  CameraList->SetTextures(Textures.get());
  Geometry->Initialize(Screen, Textures.get(), Physics->World.get());
  Sound->Initialize();
  Music->Initialize();
  Particles->SetMeshList(Geometry->MeshList.get());
  Triggers->SetScriptList(Scripts.get());
  Physics->Initialize(Geometry.get(), Terrain.get());
  Lights->SetScreen(Screen);
  Terrain->Initialize(Screen, Lights.get());
  Shaders->SetScreen(Screen);
  Lightmapper->Initialize(Lights.get(), Geometry.get(), Screen, Textures.get());
  GUI->Initialize(Textures.get(), Screen, Render.get());
  Render->Initialize(Screen, Textures.get(), Triggers.get(), Geometry.get(), Particles.get(), Models.get(),
                     Lights.get(), Sound.get(), Terrain.get(), Dummies.get(), Shaders.get(), Fog.get());
  Input->Initialize();
}

void TZelvo3D_Engine::ReadDeviceCaps() {
  if (gpu::TDevice* Device = Screen->Device()) Device->GetDeviceCaps(Caps);
}

// --- The frame ---

bool TZelvo3D_Engine::BeginFrame() {
  if (Screen->InScene) return false;
  Screen->BeginScene();
  if (!Screen->InScene) {
    Input->ClearPressed();  // no Update polls in a skipped frame
    return false;
  }
  Camera->Apply(Screen);
  Camera->ApplyProjection(Screen);
  Screen->Clear(0, 0, 0, 255);
  Textures->ResetStages();
  return true;
}

void TZelvo3D_Engine::Update(float DeltaTime) {
  if (InUpdate) return;
  if (Loading || !Ready) {
    // The polls do not run, so no press may be seen again next frame.
    Input->ClearPressed();
    return;
  }
  TFlagScope Running(InUpdate);
  Input->Update();

  const int64_t T0 = PerformanceCounter();
  Scripts->Update(DeltaTime);
  const int64_t ScriptsDone = PerformanceCounter();
  ScriptTicks = ScriptsDone - T0;
  if (PhysicsEveryFrame) Physics->Update(DeltaTime * 10);
  AttachList->Update();
  PhysicsTicks = PerformanceCounter() - ScriptsDone;

  Textures->SetTexture(-1);
  if (!Screen->IsReady()) return;

  const int64_t RenderStart = PerformanceCounter();
  GUI->ApplyCamera();
  Textures->Animate(DeltaTime);
  Textures->SetLightmapTexture(-1, -1);
  Particles->Update(DeltaTime);
  Render->Ambient = Ambient;
  CameraList->Update(DeltaTime);
  ClearDepth();
  Camera->UpdateShake(DeltaTime);
  Render->RenderCamera(Camera.get());
  TriangleCount = Render->GetTriangleCount();
  const int64_t PostStart = PerformanceCounter();
  RenderTicks = PostStart - RenderStart;

  DrawScreenEffects();
  Textures->SetLightmapTexture(-1, -1);
  GUI->Render();
  const int64_t PostDone = PerformanceCounter();
  PostTicks = PostDone - PostStart;
  FrameTicks = PostDone - T0;

  LoopMusic();
}

void TZelvo3D_Engine::ClearDepth() {
  // 1.0 is the farthest depth the device keeps; anything beyond would only be clamped to it.
  gpu::TDevice* Device = Screen->Device();
  if (Device && Screen->ZBuffer()) Device->Clear(gpu::clearZBuffer, 0, 1.0f, 0);
}

void TZelvo3D_Engine::DrawScreenEffects() {
  if (!ScreenTextureOn || !Screen->Device()) return;
  CopyScreen();
  if (!GlowOn) return;
  GUI->ApplyCamera();
  DrawContrastImage();
  if (DrawGlowImage()) AddGlow();
}

TZelvo3D_RenderTarget* TZelvo3D_Engine::RenderTargetAt(int Index) const {
  if (Index < 0 || Index >= Textures->Count()) return nullptr;
  return dynamic_cast<TZelvo3D_RenderTarget*>(Textures->Textures[static_cast<size_t>(Index)].get());
}

void TZelvo3D_Engine::CopyScreen() {
  TZelvo3D_RenderTarget* Copy = RenderTargetAt(ScreenTextureIndex);
  gpu::TDevice* Device = Screen->Device();
  if (!Copy || !Copy->Texture || !Device) return;
  gpu::PSurface Frame, Level;
  Device->GetRenderTarget(0, Frame);
  Copy->Texture->GetSurfaceLevel(0, Level);
  // Opaque, as from a back buffer without alpha: the contrast image blends the copy by its alpha.
  if (Frame && Level) Device->CopySurface(Frame, Level, true);
}

void TZelvo3D_Engine::DrawContrastImage() {
  TZelvo3D_RenderTarget* Contrast = RenderTargetAt(Blur2Index);
  if (!Contrast || !Contrast->BeginRender()) return;
  Contrast->Clear();
  GUI->DrawScreenTexture(ScreenTextureIndex);
  Textures->SetTexture(ScreenTextureIndex);
  Textures->SetBlendMode(BlendMultiply);
  for (int64_t I = 0; I <= ContrastPasses; ++I) GUI->DrawScreenQuad(0, 0, 100, 100);
  Contrast->EndRender();
}

bool TZelvo3D_Engine::DrawGlowImage() {
  TZelvo3D_RenderTarget* Glow = RenderTargetAt(Blur1Index);
  gpu::TDevice* Device = Screen->Device();
  if (!Glow || !Device || !Glow->BeginRender()) return false;
  Glow->Clear();
  Textures->SetTexture(Blur2Index);
  Textures->SetBlendMode(BlendSoft);
  for (int32_t I = 0; I < BlurPasses; ++I) GUI->DrawScreenQuad(-0.3f, -0.3f, 100, 100);
  Textures->SetTexture(Blur1Index);
  Textures->SetBlendMode(BlendSoft);
  // The image spreads itself, read from a copy: a texture cannot be read while it is drawn into.
  if (BlurPasses > 0 && CopyGlowImage(*Device, *Glow)) {
    Device->SetTexture(0, FGlowCopy);
    for (int64_t I = 1; I <= BlurPasses; ++I) {
      const float U = static_cast<float>(I) * 0.1f;
      GUI->DrawScreenQuad(U, 0, 100 + U, 100);
      GUI->DrawScreenQuad(0, U, 100, 100 + U);
      GUI->DrawScreenQuad(0, -U, 100, 100 - U);
      GUI->DrawScreenQuad(-U, 0, 100 - U, 100);
    }
    Device->SetTexture(0, Glow->Texture);  // what the texture list has bound
  }
  Glow->EndRender();
  return true;
}

void TZelvo3D_Engine::AddGlow() {
  Textures->SetTexture(Blur1Index);
  Textures->SetBlendMode(BlendAdd);
  GUI->DrawScreenQuad(-0.01f, -0.01f, 100.02f, 100.02f);
}

bool TZelvo3D_Engine::CopyGlowImage(gpu::TDevice& Device, TZelvo3D_RenderTarget& Glow) {
  if (!FGlowCopy && gpu::Failed(Device.CreateTexture(GlowSize, GlowSize, 1, gpu::usageRenderTarget,
                                                     gpu::TFormat::A8R8G8B8, gpu::TPool::Default, FGlowCopy))) {
    FGlowCopy.reset();
    return false;
  }
  gpu::PSurface Copy;
  FGlowCopy->GetSurfaceLevel(0, Copy);
  return Copy && Glow.Surface && !gpu::Failed(Device.CopySurface(Glow.Surface, Copy, false));
}

void TZelvo3D_Engine::LoopMusic() {
  if (!Music->Enabled) return;
  Music->LogNotes();  // what the stream decoders said since the last frame
  for (int I = 0; I <= Music->LastSongIndex(); ++I)
    if (Music->GetLoop(I) && !Music->IsPlaying(I)) Music->PlaySong(I);
}

void TZelvo3D_Engine::EndFrame() {
  Screen->EndScene();
  RunDeferred();
}

void TZelvo3D_Engine::GetTimes(int64_t& ARender, int64_t& AScripts, int64_t& APhysics, int64_t& AFrame) const {
  ARender = RenderTicks;
  AScripts = ScriptTicks;
  APhysics = PhysicsTicks;
  AFrame = FrameTicks;
}

// --- Clearing and resetting ---

void TZelvo3D_Engine::Clear() {
  // Map scripts started by a load free nothing the loader still uses: a script that clears and
  // loads the next map there must find its clear done before the load, as in its RUN.
  if (FLoadDepth > FScriptStepDepth) {
    AfterLoading([this] { Clear(); });
    return;
  }
  ClearScene();
}

void TZelvo3D_Engine::ClearScene() {
  ++FClears;
  Geometry->Clear();
  Textures->Clear();
  Physics->Reset();
  AttachList->Clear();
  CameraList->Clear();
  Lights->Clear();
  Particles->Clear();
  Triggers->Clear();
  Scripts->DeleteMapScripts(false);
  Dummies->Clear();
  // The texture list is empty now: the screen copy and glow targets are made again.
  SetScreenTexture(ScreenTextureOn);
  SetGlow(GlowOn, BlurPasses, ContrastPasses);
  Sound->Clear();
  Music->StopAll();
  Terrain->Clear();
  Models->Clear();
  MapProperties->Clear();
  GUI->Clear();
  Fog->Reset();
  Render->LoadSystemTextures();
}

void TZelvo3D_Engine::ResetDevice() {
  Textures->ReleaseRenderTargets();
  Screen->Reset();
  Textures->RestoreRenderTargets();
  SetScreenTexture(ScreenTextureOn);
  SetGlow(GlowOn, BlurPasses, ContrastPasses);
  Fog->Apply();
}

void TZelvo3D_Engine::ReleaseTextures() {
  Textures->ReleaseRenderTargets();
  FGlowCopy.reset();  // made again by the next glow
}

// --- Engine states ---

void TZelvo3D_Engine::SetState(uint8_t State, int32_t Value) {
  const bool On = Value == 1;
  switch (State & 0x7F) {
    case esWireframe: Render->Wireframe = On; break;
    case esLighting: Render->Lighting = On; break;
    case esTextures: Render->UseTextures = On; break;
    case esEditorIcons: Render->ShowEditorIcons = On; break;
    case esSkyPass: Render->ShowSky = On; break;
    case esBones: Render->ShowBones = On; break;
    case esOctree: Render->ShowOctree = On; break;
    case esMinFilter: Render->MinFilter = Value; break;
    case esMagFilter: Render->MagFilter = Value; break;
    case esMipFilter: Render->MipFilter = Value; break;
    case esScreenTexture: SetScreenTexture(On); break;
    case esStartScripts: ScriptsAfterLoad = On; break;
    case esLightmaps: LightmapsAfterLoad = On; break;
    case esState13: State13 = On; break;
    case esMapMusic: MapMusicAfterLoad = On; break;
    case esBuildPhysics: PhysicsAfterLoad = On; break;
    case esPhysics: PhysicsEveryFrame = On; break;
    case esBlurPasses: BlurPasses = Value; break;
    case esContrastPasses: ContrastPasses = Value; break;
    case esGlow: SetGlow(On, BlurPasses, ContrastPasses); break;
    case esFullScreen:
      if (On != Screen->FullScreen()) Screen->ToggleFullScreen();
      break;
    default: break;
  }
}

int32_t TZelvo3D_Engine::GetState(uint8_t State) const {
  switch (State & 0x7F) {
    case esWireframe: return Render->Wireframe;
    case esLighting: return Render->Lighting;
    case esTextures: return Render->UseTextures;
    case esEditorIcons: return Render->ShowEditorIcons;
    case esSkyPass: return Render->ShowSky;
    case esBones: return Render->ShowBones;
    case esOctree: return Render->ShowOctree;
    case esMinFilter: return Render->MinFilter;
    case esMagFilter: return Render->MagFilter;
    case esMipFilter: return Render->MipFilter;
    case esScreenTexture: return ScreenTextureOn;
    case esStartScripts: return ScriptsAfterLoad;
    case esLightmaps: return LightmapsAfterLoad;
    case esState13: return State13;
    case esMapMusic: return MapMusicAfterLoad;
    case esBuildPhysics: return PhysicsAfterLoad;
    case esPhysics: return PhysicsEveryFrame;
    case esBlurPasses: return BlurPasses;
    case esContrastPasses: return ContrastPasses;
    case esGlow: return GlowOn;
    case esFullScreen: return Screen->FullScreen();
    default: return 0;
  }
}

// --- Drawing services ---

void TZelvo3D_Engine::DrawLine(const TZelvo3D_Vector& From, const TZelvo3D_Vector& To,
                               const TZelvo3D_ColorValue& Colour) {
  Render->DrawLine(From, To, Colour);
}

void TZelvo3D_Engine::DrawQuad(const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Rotation,
                               const TZelvo3D_Vector& Scale) {
  Render->DrawQuad(Position, Rotation, Scale);
}

void TZelvo3D_Engine::DrawQuadUV(const TZelvo3D_QuadCorners& Corners, const TZelvo3D_Vector& Position,
                                 const TZelvo3D_Vector& Rotation, const TZelvo3D_Vector& Scale) {
  Render->DrawQuadUV(Corners, Position, Rotation, Scale);
}

void TZelvo3D_Engine::RenderFromCamera(TZelvo3D_Camera* ACamera) { Render->RenderCamera(ACamera); }

void TZelvo3D_Engine::SetSkyDummy(TZelvo3D_DummyActor* Dummy) { Render->SkyDummy = Dummy; }

void TZelvo3D_Engine::SetScreenTexture(bool On) {
  ScreenTextureOn = On;
  if (On) ScreenTextureIndex = MakeSystemTarget(ScreenTextureName, Screen->Width(), Screen->Height());
}

void TZelvo3D_Engine::SetGlow(bool On, int32_t ABlurPasses, int32_t AContrastPasses) {
  GlowOn = On;
  BlurPasses = ABlurPasses;
  ContrastPasses = AContrastPasses;
  if (!On) return;
  SetScreenTexture(true);
  Blur1Index = MakeSystemTarget(Blur1Name, GlowSize, GlowSize);
  Blur2Index = MakeSystemTarget(Blur2Name, GlowSize, GlowSize);
}

int TZelvo3D_Engine::MakeSystemTarget(const std::string& Name, int Width, int Height) {
  int Index = Textures->IndexOfName(Name);
  if (Index < 0) Index = Textures->Add(2);
  TZelvo3D_RenderTarget* Target = RenderTargetAt(Index);
  if (!Target) {
    LogError("Failed to create render target texture");  // the name belongs to another kind
    return Index;
  }
  Target->SetName(Name);
  Target->Screen = Screen;  // an entry added before the device existed has none
  Target->CreateTarget(Width, Height);
  return Index;
}

// --- Deferred requests and the loading flag ---

void TZelvo3D_Engine::AfterLoading(std::function<void()> Action) {
  FDeferred.push_back(std::move(Action));
  RunDeferred();
}

void TZelvo3D_Engine::WhileLoading(const std::function<void()>& Body) {
  ++FLoadDepth;
  Loading = true;
  try {
    Body();
  } catch (...) {
    if (--FLoadDepth == 0) Loading = false;
    RunDeferred();
    throw;
  }
  if (--FLoadDepth == 0) Loading = false;
  RunDeferred();
}

void TZelvo3D_Engine::RunDeferred() {
  // A deferred action may load a map or end the frame itself; each runs once, in order.
  std::exception_ptr First;
  while (FLoadDepth == 0 && !InUpdate && !FDeferred.empty()) {
    std::function<void()> Action = std::move(FDeferred.front());
    FDeferred.pop_front();
    try {
      Action();
    } catch (...) {
      if (!First) First = std::current_exception();
    }
  }
  if (First) std::rethrow_exception(First);
}

// --- Map files ---

bool TZelvo3D_Engine::CheckMapVersion(const std::string& Line) {
  if (Line == MapVersion) return true;
  if (Line != OldMapVersion) return false;
  WriteLog("Old file version, but still compatible");
  return true;
}

bool TZelvo3D_Engine::LoadMapFile(const std::string& FileName) {
  bool Result = false;
  WhileLoading([&] {
    LoadProgress = 0;
    const std::string Path = DataFile(BasePath, FileName);
    if (!FileExists(Path)) {
      LogError("Unable to find file " + FileName);
      return;
    }
    std::string Text, Why;
    if (!ReadFileWhole(Path, MaxMapFileBytes, Text, Why)) {
      LogError("Unable to read map file " + FileName + ": " + Why);
      return;
    }
    // Not through LoadMapText: the loading depth counts each map once.
    Result = ReadMap(Text, FileName);
  });
  return Result;
}

bool TZelvo3D_Engine::LoadMapText(const std::string& Text, const std::string& FileName) {
  bool Result = false;
  WhileLoading([&] { Result = ReadMap(Text, FileName); });
  return Result;
}

bool TZelvo3D_Engine::ReadMap(const std::string& Text, const std::string& FileName) {
  if (Text.empty()) {
    CriticalFileError("Incomplete file!", FileName);
    return false;
  }
  size_t Pos = 0;
  if (!CheckMapVersion(std::string(NextLine(Text, Pos)))) {
    CriticalFileError("Incompatible file version!", FileName);
    return false;
  }
  MapProperties->MapFile = FileName;
  bool Result = false;
  size_t LineNumber = 0;
  try {
    ReadBlocks(Text, FileName, LineNumber);
    LineNumber = 0;
    {
      // Every static object and mesh instance asks for its textures, with no message served between.
      const TFileLookupScope Lookups;
      Geometry->ResolveTextures();
    }
    WriteLog("Map file loaded: " + FileName);
    Result = true;
  } catch (const std::exception& Error) {
    const std::string Where = LineNumber ? ", line " + IntToStr(static_cast<int64_t>(LineNumber)) : "";
    LogError("Map file " + FileName + Where + ": " + Error.what());
    CriticalFileError("Error in map file!", FileName);
  }
  RunPostLoadSteps();
  return Result;
}

void TZelvo3D_Engine::ReadBlocks(std::string_view Text, const std::string& FileName, size_t& LineNumber) {
  // The block kind is kept here and only shown in BlockState: a map loaded from a message handled
  // below would otherwise change it under this one.
  uint8_t Kind = NoBlock;
  const size_t Count = LineCount(Text);
  // The blocks share what file look-ups learn for as long as no message is served between their lines.
  const TFileLookupScope Lookups;
  // A block whose lines all end in CR LF is handed on as it stands in the text; only one with
  // other breaks is collected, from its first such line on.
  size_t BlockStart = 0, BlockLine = 0;
  bool Collected = false;
  std::string Block;
  size_t I = 0;
  for (size_t Pos = 0; Pos < Text.size(); ++I) {
    const size_t Start = Pos;
    const std::string_view Line = NextLine(Text, Pos);
    LineNumber = I + 1;
    if (const uint8_t Header = BlockKindOf(Line); Header != NoBlock) {
      if (Kind == NoBlock) {
        BlockStart = Start;
        BlockLine = LineNumber;
      }
      Kind = Header;
    }
    BlockState = Kind;
    if (Kind != NoBlock) {
      const bool EndsInCrLf = Pos - Start - Line.size() == 2;
      if (!Collected && !EndsInCrLf) {
        Block.assign(Text.substr(BlockStart, Start - BlockStart));
        Collected = true;
      }
      if (Collected) {
        Block.append(Line);
        Block.append("\r\n");
      }
    }
    if (Line == "END}") {
      if (Kind != NoBlock)
        HandBlock(Kind, Collected ? std::string_view(Block) : Text.substr(BlockStart, Pos - BlockStart), FileName, BlockLine);
      Block.clear();
      Collected = false;
      Kind = NoBlock;
      BlockState = Kind;
    }
    LoadProgress = static_cast<float>(static_cast<double>(I) / static_cast<double>(Count) * 100);
    const bool Served = Application().ProcessMessages();
    // The network's events wait for no map.
    if (net::ProcessEvents() || Served) TFileLookupScope::Forget();
  }
  // A file cut short keeps the blocks it finished; the one it ends inside is dropped, and said so.
  if (Kind != NoBlock)
    LogErrorParts("Map file ", FileName, " ends inside block ", TagName(Kind), " at line ",
                  IntToStr(static_cast<int64_t>(BlockLine)), ": that block is dropped");
}

void TZelvo3D_Engine::HandBlock(uint8_t Kind, std::string_view Block, const std::string& FileName, size_t FirstLine) {
  switch (Kind) {
    case 0: MapProperties->LoadMapBlock(Block); break;
    case 2: Geometry->LoadMapBlock(Block); break;
    case 3: Scripts->LoadMapBlock(Block, FileName, FirstLine); break;
    case 4: Geometry->MeshList->LoadMapBlock(Block); break;
    case 5: Triggers->LoadMapBlock(Block); break;
    case 6: Lights->LoadMapBlock(Block); break;
    case 7: Particles->LoadMapBlock(Block); break;
    case 8: Sound->LoadMapBlock(Block); break;
    case 9: {
      const int Index = Textures->Add(0);
      static_cast<TZelvo3D_StaticTexture*>(Textures->Textures[static_cast<size_t>(Index)].get())->LoadFromText(Block);
      break;
    }
    case 10:
      Dummies->LoadMapBlock(Block);
      AssignDummyClasses();
      break;
    case 11: Terrain->LoadMapBlock(Block); break;
    case 12: Fog->LoadMapBlock(Block); break;
    default: break;
  }
}

void TZelvo3D_Engine::RunPostLoadSteps() {
  Sound->LoadAll();
  if (LightmapsAfterLoad) Lightmapper->Build();
  if (ScriptsAfterLoad) {
    const uint64_t Clears = FClears;
    {
      const TDepthScope Step(FScriptStepDepth);
      Scripts->StartMapScripts();
    }
    // A script cleared the scene these steps were for; a map it loaded after that ran its own.
    if (FClears != Clears) return;
  }
  if (PhysicsAfterLoad) Physics->BuildStaticWorld();
  if (MapMusicAfterLoad) Music->PlayFile(MapProperties->Music);
}

}  // namespace zelvo
