// Placeholder until the real unit lands.
#pragma once
#include <cstdint>

#include "platform/os/Classes.h"

namespace zelvo {

class TChessEffects : public TObject {
public:
  void Spawn(uint8_t Kind, float X, float Y, float Z);
  void Update(float DeltaTime);
  void Clear();
};

}  // namespace zelvo
