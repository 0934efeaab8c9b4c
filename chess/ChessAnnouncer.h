// Placeholder until the real unit lands.
#pragma once
#include "platform/os/Classes.h"

namespace zelvo {

class TChessAnnouncer : public TObject {
public:
  void Update(float DeltaTime);
  void Capture();
  void RandomComment();
  void WhiteCastle();
  void BlackCastle();
  void QueenLost();
  void WhiteInCheck();
  void BlackInCheck();
  void WhiteInMate();
  void BlackInMate();
  void Welcome();

  bool FirstBloodDone = false;
};

}  // namespace zelvo
