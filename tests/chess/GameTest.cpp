// The game in the running program with the real engine and the shipped maps: the cursor, its
// select key and the camera key, games played through the bindings with the scene compared with
// the board after every move (mates, castling, en passant, promotions, a capture with check), the
// mover gliding on its own mesh, what the announcer says, and the ends of a game.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "engine/api/EngineParticles.h"
#include "tests/chess/GameHost.h"

namespace zelvo::test {
namespace {

struct TVec {
  float x = -7, y = -7, z = -7;
  bool operator==(const TVec&) const = default;
};
void PrintTo(const TVec& V, std::ostream* Out) { *Out << "(" << V.x << ", " << V.y << ", " << V.z << ")"; }

TVec MeshPosition(TZelvo3DHandle H) {
  TVec V;
  Zelvo3DMeshGetPosition(H, &V.x, &V.y, &V.z);
  return V;
}
TVec LightPosition(TZelvo3DHandle H) {
  TVec V;
  Zelvo3DLightGetPosition(H, &V.x, &V.y, &V.z);
  return V;
}
uint8_t Visible(TZelvo3DHandle H) {
  uint8_t V = 0xEE;
  Zelvo3DMeshGetVisible(H, &V);
  return V;
}

// The announcer's files among the sounds played since SoundsPlayed was cleared.
std::vector<std::string> Voices() {
  std::vector<std::string> Result;
  for (const std::string& S : SoundsPlayed)
    if (S.rfind("Sounds\\Announcer\\", 0) == 0) Result.push_back(S);
  return Result;
}

// Lets the announcer's hold of the last announcement run out.
void Quiet() {
  Frame(3);
  Frame();
  SoundsPlayed.clear();
}

// The announcer's file is the one voice heard since SoundsPlayed was cleared.
void ExpectHeard(const std::string& File) {
  EXPECT_EQ(Voices(), std::vector<std::string>{"Sounds\\Announcer\\" + File});
}

// The one voice heard since the announcer was last quiet, by the frame after the move.
void ExpectTheVoice(const std::string& File) {
  Frame();
  ExpectHeard(File);
}

float Distance(const TVec& A, const TVec& B) { return std::hypot(A.x - B.x, A.y - B.y, A.z - B.z); }

// Where a piece on the cell stands.
TVec PiecePoint(TCell Cell) { return {Cell.X * 10.0f, 5.2f, Cell.Y * 10.0f}; }

// Plays the moves, the scene compared with the board after each, by the next frame, and the
// camera turned to the side to move. The mover keeps its mesh instance, which glides to its new
// square rather than appearing there. Heard names the voice of a move, by the frame after it.
void PlayLine(const std::vector<std::string>& Moves, bool ByKeys, const std::map<std::string, std::string>& Heard = {}) {
  for (const std::string& Move : Moves) {
    SCOPED_TRACE(Move);
    const TCell From = SquareToCell(Sq(Move.substr(0, 2))), To = SquareToCell(Sq(Move.substr(2, 2)));
    const TChessPiece* Mover = Game().FindPiece(From.X, From.Y);
    ASSERT_NE(Mover, nullptr);
    const TZelvo3DHandle Mesh = Mover->PieceMesh();
    SoundsPlayed.clear();
    if (ByKeys)
      PlayByKeys(Move);
    else
      Play(Move);
    Frame();
    ExpectSceneIsTheBoard(Move);
    if (const auto It = Heard.find(Move); It != Heard.end()) ExpectHeard(It->second);
    const TChessPiece* Moved = Game().FindPiece(To.X, To.Y);
    ASSERT_NE(Moved, nullptr);
    // Only a mesh still in the scene may be read.
    ASSERT_EQ(Moved->PieceMesh(), Mesh) << "the mover's mesh instance";
    EXPECT_GT(Distance(MeshPosition(Mesh), PiecePoint(To)), 0.5f * Distance(PiecePoint(From), PiecePoint(To)))
        << "the mover jumped";
    ExpectTheCameraToTurnToTheSideToMove(Move);
    EXPECT_LT(Distance(MeshPosition(Mesh), PiecePoint(To)), 0.1f) << "the mover's mesh did not get there";
  }
}

// The effects live at the victim's point (x * 10, 2, y * 10) of a capture: one explosion, one
// smoke and six debris in the victim's colour, with the explosion's sound.
void ExpectTheBlastOf(TCell Victim, bool Black) {
  SCOPED_TRACE("the blast");
  static std::vector<TZelvo3DHandle> Emitters;
  Emitters.clear();
  Zelvo3DEmitterForEach([](TZelvo3DHandle H) { Emitters.push_back(H); });
  std::map<std::string, int> There;
  for (const TZelvo3DHandle H : Emitters) {
    TVec P;
    Zelvo3DEmitterGetPosition(H, &P.x, &P.y, &P.z);
    if (!(P == TVec{Victim.X * 10.0f, 2, Victim.Y * 10.0f})) continue;
    int32_t Max = 0, Blend = 0;
    uint8_t Texture[256] = {};
    float Interval = 0, MinLife = 0, MaxLife = 0;
    Zelvo3DEmitterGetEmitterData(H, &Max, &Blend, Texture, 255, &Interval, &MinLife, &MaxLife);
    ++There[ShortTextToString(Texture)];
  }
  const std::string Debris = Black ? "Textures\\PieceBlack.jpg" : "Textures\\PieceWhite.jpg";
  EXPECT_EQ(There, (std::map<std::string, int>{{"Textures\\Explostion.jpg", 1}, {"Textures\\Smoke.jpg", 1}, {Debris, 6}}));
  EXPECT_EQ(std::count(SoundsPlayed.begin(), SoundsPlayed.end(), "Sounds\\Explosion.wav"), 1);
}

// The position from rank 8 to rank 1, eight characters a rank; White to move.
void SetUp(const std::string& Ranks) {
  StartGame();
  Board().SetPosition(Ranks);
  Game().SyncPieces();
  Frame();
  ExpectSceneIsTheBoard("set up");
}

void ExpectTheCursorBuilt() {
  SCOPED_TRACE("cursor built");
  const TSelectSquare& S = *Game().SquareCursor;
  ASSERT_NE(S.CursorMesh, nullptr);
  EXPECT_EQ(Zelvo3DMeshGetByName(TShortText("Selection")), S.CursorMesh);
  EXPECT_EQ(Zelvo3DMeshGetByName(TShortText("Selection2")), S.HighlightMesh);
  EXPECT_EQ(Visible(S.HighlightMesh), 0);
  for (const TZelvo3DHandle Mesh : {S.CursorMesh, S.HighlightMesh}) {
    TVec R;
    Zelvo3DMeshGetRotation(Mesh, &R.x, &R.y, &R.z);
    EXPECT_EQ(R, (TVec{0, -1.5707964f, 0}));
  }
  for (int I = 0; I < 2; ++I) {
    ASSERT_EQ(Zelvo3DLightGetByName(TShortText("LightGreen" + std::to_string(I))), S.CursorLights[I]);
    int32_t R = -1, G = -1, B = -1;
    Zelvo3DLightGetColor(S.CursorLights[I], &R, &G, &B);
    EXPECT_EQ((std::vector<int32_t>{R, G, B}), (std::vector<int32_t>{0, 255, 0}));
    float Radius = 0, A0 = 0, A1 = 0, A2 = 0;
    Zelvo3DLightGetData(S.CursorLights[I], &Radius, &A0, &A1, &A2);
    EXPECT_EQ((std::vector<float>{Radius, A0, A1, A2}), (std::vector<float>{20, 0.4f, 0.5f, 0.9f}));
  }
  // A frame longer than the glide time lands the cursor on its cell; the lights stand 4 above two
  // opposite corners of it.
  Game().SquareCursor->SetCursor(3, 5);
  Frame(0.25f);
  EXPECT_EQ(MeshPosition(S.CursorMesh), (TVec{30, 0, 50}));
  EXPECT_EQ(LightPosition(S.CursorLights[0]), (TVec{25, 4, 45}));
  EXPECT_EQ(LightPosition(S.CursorLights[1]), (TVec{35, 4, 55}));
  Game().SquareCursor->SetCursor(4, 5);
  Frame(0.05f);
  EXPECT_FLOAT_EQ(MeshPosition(S.CursorMesh).x, 35) << "half way in half the glide time";
}

void ExpectTheArrowsToFollowTheSideToMove() {
  SCOPED_TRACE("arrows");
  TSelectSquare& S = *Game().SquareCursor;
  struct TCase {
    bool WhiteToMove;
    std::vector<std::pair<std::string, int32_t>> Held;  // action and value, in one frame
    TCell From, To;
  } Cases[] = {
      {true, {{"Up", 0}}, {3, 3}, {3, 2}},
      {true, {{"Down", 0}}, {3, 3}, {3, 4}},
      {true, {{"Left", 0}}, {3, 3}, {4, 3}},
      {true, {{"Right", 0}}, {3, 3}, {2, 3}},
      {false, {{"Up", 0}}, {3, 3}, {3, 4}},
      {false, {{"Down", 0}}, {3, 3}, {3, 2}},
      {false, {{"Left", 0}}, {3, 3}, {2, 3}},
      {false, {{"Right", 0}}, {3, 3}, {4, 3}},
      {true, {{"Up", 0}, {"Down", 0}}, {3, 3}, {3, 3}},
      {true, {{"Left", 0}, {"Right", 0}, {"Up", 0}}, {3, 3}, {3, 2}},
      {true, {{"Up", 0}}, {0, 0}, {0, 0}},
      {true, {{"Left", 0}}, {7, 7}, {7, 7}},
      {false, {{"Up", 0}}, {7, 7}, {7, 7}},
      {true, {{"Down", 150}}, {3, 3}, {3, 4}},  // an axis past its middle
      {true, {{"Up", 150}}, {3, 3}, {3, 3}},
      {true, {{"Right", 150}}, {3, 3}, {2, 3}},
      {true, {{"Left", 150}}, {3, 3}, {3, 3}},
      {true, {{"Up", 50}}, {3, 3}, {3, 2}},
      {true, {{"Down", 50}}, {3, 3}, {3, 3}},
      {true, {{"Down", 100}}, {3, 3}, {3, 3}},
  };
  ScriptInput = true;
  for (const TCase& C : Cases) {
    Board().SetWhiteToMove(C.WhiteToMove);
    S.SetCursor(C.From.X, C.From.Y);
    Script.clear();
    std::string Name = C.WhiteToMove ? "White:" : "Black:";
    for (const auto& [Action, Value] : C.Held) {
      Script[Action] = {1, Value, 1};
      Name += " " + Action + "=" + std::to_string(Value);
    }
    Frame();
    EXPECT_EQ((TCell{S.CursorX, S.CursorY}), C.To) << Name;
  }
  // Held, not pressed in this poll: no step.
  Board().SetWhiteToMove(true);
  S.SetCursor(3, 3);
  Script = {{"Up", {1, 0, 0}}};
  Frame();
  EXPECT_EQ((TCell{S.CursorX, S.CursorY}), (TCell{3, 3}));
  Script.clear();
  ScriptInput = false;
  S.SetCursor(-3, 9);
  EXPECT_EQ((TCell{S.CursorX, S.CursorY}), (TCell{0, 7}));
}

void ExpectSelectToPickChooseDropOrRefuse() {
  SCOPED_TRACE("select");
  TSelectSquare& S = *Game().SquareCursor;
  const std::string Select = "Sounds\\Select.wav", Error = "Sounds\\Error.wav", Deselect = "Sounds\\Deselect.wav";
  struct TCase {
    const char* Name;
    const char* Cursor;
    std::vector<std::string> Sounds;
    uint8_t Result;
    bool Shown;
    const char* Selected;  // nullptr: none
  } Cases[] = {
      {"an empty square", "e4", {Error}, srRefused, false, nullptr},
      {"a piece of the side not to move", "e7", {Error}, srRefused, false, nullptr},
      {"an own piece", "g1", {Select}, srSelected, true, "g1"},
      {"the selected square again", "g1", {Deselect}, srDeselected, false, nullptr},
      {"an own piece after a deselection", "g1", {Select}, srSelected, true, "g1"},
      {"another own piece", "e2", {Select}, srSelected, true, "e2"},
      {"a square it cannot reach", "e5", {Error}, srRefused, true, "e2"},
      {"a piece of the other side it cannot take", "e7", {Error}, srRefused, true, "e2"},
      {"a legal target", "e4", {}, srMoveChosen, true, "e2"},
  };
  S.Deselect();
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TCell Cell = SquareToCell(Sq(C.Cursor));
    S.SetCursor(Cell.X, Cell.Y);
    SoundsPlayed.clear();
    EXPECT_EQ(S.Select(), C.Result);
    EXPECT_EQ(SoundsPlayed, C.Sounds);
    EXPECT_EQ(Visible(S.HighlightMesh), C.Shown ? 1 : 0);
    const TCell Selected = C.Selected ? SquareToCell(Sq(C.Selected)) : TCell{-1, -1};
    EXPECT_EQ((TCell{S.SelectedX, S.SelectedY}), Selected);
    if (C.Shown) {
      EXPECT_EQ(MeshPosition(S.HighlightMesh), (TVec{Selected.X * 10.0f, 0, Selected.Y * 10.0f}));
    }
  }
  EXPECT_TRUE(Board().WhiteToMove()) << "the cursor plays no move itself";
  // The select key plays the chosen move; showing it drops the selection.
  Press("Select");
  EXPECT_EQ(Board().Squares[Ord(Square::E4)], 'P');
  EXPECT_EQ(Visible(S.HighlightMesh), 0);
  EXPECT_EQ((TCell{S.SelectedX, S.SelectedY}), (TCell{-1, -1}));
  Frame();
  ExpectSceneIsTheBoard("e2e4 by the select key");
}

// A real key on the engine window: down for two rendered frames, then up.
void Tap(SDL_Window* Engine, SDL_Scancode Code) {
  SDL_Event E{};
  E.type = SDL_KEYDOWN;
  E.key.windowID = SDL_GetWindowID(Engine);
  E.key.state = SDL_PRESSED;
  E.key.keysym.scancode = Code;
  SDL_PushEvent(&E);
  Frame(1 / 60.0f, true);
  Frame(1 / 60.0f, true);
  E.type = SDL_KEYUP;
  E.key.state = SDL_RELEASED;
  SDL_PushEvent(&E);
  Frame(1 / 60.0f, true);
}

// The first two moves by real keys on the engine window, through the bindings of Chess.ini.
void PlayByRealKeys(SDL_Window* Engine, const std::string& Move) {
  SCOPED_TRACE(Move);
  const TSelectSquare& S = *Game().SquareCursor;
  const bool White = Board().WhiteToMove();
  for (const std::string& Target : {Move.substr(0, 2), Move.substr(2, 2)}) {
    const TCell Cell = SquareToCell(Sq(Target));
    for (int Step = 0; Step < 16 && (S.CursorX != Cell.X || S.CursorY != Cell.Y); ++Step) {
      if (S.CursorY != Cell.Y)
        Tap(Engine, (Cell.Y < S.CursorY) == White ? SDL_SCANCODE_UP : SDL_SCANCODE_DOWN);
      else
        Tap(Engine, (Cell.X > S.CursorX) == White ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT);
    }
    ASSERT_EQ((TCell{S.CursorX, S.CursorY}), Cell);
    Tap(Engine, SDL_SCANCODE_SPACE);
  }
  EXPECT_NE(Board().WhiteToMove(), White) << "the move was not played";
}

// The C key sends the camera at once, instead of the pending turn, to the built-in point behind
// the side to move, and the camera glides there.
void ExpectTheCameraKeyToGoBehindTheSideToMove(SDL_Window* Engine) {
  SCOPED_TRACE(Board().WhiteToMove() ? "C with White to move" : "C with Black to move");
  const TVec Behind = Board().WhiteToMove() ? TVec{35, 40, 90} : TVec{35, 40, -10};
  auto Away = [&Behind] {
    TVec P;
    Zelvo3DCameraGetPosition(&P.x, &P.y, &P.z);
    return Distance(P, Behind);
  };
  const float Before = Away();
  Tap(Engine, SDL_SCANCODE_C);
  const TChessCameraList& Cameras = *Game().Cameras;
  EXPECT_EQ(int{Cameras.Current.CameraKind}, Board().WhiteToMove() ? ckWhiteBuiltIn : ckBlackBuiltIn)
      << "the kind of the point the camera goes to";
  EXPECT_LE(Cameras.Delay, 0) << "the pending turn goes on";
  // Two seconds of a glide with the time constant of a second: nine tenths of the way.
  for (int I = 0; I < 8; ++I) Frame(0.25f);
  EXPECT_LT(Away(), 0.2f * Before) << "the camera did not go behind the side to move";
}

void ExpectFoolsMate(SDL_Window* Engine) {
  SCOPED_TRACE("fool's mate");
  StartGame();
  // The offscreen driver never focuses a window; the desktop would.
  SDL_Event Focus{};
  Focus.type = SDL_WINDOWEVENT;
  Focus.window.windowID = SDL_GetWindowID(Engine);
  Focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
  SDL_PushEvent(&Focus);
  Frame(1 / 60.0f, true);
  PlayByRealKeys(Engine, "f2f3");
  Frame();
  ExpectSceneIsTheBoard("f2f3");
  ExpectTheCameraKeyToGoBehindTheSideToMove(Engine);
  PlayByRealKeys(Engine, "e7e5");
  Frame();
  ExpectSceneIsTheBoard("e7e5");
  ExpectTheCameraKeyToGoBehindTheSideToMove(Engine);
  PlayLine({"g2g4"}, true);
  EXPECT_EQ(Game().GameEnd, TGameEnd::None);
  PlayLine({"d8h4"}, true);
  EXPECT_EQ(Game().GameEnd, TGameEnd::BlackWins);
}

void ExpectScholarsMateAndTheCursorKept() {
  SCOPED_TRACE("scholar's mate");
  const TSelectSquare& S = *Game().SquareCursor;
  const TCell Before{S.CursorX, S.CursorY};
  // The last game's mate would hold the announcer against the welcome, of the same weight.
  Quiet();
  // The welcome is drawn from two: 1 gives the second.
  SetRandomSeam([](int32_t N) { return 1 % N; });
  StartGame();
  SetRandomSeam({});
  ExpectTheVoice("Welcome2.wav");
  EXPECT_EQ((TCell{S.CursorX, S.CursorY}), Before) << "the cursor cell is kept from game to game";
  EXPECT_EQ(Game().GameEnd, TGameEnd::None);
  EXPECT_EQ(Game().LastMove, TMoveCells{});
  ExpectSceneIsTheBoard("start");
  PlayLine({"e2e4", "e7e5", "f1c4", "b8c6", "d1h5", "g8f6"}, true);
  Quiet();
  PlayByKeys("h5f7");
  ExpectSceneIsTheBoard("h5f7");
  EXPECT_EQ(Game().GameEnd, TGameEnd::WhiteWins);
  ExpectTheVoice("BlackInMate.wav");
}

void ExpectCastlingOnBothWings() {
  SCOPED_TRACE("castling");
  StartGame();
  PlayLine({"e2e4", "e7e5", "g1f3", "b8c6", "f1c4", "d7d6"}, false);
  Quiet();
  Play("e1g1");
  ExpectSceneIsTheBoard("the rook at once, white king side");
  ExpectTheVoice("WhiteCastle.wav");
  PlayLine({"c8e6", "d2d3", "d8d7", "b1c3"}, false);
  Quiet();
  Play("e8c8");
  ExpectSceneIsTheBoard("the rook at once, black queen side");
  ExpectTheVoice("BlackCastle.wav");
  ExpectSceneIsTheBoard("e8c8");
  // And the other wings, in a game of their own.
  SetUp("r   k  r"
        "pppppppp"
        "        "
        "        "
        "        "
        "        "
        "PPPPPPPP"
        "R   K  R");
  Play("e1c1");
  ExpectSceneIsTheBoard("white queen side");
  Play("e8g8");
  ExpectSceneIsTheBoard("black king side");
}

void ExpectEnPassantToTakeThePawnByTheNextFrame() {
  SCOPED_TRACE("en passant");
  StartGame();
  PlayLine({"e2e4", "a7a6", "e4e5", "d7d5"}, false);
  Play("e5d6");
  Frame();
  EXPECT_EQ(Game().FindPiece(SquareToCell(Square::D5).X, SquareToCell(Square::D5).Y), nullptr);
  ExpectSceneIsTheBoard("e5d6 en passant");
  // And Black's.
  PlayLine({"a6a5", "h2h4", "a5a4", "b2b4"}, false);
  Play("a4b3");
  Frame();
  ExpectSceneIsTheBoard("a4b3 en passant");
}

void ExpectPromotionsToShowTheirPieceAtOnce() {
  SCOPED_TRACE("promotions");
  StartGame();
  // The pawn's capture is the first of this game, after the captures of earlier games.
  PlayLine({"a2a4", "h7h5", "a4a5", "h5h4", "a5a6", "h4h3", "a6b7", "h3g2"}, false, {{"a6b7", "FirstBlood.wav"}});
  Play("b7a8");
  ExpectSceneIsTheBoard("white promotes");
  EXPECT_EQ(Game().FindPiece(7, 0)->Letter(), 'Q');
  Play("g2h1");
  ExpectSceneIsTheBoard("black promotes");
  EXPECT_EQ(Game().FindPiece(0, 7)->Letter(), 'q');
  Frame();
  ExpectSceneIsTheBoard("after the frame");
}

// Plays a1a8 from the position with the draws scripted to Value, the announcer quiet before; how
// often the one-in-four comment was drawn.
int CommentDrawsOfA1A8(const std::string& Ranks, int32_t Value) {
  SetUp(Ranks);
  Quiet();
  int Draws = 0;
  SetRandomSeam([&Draws, Value](int32_t N) {
    Draws += N == 4;
    return Value % N;
  });
  Play("a1a8");
  SetRandomSeam({});
  return Draws;
}

void ExpectAMoveWithCheckShownOnce() {
  SCOPED_TRACE("check");
  const std::string Ranks = "    k   " + std::string(48, ' ') + "R   K   ";
  // A quiet check: the display draws its one-in-four comment once, however often it is passed.
  EXPECT_EQ(CommentDrawsOfA1A8(Ranks, 1), 1);
  EXPECT_EQ(Game().LastMove, (TMoveCells{SquareToCell(Square::A1), SquareToCell(Square::A8)}));
  ExpectSceneIsTheBoard("a1a8+");
  ExpectTheVoice("BlackInCheck.wav");

  // A rook taken with check: shown once, and the camera shakes, running down by 0.1 a second.
  Zelvo3DCameraSetShake(0, 4.5f, 13.2f, 0.21f);
  EXPECT_EQ(CommentDrawsOfA1A8(std::string("r") + Ranks.substr(1), 0), 0) << "a rook's capture is announced, so no comment is drawn";
  ExpectSceneIsTheBoard("a1xa8+");
  float Amount = -1, F1 = -1, F2 = -1, Weight = -1;
  Zelvo3DCameraGetShake(&Amount, &F1, &F2, &Weight);
  EXPECT_EQ((std::vector<float>{Amount, F1, F2, Weight}), (std::vector<float>{0.1f, 4.5f, 13.2f, 0.21f}));
  Frame(0.25f);
  Zelvo3DCameraGetShake(&Amount, &F1, &F2, &Weight);
  EXPECT_FLOAT_EQ(Amount, 0.075f);
  Frame(2);
  Zelvo3DCameraGetShake(&Amount, &F1, &F2, &Weight);
  EXPECT_EQ(Amount, 0);
  ExpectTheVoice("BlackInCheck.wav");  // over the rook's hit and the turn

  // Black's check, after a quiet move of White's that draws the comment: 0 in four, then 11 in
  // thirteen, the second of the monkeys.
  SetUp("r   k   " + std::string(48, ' ') + "    K   ");
  Quiet();
  SetRandomSeam([](int32_t N) { return N == 13 ? 11 : 0; });
  Play("e1e2");
  SetRandomSeam({});
  ExpectTheVoice("Monkey2.wav");
  Quiet();
  Play("a8a2");
  ExpectTheVoice("WhiteInCheck.wav");
  ExpectSceneIsTheBoard("a8a2+");

  // A queen taken without check: the blast and black debris where it stood, no comment drawn, and
  // the queen's own announcement.
  SetUp("q       " + std::string(8, ' ') + "    k   " + std::string(32, ' ') + Ranks.substr(56));
  Quiet();
  int Draws = 0;
  SetRandomSeam([&Draws](int32_t N) {
    Draws += N == 4;
    return 0;
  });
  Play("a1a8");
  SetRandomSeam({});
  EXPECT_EQ(Draws, 0) << "a queen's capture is announced, so no comment is drawn";
  ExpectTheBlastOf(SquareToCell(Square::A8), true);
  ExpectTheVoice("QueenLost.wav");
  ExpectSceneIsTheBoard("a1xa8");
}

void ExpectTheEndsOfAGame() {
  {
    SCOPED_TRACE("stalemate");
    StartGame();
    PlayLine({"e2e3", "a7a5", "d1h5", "a8a6", "h5a5", "h7h5", "h2h4", "a6h6", "a5c7", "f7f6", "c7d7", "e8f7",
              "d7b7", "d8d3", "b7b8", "d3h7", "b8c8", "f7g6"},
             false);
    EXPECT_EQ(Game().GameEnd, TGameEnd::None);
    Quiet();
    PlayLine({"c8e6"}, false);
    EXPECT_FALSE(Board().HasLegalMove());
    EXPECT_EQ(Game().GameEnd, TGameEnd::Draw);
    Frame();
    for (const std::string& Voice : Voices()) EXPECT_EQ(Voice.find("InMate"), std::string::npos) << Voice;
  }
  {
    SCOPED_TRACE("threefold repetition with the computer to move");
    StartGame();
    PlayLine({"e2e4", "e7e5", "g1f3", "g8f6", "f3g1", "f6g8", "g1f3", "g8f6", "f3g1"}, false);
    Board().SetComputerPlaysWhite(true);
    Play("f6g8");
    EXPECT_EQ(Game().GameEnd, TGameEnd::Draw);
    EXPECT_FALSE(Board().ComputerPlaysWhite()) << "switched off with the end";
    Frame();
    const std::string Position = Board().Position();
    for (int I = 0; I < 20; ++I) Frame();
    EXPECT_FALSE(Board().Thinking());
    EXPECT_EQ(Board().Position(), Position);
    ExpectSceneIsTheBoard("repetition");
  }
  const std::string BareKings = "       k"
                                "        "
                                "        "
                                "        "
                                "        "
                                "        "
                                "    n   "
                                "   K    ";
  const std::string AfterKxe2 = BareKings.substr(0, 52) + "K" + std::string(11, ' ');
  {
    SCOPED_TRACE("bare kings");
    SetUp(BareKings);
    // Black the computer: after the draw it plays no more, although moves stay legal.
    Board().SetComputerPlaysBlack(true);
    Play("d1e2");
    EXPECT_EQ(Game().GameEnd, TGameEnd::Draw);
    EXPECT_FALSE(Board().ComputerPlaysBlack());
    ServeThreadCalls(3);
    Frame();
    EXPECT_EQ(Board().Position(), AfterKxe2);
    EXPECT_FALSE(Board().WhiteToMove());
    ExpectSceneIsTheBoard("d1xe2");
  }
  {
    SCOPED_TRACE("bare kings by two computers");
    SetUp(BareKings);
    // White's search, which starts once both sides are set, takes the knight; Black does not answer.
    Board().SetComputerPlaysBlack(true);
    Board().SetComputerPlaysWhite(true);
    ASSERT_TRUE(ServeUntil([] { return Game().GameEnd != TGameEnd::None; }));
    EXPECT_FALSE(Board().ComputerPlaysWhite());
    EXPECT_FALSE(Board().ComputerPlaysBlack());
    ServeThreadCalls(3);
    Frame();
    EXPECT_EQ(Board().Position(), AfterKxe2);
    ExpectSceneIsTheBoard("d1xe2 by the computer");
  }
  {
    SCOPED_TRACE("a mate with too little material stays a mate");
    SetUp("k       "
          "        "
          "NK      "
          "   N    "
          "        "
          "        "
          "        "
          "       b");
    Play("d5c7");
    EXPECT_EQ(Game().GameEnd, TGameEnd::WhiteWins);
  }
}

TEST(ChessGame, GamesPlayedThroughTheBindingsShowTheBoardAfterEveryMoveAndEndAsTheBoardSays) {
  RunTheGame([] {
    SDL_Window* Engine = FindWindow(EngineWindowTitle);
    ASSERT_NE(Engine, nullptr);
    EXPECT_FALSE(Game().InGame);
    StartGame();
    EXPECT_TRUE(Game().InGame);
    ExpectSceneIsTheBoard("start");
    ExpectTheCursorBuilt();
    ExpectTheArrowsToFollowTheSideToMove();
    ExpectSelectToPickChooseDropOrRefuse();
    ExpectFoolsMate(Engine);
    ExpectScholarsMateAndTheCursorKept();
    ExpectCastlingOnBothWings();
    ExpectEnPassantToTakeThePawnByTheNextFrame();
    ExpectPromotionsToShowTheirPieceAtOnce();
    ExpectAMoveWithCheckShownOnce();
    ExpectTheEndsOfAGame();
  });
}

}  // namespace
}  // namespace zelvo::test
