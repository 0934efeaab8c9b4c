#pragma once
// The engine object: it owns every engine sub-object, holds the engine states, the data path and
// the frame timings, runs one frame when asked and loads map files.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/api/EngineBoundary.h"
#include "engine/core/Zelvo3DRender.h"
#include "engine/core/Zelvo3DUtils.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Classes.h"
#include "platform/os/Desktop.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_AttachList;
class TZelvo3D_Camera;
class TZelvo3D_CameraList;
class TZelvo3D_DummyActor;
class TZelvo3D_DummyActorList;
class TZelvo3D_Fog;
class TZelvo3D_GUI;
class TZelvo3D_Geometry;
class TZelvo3D_Input;
class TZelvo3D_Lightmapper;
class TZelvo3D_Lights;
class TZelvo3D_MapProperties;
class TZelvo3D_ModelList;
class TZelvo3D_Music;
class TZelvo3D_Network;
class TZelvo3D_ParticleEngine;
class TZelvo3D_Physics;
class TZelvo3D_RenderTarget;
class TZelvo3D_ScriptList;
class TZelvo3D_ShaderList;
class TZelvo3D_Sound;
class TZelvo3D_TerrainEngine;
class TZelvo3D_Textures;
class TZelvo3D_TriggerList;

// The version line of the maps this engine writes, and the older one it still reads.
inline constexpr std::string_view MapVersion = "Zelvo3D v0.9 (DX9.2006)";
inline constexpr std::string_view OldMapVersion = "Zelvo3D v0.1 Alpha (DX9.2005)";

// The engine object. Created before the device exists (the screen joins Owner, the engine window,
// which frees it); InitDevice makes it ready. Main thread only.
class TZelvo3D_Engine : public TObject {
public:
  // Makes the console, sets the default states and creates the sub-objects in their fixed order.
  TZelvo3D_Engine(TComponent* Owner, const std::string& ABasePath);
  // Frees the sub-objects, newest first; the screen stays with its window.
  ~TZelvo3D_Engine() override;

  // Creates the device on the window (a device that cannot be made ends the process), then wires
  // the sub-objects to it and to each other.
  void InitDevice(TWindowHandle WindowHandle, int Width, int Height, int Bpp);
  // Begins the frame's scene: the main camera, the clear, the default texture stages. False when
  // no scene could begin (already in one, device lost or not ready).
  bool BeginFrame();
  // The frame's work between begin and end; nothing while loading, before the device is ready or
  // inside another Update.
  void Update(float DeltaTime);
  // Ends the scene and presents; then runs what was put off while a load or the frame ran.
  void EndFrame();
  // Empties the scene. Asked for while a map loads, it happens once the load has returned, unless
  // it comes from the map scripts the load starts.
  void Clear();
  // Loads BasePath + FileName; false when it is missing or cannot be read as a map.
  bool LoadMapFile(const std::string& FileName);
  // Loads a map text under FileName; false when it is no map or a block could not be read.
  bool LoadMapText(const std::string& Text, const std::string& FileName);
  // True for either version line; the older one logs that it is still read.
  bool CheckMapVersion(const std::string& Line);
  // Resets the device after the screen's size changed, keeping render targets, glow and fog.
  void ResetDevice();
  // The screen's device-release event: the render-target textures go.
  void ReleaseTextures();
  // The last frame's render, script, physics and whole-frame times in performance-counter ticks.
  void GetTimes(int64_t& ARender, int64_t& AScripts, int64_t& APhysics, int64_t& AFrame) const;
  // Triangles drawn by the last scene pass.
  int32_t GetTriangleCount() const { return TriangleCount; }
  // The data folder, ending in a path separator.
  const std::string& GetBasePath() const { return BasePath; }
  // Reads the device's capabilities into Caps.
  void ReadDeviceCaps();
  // Sets engine state State (taken modulo 128); a switch is on only for Value 1.
  void SetState(uint8_t State, int32_t Value);
  // 1 or 0 for a switch, the stored value for a value state, 0 for a number that names none.
  int32_t GetState(uint8_t State) const;
  // A coloured line through the render object.
  void DrawLine(const TZelvo3D_Vector& From, const TZelvo3D_Vector& To, const TZelvo3D_ColorValue& Colour);
  // The render object's textured unit quad with the current texture.
  void DrawQuad(const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Rotation, const TZelvo3D_Vector& Scale);
  // The render object's quad with explicit corners and texture coordinates.
  void DrawQuadUV(const TZelvo3D_QuadCorners& Corners, const TZelvo3D_Vector& Position,
                  const TZelvo3D_Vector& Rotation, const TZelvo3D_Vector& Scale);
  // The full scene pass seen from ACamera, without shadows.
  void RenderFromCamera(TZelvo3D_Camera* ACamera);
  // Gives the render object the centre of the sky pass.
  void SetSkyDummy(TZelvo3D_DummyActor* Dummy);
  // Switches the copy of the finished frame into a texture; on, it (re)makes the screen texture at
  // the screen's size.
  void SetScreenTexture(bool On);
  // Stores the glow's switch and pass counts; on, it switches the screen copy on and (re)makes the
  // glow's two images. Off keeps every texture.
  void SetGlow(bool On, int32_t ABlurPasses, int32_t AContrastPasses);
  // The steps of the screen copy and glow in the order a frame runs them after its scene pass, apart
  // so that a benchmark can time each: the frame copied into the screen texture, the contrast
  // image, the glow image (false when it cannot be drawn into) and the glow added onto the frame.
  // The last three expect the interface camera.
  void CopyScreen();
  void DrawContrastImage();
  bool DrawGlowImage();
  void AddGlow();

  // Runs Action at once, or, while a map loads or a frame runs, once the outermost load and the
  // frame have returned: requests from window messages handled during a load (closing the engine
  // window, stopping the engine) must not free what the loader is using. Deferred actions run in
  // the order they were asked for.
  void AfterLoading(std::function<void()> Action);
  // Runs Body with the loading flag held (nested holders count), so that no frame runs meanwhile;
  // the flag is dropped on every way out, and what was deferred meanwhile runs after the outermost.
  void WhileLoading(const std::function<void()>& Body);

  bool Ready = false;
  std::unique_ptr<TZelvo3D_Render> Render;
  int32_t TriangleCount = 0;
  std::string BasePath;
  bool Loading = false;
  float LoadProgress = 0;
  uint8_t BlockState = 1;
  bool InUpdate = false;
  bool ScreenTextureOn = false;
  int32_t ScreenTextureIndex = -1;
  bool GlowOn = false;
  int32_t Blur1Index = -1;
  int32_t Blur2Index = -1;
  int32_t BlurPasses = 2;
  int32_t ContrastPasses = 0;
  int64_t RenderTicks = 0;
  int64_t ScriptTicks = 0;
  int64_t PhysicsTicks = 0;
  int64_t PostTicks = 0;
  int64_t FrameTicks = 0;
  gpu::TCaps Caps;
  bool LightmapsAfterLoad = false;
  bool ScriptsAfterLoad = false;
  bool State13 = false;
  bool MapMusicAfterLoad = false;
  bool PhysicsAfterLoad = false;
  bool PhysicsEveryFrame = true;
  TZelvo3D_ColorValue Ambient;

  TOstrelScreen* Screen = nullptr;  // owned by the engine window
  std::unique_ptr<TZelvo3D_Textures> Textures;
  std::unique_ptr<TZelvo3D_ShaderList> Shaders;
  std::unique_ptr<TZelvo3D_Geometry> Geometry;
  std::unique_ptr<TZelvo3D_ModelList> Models;
  std::unique_ptr<TZelvo3D_ParticleEngine> Particles;
  std::unique_ptr<TZelvo3D_Camera> Camera;
  std::unique_ptr<TZelvo3D_CameraList> CameraList;
  std::unique_ptr<TZelvo3D_TriggerList> Triggers;
  std::unique_ptr<TZelvo3D_DummyActorList> Dummies;
  std::unique_ptr<TZelvo3D_Physics> Physics;
  std::unique_ptr<TZelvo3D_Sound> Sound;
  std::unique_ptr<TZelvo3D_Music> Music;
  std::unique_ptr<TZelvo3D_Lights> Lights;
  std::unique_ptr<TZelvo3D_AttachList> AttachList;
  std::unique_ptr<TZelvo3D_Lightmapper> Lightmapper;
  std::unique_ptr<TZelvo3D_TerrainEngine> Terrain;
  std::unique_ptr<TZelvo3D_GUI> GUI;
  std::unique_ptr<TZelvo3D_ScriptList> Scripts;
  std::unique_ptr<TZelvo3D_Input> Input;
  std::unique_ptr<TZelvo3D_Network> Network;
  std::unique_ptr<TZelvo3D_Fog> Fog;
  std::unique_ptr<TZelvo3D_MapProperties> MapProperties;

protected:
  // Hands a block's text, which begins at line FirstLine of map FileName, to the reader of its
  // kind; virtual so that a reader's failure can be shown before every reader exists.
  virtual void HandBlock(uint8_t Kind, std::string_view Block, const std::string& FileName, size_t FirstLine);

private:
  void CreateSubObjects(TComponent* Owner);
  void WireSubObjects();
  void ClearScene();
  void ClearDepth();
  // The screen copy and the glow added onto the frame, before the interface.
  void DrawScreenEffects();
  TZelvo3D_RenderTarget* RenderTargetAt(int Index) const;
  bool CopyGlowImage(gpu::TDevice& Device, TZelvo3D_RenderTarget& Glow);
  // The render target of that name, added when none has it, made again at Width x Height.
  int MakeSystemTarget(const std::string& Name, int Width, int Height);
  void LoopMusic();
  bool ReadMap(const std::string& Text, const std::string& FileName);
  void ReadBlocks(std::string_view Text, const std::string& FileName, size_t& LineNumber);
  void RunPostLoadSteps();
  void RunDeferred();

  int FLoadDepth = 0;
  int FScriptStepDepth = 0;  // loads that are starting their map scripts
  uint64_t FClears = 0;      // scene clears done so far
  gpu::PTexture FGlowCopy;  // what the glow image spreads itself from; default pool
  std::deque<std::function<void()>> FDeferred;
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

// The one engine object of the library, nullptr until it is made.
extern TZelvo3D_Engine* Zelvo3D_Engine;

}  // namespace zelvo
