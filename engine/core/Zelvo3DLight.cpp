/*
 * Reads lights from key/value lines and writes them back, and turns their fields into device light
 * records. The list gives each new light an identity that no listed light has. Removed lights move
 * into FRemoved, which keeps them alive. Apply puts light i of the list into device slot i and
 * remembers how many slots it filled, so it can switch off the ones that were left.
 */
#include "engine/core/Zelvo3DLight.h"

#include <cmath>
#include <utility>

#include "engine/core/Zelvo3DUtils.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

TZelvo3D_Light::TZelvo3D_Light(std::string AName, bool AIsDynamic, int32_t AID)
    : IsDynamic(AIsDynamic), CastShadows(!AIsDynamic) {
  Name = std::move(AName);
  ID = AID;
}

bool TZelvo3D_Light::LoadFromString(const std::string& Line) {
  ReadPairLine(Line, [this](const std::string& Key, const std::string& Value) {
    const std::string_view K = Key;  // compared by length first, without a call
    if (K == "light") Name = Value;
    else if (K == "pos") StrToVector(Value, Position);
    else if (K == "rot") StrToVector(Value, Rotation);
    else if (K == "scale") StrToVector(Value, Scale);
    else if (K == "radius") Radius = FixedStrToFloat(Value);
    else if (K == "r") R = static_cast<float>(StrToInt(Value));
    else if (K == "g") G = static_cast<float>(StrToInt(Value));
    else if (K == "b") B = static_cast<float>(StrToInt(Value));
    else if (K == "brightness") Brightness = FixedStrToFloat(Value);
    else if (K == "isdynamic") IsDynamic = StrToBool(Value);
    else if (K == "castshadows") CastShadows = StrToBool(Value);
    else if (K == "att0") Att0 = FixedStrToFloat(Value);
    else if (K == "att1") Att1 = FixedStrToFloat(Value);
    else if (K == "att2") Att2 = FixedStrToFloat(Value);
    else if (K == "falloff") Falloff = FixedStrToFloat(Value);
    else if (K == "innercone") Innercone = FixedStrToFloat(Value);
    else if (K == "outercone") Outercone = FixedStrToFloat(Value);
    else if (K == "lt") LightType = static_cast<uint8_t>(StrToInt(Value));
  });
  // Always true; a bad number surfaces as the conversion's exception instead.
  return true;
}

void TZelvo3D_Light::SaveToString(std::string& Line) {
  Line.clear();
  WritePair(Line, "Light", Name);
  WritePair(Line, "Pos", VectorToStr(Position));
  WritePair(Line, "Rot", VectorToStr(Rotation));
  WritePair(Line, "Scale", VectorToStr(Scale));
  WritePair(Line, "Radius", FloatToFixedStr(Radius));
  // Colours are written rounded to integers; for example, an R of 127.6 is written as "128".
  WritePair(Line, "r", IntToStr(std::lround(R)));
  WritePair(Line, "g", IntToStr(std::lround(G)));
  WritePair(Line, "b", IntToStr(std::lround(B)));
  WritePair(Line, "Brightness", FloatToFixedStr(Brightness));
  WritePair(Line, "IsDynamic", BoolToStr(IsDynamic));
  WritePair(Line, "CastShadows", BoolToStr(CastShadows));
  WritePair(Line, "Att0", FloatToFixedStr(Att0));
  WritePair(Line, "Att1", FloatToFixedStr(Att1));
  WritePair(Line, "Att2", FloatToFixedStr(Att2));
  WritePair(Line, "Falloff", FloatToFixedStr(Falloff));
  WritePair(Line, "Innercone", FloatToFixedStr(Innercone));
  WritePair(Line, "Outercone", FloatToFixedStr(Outercone));
  WritePair(Line, "lt", IntToStr(LightType));
}

void TZelvo3D_Light::FillRecord() {
  switch (LightType) {
    case ltPoint: Light.Type = gpu::lightPoint; break;
    case ltSpot: Light.Type = gpu::lightSpot; break;
    case ltDirectional: Light.Type = gpu::lightDirectional; break;
    default: break;
  }
  // A starts at 0 and is neither read nor written by the light line, so the record's alpha stays 0
  // unless A is set elsewhere.
  Light.Diffuse = {R, G, B, A};
  Light.Specular = Light.Diffuse;
  Light.Position = {Position.x, Position.y, Position.z};
  // Rotation is copied unchanged as the direction vector.
  Light.Direction = {Rotation.x, Rotation.y, Rotation.z};
  Light.Range = Radius;
  Light.Falloff = Falloff;
  Light.Attenuation0 = Att0;
  Light.Attenuation1 = Att1;
  Light.Attenuation2 = Att2;
  Light.Theta = Outercone;
  Light.Phi = Innercone;
}

int TZelvo3D_Lights::Add(std::string Name, bool IsDynamic) {
  const int32_t ID = FIDs.DrawFree();
  Lights.push_back(std::make_unique<TZelvo3D_Light>(std::move(Name), IsDynamic, ID));
  FIDs.Add(ID);
  // Returns the index, not the identity; the new light is always the last one.
  return Count() - 1;
}

int TZelvo3D_Lights::IndexOfName(const std::string& Name) const {
  for (int I = Count() - 1; I >= 0; --I)
    if (Lights[static_cast<size_t>(I)]->Name == Name) return I;
  return -1;
}

int TZelvo3D_Lights::IndexOfID(int32_t ID) const { return zelvo::IndexOfID(Lights, ID); }

void TZelvo3D_Lights::Delete(int Index) {
  // The index is not checked, so callers must pass 0 to Count() - 1.
  const auto At = Lights.begin() + Index;
  FIDs.Remove((*At)->ID);
  // The light is moved to FRemoved before the erase so that it outlives its removal. Later lights
  // shift down one index, and with them their device slots at the next Apply.
  FRemoved.push_back(std::move(*At));
  Lights.erase(At);
}

void TZelvo3D_Lights::Clear() {
  // Deleting from the back keeps the remaining indices valid.
  for (int I = Count() - 1; I >= 0; --I) Delete(I);
}

bool TZelvo3D_Lights::LoadMapBlock(std::string_view Text) {
  return ReadActorBlock(Text, "{?LIGHTS", [this](const std::string& Line) {
    // Each light starts with a made-up name that the line's "light" key replaces. Names are not
    // checked for uniqueness, and IndexOfName returns the last match. IsDynamic is false, so
    // CastShadows starts true.
    Items(Add("$LightCreateFromFile" + IntToStr(Random(99999)), false))->LoadFromString(Line);
  });
}

// Without a screen this passes null, and the call below returns at once.
void TZelvo3D_Lights::Apply(bool On) { Apply(Screen ? Screen->Device() : nullptr, On); }

void TZelvo3D_Lights::Apply(gpu::TDevice* Device, bool On) {
  if (!Device) return;
  Device->SetRenderState(gpu::TRenderState::ShadeMode, gpu::shadeGouraud);
  Device->SetRenderState(gpu::TRenderState::NormalizeNormals, On);
  Device->SetRenderState(gpu::TRenderState::SpecularEnable, On);
  const auto Used = static_cast<uint32_t>(Lights.size());
  for (uint32_t I = 0; I < Used; ++I) {
    Lights[I]->FillRecord();
    Device->SetLight(I, Lights[I]->Light);
    Device->LightEnable(I, On);
  }
  // A light deleted since the last Apply must not go on lighting from the slot it left.
  for (uint32_t I = Used; I < FSlotsUsed; ++I) Device->LightEnable(I, false);
  // Example: after five lights were applied and two deleted, Used is 3, slots 3 and 4 are switched
  // off, and 3 is kept for the next Apply.
  FSlotsUsed = Used;
}

}  // namespace zelvo
