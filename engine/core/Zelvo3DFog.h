#pragma once
// The scene's linear range fog and the device states that carry it.
#include <string>
#include <string_view>

#include "engine/core/Zelvo3DRender.h"
#include "platform/os/Classes.h"

namespace zelvo {

// The fog. It sets its states on the engine object's device and, from a "{?FOG" block, the
// engine's ambient colour as well; without an engine only its own fields change.
class TZelvo3D_Fog : public TObject {
public:
  TZelvo3D_Fog() = default;
  // While Enabled: On switches range fog with linear vertex fog on, off switches it off. Nothing
  // while not Enabled.
  void ApplyEnable(bool On);
  // ApplyEnable(On) with the flag as it was, then Enabled := On; so switching fog on shows only
  // at the next ApplyEnable.
  void Enable(bool On);
  // Stores the colour and sets it on the device as a packed colour.
  void SetColor(float r, float g, float b, float a);
  // Stores the range and density and sets them on the device.
  void SetRange(float Start, float End, float Density);
  // Fog off, black with alpha 0, from 128 to 256 with density 0.5.
  void Reset();
  // Sets every field on the device again.
  void Apply();
  // Reads a "{?FOG" block; a number that is no text number raises EConvertError.
  void LoadMapBlock(std::string_view Text);

  bool Enabled = false;
  TZelvo3D_ColorValue Color;
  float FogStart = 0;
  float FogEnd = 0;
  float FogDensity = 0;
};

}  // namespace zelvo
