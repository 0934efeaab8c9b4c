/*
 * Builds every screen of the game by passing a list of rows to Build, which turns each row into
 * one engine interface call, in order. Fonts and texts are set after each Build because they
 * address components by window and name, so those components must exist first. Two flags track
 * what is on screen: InGameMenuShown guards the in-game window, and DebugShown makes ClearScreen
 * put the overlay back after each screen change. The button callbacks are free functions that
 * reach the menu, board and game through MainForm and dispatch on the clicked component's name.
 */
#include "chess/ChessMenu.h"

#include <algorithm>
#include <initializer_list>

#include "chess/Game.h"
#include "chess/Main.h"
#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// The window name of the header, the turn text and the overlay labels.
const std::string Desktop;
const char* const WindowTexture = "Textures\\GUI\\Window.tga";
const char* const ButtonTexture = "Textures\\GUI\\Button.jpg";
const char* const ButtonOverTexture = "Textures\\GUI\\ButtonOver.ztx";
const char* const CheckedTexture = "Textures\\GUI\\ButtonChecked.jpg";
const char* const CheckedOverTexture = "Textures\\GUI\\ButtonCheckedOver.ztx";
const char* const LogoTexture = "Textures\\GUI\\Logo.tga";
const char* const LoadingTexture = "Textures\\GUI\\Loading.jpg";
const char* const HudTexture = "Textures\\GUI\\Hud.tga";
const char* const FontFile = "Font\\Chess.zft";
// A caption's alignment: its left end at the point, centred on it from top to bottom.
constexpr int32_t AlignFromPoint = 2;

// One user-interface call of a screen.
enum class TCall { Window, Image, Button, CheckBox, GlowCheckBox, Label, Checked };

// One interface call of a screen; which fields matter depends on Call. A Checked row sets a check
// box made by an earlier row, so it must follow that row in the list.
struct TRow {
  TCall Call;
  std::string Name;
  std::string Window;
  // A label's Width is its size.
  float X = 0, Y = 0, Width = 0, Height = 0;
  // A window's or image's texture, a label's caption.
  std::string Content;
  // The fourth text of an image.
  std::string Reserved;
  // A window is draggable; a check box is checked.
  bool Flag = false;
};

// Windows are draggable by default; the loading window passes false.
TRow Window(const std::string& Name, float X, float Y, float Width, float Height,
            const std::string& Texture = WindowTexture, bool Draggable = true) {
  return {TCall::Window, Name, "", X, Y, Width, Height, Texture, "", Draggable};
}
TRow Image(const std::string& Name, const std::string& Window, float X, float Y, float Width, float Height,
           const std::string& Texture, const std::string& Reserved) {
  return {TCall::Image, Name, Window, X, Y, Width, Height, Texture, Reserved, false};
}
TRow Button(const std::string& Name, const std::string& Window, float X, float Y, float Width, float Height) {
  return {TCall::Button, Name, Window, X, Y, Width, Height, "", "", false};
}
TRow CheckBox(const std::string& Name, const std::string& Window, float X, float Y, float Width, float Height) {
  return {TCall::CheckBox, Name, Window, X, Y, Width, Height, "", "", false};
}
TRow GlowCheckBox(const std::string& Name, const std::string& Window, float X, float Y, float Width, float Height) {
  return {TCall::GlowCheckBox, Name, Window, X, Y, Width, Height, "", "", false};
}
TRow Label(const std::string& Name, const std::string& Window, float X, float Y, float Size,
           const std::string& Caption) {
  // A label's size is carried in Width; Height stays 0 and is never read for a label.
  return {TCall::Label, Name, Window, X, Y, Size, 0, Caption, "", false};
}
// Takes the window before the name, unlike the other row makers, to match Zelvo3DGUISetChecked.
TRow Checked(const std::string& Window, const std::string& Name, bool Value) {
  return {TCall::Checked, Name, Window, 0, 0, 0, 0, "", "", Value};
}

// The rows in order; every button gets OnClick.
void Build(std::initializer_list<TRow> Rows, TZelvo3DGUICallback OnClick) {
  // Rows run in list order, so a window row has to come before the components placed on it.
  for (const TRow& R : Rows) {
    const TShortText AName(R.Name), AWindow(R.Window), None("");
    switch (R.Call) {
      case TCall::Window:
        Zelvo3DGUIAddWindow(AName, TShortText(R.Content), R.X, R.Y, R.Width, R.Height, R.Flag);
        break;
      case TCall::Image:
        Zelvo3DGUIAddImage(AName, AWindow, TShortText(R.Content), TShortText(R.Reserved), R.X, R.Y, R.Width, R.Height);
        break;
      case TCall::Button:
        // Every button of one Build shares the same textures and the same OnClick; screens with no
        // buttons pass nullptr.
        Zelvo3DGUIAddButton(AName, AWindow, TShortText(ButtonTexture), TShortText(ButtonOverTexture), None, R.X, R.Y,
                            R.Width, R.Height, OnClick);
        break;
      // Check boxes get no callback; their state is read with GetChecked when a button of the
      // screen is pressed.
      case TCall::CheckBox:
        Zelvo3DGUIAddCheckBox(AName, AWindow, TShortText(ButtonTexture), TShortText(ButtonOverTexture), None,
                              TShortText(CheckedTexture), TShortText(CheckedOverTexture), R.X, R.Y, R.Width, R.Height);
        break;
      case TCall::GlowCheckBox:
        Zelvo3DGUIAddCheckBox(AName, AWindow, TShortText(ButtonTexture), TShortText(ButtonOverTexture),
                              TShortText(CheckedOverTexture), TShortText(CheckedTexture),
                              TShortText(CheckedOverTexture), R.X, R.Y, R.Width, R.Height);
        break;
      case TCall::Label:
        Zelvo3DGUIAddLabel(AName, AWindow, TShortText(R.Content), R.X, R.Y, R.Width);
        break;
      case TCall::Checked:
        Zelvo3DGUISetChecked(AWindow, AName, R.Flag);
        break;
    }
  }
}

// The game's font at size 3, keeping the component's alignment. The read writes nothing for a
// component that is not there, so the presets stand in.
void ApplyFont(const std::string& Window, const std::string& Component) {
  uint8_t FontName[256] = {};
  float Size = 3.0f;
  int32_t Align = 3;
  Zelvo3DGUIGetFont(TShortText(Window), TShortText(Component), FontName, 255, &Size, &Align);
  // Only the alignment that was read is used; the size read is dropped.
  Zelvo3DGUISetFont(TShortText(Window), TShortText(Component), TShortText(FontFile), 3.0f, Align);
}

void ApplyFonts(const std::string& Window, std::initializer_list<const char*> Components) {
  for (const char* Component : Components) ApplyFont(Window, Component);
}

void SetText(const std::string& Window, const std::string& Component, const std::string& Text) {
  Zelvo3DGUISetText(TShortText(Window), TShortText(Component), TShortText(Text));
}

bool GetChecked(const std::string& Window, const std::string& Component) {
  // Only the lowest byte of the engine's answer decides; any non-zero value there counts as
  // checked.
  return (Zelvo3DGUIGetChecked(TShortText(Window), TShortText(Component)) & 0xFF) != 0;
}

// These dereference MainForm's board and game without a check, so both must exist before any
// screen is built or any button pressed.
TChessBrd& Board() { return *MainForm->ChessBoard; }
TChessGame& Game() { return *MainForm->ChessGame; }
TChessMenu& Menu() { return *Game().Menu; }

// With a search depth of 4 this gives "Difficulty: 4".
std::string DifficultyText() { return "Difficulty: " + IntToStr(Board().SearchDepth()); }

// The contributors named on the credits window.
const char* const Contributors[] = {"Rules and opponent", "Engine", "Game, art and sound"};

// The help's rule buttons, the picture each shows and its caption.
struct TRule {
  const char* Button;
  const char* Image;
  const char* Text;
};
// Button is compared exactly with the clicked name, and Image must match an Image row's name in
// ShowHelp, "KnigtImg" included, or the picture is never hidden or shown.
const TRule Rules[] = {
    {"Pawn", "PawnImg", "Moves of a pawn"},      {"Rook", "RookImg", "Moves of a rook"},
    {"Knight", "KnigtImg", "Moves of a knight"}, {"Bishop", "BishopImg", "Moves of a bishop"},
    {"Queen", "QueenImg", "Moves of a queen"},   {"King", "KingImg", "Moves of a king"},
};

}  // namespace

// --- Screens ---

void TChessMenu::ShowMainMenu() {
  // Clears first, which also resets the in-game flag and restores the overlay while it is on.
  ClearScreen();
  Build({Window("MainMenu", 30, 30, 40, 40),
         Image("LogoImg", "MainMenu", 0, 0, 40, 15, LogoTexture, ""),
         Button("Game", "MainMenu", 10, 15, 20, 5),
         Button("Options", "MainMenu", 10, 21, 20, 5),
         Button("Credits", "MainMenu", 10, 27, 20, 5),
         Button("Quit", "MainMenu", 10, 33, 20, 5)},
        &HandleMainMenuButton);
  // Applied after Build, since the fonts address the buttons Build just made.
  ApplyFonts("MainMenu", {"Game", "Options", "Credits", "Quit"});
}

void TChessMenu::ShowNewGame() {
  ClearScreen();
  // "MainMenu" is gone with the clear, so the logo lands on the desktop.
  Build({Image("LogoImg", "MainMenu", 0, 0, 40, 15, LogoTexture, ""),
         Window("OptionsMenu", 30, 30, 40, 50),
         CheckBox("CBWhite", "OptionsMenu", 2, 5, 5, 5),
         Checked("OptionsMenu", "CBWhite", Board().ComputerPlaysWhite()),
         CheckBox("CBBlack", "OptionsMenu", 2, 15, 5, 5),
         Checked("OptionsMenu", "CBBlack", Board().ComputerPlaysBlack()),
         Label("Label1", "OptionsMenu", 23, 7.5f, 3, "White is computer"),
         Label("Label2", "OptionsMenu", 23, 17.5f, 3, "Black is computer"),
         Button("<", "OptionsMenu", 2, 25, 5, 5),
         Button(">", "OptionsMenu", 7, 25, 5, 5),
         Label("DiffLabel", "OptionsMenu", 23, 27.5f, 4, DifficultyText()),
         Label("Select Map", "OptionsMenu", 10, 33, 4, "Select map"),
         Label("Map", "OptionsMenu", 23, 37.5f, 4, "<Select>"),
         Button("(", "OptionsMenu", 2, 35, 5, 5),
         Button(")", "OptionsMenu", 7, 35, 5, 5),
         Button("Start", "OptionsMenu", 5, 43, 15, 5),
         Button("Back", "OptionsMenu", 20, 43, 15, 5)},
        &HandleNewGameButton);
  ApplyFonts("OptionsMenu", {"<", ">", "Label1", "Label2", "DiffLabel", "Start", "Back"});
  // Both pairs of arrow buttons look alike.
  SetText("OptionsMenu", "(", "<");
  SetText("OptionsMenu", ")", ">");
  ApplyFonts("OptionsMenu", {"(", ")", "Select Map", "Map"});
  // The list is read again on each visit, which resets MapIndex to 0; SelectMap then writes the
  // first name into the "Map" label made above.
  BuildMapList();
  SelectMap(0);
}

void TChessMenu::ShowGraphics() {
  ClearScreen();
  Build({Image("LogoImg", "MainMenu", 0, 0, 40, 15, LogoTexture, ""),
         Window("OptionsMenu", 30, 30, 40, 40),
         GlowCheckBox("CBGlow", "OptionsMenu", 2, 10, 5, 5),
         Label("Label1", "OptionsMenu", 23, 12.5f, 3, "Glow"),
         Checked("OptionsMenu", "CBGlow", Zelvo3DGetEngineState(esGlow) == 1),
         Button("Back", "OptionsMenu", 10, 33, 20, 5)},
        &HandleGraphicsButton);
  ApplyFonts("OptionsMenu", {"Label1", "Back"});
}

void TChessMenu::ShowCredits() {
  ClearScreen();
  Build({Window("Credits", 20, 20, 60, 60),
         Label("Caption", "Credits", 30, 5, 6, "Credits"),
         Label("Label1", "Credits", 30, 15, 5, "Tavri Chess by"),
         Label("Label2", "Credits", 30, 20, 4, Contributors[0]),
         Label("Label3", "Credits", 30, 25, 4, Contributors[1]),
         Label("Label4", "Credits", 30, 30, 4, Contributors[2]),
         Label("Label5", "Credits", 30, 40, 5, "Zelvo3D Game Engine"),
         Label("Label6", "Credits", 30, 45, 4, Contributors[0]),
         Label("Label7", "Credits", 30, 50, 4, Contributors[1]),
         Button("Back", "Credits", 20, 53, 20, 5)},
        &HandleCreditsButton);
  ApplyFonts("Credits", {"Caption", "Label1", "Label2", "Label3", "Label4", "Label5", "Label6", "Label7", "Back"});
}

void TChessMenu::ShowInGameMenu() {
  // Without this guard a second request would add a second window of the same name.
  if (InGameMenuShown) return;
  InGameMenuShown = true;
  Build({Window("IngameWindow", 22.5f, 40, 55, 20),
         Label("Label", "IngameWindow", 27.5f, 6, 4, "Make your choice"),
         Button("Continue", "IngameWindow", 5, 10, 15, 5),
         Button("Help", "IngameWindow", 20, 10, 15, 5),
         Button("Quit", "IngameWindow", 35, 10, 15, 5)},
        &HandleInGameMenuButton);
  ApplyFonts("IngameWindow", {"Label", "Continue", "Help", "Quit"});
}

void TChessMenu::CloseInGameMenu() {
  Zelvo3DGUIDeleteWindow(TShortText("IngameWindow"));
  // Cleared so that a later ShowInGameMenu may add the window again.
  InGameMenuShown = false;
}

void TChessMenu::ShowGameOver(bool WhiteWins) {
  ShowGameOverText(WhiteWins ? "White is the winner" : "Black is the winner");
}

void TChessMenu::ShowDraw() { ShowGameOverText("The game is drawn"); }

void TChessMenu::ShowGameOverText(const std::string& Text) {
  // The computer may end the game while the in-game menu stands: a game that is over has nothing
  // to continue, and a "Continue" would take the game-over window of the same name instead.
  if (InGameMenuShown) CloseInGameMenu();
  // Uses the in-game menu's window name, so CloseInGameMenu would delete this window too.
  Build({Window("IngameWindow", 30, 40, 40, 20),
         Label("Label", "IngameWindow", 20, 6, 4, Text),
         Button("Quit", "IngameWindow", 15, 10, 10, 5)},
        &HandleGameOverButton);
  ApplyFonts("IngameWindow", {"Label", "Quit"});
}

void TChessMenu::ShowHelp() {
  // Picture("Rook.jpg") gives "Textures\Gui\Rules\Rook.jpg"; each image passes the same path as
  // texture and fourth text.
  auto Picture = [](const char* File) { return std::string("Textures\\Gui\\Rules\\") + File; };
  Build({Window("HelpWindow", 30, 30, 40, 47),
         Label("HelpTxt1", "HelpWindow", 27.5f, 33, 4, "Pawn moves"),
         Button("Pawn", "HelpWindow", 2, 2, 10, 5),
         Button("Rook", "HelpWindow", 2, 9, 10, 5),
         Button("Knight", "HelpWindow", 2, 15, 10, 5),
         Button("Bishop", "HelpWindow", 2, 21, 10, 5),
         Button("Queen", "HelpWindow", 2, 27, 10, 5),
         Button("King", "HelpWindow", 2, 33, 10, 5),
         Button("Close", "HelpWindow", 15, 40, 10, 5),
         Image("PawnImg", "HelpWindow", 17, 2, 21, 28, Picture("Pawn.jpg"), Picture("Pawn.jpg")),
         Image("RookImg", "HelpWindow", 17, 2, 21, 28, Picture("Rook.jpg"), Picture("Rook.jpg")),
         Image("KnigtImg", "HelpWindow", 17, 2, 21, 28, Picture("Knight.jpg"), Picture("Knight.jpg")),
         Image("BishopImg", "HelpWindow", 17, 2, 21, 28, Picture("Bishop.jpg"), Picture("Bishop.jpg")),
         Image("QueenImg", "HelpWindow", 17, 2, 21, 28, Picture("Queen.jpg"), Picture("Queen.jpg")),
         Image("KingImg", "HelpWindow", 17, 2, 21, 28, Picture("King.jpg"), Picture("King.jpg"))},
        &HandleHelpButton);
  // Called directly, after Build, so the help opens with every picture hidden but the pawn's and
  // with the pawn caption.
  HandleHelpButton(TShortText("Pawn"));
  // "HelpTxt1" keeps the engine's default font.
  ApplyFonts("HelpWindow", {"Pawn", "Rook", "Knight", "Bishop", "Queen", "King", "Close"});
}

void TChessMenu::ShowLoading() {
  // No ClearScreen: the loading window covers the whole 100 by 100 area on top of what is shown,
  // and has no buttons, so no callback.
  Build({Window("LoadingWindow", 0, 0, 100, 100, LoadingTexture, false)}, nullptr);
  Zelvo3DRender(0);
}

void TChessMenu::ShowHUD() {
  Build({Image("BackImg", Desktop, 30, 3, 40, 4, HudTexture, HudTexture),
         Label("Turn", Desktop, 50, 5, 5, "")},
        nullptr);
  ApplyFont(Desktop, "Turn");
  // Fills the empty caption once the label exists.
  UpdateTurnText();
}

void TChessMenu::UpdateTurnText() {
  // Reads the side to move from the board, so it must be called again after the board changes
  // turn.
  SetText(Desktop, "Turn", Board().WhiteToMove() ? "White, make your move!" : "Black, make your move!");
}

void TChessMenu::HideRuleImages() {
  // Goes through all six rule pictures of the table.
  for (const TRule& Rule : Rules) Zelvo3DGUISetVisible(TShortText("HelpWindow"), TShortText(Rule.Image), false);
}

// --- Debug overlay ---

void TChessMenu::EnableDebug() {
  if (DebugShown) return;
  DebugShown = true;
  // Adds the labels only on the first switch-on; later calls return at the flag.
  AddDebugLabels();
}

void TChessMenu::AddDebugLabels() {
  Build({Label("FPS", Desktop, 1, 3, 3, "FPS: 0"),
         Label("TRI", Desktop, 1, 6, 3, "Triangles: 0")},
        nullptr);
  // Centred on its point, a long count ran off the screen's left edge: the texts start at their
  // point instead. The empty file name keeps the engine's own font.
  for (const char* Name : {"FPS", "TRI"})
    Zelvo3DGUISetFont(TShortText(Desktop), TShortText(Name), TShortText(""), 3.0f, AlignFromPoint);
}

void TChessMenu::SceneCleared() {
  // Only resets the flags, since the scene clear has already taken the windows and labels away;
  // the next EnableDebug or ShowInGameMenu then adds them again.
  DebugShown = false;
  InGameMenuShown = false;
}

void TChessMenu::ClearScreen() {
  Zelvo3DGUIClear();
  // The clear removed the in-game window too; left true, the flag would keep ShowInGameMenu from
  // adding it again.
  InGameMenuShown = false;
  // The overlay belongs to no screen: it survives their changes and ends with a scene clear.
  if (DebugShown) AddDebugLabels();
}

void TChessMenu::UpdateDebug() {
  if (!DebugShown) return;
  int32_t Triangles = 0;
  int64_t RenderTicks = 0, ScriptTicks = 0, PhysicsTicks = 0, FrameTicks = 0;
  // Of the performance read, only the triangle count is used here.
  Zelvo3DGetPerformance(&Triangles, &RenderTicks, &ScriptTicks, &PhysicsTicks, &FrameTicks);
  // The frame rate comes from the form's frame timer, not from the performance read.
  SetText(Desktop, "FPS", "FPS: " + IntToStr(MainForm->FrameTimer->FramesPerSecond));
  SetText(Desktop, "TRI", "Triangles: " + IntToStr(Triangles));
}

// --- Map list ---

void TChessMenu::BuildMapList() {
  // Reset even when no map is found, so SelectedMapPath then returns "".
  MapIndex = 0;
  MapNames.clear();
  const std::string Folder = MainForm->DataPath() + "Maps\\";
  // The search returns the names in alphabetical order without regard to case.
  for (const TSearchRec& Found : FindFiles(Folder + "*.map", faAnyFile)) {
    // Skips folders and any entry that no longer exists as a file.
    if ((Found.Attr & faDirectory) != 0 || !FileExists(Folder + Found.Name)) continue;
    // Compared in lower case, so "Menu.map" and "MENU.MAP" are left out too.
    if (LowerCase(Found.Name) == "menu.map") continue;
    // Drops the last four characters: "Castle.map" becomes "Castle".
    MapNames.push_back(Found.Name.substr(0, Found.Name.size() - 4));
  }
}

void TChessMenu::SelectMap(int32_t Index) {
  // With no map to choose, "<Select>" stays.
  if (MapNames.empty()) return;
  // With 3 maps, 3 becomes 2 and -1 becomes 0, so the arrow buttons stop at the ends of the list
  // instead of wrapping.
  Index = std::clamp(Index, 0, static_cast<int32_t>(MapNames.size()) - 1);
  MapIndex = Index;
  SetText("OptionsMenu", "Map", MapNames[Index]);
}

std::string TChessMenu::SelectedMapPath() const {
  if (MapIndex < 0 || MapIndex >= static_cast<int32_t>(MapNames.size())) return "";
  // For "Castle" this gives "Maps\Castle.map".
  return "Maps\\" + MapNames[MapIndex] + ".map";
}

// --- Button callbacks ---
// The engine's text lives only for the call, and a callback may clear the interface under it, so
// each takes a copy first.

void HandleMainMenuButton(TZelvo3DShortText AName) {
  const std::string Name = ShortTextToString(AName);
  // Separate tests; at most one name can match.
  if (Name == "Game") Menu().ShowNewGame();
  if (Name == "Options") Menu().ShowGraphics();
  if (Name == "Credits") Menu().ShowCredits();
  if (Name == "Quit") MainForm->RequestQuit();
}

void HandleNewGameButton(TZelvo3DShortText AName) {
  const std::string Name = ShortTextToString(AName);
  // Without a map to play on, "Start" is ignored.
  if (Name == "Start" && !Menu().MapNames.empty()) {
    // The sides are read from the check boxes before the loading screen and the game start.
    Board().SetComputerPlaysWhite(GetChecked("OptionsMenu", "CBWhite"));
    Board().SetComputerPlaysBlack(GetChecked("OptionsMenu", "CBBlack"));
    Menu().ShowLoading();
    // The path is read before StartGame runs, while MapNames and MapIndex still hold the choice.
    Game().StartGame(Menu().SelectedMapPath());
  }
  // The board keeps the depth within 1 .. 8.
  if (Name == ">") Board().SetSearchDepth(Board().SearchDepth() + 1);
  if (Name == "<") Board().SetSearchDepth(Board().SearchDepth() - 1);
  // SelectMap clamps, so ")" on the last map leaves it selected.
  if (Name == ")") Menu().SelectMap(Menu().MapIndex + 1);
  if (Name == "(") Menu().SelectMap(Menu().MapIndex - 1);
  // After "Start" the window is gone and this changes nothing.
  SetText("OptionsMenu", "DiffLabel", DifficultyText());
  // Handled last: the main menu clears the options window, and the label update above needs it
  // still there.
  if (Name == "Back") Menu().ShowMainMenu();
}

void HandleGraphicsButton(TZelvo3DShortText) {
  // The glow follows its check box only when the screen is left.
  Zelvo3DSetEngineState(esGlow, GetChecked("OptionsMenu", "CBGlow") ? 1 : 0);
  Menu().ShowMainMenu();
}

void HandleCreditsButton(TZelvo3DShortText) { Menu().ShowMainMenu(); }

void HandleInGameMenuButton(TZelvo3DShortText AName) {
  const std::string Name = ShortTextToString(AName);
  if (Name == "Continue") Menu().CloseInGameMenu();
  if (Name == "Help") {
    // Closed first, so the flag is false and the in-game menu can be opened again after the help;
    // the help is added without clearing the screen.
    Menu().CloseInGameMenu();
    Menu().ShowHelp();
  }
  if (Name == "Quit") Game().ReturnToMenu();
}

void HandleGameOverButton(TZelvo3DShortText) { Game().ReturnToMenu(); }

void HandleHelpButton(TZelvo3DShortText AName) {
  const std::string Name = ShortTextToString(AName);
  // Hides all pictures, then shows the matching one; a name that matches no rule, such as "Close",
  // leaves all hidden and the caption as it was.
  Menu().HideRuleImages();
  for (const TRule& Rule : Rules) {
    if (Name != Rule.Button) continue;
    Zelvo3DGUISetVisible(TShortText("HelpWindow"), TShortText(Rule.Image), true);
    SetText("HelpWindow", "HelpTxt1", Rule.Text);
  }
  // Deleting the window takes its buttons and pictures with it.
  if (Name == "Close") Zelvo3DGUIDeleteWindow(TShortText("HelpWindow"));
}

}  // namespace zelvo
