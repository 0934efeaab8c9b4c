// The game's scenes in the running program: the menu scene with its 32 falling pieces, and games
// in which the computer plays, its first move arriving while the map loads, or a move of the last
// game's position while the new one starts; the scene always shows the board's position once.
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/api/EngineCamera.h"
#include "tests/chess/GameHost.h"

namespace zelvo::test {
namespace {

// Moves the board played, and how many of them came while no game scene stood.
struct TMoveCount {
  int InGame = 0;
  int Outside = 0;
};
TMoveCount Moves;

void CountMoves() {
  TMoveEvent Shown = Board().OnLegalMove;
  Board().OnLegalMove = [Shown](TObject* Sender, Square From, Square To) {
    ++(MainForm->ChessGame->InGame ? Moves.InGame : Moves.Outside);
    Shown(Sender, From, To);
  };
}

void ExpectTheMenuScene() {
  SCOPED_TRACE("menu");
  EXPECT_FALSE(Game().InGame);
  EXPECT_EQ(MapsLoaded, std::vector<std::string>{"Maps\\Menu.map"});
  uint8_t TargetMode = 0;
  Zelvo3DCameraGetMode(&TargetMode);
  EXPECT_EQ(TargetMode, 1);

  // Scripted draws; those of the falling pieces are told apart by their ranges.
  std::vector<std::pair<int32_t, int32_t>> Draws;
  int32_t Next = 0;
  SetRandomSeam([&](int32_t N) {
    const int32_t Value = (Next++ * 7 + 3) % N;
    if (N == 20 || N == 1000 || N == 40 || N == 10) Draws.emplace_back(N, Value);
    return Value;
  });
  MeshCreates.clear();
  Game().ReturnToMenu();
  SetRandomSeam({});
  EXPECT_FALSE(Game().InGame);
  EXPECT_TRUE(Game().Pieces.empty());

  std::vector<std::pair<std::string, std::string>> Expected;
  const std::string White = "Textures\\White.jpg", Black = "Textures\\Black.jpg";
  auto Both = [&](const std::string& Piece) {
    Expected.emplace_back("Meshes\\Pieces\\" + Piece + ".mesh", White);
    Expected.emplace_back("Meshes\\Pieces\\" + Piece + ".mesh", Black);
  };
  for (int I = 0; I < 8; ++I) Both("Pawn");
  for (int I = 0; I < 2; ++I)
    for (const char* Piece : {"Rook", "Knight", "Bishop"}) Both(Piece);
  Both("King");
  Both("Queen");
  ASSERT_EQ(MeshCreates.size(), 32u);
  ASSERT_EQ(Draws.size(), 32u * 6);
  for (size_t I = 0; I < 32; ++I) {
    SCOPED_TRACE(I);
    const TMeshCreate& C = MeshCreates[I];
    EXPECT_EQ(C.Name, "PhysicsPiece");
    EXPECT_EQ(std::make_pair(C.MeshFile, C.Texture), Expected[I]);
    const auto* D = &Draws[I * 6];
    EXPECT_EQ((std::vector<int32_t>{D[0].first, D[1].first, D[2].first, D[3].first, D[4].first, D[5].first}),
              (std::vector<int32_t>{20, 1000, 20, 40, 10, 40}))
        << "z, y, x of the place, then of the turn";
    float X = -1, Y = -1, Z = -1;
    Zelvo3DMeshGetPosition(C.Handle, &X, &Y, &Z);
    EXPECT_EQ((std::vector<float>{X, Y, Z}),
              (std::vector<float>{D[2].second + 20.0f, D[1].second + 50.0f, D[0].second + 20.0f}));
    Zelvo3DMeshGetRotation(C.Handle, &X, &Y, &Z);
    EXPECT_EQ((std::vector<float>{X, Y, Z}),
              (std::vector<float>{float(D[5].second), float(D[4].second), float(D[3].second)}));
    TZelvo3D_PhysicsData Data;
    std::memset(&Data, 0x5A, sizeof Data);
    Zelvo3DMeshGetPhysicsData(C.Handle, &Data);
    EXPECT_EQ(Data.Mass, 100.0f);
    EXPECT_EQ(Data.FixedPos, 0);
    EXPECT_EQ(Data.ColType, 3);
    EXPECT_EQ(Data.PyParam2, 3.3f);
    EXPECT_EQ(Data.PyParam3, 11.0f);
    EXPECT_EQ((std::vector<float>{Data.PyX, Data.PyY, Data.PyZ}), (std::vector<float>{0, 0, 0}));
  }
}

// The first legal move of the side to move, as "e7e5".
std::string AnyLegalMove() {
  const std::vector<std::string> Moves = LegalMoves();
  return Moves.empty() ? std::string() : Moves.front();
}

void ExpectTheComputersFirstMoveDuringTheMapLoad() {
  SCOPED_TRACE("first move during the load");
  // As "Start" does: the sides first, then the game.
  Board().SetComputerPlaysWhite(true);
  bool Served = false;
  DuringMapLoad = [&] {
    if (!Game().InGame) Served = ServeUntil([] { return !Board().WhiteToMove(); });
  };
  const int Before = Moves.Outside;
  StartGame();
  DuringMapLoad = nullptr;
  EXPECT_TRUE(Served);
  EXPECT_GT(Moves.Outside, Before);
  EXPECT_FALSE(Board().WhiteToMove());
  ExpectSceneIsTheBoard("after the start");
  // Black by the keys, White answering through the display.
  for (int I = 0; I < 3; ++I) {
    PlayByKeys(AnyLegalMove());
    ASSERT_TRUE(ServeUntil([] { return !Board().WhiteToMove(); }));
    Game().Update(1 / 60.0f);
    ExpectSceneIsTheBoard("white's answer " + std::to_string(I));
  }
  Board().SetComputerPlaysWhite(false);
}

void ExpectStartAfterAGameQuitWithWhiteToMove() {
  SCOPED_TRACE("start after a quit");
  StartGame();
  Play("e2e4");
  Play("e7e5");
  Game().ReturnToMenu();
  // The search takes the last game's position; its move waits for the main thread.
  Board().SetComputerPlaysWhite(true);
  const double Start = NowMs();
  bool Searching = false;
  while (NowMs() - Start < 2000 && !(Searching && !Board().Thinking())) {
    Searching = Searching || Board().Thinking();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const int Before = Moves.Outside;
  StartGame();
  EXPECT_GT(Moves.Outside, Before) << "no move came while the new game started";
  ExpectSceneIsTheBoard("after the start");
  ASSERT_TRUE(ServeUntil([] { return !Board().WhiteToMove(); }));
  Game().Update(1 / 60.0f);
  ExpectSceneIsTheBoard("the computer's first move");
  Board().SetComputerPlaysWhite(false);
}

void ExpectTwoComputersToTheEnd() {
  SCOPED_TRACE("computer against computer");
  Board().SetComputerPlaysWhite(true);
  Board().SetComputerPlaysBlack(true);
  StartGame();
  Moves.InGame = 0;
  int Seen = 0;
  // The game at depth 1 ends after 123 half-moves; the bound only keeps a faulty one finite.
  for (;;) {
    ASSERT_TRUE(ServeUntil([&] { return Moves.InGame > Seen; })) << "after " << Seen << " moves";
    Seen = Moves.InGame;
    if (Game().GameEnd != TGameEnd::None) break;
    ASSERT_LT(Seen, 400) << "no end";
    Game().Update(1 / 60.0f);
    ExpectSceneIsTheBoard("move " + std::to_string(Seen));
  }
  EXPECT_FALSE(Board().ComputerPlaysWhite());
  EXPECT_FALSE(Board().ComputerPlaysBlack());
  // Neither side moves after the end: the thread's next passes come before the next frame, as in
  // the program's loop.
  const std::string Position = Board().Position();
  ServeThreadCalls(3);
  Frame();
  EXPECT_EQ(Moves.InGame, Seen);
  EXPECT_EQ(Board().Position(), Position);
  ExpectSceneIsTheBoard("after the end");
}

TEST(ChessGame, TheMenuSceneAndTheComputersMovesShowOnePiecePerSquare) {
  RunTheGame([] {
    CountMoves();
    ExpectTheMenuScene();
    ExpectTheComputersFirstMoveDuringTheMapLoad();
    ExpectStartAfterAGameQuitWithWhiteToMove();
    ExpectTwoComputersToTheEnd();
    Game().ReturnToMenu();
  });
}

}  // namespace
}  // namespace zelvo::test
