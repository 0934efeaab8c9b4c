/*
 * Interposes a few engine exports. These definitions win over the library's at link time; each
 * records the call into GameHost.h's globals, then forwards to the library's own definition, found
 * once through dlsym(RTLD_NEXT). The input export can answer from Script instead of the library.
 * The rest drives the running game. Frame mirrors a frame tick. ServeUntil and ServeThreadCalls
 * pump CheckSynchronize so the search thread's synchronized calls run on the test's thread. Press,
 * CursorTo and PlayByKeys play through scripted keys. ExpectSceneIsTheBoard compares live meshes
 * and the game's pieces with the board's squares.
 */
#include "tests/chess/GameHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <set>
#include <thread>

#include "engine/api/EngineCamera.h"
#include "platform/os/SysUtils.h"
#include "platform/os/Thread.h"
#include "tests/chess/GuiReadBack.h"

namespace zelvo::test {
namespace {

template <class TFunction>
TFunction* Real(const char* Name) {
  // RTLD_NEXT skips this object and finds the next definition in lookup order, the library's;
  // dlsym gives null when there is none.
  return reinterpret_cast<TFunction*>(dlsym(RTLD_NEXT, Name));
}

}  // namespace
}  // namespace zelvo::test

namespace zelvo {
extern "C" {

TZelvo3DHandle Zelvo3DMeshCreate(TZelvo3DShortText Name, TZelvo3DShortText MeshFile, TZelvo3DShortText Texture) {
  // The lookup runs on the first call only.
  static auto* Library = test::Real<decltype(Zelvo3DMeshCreate)>("Zelvo3DMeshCreate");
  TZelvo3DHandle Handle = Library(Name, MeshFile, Texture);
  // Every call is recorded, a null handle too, but only non-null handles enter MeshesMade.
  test::MeshCreates.push_back({ShortTextToString(Name), ShortTextToString(MeshFile), ShortTextToString(Texture), Handle});
  if (Handle) test::MeshesMade[Handle] = test::MeshCreates.back();
  return Handle;
}

void Zelvo3DMeshDelete(TZelvo3DHandle Handle) {
  static auto* Library = test::Real<decltype(Zelvo3DMeshDelete)>("Zelvo3DMeshDelete");
  // Erasing an unknown handle does nothing.
  test::MeshesMade.erase(Handle);
  Library(Handle);
}

int32_t Zelvo3DSoundPlay(TZelvo3DShortText FileName, int32_t Reserved) {
  static auto* Library = test::Real<decltype(Zelvo3DSoundPlay)>("Zelvo3DSoundPlay");
  test::SoundsPlayed.push_back(ShortTextToString(FileName));
  return Library(FileName, Reserved);
}

TZelvo3DBool Zelvo3DInputGetInput(TZelvo3DShortText Action, int32_t* Value, uint8_t* Pressed) {
  static auto* Library = test::Real<decltype(Zelvo3DInputGetInput)>("Zelvo3DInputGetInput");
  // With ScriptInput off the library answers; with it on, an action absent from Script returns 0
  // and leaves Value and Pressed untouched.
  if (!test::ScriptInput) return Library(Action, Value, Pressed);
  const auto It = test::Script.find(ShortTextToString(Action));
  if (It == test::Script.end()) return 0;
  *Value = It->second.Value;
  *Pressed = It->second.Pressed;
  return It->second.Down;
}

void Zelvo3DLoadMap(TZelvo3DShortText FileName) {
  static auto* Library = test::Real<decltype(Zelvo3DLoadMap)>("Zelvo3DLoadMap");
  test::MapsLoaded.push_back(ShortTextToString(FileName));
  Library(FileName);
  // The hook runs after the library's load returns, so the callback sees the map already read.
  if (test::DuringMapLoad) test::DuringMapLoad();
}

}  // extern "C"
}  // namespace zelvo

namespace zelvo::test {

// Messages first, then the thread's synchronized calls, so a move they deliver is seen by this
// frame's update.
void Frame(float DeltaTime, bool Render) {
  Application().ProcessMessages();
  CheckSynchronize();
  Game().Update(DeltaTime);
  if (Render) Zelvo3DRender(DeltaTime);
}

// Done is tested before the clock, so a condition already true returns true at once.
bool ServeUntil(const std::function<bool()>& Done, double TimeoutMs) {
  const double Start = NowMs();
  while (!Done()) {
    if (NowMs() - Start > TimeoutMs) return false;
    // CheckSynchronize reports whether it ran a call; sleeping only when none ran serves a burst
    // without delay.
    if (!CheckSynchronize()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void ServeThreadCalls(int Count) {
  int Served = 0;
  const double Start = NowMs();
  // Capped at twenty seconds; a shortfall is recorded by the expectation below, not thrown.
  while (Served < Count && NowMs() - Start < 20000) {
    if (CheckSynchronize())
      ++Served;
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(Served, Count) << "the search thread makes no passes";
}

void Press(const std::string& Action, int32_t Value) {
  // The previous ScriptInput is restored, so a press inside an already scripted stretch leaves it
  // on.
  const bool Was = ScriptInput;
  ScriptInput = true;
  // Script holds only this action, so every other action reads as unbound for the frame.
  Script = {{Action, {1, Value, 1}}};
  Frame();
  Script.clear();
  ScriptInput = Was;
}

void CursorTo(TCell Cell) {
  const TSelectSquare& S = *Game().SquareCursor;
  const bool White = Board().WhiteToMove();
  // Rows first, then files, with the direction flipped for Black. For White at cursor Y 6 going to
  // Y 4, it presses Up twice. A larger target X means Left for White, since A1 is at X 7. The 16
  // steps cover the 14 needed at most and stop a cursor that never moves.
  for (int Step = 0; Step < 16 && (S.CursorX != Cell.X || S.CursorY != Cell.Y); ++Step) {
    if (S.CursorY != Cell.Y)
      Press((Cell.Y < S.CursorY) == White ? "Up" : "Down");
    else
      Press((Cell.X > S.CursorX) == White ? "Left" : "Right");
  }
  ASSERT_EQ((TCell{S.CursorX, S.CursorY}), Cell) << "the cursor did not get there";
}

// "e2" gives file 5, rank 2; expects a lower-case letter and a digit.
Square Sq(const std::string& Name) { return TChessBrd::MakeSquare(Name[0] - 'a' + 1, Name[1] - '0'); }

std::vector<std::string> LegalMoves() {
  auto Name = [](int S) {
    const Square Q = ToSquare(S);
    return std::string{char('a' + TChessBrd::FileOf(Q) - 1), char('0' + TChessBrd::RankOf(Q))};
  };
  std::vector<std::string> Moves;
  // Pairs in square order, so moves are sorted by from-square and then to-square.
  for (int F = 1; F <= 64; ++F)
    for (int T = 1; T <= 64; ++T)
      if (Board().IsLegalMove(ToSquare(F), ToSquare(T))) Moves.push_back(Name(F) + Name(T));
  return Moves;
}

void PlayByKeys(const std::string& Move) {
  SCOPED_TRACE(Move);
  CursorTo(SquareToCell(Sq(Move.substr(0, 2))));
  Press("Select");
  CursorTo(SquareToCell(Sq(Move.substr(2, 2))));
  // Read after the cursor reaches the target but before the second Select, so it compares the
  // sides before and after the move.
  const bool White = Board().WhiteToMove();
  Press("Select");
  EXPECT_NE(Board().WhiteToMove(), White) << "the move was not played";
}

void Play(const std::string& Move) {
  EXPECT_TRUE(Board().PlayMove(Sq(Move.substr(0, 2)), Sq(Move.substr(2, 2)))) << Move;
}

namespace {
// Remember goes to Zelvo3DMeshForEach as a plain function pointer with no room for context, so the
// walk collects into this file-level list; Meshes clears it each call.
std::vector<TZelvo3DHandle> Walked;
void Remember(TZelvo3DHandle H) { Walked.push_back(H); }
}  // namespace

std::vector<TZelvo3DHandle> Meshes() {
  Walked.clear();
  Zelvo3DMeshForEach(&Remember);
  return Walked;
}

namespace {

// The board letter of a piece's mesh instance by its name and texture; 0 for any other mesh.
char PieceLetterOf(const TMeshCreate& Made) {
  static const std::map<std::string, char> Names = {{"Pawn", 'p'}, {"Knight", 'n'}, {"Boshop", 'b'},
                                                    {"Rook", 'r'},  {"Queen", 'q'},  {"King", 'k'}};
  const auto It = Names.find(Made.Name);
  if (It == Names.end()) return 0;
  // The white texture gives an upper-case letter, so counts compare letter by letter with the
  // board's squares.
  return Made.Texture == "Textures\\PieceWhite.jpg" ? UpCase(It->second) : It->second;
}

// The piece instances standing in the engine's scene, counted by letter.
std::map<char, int> PiecesInTheScene(const std::vector<TZelvo3DHandle>& Live) {
  std::map<char, int> Count;
  for (const TZelvo3DHandle H : Live) {
    const auto It = MeshesMade.find(H);
    // Meshes not made through the interposed create, such as the map's, are skipped.
    if (It == MeshesMade.end()) continue;
    if (const char Letter = PieceLetterOf(It->second)) {
      uint8_t Texture[256] = {};
      Zelvo3DMeshGetTexture(H, Texture, 255);
      EXPECT_EQ(ShortTextToString(Texture), It->second.Texture) << "a piece's mesh changed its texture";
      ++Count[Letter];
    }
  }
  return Count;
}

}  // namespace

void ExpectSceneIsTheBoard(const std::string& When) {
  SCOPED_TRACE(When);
  // Letters are concatenated per cell, so two pieces on one cell give a two-letter string and
  // fail; cells never filled read as "" through operator[].
  std::map<std::pair<int32_t, int32_t>, std::string> Shown;
  const std::vector<TZelvo3DHandle> Live = Meshes();
  std::map<char, int> OnTheBoard;
  for (int S = 1; S <= 64; ++S)
    if (Board().Squares[S] != ' ') ++OnTheBoard[Board().Squares[S]];
  EXPECT_EQ(PiecesInTheScene(Live), OnTheBoard) << "the pieces standing in the scene";
  EXPECT_EQ(GuiText("", "Turn"), std::string(Board().WhiteToMove() ? "White" : "Black") + ", make your move!");
  std::set<TZelvo3DHandle> Used;
  for (const auto& Piece : Game().Pieces) {
    Shown[{Piece->CellX(), Piece->CellY()}] += Piece->Letter();
    EXPECT_NE(Piece->PieceMesh(), nullptr);
    EXPECT_NE(std::find(Live.begin(), Live.end(), Piece->PieceMesh()), Live.end()) << "a piece's mesh is gone";
    EXPECT_TRUE(Used.insert(Piece->PieceMesh()).second) << "two pieces share a mesh";
  }
  size_t Occupied = 0;
  for (int S = 1; S <= 64; ++S) {
    const char C = Board().Squares[S];
    const TCell Cell = SquareToCell(ToSquare(S));
    const std::string Expected = C == ' ' ? "" : std::string(1, C);
    Occupied += !Expected.empty();
    EXPECT_EQ(Shown[std::make_pair(Cell.X, Cell.Y)], Expected) << "square " << S;
  }
  // Also catches pieces on cells outside the 64 squares, which the loop above never looks at.
  EXPECT_EQ(Game().Pieces.size(), Occupied);
}

void ExpectTheCameraToTurnToTheSideToMove(const std::string& When) {
  SCOPED_TRACE(When);
  const TChessCameraList& Cameras = *Game().Cameras;
  const uint8_t Kind = Board().WhiteToMove() ? ckWhiteSide : ckBlackSide;
  // Pending while the delay runs, otherwise the camera already heading there.
  const TChessCamera Goal = Cameras.Delay > 0 ? Cameras.Pending : Cameras.Current;
  EXPECT_EQ(Goal.CameraKind, Kind) << "the point the camera is sent to";
  auto Away = [&Goal] {
    float X = 0, Y = 0, Z = 0;
    Zelvo3DCameraGetPosition(&X, &Y, &Z);
    return std::hypot(X - Goal.x, Y - Goal.y, Z - Goal.z);
  };
  const float Before = Away();
  // The delay of a second, then two seconds of the glide: nine tenths of the way.
  for (int I = 0; I < 12; ++I) Frame(0.25f);
  EXPECT_EQ(Cameras.Current.CameraKind, Kind);
  // Skipped when the camera starts within a unit of its goal, where the ratio says little.
  if (Before > 1) {
    EXPECT_LT(Away(), 0.2f * Before) << "the camera did not turn";
  }
  float X = 0, Y = 0, Z = 0, TX = 0, TY = 0, TZ = 0;
  Zelvo3DCameraGetPosition(&X, &Y, &Z);
  Zelvo3DCameraGetTargetPoint(&TX, &TY, &TZ);
  EXPECT_EQ((std::vector<float>{TX, TZ}), (std::vector<float>{35, 35})) << "where the camera looks";
  EXPECT_FLOAT_EQ(TY, -0.4f * Y) << "where the camera looks";
}

void StartGame() { Game().StartGame("Maps\\Temple.map"); }

void RunTheGame(const std::function<void()>& Scenario) {
  bool Done = false;
  ProgramRun Program(
      [&] {
        // The idle callback fires again and again; Done limits the scenario to one run, once
        // MainForm and its game exist.
        if (Done || !MainForm || !MainForm->ChessGame) return;
        Done = true;
        // The glow costs frames on the software rasteriser and shows nothing here.
        Zelvo3DSetEngineState(19, 0);
        Scenario();
        // Quitting makes Run return the program's exit code.
        MainForm->RequestQuit();
      },
      240000);
  EXPECT_EQ(Program.Run(ZELVO_BIN_DIR), 0);
  EXPECT_TRUE(Done);
  // The streamed text is only evaluated when the expectation fails, so front() is never taken on
  // an empty list.
  EXPECT_TRUE(Program.Boxes.empty()) << Program.Boxes.front().Text;
}

}  // namespace zelvo::test
