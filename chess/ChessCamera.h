// Placeholder until the real unit lands.
#pragma once
#include <cstdint>

#include "platform/os/Classes.h"

namespace zelvo {

class TChessCameraList : public TObject {
public:
  void Reset();
  void Load();
  void SetCurrent(uint8_t Kind);
  void GoSide(bool WhiteToMove, float ADelay, float AGlideTime);
  void GoOverview();
  void SwitchSide(bool WhiteToMove);
  void Update(float DeltaTime);
};

}  // namespace zelvo
