// Placeholder until the real unit lands.
#pragma once
#include "platform/os/Classes.h"

namespace zelvo {

class TChessMenu : public TObject {
public:
  void ShowMainMenu();
  void ShowInGameMenu();
  void ShowGameOver(bool WhiteWins);
  void ShowDraw();
  void ShowHUD();
  void UpdateTurnText();
  void EnableDebug();
  void UpdateDebug();

  bool DebugShown = false;
};

}  // namespace zelvo
