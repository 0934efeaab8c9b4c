/*
 * Gives the dummies whose "Engine.Class" variable the engine knows their engine role: a
 * render-target camera, or the render object's sky dummy.
 */
#include "engine/core/Zelvo3DDummyAssign.h"

#include <string>

#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DDummyActor.h"
#include "engine/core/Zelvo3DEngine.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

void AssignDummyClasses() {
  TZelvo3D_Engine* Engine = Zelvo3D_Engine;
  if (!Engine) return;
  // Cleared first, so a second call after another dummy block makes the cameras again instead of
  // adding them twice.
  Engine->CameraList->Clear();
  for (const auto& [Order, Dummy] : Engine->Dummies->ClassedDummies()) {
    std::string Class;
    if (!Dummy->GetVar("Engine.Class", Class)) continue;
    // Lower-cased so the class matches in any case, for example "SkyboxInfo" or "SKYBOXINFO".
    Class = LowerCase(Class);
    if (Class == "rendertargetcamera") Engine->CameraList->AddFromDummy(Dummy);
    else if (Class == "skyboxinfo") Engine->SetSkyDummy(Dummy);
  }
}

}  // namespace zelvo
