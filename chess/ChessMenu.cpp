// Placeholder until the real unit lands.
#include "chess/ChessMenu.h"

namespace zelvo {

void TChessMenu::ShowMainMenu() {}
void TChessMenu::ShowInGameMenu() {}
void TChessMenu::ShowGameOver(bool) {}
void TChessMenu::ShowDraw() {}
void TChessMenu::ShowHUD() {}
void TChessMenu::UpdateTurnText() {}
void TChessMenu::EnableDebug() {}
void TChessMenu::UpdateDebug() {}

}  // namespace zelvo
