#pragma once
// Every screen of the game, built from the engine's user interface: the main menu, the new-game
// screen with its map list, the graphics screen, the credits, the in-game menu, the game-over
// window, the rules help, the loading screen, the header with the turn text and the debug
// overlay. The button callbacks below reach the game through MainForm.
#include <cstdint>
#include <string>
#include <vector>

#include "chess/EngineImport.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TChessMenu : public TObject {
public:
  // Screens that clear the interface first.
  void ShowMainMenu();
  // The map list is read again and its first map selected.
  void ShowNewGame();
  void ShowGraphics();
  void ShowCredits();
  // Screens added on top of what is shown. The in-game menu is added once while it stands.
  void ShowInGameMenu();
  // Takes the in-game menu away.
  void CloseInGameMenu();
  // The game-over window naming the winner.
  void ShowGameOver(bool WhiteWins);
  // The game-over window of a drawn game.
  void ShowDraw();
  void ShowHelp();
  // The loading window, and one engine frame so that it is on screen during the work that follows.
  void ShowLoading();
  // The header and turn text over a game.
  void ShowHUD();
  void UpdateTurnText();
  // Hides every rule picture of the help window.
  void HideRuleImages();

  // The overlay's labels are added once, however often it is switched on.
  void EnableDebug();
  // The frame rate and the triangle count of the last frame, while the overlay is on.
  void UpdateDebug();

  // The map files of the Maps folder beside the program, but the menu's own, by name.
  void BuildMapList();
  // Index is kept within the list; nothing happens while the list is empty.
  void SelectMap(int32_t Index);
  // The selected map's file, relative to the program's folder; "" while the list is empty.
  std::string SelectedMapPath() const;
  int32_t SelectedIndex() const { return MapIndex; }

  // Names without folder and extension, in alphabetical order whatever the letter case.
  std::vector<std::string> MapNames;
  int32_t MapIndex = 0;
  // The game clears the scene, which takes the overlay's labels and the windows away.
  void SceneCleared();
  bool DebugShown = false;

private:
  bool InGameMenuShown = false;
  void ShowGameOverText(const std::string& Text);
  // Empties the interface for a screen; the overlay, while on, stays.
  void ClearScreen();
  void AddDebugLabels();
};

// The button callbacks; each compares the clicked component's name with its buttons' names exactly.
void HandleMainMenuButton(TZelvo3DShortText Name);
void HandleNewGameButton(TZelvo3DShortText Name);
void HandleGraphicsButton(TZelvo3DShortText Name);
void HandleCreditsButton(TZelvo3DShortText Name);
void HandleInGameMenuButton(TZelvo3DShortText Name);
void HandleGameOverButton(TZelvo3DShortText Name);
void HandleHelpButton(TZelvo3DShortText Name);

}  // namespace zelvo
