// The game's screens in the running program, read back from the engine's interface: each screen's
// windows and components with their texts, visibility and fonts, the button callbacks, the map
// list of the program's Maps folder, the game-over texts, the loading frame and the debug overlay;
// then clicks on "Options" and "Start" and a console command, delivered as the desktop delivers them.
#include <dlfcn.h>

#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "chess/ChessMenu.h"
#include "chess/Game.h"
#include "engine/api/EngineGUI.h"
#include "tests/chess/GuiReadBack.h"
#include "tests/chess/ProgramHost.h"
#include "tests/support/DesktopEvents.h"

namespace zelvo::test {

std::map<std::string, int> LabelsAdded;
int RenderDepth = 0;
// Frame times of the renders made inside another, and whether the loading window stood then.
std::vector<std::pair<float, bool>> NestedRenders;
std::vector<float> Renders;

template <class TFunction>
TFunction* Real(const char* Name) {
  return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, Name));
}

}  // namespace zelvo::test

// No export counts the labels of a name or tells a nested frame, so the calls are recorded on
// their way to the library.
namespace zelvo {
extern "C" {

void Zelvo3DGUIAddLabel(TZelvo3DShortText Name, TZelvo3DShortText Window, TZelvo3DShortText Caption, float X, float Y,
                        float Size) {
  static auto* Library = test::Real<decltype(Zelvo3DGUIAddLabel)>("Zelvo3DGUIAddLabel");
  ++test::LabelsAdded[ShortTextToString(Name)];
  Library(Name, Window, Caption, X, Y, Size);
}

void Zelvo3DRender(float FrameTime) {
  static auto* Library = test::Real<decltype(Zelvo3DRender)>("Zelvo3DRender");
  if (test::RenderDepth > 0) test::NestedRenders.emplace_back(FrameTime, test::WindowShown("LoadingWindow"));
  test::Renders.push_back(FrameTime);
  ++test::RenderDepth;
  Library(FrameTime);
  --test::RenderDepth;
}

}  // extern "C"
}  // namespace zelvo

namespace zelvo::test {

namespace fs = std::filesystem;

const std::string GameFont = "Font\\Chess.zft";

struct TFont {
  std::string Name = "untouched";
  float Size = -7;
  int32_t Align = -7;
};

TFont GetFont(std::string_view Window, std::string_view Component) {
  TFont F;
  uint8_t Buffer[256];
  Buffer[0] = 0xEE;
  Zelvo3DGUIGetFont(TShortText(Window), TShortText(Component), Buffer, 255, &F.Size, &F.Align);
  if (Buffer[0] != 0xEE) F.Name = ShortTextToString(Buffer);
  return F;
}

bool Checked(std::string_view Window, std::string_view Component) {
  return Zelvo3DGUIGetChecked(TShortText(Window), TShortText(Component)) != 0;
}

uint8_t Visible(std::string_view Window, std::string_view Component) {
  uint8_t V = 0xEE;
  Zelvo3DGUIGetVisible(TShortText(Window), TShortText(Component), &V);
  return V;
}

std::string Text(std::string_view Window, std::string_view Component) {
  return GuiText(Window, Component).value_or("no window");
}

// One component as the screen must show it; Window "" is the desktop.
struct TShown {
  const char* Window;
  const char* Name;
  std::string Caption;
  bool InGameFont;
  uint8_t IsVisible = 1;
  int32_t Align = 3;  // centred on its point; 2 starts there
};

// The screen: those windows, those components (only the engine's found ones have a font to read)
// and none of the windows in Gone.
void ExpectScreen(const char* Screen, std::initializer_list<const char*> Windows, std::initializer_list<TShown> Shown,
                  std::initializer_list<const char*> Gone = {}) {
  SCOPED_TRACE(Screen);
  for (const char* W : Windows) EXPECT_TRUE(WindowShown(W)) << W;
  for (const char* W : Gone) EXPECT_FALSE(WindowShown(W)) << W;
  for (const TShown& S : Shown) {
    SCOPED_TRACE(std::string(S.Window) + " / " + S.Name);
    const TFont F = GetFont(S.Window, S.Name);
    ASSERT_NE(F.Size, -7) << "missing";
    EXPECT_EQ(F.Name, S.InGameFont ? GameFont : "");
    EXPECT_EQ(F.Size, 3.0f);
    EXPECT_EQ(F.Align, S.Align);
    EXPECT_EQ(Text(S.Window, S.Name), S.Caption);
    EXPECT_EQ(Visible(S.Window, S.Name), S.IsVisible);
  }
}

TChessMenu& Menu() { return *MainForm->ChessGame->Menu; }
TChessBrd& Board() { return *MainForm->ChessBoard; }

// The maps of the fixture: the menu's own under other capitals, two to choose, a text and a folder.
void MakeMaps(const fs::path& Root) {
  const fs::path Installed = fs::path(ZELVO_BIN_DIR) / "Maps";
  fs::create_directories(Root / "Maps" / "dir.map");
  fs::copy_file(Installed / "Menu.map", Root / "Maps" / "Menu.MAP");
  fs::copy_file(Installed / "Study.map", Root / "Maps" / "b.map");
  fs::copy_file(Installed / "Study.map", Root / "Maps" / "A.map");
  std::ofstream(Root / "Maps" / "x.txt") << "not a map\n";
}

void ExpectTheScreens() {
  // White is to move, so the computer side does not search.
  Board().SetComputerPlaysBlack(true);
  Menu().ShowNewGame();
  Menu().ShowMainMenu();
  ExpectScreen("main menu", {"MainMenu"},
               {{"MainMenu", "LogoImg", "", false},
                {"MainMenu", "Game", "Game", true},
                {"MainMenu", "Options", "Options", true},
                {"MainMenu", "Credits", "Credits", true},
                {"MainMenu", "Quit", "Quit", true}},
               {"OptionsMenu"});

  Menu().ShowNewGame();
  ExpectScreen("new game", {"OptionsMenu"},
               {{"", "LogoImg", "", false},
                {"OptionsMenu", "CBWhite", "", false},
                {"OptionsMenu", "CBBlack", "", false},
                {"OptionsMenu", "Label1", "White is computer", true},
                {"OptionsMenu", "Label2", "Black is computer", true},
                {"OptionsMenu", "<", "<", true},
                {"OptionsMenu", ">", ">", true},
                {"OptionsMenu", "DiffLabel", "Difficulty: 1", true},
                {"OptionsMenu", "Select Map", "Select map", true},
                {"OptionsMenu", "Map", "A", true},
                {"OptionsMenu", "(", "<", true},
                {"OptionsMenu", ")", ">", true},
                {"OptionsMenu", "Start", "Start", true},
                {"OptionsMenu", "Back", "Back", true}},
               {"MainMenu"});
  EXPECT_FALSE(Checked("OptionsMenu", "CBWhite"));
  EXPECT_TRUE(Checked("OptionsMenu", "CBBlack"));
  Board().SetComputerPlaysBlack(false);

  for (const int32_t Glow : {1, 0}) {
    Zelvo3DSetEngineState(19, Glow);
    Menu().ShowGraphics();
    ExpectScreen("graphics", {"OptionsMenu"},
                 {{"", "LogoImg", "", false},
                  {"OptionsMenu", "CBGlow", "", false},
                  {"OptionsMenu", "Label1", "Glow", true},
                  {"OptionsMenu", "Back", "Back", true}});
    EXPECT_EQ(Checked("OptionsMenu", "CBGlow"), Glow == 1);
  }
  Zelvo3DSetEngineState(19, 1);

  Menu().ShowCredits();
  ExpectScreen("credits", {"Credits"},
               {{"Credits", "Caption", "Credits", true},
                {"Credits", "Label1", "Tavri Chess by", true},
                {"Credits", "Label2", "Rules and opponent", true},
                {"Credits", "Label3", "Engine", true},
                {"Credits", "Label4", "Game, art and sound", true},
                {"Credits", "Label5", "Zelvo3D Game Engine", true},
                {"Credits", "Label6", "Rules and opponent", true},
                {"Credits", "Label7", "Engine", true},
                {"Credits", "Back", "Back", true}},
               {"OptionsMenu"});

  // The windows over a game stand on top of what is there.
  Menu().ShowInGameMenu();
  ExpectScreen("in-game menu", {"Credits", "IngameWindow"},
               {{"IngameWindow", "Label", "Make your choice", true},
                {"IngameWindow", "Continue", "Continue", true},
                {"IngameWindow", "Help", "Help", true},
                {"IngameWindow", "Quit", "Quit", true}});

  Menu().ShowHelp();
  ExpectScreen("help", {"Credits", "IngameWindow", "HelpWindow"},
               {{"HelpWindow", "HelpTxt1", "Moves of a pawn", false},
                {"HelpWindow", "Pawn", "Pawn", true},
                {"HelpWindow", "Rook", "Rook", true},
                {"HelpWindow", "Knight", "Knight", true},
                {"HelpWindow", "Bishop", "Bishop", true},
                {"HelpWindow", "Queen", "Queen", true},
                {"HelpWindow", "King", "King", true},
                {"HelpWindow", "Close", "Close", true},
                {"HelpWindow", "PawnImg", "", false, 1},
                {"HelpWindow", "RookImg", "", false, 0},
                {"HelpWindow", "KnigtImg", "", false, 0},
                {"HelpWindow", "BishopImg", "", false, 0},
                {"HelpWindow", "QueenImg", "", false, 0},
                {"HelpWindow", "KingImg", "", false, 0}});

  ASSERT_TRUE(Board().WhiteToMove());
  Menu().ShowHUD();
  ExpectScreen("header", {}, {{"", "BackImg", "", false}, {"", "Turn", "White, make your move!", true}});
  Board().SetWhiteToMove(false);
  Menu().UpdateTurnText();
  EXPECT_EQ(Text("", "Turn"), "Black, make your move!");
  Board().SetWhiteToMove(true);
  Menu().UpdateTurnText();
  EXPECT_EQ(Text("", "Turn"), "White, make your move!");

  const std::pair<std::function<void()>, std::string> Endings[] = {
      {[] { Menu().ShowGameOver(true); }, "White is the winner"},
      {[] { Menu().ShowGameOver(false); }, "Black is the winner"},
      {[] { Menu().ShowDraw(); }, "The game is drawn"},
  };
  for (const auto& [Show, Caption] : Endings) {
    Zelvo3DGUIClear();
    Show();
    ExpectScreen("game over", {"IngameWindow"},
                 {{"IngameWindow", "Label", Caption, true}, {"IngameWindow", "Quit", "Quit", true}});
  }

  Zelvo3DGUIClear();
  const size_t RendersBefore = Renders.size();
  Menu().ShowLoading();
  EXPECT_TRUE(WindowShown("LoadingWindow"));
  ASSERT_EQ(Renders.size(), RendersBefore + 1) << "one frame";
  EXPECT_EQ(Renders.back(), 0.0f);
}

void Press(TZelvo3DGUICallback Callback, const char* Name) { Callback(TShortText(Name)); }

void ExpectTheCallbacks() {
  // The main menu's buttons, and a name in other capitals that matches none.
  struct TMainCase {
    const char* Name;
    const char* Window;
    const char* Component;
  };
  const TMainCase MainCases[] = {
      {"Game", "OptionsMenu", "DiffLabel"}, {"Options", "OptionsMenu", "CBGlow"},
      {"Credits", "Credits", "Label7"},     {"game", "MainMenu", "Game"},
  };
  for (const TMainCase& C : MainCases) {
    Menu().ShowMainMenu();
    Press(&HandleMainMenuButton, C.Name);
    EXPECT_NE(GetFont(C.Window, C.Component).Size, -7) << C.Name;
    EXPECT_FALSE(MainForm->QuitRequested) << C.Name;
  }
  Menu().ShowMainMenu();
  Press(&HandleMainMenuButton, "Quit");
  EXPECT_TRUE(MainForm->QuitRequested);
  MainForm->QuitRequested = false;

  // The difficulty stays within 1 .. 8; every press writes its label.
  Menu().ShowNewGame();
  const std::pair<const char*, int> Presses[] = {{"<", 1}, {">", 2}, {">", 3}, {"<", 2}, {"start", 2}};
  for (const auto& [Name, Depth] : Presses) {
    Press(&HandleNewGameButton, Name);
    EXPECT_EQ(Board().SearchDepth(), Depth) << Name;
    EXPECT_EQ(Text("OptionsMenu", "DiffLabel"), "Difficulty: " + std::to_string(Depth)) << Name;
  }
  Board().SetSearchDepth(8);
  Press(&HandleNewGameButton, ">");
  EXPECT_EQ(Board().SearchDepth(), 8);
  EXPECT_EQ(Text("OptionsMenu", "DiffLabel"), "Difficulty: 8");
  Board().SetSearchDepth(5);
  Press(&HandleNewGameButton, "Map");  // no button: still rewrites the label
  EXPECT_EQ(Text("OptionsMenu", "DiffLabel"), "Difficulty: 5");

  // "Back" keeps the old computer sides and the new difficulty.
  Zelvo3DGUISetChecked(TShortText("OptionsMenu"), TShortText("CBWhite"), 1);
  Zelvo3DGUISetChecked(TShortText("OptionsMenu"), TShortText("CBBlack"), 1);
  Press(&HandleNewGameButton, "Back");
  EXPECT_FALSE(Board().ComputerPlaysWhite());
  EXPECT_FALSE(Board().ComputerPlaysBlack());
  EXPECT_EQ(Board().SearchDepth(), 5);
  EXPECT_TRUE(WindowShown("MainMenu"));
  EXPECT_FALSE(WindowShown("OptionsMenu"));

  // "Start" takes the sides from the boxes. White moves first, so no search starts.
  Board().SetSearchDepth(1);
  Menu().ShowNewGame();
  Zelvo3DGUISetChecked(TShortText("OptionsMenu"), TShortText("CBBlack"), 1);
  Press(&HandleNewGameButton, "Start");
  EXPECT_FALSE(Board().ComputerPlaysWhite());
  EXPECT_TRUE(Board().ComputerPlaysBlack());
  Board().SetComputerPlaysBlack(false);

  // The glow follows its box only when the screen is left.
  Zelvo3DSetEngineState(19, 1);
  Menu().ShowGraphics();
  Zelvo3DGUISetChecked(TShortText("OptionsMenu"), TShortText("CBGlow"), 0);
  EXPECT_EQ(Zelvo3DGetEngineState(19), 1);
  Press(&HandleGraphicsButton, "Back");
  EXPECT_EQ(Zelvo3DGetEngineState(19), 0);
  EXPECT_TRUE(WindowShown("MainMenu"));
  Menu().ShowGraphics();
  EXPECT_FALSE(Checked("OptionsMenu", "CBGlow"));
  Zelvo3DGUISetChecked(TShortText("OptionsMenu"), TShortText("CBGlow"), 1);
  Press(&HandleGraphicsButton, "Back");
  EXPECT_EQ(Zelvo3DGetEngineState(19), 1);

  Menu().ShowCredits();
  Press(&HandleCreditsButton, "Back");
  EXPECT_TRUE(WindowShown("MainMenu"));
  EXPECT_FALSE(WindowShown("Credits"));

  // A second "Esc" adds no second window while the menu stands: one "Continue" takes it away.
  Zelvo3DGUIClear();
  Menu().ShowInGameMenu();
  Menu().ShowInGameMenu();
  Press(&HandleInGameMenuButton, "continue");
  EXPECT_TRUE(WindowShown("IngameWindow"));
  Press(&HandleInGameMenuButton, "Continue");
  EXPECT_FALSE(WindowShown("IngameWindow"));
  Menu().ShowInGameMenu();
  Press(&HandleInGameMenuButton, "Help");
  EXPECT_FALSE(WindowShown("IngameWindow"));
  EXPECT_EQ(Text("HelpWindow", "HelpTxt1"), "Moves of a pawn");

  // Each rule button shows its picture alone; any other name hides them all.
  const char* const Images[] = {"PawnImg", "RookImg", "KnigtImg", "BishopImg", "QueenImg", "KingImg"};
  struct THelpCase {
    const char* Name;
    int Image;  // -1 for none
    const char* Caption;
  };
  const THelpCase HelpCases[] = {
      {"Rook", 1, "Moves of a rook"},     {"Knight", 2, "Moves of a knight"}, {"Bishop", 3, "Moves of a bishop"},
      {"Queen", 4, "Moves of a queen"},   {"King", 5, "Moves of a king"},     {"Pawn", 0, "Moves of a pawn"},
      {"queen", -1, "Moves of a pawn"},
  };
  for (const THelpCase& C : HelpCases) {
    Press(&HandleHelpButton, C.Name);
    for (int I = 0; I < 6; ++I)
      EXPECT_EQ(Visible("HelpWindow", Images[I]), I == C.Image ? 1 : 0) << C.Name << " " << Images[I];
    EXPECT_EQ(Text("HelpWindow", "HelpTxt1"), C.Caption) << C.Name;
  }
  Press(&HandleHelpButton, "Close");
  EXPECT_FALSE(WindowShown("HelpWindow"));

  // A game that ends under the in-game menu shows the game-over window in the menu's place; Esc
  // brings a menu over it again, and that menu's "Continue" takes only the menu away.
  Zelvo3DGUIClear();
  Menu().ShowInGameMenu();
  Menu().ShowGameOver(true);
  EXPECT_EQ(Text("IngameWindow", "Label"), "White is the winner");
  Menu().ShowInGameMenu();
  Press(&HandleInGameMenuButton, "Continue");
  EXPECT_EQ(Text("IngameWindow", "Label"), "White is the winner");
  Zelvo3DGUIDeleteWindow(TShortText("IngameWindow"));
  EXPECT_FALSE(WindowShown("IngameWindow")) << "one window of that name is left";
}

void ExpectTheMapList(const fs::path& Root) {
  Menu().ShowNewGame();
  EXPECT_EQ(Menu().MapNames, (std::vector<std::string>{"A", "b"}));
  EXPECT_EQ(Menu().SelectedIndex(), 0);
  const std::pair<const char*, const char*> Steps[] = {{"(", "A"}, {")", "b"}, {")", "b"}, {"(", "A"}, {"(", "A"}};
  for (const auto& [Name, Map] : Steps) {
    Press(&HandleNewGameButton, Name);
    EXPECT_EQ(Text("OptionsMenu", "Map"), Map) << Name;
    EXPECT_EQ(Menu().SelectedMapPath(), std::string("Maps\\") + Map + ".map") << Name;
  }
  Menu().SelectMap(7);
  EXPECT_EQ(Menu().SelectedIndex(), 1);
  Menu().SelectMap(-3);
  EXPECT_EQ(Menu().SelectedIndex(), 0);

  // Only the menu's own map left: nothing to choose, and "Start" does nothing.
  fs::remove(Root / "Maps" / "A.map");
  fs::remove(Root / "Maps" / "b.map");
  Menu().ShowNewGame();
  EXPECT_TRUE(Menu().MapNames.empty());
  for (const char* Name : {")", "(", "Start"}) Press(&HandleNewGameButton, Name);
  Zelvo3DGUISetChecked(TShortText("OptionsMenu"), TShortText("CBWhite"), 1);
  Press(&HandleNewGameButton, "Start");
  EXPECT_FALSE(Board().ComputerPlaysWhite());
  EXPECT_EQ(Text("OptionsMenu", "Map"), "<Select>");
  EXPECT_EQ(Menu().SelectedMapPath(), "");
}

void ExpectTheDebugOverlay() {
  Zelvo3DGUIClear();
  Menu().DebugShown = false;
  LabelsAdded.clear();
  Menu().UpdateDebug();
  EXPECT_EQ(GetFont("", "FPS").Size, -7) << "off until switched on";
  Menu().EnableDebug();
  Menu().EnableDebug();
  EXPECT_TRUE(Menu().DebugShown);
  EXPECT_EQ(LabelsAdded["FPS"], 1);
  EXPECT_EQ(LabelsAdded["TRI"], 1);
  // From the screen's left edge on, so that no count runs off it.
  ExpectScreen("debug", {}, {{"", "FPS", "FPS: 0", false, 1, 2}, {"", "TRI", "Triangles: 0", false, 1, 2}});

  MainForm->FrameTimer->FramesPerSecond = 417;
  Zelvo3DRender(0.01f);
  int32_t Triangles = -1;
  int64_t Ticks[4];
  Zelvo3DGetPerformance(&Triangles, &Ticks[0], &Ticks[1], &Ticks[2], &Ticks[3]);
  Menu().UpdateDebug();
  EXPECT_EQ(Text("", "FPS"), "FPS: 417");
  EXPECT_EQ(Text("", "TRI"), "Triangles: " + std::to_string(Triangles));
}

// A left click at (X, Y) percent of the engine window's client area.
void ClickAt(float X, float Y) {
  SDL_Window* Engine = FindWindow(EngineWindowTitle);
  ASSERT_NE(Engine, nullptr);
  int W = 0, H = 0;
  SDL_GetWindowSize(Engine, &W, &H);
  PushClick(Engine, static_cast<int>(X * W / 100), static_cast<int>(Y * H / 100));
}

TEST(ChessMenu, ScreensCallbacksMapListAndDebugOverlayInTheRunningProgram) {
  TProgramFolder Data({"Maps"});
  MakeMaps(Data.Root);
  enum { Waiting, Clicked, Started, Typed, Done } Phase = Waiting;
  int Ticks = 0;
  long LoadingFrames = 0;
  ProgramRun Program([&] {
    if (!MainForm || !MainForm->ChessGame) return;
    ++Ticks;
    switch (Phase) {
      case Waiting: {
        // The set-up showed the loading window in a frame of its own, inside the one that ended the
        // start-up time.
        EXPECT_EQ(NestedRenders, (std::vector<std::pair<float, bool>>{{0.0f, true}}));
        ExpectTheScreens();
        ExpectTheCallbacks();
        ExpectTheMapList(Data.Root);
        ExpectTheDebugOverlay();
        Menu().ShowMainMenu();
        ClickAt(50, 53.5f);  // the window at (30, 30), "Options" at (10, 21) within it, 20 by 5
        Phase = Clicked;
        Ticks = 0;
        break;
      }
      case Clicked:
        if (!WindowShown("OptionsMenu") && Ticks < 100) return;
        EXPECT_NE(GetFont("OptionsMenu", "CBGlow").Size, -7) << "the graphics screen";
        // "Start" clicked: the loading frame is rendered from inside the engine's click handling.
        fs::copy_file(fs::path(ZELVO_BIN_DIR) / "Maps" / "Study.map", Data.Root / "Maps" / "A.map");
        Menu().ShowNewGame();
        Zelvo3DGUISetChecked(TShortText("OptionsMenu"), TShortText("CBBlack"), 1);
        LoadingFrames = std::count(Renders.begin(), Renders.end(), 0.0f);
        ClickAt(42.5f, 75.5f);  // the window at (30, 30), "Start" at (5, 43) within it, 15 by 5
        Phase = Started;
        Ticks = 0;
        break;
      case Started:
        if (!Board().ComputerPlaysBlack() && Ticks < 100) return;
        EXPECT_TRUE(Board().ComputerPlaysBlack());
        EXPECT_EQ(std::count(Renders.begin(), Renders.end(), 0.0f), LoadingFrames + 1);
        Board().SetComputerPlaysBlack(false);
        Zelvo3DGUIClear();
        Menu().DebugShown = false;
        Zelvo3DShowLog();
        PushTypedLine(FindWindow("Zelvo3D Log"), "DEBUG x");
        Phase = Typed;
        Ticks = 0;
        break;
      case Typed:
        if (!Menu().DebugShown && Ticks < 100) return;
        EXPECT_TRUE(Menu().DebugShown);
        EXPECT_NE(GetFont("", "FPS").Size, -7);
        EXPECT_NE(GetFont("", "TRI").Size, -7);
        Phase = Done;
        MainForm->RequestQuit();
        break;
      case Done:
        break;
    }
  });
  EXPECT_EQ(Program.Run(Data.Root), 0);
  EXPECT_EQ(Phase, Done);
  EXPECT_TRUE(Program.Boxes.empty()) << Program.Boxes.front().Text;
}

}  // namespace zelvo::test
