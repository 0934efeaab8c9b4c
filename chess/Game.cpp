/*
 * Drives the 3D chess scene from the board reached through MainForm. StartGame and ReturnToMenu
 * clear the engine scene and rebuild it; a game's pieces are made from the board's letters only
 * once the map stands. Each Update reconciles a pending move, reads the bound input actions,
 * advances effects, cameras, announcer, pieces and cursor, and fades camera shake. ShowMove,
 * ShowPromotion and SyncPieces keep the scene's pieces matching the board's squares.
 */
#include "chess/Game.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "chess/Main.h"
#include "platform/os/IniFiles.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// The twelve letters that get a scene piece; a blank or any other character on a square gets none.
constexpr char PieceLetters[] = "PNBRQKpnbrqk";

// The '\0' test is needed because strchr also finds the terminator, which would make a zero byte
// count as a piece letter.
bool IsPieceLetter(char C) { return C != '\0' && std::strchr(PieceLetters, C) != nullptr; }

TChessBrd& Board() { return *MainForm->ChessBoard; }

// Squares is indexed by the square's ordinal, so cell (7, 0) reads Squares[1].
char BoardAt(int32_t X, int32_t Y) { return Board().Squares[Ord(CellToSquare(X, Y))]; }

struct TInput {
  bool Down = false;
  int32_t Value = 0;
  bool Pressed = false;
};

// The engine leaves the outs untouched for an unbound action, so they start cleared.
TInput ReadInput(const char* Action) {
  TInput In;
  uint8_t Pressed = 0;
  // Only the low byte of the returned Boolean counts as the down flag.
  In.Down = (Zelvo3DInputGetInput(TShortText(Action), &In.Value, &Pressed) & 0xFF) != 0;
  In.Pressed = Pressed != 0;
  return In;
}

float World(int32_t Cell) { return static_cast<float>(Cell * 10); }

// A key, mouse or joystick code of the engine's input code space.
bool IsInputCode(int32_t Code) {
  if (Code >= 0 && Code <= 255) return true;      // keyboard
  if (Code >= 2048 && Code <= 2060) return true;  // mouse
  if (Code < 3000) return false;
  // Joystick j from 3000 + 1000 j: buttons, hats, axes, sliders.
  const int32_t Part = (Code - 3000) % 1000;
  // For 4101 the part is 101, in the second range, and passes; 4150 gives 150, in no range, and is
  // refused.
  return Part <= 31 || (Part >= 100 && Part <= 103) || (Part >= 200 && Part <= 205) || (Part >= 300 && Part <= 301);
}

}  // namespace

// Five actions may be rebound in the Keys section and the last three always keep their defaults;
// every entry starts from KeyOf of its virtual key and is appended in table order.
std::vector<TKeyBinding> ReadKeyBindings(const std::string& IniFile, int32_t (*KeyOf)(int32_t VirtualKey),
                                         const std::function<void(const std::string& Line)>& Log) {
  const TIniFile Ini(IniFile);
  const struct {
    const char* Action;
    int32_t VirtualKey;
  } FromFile[] = {{"Up", 38}, {"Down", 40}, {"Left", 37}, {"Right", 39}, {"Select", 32}},
    Fixed[] = {{"Esc", 27}, {"SwitchCamera", 67}, {"Console", 68}};
  std::vector<TKeyBinding> Bindings;
  for (const auto& B : FromFile) {
    TKeyBinding Binding{B.Action, KeyOf(B.VirtualKey)};
    // A value the file holds reads the same whatever the default.
    const std::string Text = Ini.ReadString("Keys", B.Action, "0");
    int32_t Code = 0;
    // An absent key reads as each default, while a stored "0" reads "0" both times, so the second
    // read tells a written zero, kept as code 0, from a missing entry, which keeps the default.
    if (Text != "0" || Ini.ReadString("Keys", B.Action, "1") == "0") {
      // A value that names no key would leave the action without one.
      if (TryStrToInt(Text, Code) && IsInputCode(Code)) {
        Binding.Code = Code;
      } else if (Log) {
        Log(std::filesystem::path(IniFile).filename().string() + ": the key \"" + B.Action + "\" has the value \"" +
            Text.substr(0, 40) + "\", which is no key code; it keeps its default");
      }
    }
    Bindings.push_back(Binding);
  }
  for (const auto& B : Fixed) Bindings.push_back({B.Action, KeyOf(B.VirtualKey)});
  return Bindings;
}

// --- TChessGame ---

TChessGame::TChessGame() {
  Zelvo3DCameraSetTargetPoint(40, -20, 40);
  Zelvo3DCameraSetPosition(10, 10, -10);
  Zelvo3DCameraSetMode(1);
  Announcer = std::make_unique<TChessAnnouncer>();
  Menu = std::make_unique<TChessMenu>();
  Cameras = std::make_unique<TChessCameraList>();
  Effects = std::make_unique<TChessEffects>();
  SquareCursor = std::make_unique<TSelectSquare>();
  LoadKeyBindings();
  InGame = false;
}

// The pieces' engine objects end with the engine or its next scene clear; nothing is released here.
TChessGame::~TChessGame() = default;

void TChessGame::LoadKeyBindings() {
  const auto Log = [](const std::string& Line) { Zelvo3DLog(TShortText(Line)); };
  for (const TKeyBinding& B : ReadKeyBindings(MainForm->DataPath() + "Chess.ini", &Zelvo3DInputASCIItoKey, Log))
    Zelvo3DInputCreateBinding(TShortText(B.Action), B.Code);
}

void TChessGame::Update(float DeltaTime) {
  // A move shown in an earlier frame is checked against the board once more here, before this
  // frame's input, and only while a game runs.
  if (InGame && FSyncPending) {
    FSyncPending = false;
    SyncPieces();
  }
  HandleInput();
  Effects->Update(DeltaTime);
  Cameras->Update(DeltaTime);
  Announcer->Update(DeltaTime);
  Menu->UpdateDebug();
  for (const auto& Piece : Pieces) Piece->Update(DeltaTime);
  SquareCursor->Update(DeltaTime);
  float Amount = 0, Frequency1 = 0, Frequency2 = 0, Weight = 0;
  Zelvo3DCameraGetShake(&Amount, &Frequency1, &Frequency2, &Weight);
  // Shake falls by 0.1 per unit of DeltaTime and stops at zero, so the 0.1 a capture sets is gone
  // after a total DeltaTime of 1.
  Amount = std::max(0.0f, Amount - 0.1f * DeltaTime);
  Zelvo3DCameraSetShake(Amount, Frequency1, Frequency2, Weight);
}

void TChessGame::HandleInput() {
  const TInput Console = ReadInput("Console");
  if (Console.Down) {
    Menu->EnableDebug();
    if (Console.Pressed) Zelvo3DShowLog();
  }
  if (!InGame) return;

  TSelectSquare& Cursor = *SquareCursor;
  // "Up" always leads away from the player whose turn it is.
  const int32_t Away = Board().WhiteToMove() ? -1 : 1;
  const TInput Up = ReadInput("Up");
  // With White to move Away is -1, so Up lowers CursorY toward y 0, the rank 8 side. Up and Left
  // want a Value below 100, Down and Right one above 100 or exactly 0.
  if (Up.Down && Up.Pressed && Up.Value < 100) Cursor.SetCursor(Cursor.CursorX, Cursor.CursorY + Away);
  const TInput Down = ReadInput("Down");
  if (Down.Down && Down.Pressed && (Down.Value > 100 || Down.Value == 0))
    Cursor.SetCursor(Cursor.CursorX, Cursor.CursorY - Away);
  const TInput Left = ReadInput("Left");
  if (Left.Down && Left.Pressed && Left.Value < 100) Cursor.SetCursor(Cursor.CursorX - Away, Cursor.CursorY);
  const TInput Right = ReadInput("Right");
  if (Right.Down && Right.Pressed && (Right.Value > 100 || Right.Value == 0))
    Cursor.SetCursor(Cursor.CursorX + Away, Cursor.CursorY);

  const TInput Esc = ReadInput("Esc");
  if (Esc.Down && Esc.Pressed) Menu->ShowInGameMenu();
  const TInput Switch = ReadInput("SwitchCamera");
  if (Switch.Down && Switch.Pressed) Cameras->SwitchSide(Board().WhiteToMove());
  const TInput Select = ReadInput("Select");
  // A move is played only when the cursor reports srMoveChosen, from the selected cell to the
  // cursor's cell.
  if (Select.Down && Select.Pressed && Cursor.Select() == srMoveChosen)
    Board().PlayMove(CellToSquare(Cursor.SelectedX, Cursor.SelectedY), CellToSquare(Cursor.CursorX, Cursor.CursorY));
}

void TChessGame::StartGame(const std::string& MapFile) {
  // Moves the board plays before the scene stands (the computer's, in the stop of the search
  // below or during the map load) touch no scene: the pieces are built from the board afterwards.
  InGame = false;
  Reset();
  // The scene clear below takes the menu's windows and overlay.
  Menu->SceneCleared();
  // The board is reset before the scene is cleared and loaded, so the pieces built below show the
  // new game's start.
  Board().StartNewGame();
  Zelvo3DClear();
  LoadMapScene(MapFile);
  // Clearing LastMove lets a first move with the same cells as the previous game's last one be
  // shown.
  LastMove = TMoveCells{};
  GameEnd = TGameEnd::None;
  FSyncPending = false;
  for (int32_t X = 0; X < 8; ++X)
    for (int32_t Y = 0; Y < 8; ++Y)
      if (IsPieceLetter(BoardAt(X, Y))) AddPiece(X, Y, BoardAt(X, Y));
  Cameras->SetCurrent(2);
  Cameras->GoSide(Board().WhiteToMove(), 0, 4.0f);
  Menu->ShowHUD();
  SquareCursor->Build();
  Announcer->Welcome();
  // InGame is set last, so the pending sync and the cursor keys wait for the full scene.
  InGame = true;
}

void TChessGame::ReturnToMenu() {
  InGame = false;
  Menu->SceneCleared();
  Board().SetComputerPlaysBlack(false);
  Board().SetComputerPlaysWhite(false);
  Reset();
  Zelvo3DClear();
  Zelvo3DLoadMap(TShortText("Maps\\Menu.map"));
  Cameras->Load();
  Cameras->SetCurrent(2);
  Cameras->GoOverview();
  // The falling pieces are not kept in Pieces, so Reset never releases them.
  AddFallingPieces();
  Menu->ShowMainMenu();
  InGame = false;
}

void TChessGame::LoadMapScene(const std::string& MapFile) {
  Zelvo3DLoadMap(TShortText(MapFile));
  Cameras->Load();
  Cameras->SetCurrent(2);
  Cameras->GoSide(Board().WhiteToMove(), 0, 2.0f);
}

void TChessGame::Reset() {
  ReleasePieces();
  SquareCursor->Reset();
  Cameras->Reset();
  Effects->Clear();
}

void TChessGame::ReleasePieces() {
  // Each piece is released before the list is cleared: the destructor deletes no engine objects,
  // so skipping Release would leave its mesh and emitter in the scene.
  for (const auto& Piece : Pieces) Piece->Release();
  Pieces.clear();
}

void TChessGame::AddPiece(int32_t X, int32_t Y, char Letter) { Pieces.push_back(std::make_unique<TChessPiece>(X, Y, Letter)); }

TChessPiece* TChessGame::FindPiece(int32_t X, int32_t Y) const {
  // Searched from the back, so where two pieces share a cell the one added last is found.
  for (auto It = Pieces.rbegin(); It != Pieces.rend(); ++It)
    if ((*It)->CellX() == X && (*It)->CellY() == Y) return It->get();
  return nullptr;
}

void TChessGame::RemovePiece(TChessPiece* Piece) {
  const auto It = std::find_if(Pieces.begin(), Pieces.end(), [Piece](const auto& P) { return P.get() == Piece; });
  // A piece not in the list is ignored; one in it is released before it is freed.
  if (It == Pieces.end()) return;
  (*It)->Release();
  Pieces.erase(It);
}

void TChessGame::ShowMove(TCell From, TCell To) {
  const TMoveCells Move{From, To};
  // A move reported twice with the same cells is shown once.
  if (Move == LastMove) return;
  LastMove = Move;
  FSyncPending = true;
  TChessPiece* Mover = FindPiece(From.X, From.Y);
  TChessPiece* Victim = FindPiece(To.X, To.Y);
  if (Mover) Mover->SetCell(To.X, To.Y);
  bool Announced = false;
  if (Victim) {
    const float X = World(Victim->CellX()), Y = 2.0f, Z = World(Victim->CellY());
    Effects->Spawn(2, X, Y, Z);
    // After one effect 2, six debris effects take the captured piece's colour: 4 for a black
    // piece, 3 otherwise.
    for (int I = 0; I < 6; ++I) Effects->Spawn(Victim->IsBlack() ? 4 : 3, X, Y, Z);
    // Bishops, knights and rooks always get the capture call, pawns only until FirstBloodDone, the
    // queen its own; a king gets none and leaves room for the random comment.
    switch (UpCase(Victim->Letter())) {
      case 'B': case 'N': case 'R':
        Announcer->Capture();
        Announced = true;
        break;
      case 'P':
        if (!Announcer->FirstBloodDone) {
          Announcer->Capture();
          Announced = true;
        }
        break;
      case 'Q':
        Announcer->QueenLost();
        Announced = true;
        break;
      default: break;
    }
    RemovePiece(Victim);
    Zelvo3DCameraSetShake(0.1f, 4.5f, 13.2f, 0.21f);
  }
  if (!Announced && Random(4) == 0) Announcer->RandomComment();
  // The scene is reconciled with the board at once, and again next frame through FSyncPending.
  SyncPieces();
  Cameras->GoSide(Board().WhiteToMove(), 1.0f, 1.0f);
  Menu->UpdateTurnText();
  SquareCursor->Deselect();
}

void TChessGame::ShowPromotion(TCell From, TCell To, char Letter) {
  if (TChessPiece* Pawn = FindPiece(To.X, To.Y)) RemovePiece(Pawn);
  // The board writes the letter upper-cased on rank 8 and lower-cased on rank 1.
  AddPiece(To.X, To.Y, To.Y == 0 ? UpCase(Letter) : LowCase(Letter));
  // As in SyncPieces, effect 6 marks where a piece went and effect 5 at height 20 where one
  // appears.
  Effects->Spawn(6, World(From.X), 5.0f, World(From.Y));
  Effects->Spawn(5, World(To.X), 20.0f, World(To.Y));
}

// Compares each cell's scene piece with the board's character: a piece with another letter is
// removed with effect 6 and, unless the board shows a blank, replaced, so a scene 'P' where the
// board holds 'Q' becomes a queen; an empty cell holding a piece letter gets one.
void TChessGame::SyncPieces() {
  for (int32_t X = 0; X < 8; ++X) {
    for (int32_t Y = 0; Y < 8; ++Y) {
      const char C = BoardAt(X, Y);
      TChessPiece* Piece = FindPiece(X, Y);
      if (Piece && Piece->Letter() != C) {
        Effects->Spawn(6, World(Piece->CellX()), 5.0f, World(Piece->CellY()));
        RemovePiece(Piece);
        if (C != ' ') {
          Effects->Spawn(5, World(X), 5.0f, World(Y));
          AddPiece(X, Y, C);
        }
      } else if (!Piece && IsPieceLetter(C)) {
        AddPiece(X, Y, C);
        Effects->Spawn(5, World(X), 20.0f, World(Y));
      }
    }
  }
}

// Thirty-two physics meshes, a full set for each colour; their handles are not kept.
void TChessGame::AddFallingPieces() {
  const std::string White = "Textures\\White.jpg", Black = "Textures\\Black.jpg";
  const std::string Pawn = "Meshes\\Pieces\\Pawn.mesh";
  for (int I = 0; I < 8; ++I) {
    AddFallingPiece(Pawn, White);
    AddFallingPiece(Pawn, Black);
  }
  for (int I = 0; I < 2; ++I)
    for (const char* Mesh : {"Meshes\\Pieces\\Rook.mesh", "Meshes\\Pieces\\Knight.mesh", "Meshes\\Pieces\\Bishop.mesh"}) {
      AddFallingPiece(Mesh, White);
      AddFallingPiece(Mesh, Black);
    }
  AddFallingPiece("Meshes\\Pieces\\King.mesh", White);
  AddFallingPiece("Meshes\\Pieces\\King.mesh", Black);
  AddFallingPiece("Meshes\\Pieces\\Queen.mesh", White);
  AddFallingPiece("Meshes\\Pieces\\Queen.mesh", Black);
}

void TChessGame::AddFallingPiece(const std::string& MeshFile, const std::string& Texture) {
  TZelvo3DHandle Mesh = Zelvo3DMeshCreate(TShortText("PhysicsPiece"), TShortText(MeshFile), TShortText(Texture));
  // The draws go z, y, x.
  const int32_t PZ = Random(20) + 20;
  const int32_t PY = Random(1000) + 50;
  const int32_t PX = Random(20) + 20;
  Zelvo3DMeshSetPosition(Mesh, static_cast<float>(PX), static_cast<float>(PY), static_cast<float>(PZ));
  const int32_t RZ = Random(40);
  const int32_t RY = Random(10);
  const int32_t RX = Random(40);
  Zelvo3DMeshSetRotation(Mesh, static_cast<float>(RX), static_cast<float>(RY), static_cast<float>(RZ));
  TZelvo3D_PhysicsData Data{};
  Data.Mass = 100.0f;
  Data.FixedPos = 0;
  Data.ColType = 3;  // a cone, which reads no PyXYZ
  Data.PyParam2 = 3.3f;
  Data.PyParam3 = 11.0f;
  Zelvo3DMeshSetPhysicsData(Mesh, Data);
  Zelvo3DMeshSetPhysicsEnabled(Mesh, 1);
}

void TChessGame::EndGame(TGameEnd End) {
  // Only the first end of a game counts; later calls change nothing.
  if (GameEnd != TGameEnd::None) return;
  GameEnd = End;
  // The move that ended the game must be the computer's last: the search would answer it before
  // the next frame. From the move's handlers the board only stores the sides.
  Board().SetComputerPlaysWhite(false);
  Board().SetComputerPlaysBlack(false);
  if (End == TGameEnd::Draw)
    Menu->ShowDraw();
  else
    Menu->ShowGameOver(End == TGameEnd::WhiteWins);
}

}  // namespace zelvo
