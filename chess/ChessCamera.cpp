// Placeholder until the real unit lands.
#include "chess/ChessCamera.h"

namespace zelvo {

void TChessCameraList::Reset() {}
void TChessCameraList::Load() {}
void TChessCameraList::SetCurrent(uint8_t) {}
void TChessCameraList::GoSide(bool, float, float) {}
void TChessCameraList::GoOverview() {}
void TChessCameraList::SwitchSide(bool) {}
void TChessCameraList::Update(float) {}

}  // namespace zelvo
