#pragma once
// The ".rtx" animation of a render target: a script of steps drawn into the target every frame.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Zelvo3DRender.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TZelvo3D_RenderTarget;

// One step of the script; changes the animation's quad or draws with it.
class TZelvo3D_RTDefaultAniEvent : public TObject {
public:
  explicit TZelvo3D_RTDefaultAniEvent(TZelvo3D_RenderTarget* ATarget) : Target(ATarget) {}
  // Runs the step for a frame of DeltaTime seconds.
  virtual void Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) = 0;
  // Reads the step's value from the script line.
  virtual void LoadFromString(const std::string&) {}

  TZelvo3D_RenderTarget* Target;
};

// Clears the target and its depth.
class TZelvo3D_RTAniEventClear : public TZelvo3D_RTDefaultAniEvent {
public:
  using TZelvo3D_RTDefaultAniEvent::TZelvo3D_RTDefaultAniEvent;
  void Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) override;
  void LoadFromString(const std::string& Value) override;
  float R = 0, G = 0, B = 0, A = 0;
};

// Scrolls the texture coordinates; the offset accumulates.
class TZelvo3D_RTAniEventPan : public TZelvo3D_RTDefaultAniEvent {
public:
  using TZelvo3D_RTDefaultAniEvent::TZelvo3D_RTDefaultAniEvent;
  void Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) override;
  void LoadFromString(const std::string& Value) override;
  float U = 0, V = 0;  // texture units per second
};

// Binds a texture that it loads when it reads its value.
class TZelvo3D_RTAniEventSetTexture : public TZelvo3D_RTDefaultAniEvent {
public:
  using TZelvo3D_RTDefaultAniEvent::TZelvo3D_RTDefaultAniEvent;
  void Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) override;
  void LoadFromString(const std::string& Value) override;
  std::string TextureName;
  int TextureIndex = -1;
};

// Applies a blend mode.
class TZelvo3D_RTAniEventBlendMode : public TZelvo3D_RTDefaultAniEvent {
public:
  using TZelvo3D_RTDefaultAniEvent::TZelvo3D_RTDefaultAniEvent;
  void Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) override;
  void LoadFromString(const std::string& Value) override;
  int Mode = 0;
};

// Spins the texture coordinates; they are set anew from the angle every frame.
class TZelvo3D_RTAniEventRotate : public TZelvo3D_RTDefaultAniEvent {
public:
  using TZelvo3D_RTDefaultAniEvent::TZelvo3D_RTDefaultAniEvent;
  void Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) override;
  void LoadFromString(const std::string& Value) override;
  float Angle = 0;  // radians
  float Speed = 0;  // radians per second
};

// Moves the reset coordinates as a whole along an ellipse.
class TZelvo3D_RTAniEventWave : public TZelvo3D_RTDefaultAniEvent {
public:
  using TZelvo3D_RTDefaultAniEvent::TZelvo3D_RTDefaultAniEvent;
  void Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) override;
  void LoadFromString(const std::string& Value) override;
  float Time = 0;  // seconds
  float AmpU = 0, AmpV = 0, SpeedU = 0, SpeedV = 0;
};

// Draws the quad over the whole target with the bound texture and blend mode.
class TZelvo3D_RTAniEventRender : public TZelvo3D_RTDefaultAniEvent {
public:
  using TZelvo3D_RTDefaultAniEvent::TZelvo3D_RTDefaultAniEvent;
  void Apply(TZelvo3D_QuadCorners& Quad, float DeltaTime) override;
};

// The script of one render target and the quad its steps share.
class TZelvo3D_RenderTargetAnimation : public TObject {
public:
  explicit TZelvo3D_RenderTargetAnimation(TZelvo3D_RenderTarget* ATarget);
  ~TZelvo3D_RenderTargetAnimation() override;
  // Appends Event, which the animation then owns.
  void AddEvent(std::unique_ptr<TZelvo3D_RTDefaultAniEvent> Event);
  // The quad as the script starts it.
  void ResetQuad();
  // Reads an ".rtx" script and sizes the target; a number that is not one raises EConvertError.
  void LoadFromText(const std::string& Text);
  // Draws one frame of the script into the target.
  void Run(float DeltaTime);

  TZelvo3D_RenderTarget* Target;
  TZelvo3D_QuadCorners Quad;
  std::vector<std::unique_ptr<TZelvo3D_RTDefaultAniEvent>> Events;
};

}  // namespace zelvo
