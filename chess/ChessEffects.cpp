// Placeholder until the real unit lands.
#include "chess/ChessEffects.h"

namespace zelvo {

void TChessEffects::Spawn(uint8_t, float, float, float) {}
void TChessEffects::Update(float) {}
void TChessEffects::Clear() {}

}  // namespace zelvo
