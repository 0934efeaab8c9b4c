/*
 * Forwards music requests to the engine's music service, doing nothing unless the library is
 * running.
 */
#include "engine/api/EngineMusic.h"

#include <string>

#include "engine/api/EngineForm.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/services/Zelvo3DMusic.h"

namespace zelvo {

void Zelvo3DMusicPlay(TZelvo3DShortText FileName) {
  const std::string AFileName = ShortToString(FileName);
  if (!LibraryRunning()) return;
  // Every song stops before the new file starts, so an earlier song does not keep playing beside
  // it.
  Zelvo3D_Engine->Music->StopAll();
  Zelvo3D_Engine->Music->PlayFile(AFileName);
}

void Zelvo3DMusicStop() {
  if (LibraryRunning()) Zelvo3D_Engine->Music->StopAll();
}

}  // namespace zelvo
