/*
 * Keeps the engine's texture list and drives the GPU state used to draw with it. LoadTexture finds
 * or loads an entry by file name and uses the lower-cased name map to avoid loading a name twice.
 * A multi texture then loads the textures its stages and frames name. SetTexture and Bind turn an
 * entry into device state: the blend mode, the stage 0 texture, or all eight stage records.
 * LastStage and CurrentIndex are shared with SetLightmapTexture, which puts a lightmap on the
 * stage after the last one in use. Every device call is skipped until Initialize has given the
 * list a screen with a device.
 */
#include "engine/core/Zelvo3DTextures.h"

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DShader.h"
#include "engine/core/Zelvo3DUtils.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

using gpu::TRenderState;
using gpu::TStageState;

struct TBlendRow {
  uint32_t Src, Dest;
};
// Row Mode gives the source and destination blend factors, in the order the header lists them;
// SetBlendMode uses row 0 for any number outside 0..13.
constexpr TBlendRow kBlendModes[14] = {
    {gpu::blendSrcAlpha, gpu::blendInvSrcAlpha},     {gpu::blendOne, gpu::blendOne},
    {gpu::blendSrcAlpha, gpu::blendOne},             {gpu::blendSrcColor, gpu::blendInvSrcColor},
    {gpu::blendSrcColor, gpu::blendOne},             {gpu::blendZero, gpu::blendSrcColor},
    {gpu::blendZero, gpu::blendSrcAlpha},            {gpu::blendZero, gpu::blendInvSrcColor},
    {gpu::blendZero, gpu::blendInvSrcAlpha},         {gpu::blendInvDestColor, gpu::blendZero},
    {gpu::blendSrcColor, gpu::blendSrcColor},        {gpu::blendDestColor, gpu::blendDestColor},
    {gpu::blendInvSrcColor, gpu::blendInvSrcColor},  {gpu::blendInvDestColor, gpu::blendInvDestColor},
};

// Colour operation numbers of a stage record. Number 7 adds smoothly, the one add operation the
// list would otherwise lack.
constexpr uint32_t kColourOps[24] = {
    gpu::topSelectArg1,           gpu::topModulate,                gpu::topModulate2X,
    gpu::topModulate4X,           gpu::topAdd,                     gpu::topAddSigned,
    gpu::topAddSigned2X,          gpu::topAddSmooth,               gpu::topSubtract,
    gpu::topBlendDiffuseAlpha,    gpu::topBlendTextureAlpha,       gpu::topBlendFactorAlpha,
    gpu::topBlendTextureAlphaPM,  gpu::topBlendCurrentAlpha,       gpu::topPremodulate,
    gpu::topModulateAlphaAddColor, gpu::topModulateColorAddAlpha,  gpu::topModulateInvAlphaAddColor,
    gpu::topModulateInvColorAddAlpha, gpu::topBumpEnvMap,          gpu::topBumpEnvMapLuminance,
    gpu::topDotProduct3,          gpu::topMultiplyAdd,             gpu::topLerp,
};
// Entries 19 and 20 of kColourOps are the two bump-map operations; only for these does SetStage
// write the stage's bump matrix, scale and offset.
constexpr uint8_t kFirstBumpOp = 19, kLastBumpOp = 20;

// Texture coordinate sources: set 0, the four generated ones, set 1.
constexpr uint32_t kCoordSources[6] = {
    gpu::tciPassThru | 0,       gpu::tciCameraSpaceNormal,
    gpu::tciCameraSpacePosition, gpu::tciCameraSpaceReflectionVector,
    gpu::tciSphereMap,          gpu::tciPassThru | 1,
};

// The number of device stages: Bind applies this many stage records of a multi texture, and
// SetStage ignores stage numbers outside 0..7.
constexpr int kStages = 8;

// Null until a screen is set, so SetBlendMode, SetStage, ResetStages and Bind then only update
// their cached fields.
gpu::TDevice* DeviceOf(TOstrelScreen* Screen) { return Screen ? Screen->Device() : nullptr; }

// The extension of the last name in Path, with its dot; empty when it has none.
std::string ExtensionOf(const std::string& Path) {
  // The last dot or separator is searched for together, so a dot in a folder name is ignored. For
  // example, "a.b\wall" gives no extension, while "maps\wall.PNG" gives ".PNG", which the caller
  // lower-cases to ".png" (kind 0).
  const size_t Dot = Path.find_last_of(".\\/:");
  return Dot != std::string::npos && Path[Dot] == '.' ? Path.substr(Dot) : std::string();
}

// The texture kind an extension names, -1 for none.
int KindOfExtension(const std::string& Extension) {
  // The kind numbers match the cases of Add.
  if (Extension == ".ztx") return 1;
  if (Extension == ".rtx") return 2;
  if (Extension == ".avi" || Extension == ".mpg") return 3;
  for (const char* Image : {".jpg", ".bmp", ".dib", ".png", ".tga", ".dds"})
    if (Extension == Image) return 0;
  return -1;
}

}  // namespace

// BlendMode starts at 0, so SetBlendMode(-1) differs from it and really switches blending off;
// StagesAreDefault starts false, so ResetStages really writes the stages.
void TZelvo3D_Textures::Initialize(TOstrelScreen* AScreen, TZelvo3D_ShaderList* AShaders) {
  Screen = AScreen;
  Shaders = AShaders;
  if (Shaders) Shaders->SetScreen(Screen);
  SetBlendMode(-1);
  ResetStages();
}

// The entry is registered under its name at once, so a later LoadTexture of the same name returns
// this index even if loading fails.
int TZelvo3D_Textures::Add(int Kind) {
  switch (Kind) {
    case 0: Textures.push_back(std::make_unique<TZelvo3D_StaticTexture>(Screen)); break;
    case 1: Textures.push_back(std::make_unique<TZelvo3D_MultiTexture>(Shaders)); break;
    case 2: Textures.push_back(std::make_unique<TZelvo3D_RenderTarget>(Screen)); break;
    case 3: Textures.push_back(std::make_unique<TZelvo3D_VideoTexture>(Screen)); break;
    default: return -1;
  }
  TZelvo3D_Texture& Added = *Textures.back();
  Added.FList = this;
  Added.FIndex = Count() - 1;
  FByName[LowerCase(Added.GetName())].insert(Added.FIndex);
  return Added.FIndex;
}

int TZelvo3D_Textures::IndexOfName(const std::string& AName) const {
  const auto Found = FByName.find(LowerCase(AName));
  // The index sets are ordered, so of several entries sharing a name, the one added first wins.
  return Found == FByName.end() ? -1 : *Found->second.begin();
}

// Called when entry Index is renamed from Old to New. A change of letter case only keeps the key,
// so nothing is done. Otherwise the index leaves the old set, an emptied set is dropped, and the
// index joins the new key.
void TZelvo3D_Textures::Renamed(int Index, const std::string& Old, const std::string& New) {
  const std::string OldKey = LowerCase(Old);
  const std::string NewKey = LowerCase(New);
  if (OldKey == NewKey) return;
  const auto Found = FByName.find(OldKey);
  if (Found != FByName.end() && Found->second.erase(Index) && Found->second.empty()) FByName.erase(Found);
  FByName[NewKey].insert(Index);
}

// Recursive through ResolveStageTextures. A multi texture naming itself, or two naming each other,
// stop because the name is already listed.
int TZelvo3D_Textures::LoadTexture(const std::string& AName) {
  if (AName.empty()) return -1;
  const int Found = IndexOfName(AName);
  if (Found >= 0) return Found;
  if (!FileExists(DataFile(BasePath, AName))) {
    WriteLogParts("Error loading texture ", BasePath, AName, ", No such file or directory");
    return -1;
  }
  // The extension is taken from this joined path, the same path the log names.
  const std::string Path = BasePath + AName;
  const int Kind = KindOfExtension(LowerCase(ExtensionOf(Path)));
  if (Kind < 0) {
    WriteLog("Unable to load texture " + Path + ", unsupported file format!");
    return -1;
  }
  // Added before loading, so the entry and its name stay even when the file fails to load.
  const int Index = Add(Kind);
  Textures[static_cast<size_t>(Index)]->LoadFromFile(BasePath, AName, Screen);
  if (Kind == 1) ResolveStageTextures(Index);
  return Index;
}

void TZelvo3D_Textures::ResolveStageTextures(int Index) {
  if (Index < 0 || Index >= Count()) return;
  // The object stays where it is while loading appends to the list.
  auto* Multi = dynamic_cast<TZelvo3D_MultiTexture*>(Textures[static_cast<size_t>(Index)].get());
  if (!Multi) return;
  for (TZelvo3D_TextureStage& Stage : Multi->Stages) {
    // A stage whose name is empty or fails to load falls back to entry 0.
    const int Loaded = Stage.Texture.empty() ? -1 : LoadTexture(Stage.Texture);
    Stage.TextureIndex = Loaded == -1 ? 0 : Loaded;
  }
  // Unlike stages, a frame that fails keeps -1, which binds as a missing file.
  for (TZelvo3D_TextureAnimation& Frame : Multi->Frames) Frame.TextureIndex = LoadTexture(Frame.Texture);
}

// Entries are unloaded from the last to the first; the cleared name map makes later loads read
// their files again.
void TZelvo3D_Textures::Clear() {
  while (!Textures.empty()) {
    Textures.back()->Unload();
    Textures.pop_back();
  }
  FByName.clear();
  if (Shaders) Shaders->Clear();
}

void TZelvo3D_Textures::SetTexture(int Index) { Bind(Index, 0); }

void TZelvo3D_Textures::Bind(int Index, int Depth) {
  // The repeat check comes before anything else, so a video's frame only advances when a different
  // index is bound in between.
  if (Index == CurrentIndex) return;
  // Stored even for an index that did not load, so binding it twice does nothing the second time.
  CurrentIndex = Index;
  gpu::TDevice* Device = DeviceOf(Screen);
  // An entry that did not load draws as a missing file: left bound, the texture before it would
  // show in its place (a menu button in a copy of the logo, Black's pieces in White's texture).
  if (!IsLoaded(Index)) {
    if (Device) Device->SetTexture(0, nullptr);
    // With LastStage at -1, a lightmap goes onto stage 0 and selects its own texture rather than
    // modulating.
    LastStage = -1;
    SetBlendMode(-1);
    ResetStages();
    return;
  }
  TZelvo3D_Texture* Entry = Textures[static_cast<size_t>(Index)].get();
  if (auto* Multi = dynamic_cast<TZelvo3D_MultiTexture*>(Entry)) {
    if (Multi->UseAnimation) {
      // Animations whose frames lead back to each other stop once they went round the list.
      if (Depth < Count()) Bind(Multi->FrameTexture, Depth + 1);
      return;
    }
    SetBlendMode(Multi->BlendMode, !Multi->ZWrite, Multi->AlphaTest);
    // LastStage becomes the stage before the first disabled one. For example, with stages 0 to 2
    // enabled and stage 3 disabled it is 2, and a lightmap goes on stage 3. Every record is still
    // applied, so later stages get their disable or set-up too.
    bool Disabled = false;
    for (int S = 0; S < kStages; ++S) {
      const TZelvo3D_TextureStage& Stage = Multi->Stages[static_cast<size_t>(S)];
      if (!Disabled && !Stage.Enabled) {
        LastStage = S - 1;
        Disabled = true;
      }
      SetStage(Stage, S);
    }
    return;
  }
  // Static, render-target and video entries draw with the default single stage.
  ResetStages();
  gpu::PTexture Shown;
  bool Blends = true;
  if (auto* Static = dynamic_cast<TZelvo3D_StaticTexture*>(Entry)) {
    Shown = Static->Texture;
  } else if (auto* Target = dynamic_cast<TZelvo3D_RenderTarget*>(Entry)) {
    Shown = Target->Texture;
    // A render target whose texture was released unbinds stage 0 but keeps the previous blend mode
    // and LastStage.
    Blends = Shown != nullptr;
  } else if (auto* Video = dynamic_cast<TZelvo3D_VideoTexture*>(Entry)) {
    Shown = Video->CurrentTexture();
    // The new frame shows from the next bind on.
    Video->UpdateFrame();
  }
  if (Device) Device->SetTexture(0, Shown);
  if (!Blends) return;
  // A lightmap after a single texture goes on stage 1, with operation 2 (topModulate2X).
  LastStage = 0;
  SetBlendMode(0);
}

void TZelvo3D_Textures::SetLightmapTexture(int Index, int LightmapIndex) {
  SetTexture(Index);
  if (LightmapIndex <= -1) return;
  TZelvo3D_TextureStage Lightmap;
  Lightmap.Enabled = true;
  Lightmap.TextureIndex = LightmapIndex;
  // Mode 0 is topSelectArg1 when nothing is bound, and mode 2 is topModulate2X over the stages
  // before it.
  Lightmap.BlendMode = LastStage == -1 ? 0 : 2;
  // Coordinate source 5 is texture coordinate set 1.
  Lightmap.TextureCoor = 5;
  // A texture on all eight stages leaves no stage for the lightmap.
  if (LastStage + 1 < kStages) SetStage(Lightmap, LastStage + 1);
}

void TZelvo3D_Textures::SetBlendMode(int Mode, bool ZWrite, bool AlphaTest) {
  // Only the mode is compared: a call with the current mode but other ZWrite or AlphaTest values
  // changes nothing.
  if (Mode == BlendMode) return;
  gpu::TDevice* Device = DeviceOf(Screen);
  const bool WasOff = BlendMode == -1;
  BlendMode = Mode;
  if (!Device) return;
  Device->SetRenderState(TRenderState::AlphaTestEnable, AlphaTest);
  Device->SetRenderState(TRenderState::ZWriteEnable, ZWrite);
  if (Mode == -1) {
    Device->SetRenderState(TRenderState::AlphaBlendEnable, 0);
    return;
  }
  // Blending is switched on only when coming from -1. BlendMode keeps the raw number even when row
  // 0 stands in for it.
  if (WasOff) Device->SetRenderState(TRenderState::AlphaBlendEnable, 1);
  const TBlendRow& Row = kBlendModes[Mode >= 0 && Mode <= 13 ? Mode : 0];
  Device->SetRenderState(TRenderState::SrcBlend, Row.Src);
  Device->SetRenderState(TRenderState::DestBlend, Row.Dest);
}

gpu::PTexture TZelvo3D_Textures::StageTexture(int Index, bool& Bound) const {
  Bound = true;
  // Follows animation frames for at most Count() + 1 hops, so a circle of frames ends with Bound
  // false.
  for (int Hops = 0; Hops <= Count(); ++Hops) {
    if (Index < 0 || Index >= Count()) return nullptr;
    TZelvo3D_Texture* Entry = Textures[static_cast<size_t>(Index)].get();
    // Bound stays true, so SetStage unbinds that stage.
    if (!Entry->Loaded) return nullptr;  // a stage unbound, as for a missing file
    if (auto* Static = dynamic_cast<TZelvo3D_StaticTexture*>(Entry)) return Static->Texture;
    if (auto* Target = dynamic_cast<TZelvo3D_RenderTarget*>(Entry)) return Target->Texture;
    if (auto* Video = dynamic_cast<TZelvo3D_VideoTexture*>(Entry)) return Video->CurrentTexture();
    auto* Multi = dynamic_cast<TZelvo3D_MultiTexture*>(Entry);
    // Bound becomes false for a multi texture without animation, and the stage keeps whatever
    // texture it had.
    if (!Multi || !Multi->UseAnimation) break;
    Index = Multi->FrameTexture;
  }
  Bound = false;
  return nullptr;
}

void TZelvo3D_Textures::SetStage(const TZelvo3D_TextureStage& Stage, int StageNumber) {
  gpu::TDevice* Device = DeviceOf(Screen);
  // Cleared before the checks, so the next ResetStages writes the defaults again even if this call
  // wrote nothing.
  StagesAreDefault = false;
  if (!Device || StageNumber < 0 || StageNumber >= kStages) return;
  const auto N = static_cast<uint32_t>(StageNumber);
  if (!Stage.Enabled) {
    Device->SetTextureStageState(N, TStageState::ColorOp, gpu::topDisable);
    Device->SetTextureStageState(N, TStageState::AlphaOp, gpu::topDisable);
    return;
  }
  bool Bound = false;
  const gpu::PTexture Texture = StageTexture(Stage.TextureIndex, Bound);
  if (Bound) Device->SetTexture(N, Texture);
  // A number of 24 or more leaves the stage's colour operation as it was; the same holds for a
  // coordinate number of 6 or more below.
  if (Stage.BlendMode < 24) {
    Device->SetTextureStageState(N, TStageState::ColorOp, kColourOps[Stage.BlendMode]);
    if (Stage.BlendMode >= kFirstBumpOp && Stage.BlendMode <= kLastBumpOp) {
      const std::pair<TStageState, float> Bump[] = {
          {TStageState::BumpEnvMat00, Stage.Mat00}, {TStageState::BumpEnvMat01, Stage.Mat01},
          {TStageState::BumpEnvMat10, Stage.Mat10}, {TStageState::BumpEnvMat11, Stage.Mat11},
          {TStageState::BumpEnvLScale, Stage.Scale}, {TStageState::BumpEnvLOffset, Stage.Offset}};
      for (const auto& [State, Value] : Bump) Device->SetTextureStageState(N, State, gpu::FloatBits(Value));
    }
  }
  if (Stage.TextureCoor < 6) Device->SetTextureStageState(N, TStageState::TexCoordIndex, kCoordSources[Stage.TextureCoor]);
}

// Stage 0 modulates with its texture and takes alpha from it, and stages 1 to 7 are disabled. The
// flag makes repeated calls free until SetStage runs again.
void TZelvo3D_Textures::ResetStages() {
  if (StagesAreDefault) return;
  gpu::TDevice* Device = DeviceOf(Screen);
  if (!Device) return;
  Device->SetTextureStageState(0, TStageState::TexCoordIndex, 0);
  Device->SetTextureStageState(0, TStageState::ColorOp, gpu::topModulate);
  Device->SetTextureStageState(0, TStageState::ColorArg1, gpu::taTexture);
  Device->SetTextureStageState(0, TStageState::AlphaOp, gpu::topSelectArg1);
  Device->SetTextureStageState(0, TStageState::AlphaArg1, gpu::taTexture);
  for (uint32_t S = 1; S < kStages; ++S) {
    Device->SetTextureStageState(S, TStageState::ColorOp, gpu::topDisable);
    Device->SetTextureStageState(S, TStageState::ColorArg1, gpu::taTexture);
    Device->SetTextureStageState(S, TStageState::AlphaArg1, gpu::taTexture);
  }
  StagesAreDefault = true;
}

// Only animated multi textures and all render targets advance; static and video entries are not
// touched here.
void TZelvo3D_Textures::Animate(float DeltaTime) {
  for (const std::unique_ptr<TZelvo3D_Texture>& Entry : Textures) {
    if (auto* Multi = dynamic_cast<TZelvo3D_MultiTexture*>(Entry.get())) {
      if (Multi->UseAnimation) Multi->Animate(DeltaTime);
    } else if (auto* Target = dynamic_cast<TZelvo3D_RenderTarget*>(Entry.get())) {
      Target->Animate(DeltaTime);
    }
  }
}

void TZelvo3D_Textures::ReleaseRenderTargets() {
  for (const std::unique_ptr<TZelvo3D_Texture>& Entry : Textures) {
    auto* Target = dynamic_cast<TZelvo3D_RenderTarget*>(Entry.get());
    // Targets already without a texture are skipped, so a second call neither releases nor logs
    // them again.
    if (!Target || !Target->Texture) continue;
    // While Loaded is false, binding the target draws as a missing file.
    Target->Loaded = false;
    Target->Texture.reset();
    if (Zelvo3DLogForm) Zelvo3DLogForm->Debug("Texture released: " + Target->GetName());
  }
}

void TZelvo3D_Textures::RestoreRenderTargets() {
  for (const std::unique_ptr<TZelvo3D_Texture>& Entry : Textures) {
    auto* Target = dynamic_cast<TZelvo3D_RenderTarget*>(Entry.get());
    if (!Target) continue;
    // Every render target is remade, whether or not ReleaseRenderTargets let it go.
    Target->CreateDeviceTexture();
    if (Zelvo3DLogForm) Zelvo3DLogForm->Debug("RT FOUND: " + Target->GetName());
  }
}

}  // namespace zelvo
