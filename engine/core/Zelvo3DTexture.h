#pragma once
// The texture kinds of the texture list: image files and textures made in code, multi-stage ".ztx"
// textures with their frame animation, render targets and video textures.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gpu/Gpu.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;
class TOstrelVideo;
class TZelvo3D_ShaderList;
class TZelvo3D_Textures;
class TZelvo3D_RenderTargetAnimation;

// One texture stage of a multi texture, as its ".ztx" section gives it.
struct TZelvo3D_TextureStage {
  bool Enabled = false;
  std::string Texture;    // file name of the stage's texture
  int TextureIndex = 0;   // filled by the texture list
  uint8_t BlendMode = 0;  // colour operation number 0..23
  uint8_t TextureCoor = 0;  // texture coordinate source 0..5
  float Mat00 = 0, Mat01 = 0, Mat10 = 0, Mat11 = 0, Scale = 0, Offset = 0;  // bump mapping
};

// One frame of a multi texture's animation.
struct TZelvo3D_TextureAnimation {
  std::string Texture;    // file name
  int TextureIndex = -1;  // filled by the texture list; -1 when the file failed to load
  int TimeToShow = 250;   // milliseconds
};

// Base of the texture kinds: 0 static, 1 multi, 2 render target, 3 video.
class TZelvo3D_Texture : public TObject {
public:
  explicit TZelvo3D_Texture(uint8_t AKind) : Kind(AKind) {}
  // Loads the file Path + Name (Path is the data folder, ending with a separator); success shows in
  // Loaded.
  virtual bool LoadFromFile(const std::string& Path, const std::string& Name, TOstrelScreen* Screen);
  // Releases what the texture holds; Loaded := false.
  virtual void Unload();
  // The name the texture list finds it by.
  const std::string& GetName() const { return FName; }
  // Renames the texture; the list it is in finds it by the new name from now on.
  void SetName(const std::string& Value);

  uint8_t Kind;
  bool Loaded = false;

private:
  friend class TZelvo3D_Textures;
  std::string FName;
  TZelvo3D_Textures* FList = nullptr;  // while in a list
  int FIndex = -1;                     // its index there
};

// An image file, a blank texture made in code, or an inline "{?TEXTURE" block; managed pool.
class TZelvo3D_StaticTexture : public TZelvo3D_Texture {
public:
  // Screen is where LoadFromText makes its texture.
  explicit TZelvo3D_StaticTexture(TOstrelScreen* AScreen = nullptr) : TZelvo3D_Texture(0), Screen(AScreen) {}
  // Reads the image file. The texture takes the name whether or not the file loads, so the list
  // finds a file that failed as it finds one that loaded and reads it again only once cleared.
  bool LoadFromFile(const std::string& Path, const std::string& Name, TOstrelScreen* AScreen) override;
  void Unload() override;
  // An empty A8R8G8B8 texture with a full mip chain (contents not set); when it cannot be made
  // nothing but the old texture changes.
  void CreateBlank(TOstrelScreen* AScreen, int Width, int Height, const std::string& AName);
  // Builds the texture from the text of a "{?TEXTURE" block; a width, height or pixel that is not a
  // number raises EConvertError.
  void LoadFromText(std::string_view Text);
  // Softens level 0 in place with the four neighbours of every texel but the outer ring.
  void Blur();

  TOstrelScreen* Screen;
  gpu::PTexture Texture;
};

// Stages, blend mode and frames read from a ".ztx" file; its stages and frames name other entries.
class TZelvo3D_MultiTexture : public TZelvo3D_Texture {
public:
  // Shaders is where the file's effect is loaded.
  explicit TZelvo3D_MultiTexture(TZelvo3D_ShaderList* AShaders = nullptr) : TZelvo3D_Texture(1), Shaders(AShaders) {}
  // Reads the ".ztx" file; a text number that is not an integer raises EConvertError and leaves the
  // texture unloaded and without a name.
  bool LoadFromFile(const std::string& Path, const std::string& Name, TOstrelScreen* Screen) override;
  // Loaded := false; the textures the stages and frames name stay in the list.
  void Unload() override;
  // Moves the frame animation on by DeltaTime seconds and picks the frame shown.
  void Animate(float DeltaTime);

  TZelvo3D_ShaderList* Shaders;
  float AnimationTime = 0;
  bool UseAnimation = false;
  std::vector<TZelvo3D_TextureAnimation> Frames;
  std::array<TZelvo3D_TextureStage, 8> Stages;
  int BlendMode = 0;
  bool ZWrite = true;
  bool AlphaTest = false;
  std::string Shader;
  int ShaderIndex = -1;
  int FrameTexture = 0;
};

// A texture the engine draws into: default pool, so it goes before a device reset and is made
// again after it, its contents lost.
class TZelvo3D_RenderTarget : public TZelvo3D_Texture {
public:
  explicit TZelvo3D_RenderTarget(TOstrelScreen* AScreen);
  ~TZelvo3D_RenderTarget() override;
  // Reads the ".rtx" script into a new animation, which sizes the target; loaded whether or not the
  // device texture could be made. A number in the script that is not one raises EConvertError.
  bool LoadFromFile(const std::string& Path, const std::string& AName, TOstrelScreen* AScreen) override;
  void Unload() override;
  // Stores the size and makes the device texture; logs the outcome.
  void CreateTarget(int AWidth, int AHeight);
  // Makes the device texture again at Width x Height; Loaded := the outcome, which it returns.
  bool CreateDeviceTexture();
  // Draws into the texture from now on (inside a scene of its own); false without a texture.
  bool BeginRender();
  // Ends that scene and draws into the former target again.
  void EndRender();
  // While rendering: clears the target to ClearColor and its depth to 1.
  void Clear();
  // Runs one frame of the target's animation, while it has a device texture.
  void Animate(float DeltaTime);

  int Width = 0, Height = 0;
  TOstrelScreen* Screen;
  gpu::PSurface SavedTarget;
  gpu::PSurface Surface;
  bool Rendering = false;
  std::unique_ptr<TZelvo3D_RenderTargetAnimation> Animation;
  gpu::PTexture Texture;
  float ClearColor[4] = {0, 0, 0, 0};  // R, G, B, A in 0..1
};

// A video file played into a texture by a video component, which the engine window owns with it.
class TZelvo3D_VideoTexture : public TZelvo3D_Texture {
public:
  // Makes the video component on the screen's owner, with the screen.
  explicit TZelvo3D_VideoTexture(TOstrelScreen* AScreen);
  ~TZelvo3D_VideoTexture() override;
  // Keeps the name first, so a video that cannot be opened is not tried again; plays it looped.
  bool LoadFromFile(const std::string& Path, const std::string& AName, TOstrelScreen* AScreen) override;
  // The video component lets the device go and is freed.
  void Unload() override;
  // The texture of the last frame; none before the first bind or without a video.
  gpu::PTexture CurrentTexture() const;
  // Turns the current frame into the texture the next bind shows.
  void UpdateFrame();

  TOstrelScreen* Screen;
  TOstrelVideo* Video = nullptr;  // owned; its owner component lists it too

private:
  void CreateVideo();
  void FreeVideo();
  // Whether Video still exists: the owner component frees it when it goes first.
  std::weak_ptr<void> FVideoAlive;
};

}  // namespace zelvo
