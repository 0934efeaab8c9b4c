#pragma once
// The scene's lights: map lights and the host's dynamic lights, put on the device for lit meshes and
// baked by the lightmapper.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Zelvo3DDefaultActor.h"
#include "platform/gpu/Gpu.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;

// A light. Colours stay on the 0..255 scale, also in the device record. Rotation is the direction
// of spot and directional lights; Scale is not used.
class TZelvo3D_Light : public TZelvo3D_DefaultActor {
public:
  enum : uint8_t { ltPoint = 0, ltSpot = 1, ltDirectional = 2 };

  TZelvo3D_Light(std::string AName, bool AIsDynamic, int32_t AID);
  // Reads a light line; raises EConvertError for a colour, kind or switch that is no number.
  bool LoadFromString(const std::string& Line) override;
  // Writes every field as a light line.
  void SaveToString(std::string& Line) override;
  // Fills the device record from the fields; an unknown LightType leaves the record's type alone.
  void FillRecord();
  // The colour components on the 0..255 scale.
  float GetRed() const { return R; }
  float GetGreen() const { return G; }
  float GetBlue() const { return B; }

  gpu::TLight Light;
  float Radius = 256;
  float R = 255;
  float G = 255;
  float B = 255;
  float A = 0;
  float Brightness = 256;
  bool IsDynamic;
  bool CastShadows;
  float Att0 = 0;
  float Att1 = 1;
  float Att2 = 0;
  float Falloff = 1;
  float Outercone = 0.5f;  // becomes the record's Theta
  float Innercone = 1;     // becomes the record's Phi
  uint8_t LightType = ltPoint;
};

// The light list. A light taken out of the list is not freed before the list is, as host handles
// may still point at it; it no longer lights anything from the next Apply on.
class TZelvo3D_Lights : public TObject {
public:
  // Keeps the screen.
  void SetScreen(TOstrelScreen* AScreen) { Screen = AScreen; }
  // Appends a new light with an identity no light of the list has; returns its index.
  int Add(std::string Name, bool IsDynamic);
  // Number of lights.
  int Count() const { return static_cast<int>(Lights.size()); }
  // The light at Index.
  TZelvo3D_Light* Items(int Index) const { return Lights.at(static_cast<size_t>(Index)).get(); }
  // The last light named exactly Name, -1 when none.
  int IndexOfName(const std::string& Name) const;
  // The last light with the identity, -1 when none.
  int IndexOfID(int32_t ID) const;
  // Takes the light at Index out of the list, closing the gap; it stays alive.
  void Delete(int Index);
  // Takes every light out.
  void Clear();
  // Reads a "{?LIGHTS" block; true only when its "END}" was reached.
  bool LoadMapBlock(std::string_view Text);
  // Device light i := light i of the list, switched on or off; slots that lights left since the
  // last Apply are switched off.
  void Apply(bool On);
  // The same on a bare device.
  void Apply(gpu::TDevice* Device, bool On);

  TOstrelScreen* Screen = nullptr;
  std::vector<std::unique_ptr<TZelvo3D_Light>> Lights;

private:
  std::vector<std::unique_ptr<TZelvo3D_Light>> FRemoved;
  TZelvo3D_IDSet FIDs;
  uint32_t FSlotsUsed = 0;
};

}  // namespace zelvo
