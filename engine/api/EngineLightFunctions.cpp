/*
 * Exports over the engine's light list. A light handle is the address of a TZelvo3D_Light held in
 * the list, and LightOf casts it back without looking it up. Creating, deleting, placing and
 * colouring wait for the start-up gate. The getters, the range data and the walk only need the
 * library running.
 */
#include "engine/api/EngineLightFunctions.h"

#include <cmath>
#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DLight.h"

namespace zelvo {

namespace {

TZelvo3D_Lights& Lights() { return *Zelvo3D_Engine->Lights; }

TZelvo3D_Light& LightOf(TZelvo3DHandle Handle) { return *static_cast<TZelvo3D_Light*>(Handle); }

// std::lrint uses the current rounding mode, which by default rounds to nearest with halves to
// even: 2.5 gives 2 and 3.5 gives 4.
int32_t Rounded(float Value) { return static_cast<int32_t>(std::lrint(Value)); }

}  // namespace

TZelvo3DHandle Zelvo3DLightGetByName(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!LibraryRunning()) return nullptr;
  const int Index = Lights().IndexOfName(AName);
  // IndexOfName gives -1 when no light has the name, and that becomes a nil handle.
  return Index == -1 ? nullptr : Lights().Items(Index);
}

TZelvo3DHandle Zelvo3DLightCreate(TZelvo3DShortText Name) {
  const std::string AName = ShortToString(Name);
  if (!GateOpen()) return nullptr;
  // Add returns the new light's index, and Items turns it into the handle.
  return Lights().Items(Lights().Add(AName, true));
}

void Zelvo3DLIghtDelete(TZelvo3DHandle Handle) {
  if (!GateOpen() || !Handle) return;
  // Linear search by address: only a handle still in the list is deleted, and the loop stops at
  // the first match.
  for (int I = 0; I < Lights().Count(); ++I) {
    if (Lights().Items(I) == Handle) {
      Lights().Delete(I);
      return;
    }
  }
}

void Zelvo3DLightSetPosition(TZelvo3DHandle Handle, float X, float Y, float Z) {
  if (GateOpen(Handle)) LightOf(Handle).Position = MakeVector(X, Y, Z);
}

void Zelvo3DLightGetPosition(TZelvo3DHandle Handle, float* X, float* Y, float* Z) {
  if (LibraryRunning(Handle)) SplitVector(LightOf(Handle).Position, *X, *Y, *Z);
}

void Zelvo3DLightSetColor(TZelvo3DHandle Handle, int32_t R, int32_t G, int32_t B) {
  if (!GateOpen(Handle)) return;
  TZelvo3D_Light& Light = LightOf(Handle);
  // The integers are stored as floats without clamping, so 300 stays 300.0 and -5 stays -5.0.
  Light.R = static_cast<float>(R);
  Light.G = static_cast<float>(G);
  Light.B = static_cast<float>(B);
}

void Zelvo3DLightGetColor(TZelvo3DHandle Handle, int32_t* R, int32_t* G, int32_t* B) {
  if (!LibraryRunning(Handle)) return;
  const TZelvo3D_Light& Light = LightOf(Handle);
  *R = Rounded(Light.R);
  *G = Rounded(Light.G);
  *B = Rounded(Light.B);
}

void Zelvo3DLightSetData(TZelvo3DHandle Handle, float Radius, float Att0, float Att1, float Att2) {
  if (!LibraryRunning(Handle)) return;
  TZelvo3D_Light& Light = LightOf(Handle);
  Light.Radius = Radius;
  Light.Att0 = Att0;
  Light.Att1 = Att1;
  Light.Att2 = Att2;
}

void Zelvo3DLightGetData(TZelvo3DHandle Handle, float* Radius, float* Att0, float* Att1, float* Att2) {
  if (!LibraryRunning(Handle)) return;
  const TZelvo3D_Light& Light = LightOf(Handle);
  *Radius = Light.Radius;
  *Att0 = Light.Att0;
  *Att1 = Light.Att1;
  *Att2 = Light.Att2;
}

void Zelvo3DLightForEach(TZelvo3DForEachCallback Callback) {
  if (!LibraryRunning()) return;
  // Count and Items are read through lambdas, so the walk sees any lights the callback deletes.
  ForEachBackwards(
      Callback, [] { return Lights().Count(); }, [](int I) { return Lights().Items(I); });
}

}  // namespace zelvo
