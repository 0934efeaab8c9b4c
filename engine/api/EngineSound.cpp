/*
 * Forwards sound requests, addressed by index, to the engine's sound service; each call does
 * nothing once the library has stopped.
 */
#include "engine/api/EngineSound.h"

#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/services/Zelvo3DSound.h"

namespace zelvo {

int32_t Zelvo3DSoundPlay(TZelvo3DShortText FileName, int32_t) {
  const std::string AFileName = ShortToString(FileName);
  // -1 matches the service's own value for nothing played, giving callers one failure code.
  if (!LibraryRunning()) return -1;
  // Every sound starts at the origin; the second argument is ignored.
  return Zelvo3D_Engine->Sound->PlayFile(AFileName, MakeVector(0, 0, 0));
}

void Zelvo3DSoundStop(int32_t Index) {
  if (LibraryRunning()) Zelvo3D_Engine->Sound->Stop(Index);
}

void Zelvo3DSoundSetVolume(int32_t Index, int32_t Volume) {
  if (LibraryRunning()) Zelvo3D_Engine->Sound->SetVolume(Index, Volume);
}

void Zelvo3DSoundStopAll() {
  if (LibraryRunning()) Zelvo3D_Engine->Sound->StopAll();
}

}  // namespace zelvo
