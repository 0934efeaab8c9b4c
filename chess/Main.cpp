#include "chess/Main.h"

#include <chrono>
#include <memory>
#include <random>
#include <system_error>
#include <utility>

#include "chess/Game.h"
#include "platform/os/Dialogs.h"
#include "platform/os/SysUtils.h"
#include "platform/os/Thread.h"

namespace zelvo {

TMainForm* MainForm = nullptr;

namespace {

std::mt19937& Generator() {
  static std::mt19937 Instance;
  return Instance;
}

std::function<int32_t(int32_t)>& RandomSeam() {
  static std::function<int32_t(int32_t)> Instance;
  return Instance;
}

// The search thread's synchronized calls are served by the game's loop between frames (the
// application's idle pass) and by the board's wait while it stops the thread, never by a pump
// nested inside the engine, where a move would land in the middle of a map load.
void InstallThreadHooks() { SetWakeMainThreadHook(&WakeMainThread); }

void RemoveThreadHooks() { SetWakeMainThreadHook(nullptr); }

bool DataPathFits(const std::string& DataPath, const std::filesystem::path& Folder) {
  if (DataPath.size() <= MaxDataPathLength) return true;
  // Cut to the engine's length, the path would name another folder and no file would load.
  MessageBox("Chess cannot start from this folder: its path has " + std::to_string(DataPath.size() - 1) +
                 " characters, and the engine takes at most " + std::to_string(MaxDataPathLength - 1) +
                 ". Move the program to a folder with a shorter path.\n\n" + Folder.string(),
             "Chess", TMsgButtons::mbOK, TMsgIcon::miError);
  return false;
}

}  // namespace

// --- TMainForm ---

TMainForm::TMainForm(TComponent* AOwner, std::string ADataPath) : TForm(AOwner), FDataPath(std::move(ADataPath)) {
  SetCaption("Tavri chess");
  SetClientSize(426, 286);
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate(TObject*) {
  QuitRequested = false;
  Zelvo3DInit(TShortText(FDataPath), TShortText("Chess"), 800, 600, 32);
  Zelvo3DSetEngineState(esFullScreen, 1);
  FrameTimer = NewComponent<TZelvo3DTimer>(this);
  FrameTimer->OnTimer = [this](TObject* Sender) { FrameTick(Sender); };
  FrameTimer->SetEnabled(true);
  Zelvo3DSetIntroEndCallback(&IntroEnd);
  Zelvo3DSetExitCallback(&ExitRequest);
}

void TMainForm::SetupGame() {
  Zelvo3DSetConsoleCallback(&ConsoleCommand);
  Zelvo3DRegisterConsoleEvent(TShortText("Debug"), TShortText("Shows engine debug information."));
  Randomize();
  ChessBoard = NewComponent<TChessBrd>(this);
  ChessBoard->SetWidth(400);
  ChessBoard->SetHeight(400);
  ChessBoard->AnimateMoves = false;
  ChessBoard->SetThinkingPriority(TThreadPriority::tpLowest);
  ChessBoard->SetComputerPlaysBlack(false);
  ChessBoard->SetComputerPlaysWhite(false);
  ChessBoard->SetSearchDepth(1);
  ChessBoard->PaintDisabled = true;
  ChessBoard->OnLegalMove = [this](TObject* S, Square From, Square To) { BoardLegalMove(S, From, To); };
  ChessBoard->OnCheck = [this](TObject* S, Square From, Square To) { BoardCheck(S, From, To); };
  ChessBoard->OnCastle = [this](TObject* S, Square From, Square To) { BoardCastle(S, From, To); };
  // A stalemate ends the game as a draw, through OnDraw, which follows it.
  ChessBoard->OnMate = [this](TObject* S, Square From, Square To) { BoardMate(S, From, To); };
  ChessBoard->OnPromotion = [this](TObject* S, Square From, Square To, char& P) { BoardPromotion(S, From, To, P); };
  ChessBoard->OnCalculationFailed = [this](TObject* S, Square From, Square To) { BoardCalculationFailed(S, From, To); };
  ChessBoard->OnDraw = [this](TObject* S) { BoardDraw(S); };
  ChessGame = std::make_unique<TChessGame>();
  // The loading picture is on screen at once, during the set-up that follows.
  ChessGame->Menu->ShowLoading();
  Zelvo3DClear();
  ChessGame->ReturnToMenu();
}

void TMainForm::FrameTick(TObject*) {
  if (QuitRequested) {
    StopEngine();
    EndAsked = true;
    Application().Terminate();
    return;
  }
  if (ChessGame) ChessGame->Update(FrameTimer->DeltaTime);
  Zelvo3DRender(FrameTimer->DeltaTime);
}

void TMainForm::StopEngine() {
  // The timer goes first, so that no later tick reaches the stopped engine.
  if (FrameTimer) FrameTimer->SetEnabled(false);
  Zelvo3DUnInit();
}

// --- Board events ---

namespace {

// The game whose scene shows the board, nullptr while none stands.
TChessGame* ShownGame(const TMainForm& Form) { return Form.ChessGame && Form.ChessGame->InGame ? Form.ChessGame.get() : nullptr; }

}  // namespace

void TMainForm::BoardLegalMove(TObject*, Square oldSq, Square newSq) {
  TChessGame* Game = ShownGame(*this);
  if (!Game) return;
  Game->ShowMove(SquareToCell(oldSq), SquareToCell(newSq));
  Game->Cameras->GoSide(ChessBoard->WhiteToMove(), 1.0f, 1.0f);
}

void TMainForm::BoardCheck(TObject* Sender, Square oldSq, Square newSq) {
  TChessGame* Game = ShownGame(*this);
  if (!Game) return;
  if (ChessBoard->WhiteToMove())
    Game->Announcer->WhiteInCheck();
  else
    Game->Announcer->BlackInCheck();
  BoardLegalMove(Sender, oldSq, newSq);
}

void TMainForm::BoardCastle(TObject* Sender, Square oldSq, Square newSq) {
  TChessGame* Game = ShownGame(*this);
  if (!Game) return;
  // The side that castled is the one not to move now.
  if (ChessBoard->WhiteToMove())
    Game->Announcer->BlackCastle();
  else
    Game->Announcer->WhiteCastle();
  BoardLegalMove(Sender, oldSq, newSq);
  Game->SyncPieces();
}

void TMainForm::BoardMate(TObject* Sender, Square oldSq, Square newSq) {
  TChessGame* Game = ShownGame(*this);
  if (!Game) return;
  if (Game->GameEnd == TGameEnd::None) {
    if (ChessBoard->WhiteToMove())
      Game->Announcer->WhiteInMate();
    else
      Game->Announcer->BlackInMate();
    Game->EndGame(ChessBoard->WhiteToMove() ? TGameEnd::BlackWins : TGameEnd::WhiteWins);
  }
  BoardLegalMove(Sender, oldSq, newSq);
}

void TMainForm::BoardPromotion(TObject*, Square oldSq, Square newSq, char& NewPiece) {
  TChessGame* Game = ShownGame(*this);
  if (!Game) return;
  Game->ShowPromotion(SquareToCell(oldSq), SquareToCell(newSq), NewPiece);
}

void TMainForm::BoardCalculationFailed(TObject* Sender, Square oldSq, Square newSq) {
  TChessGame* Game = ShownGame(*this);
  if (!Game) return;
  Game->EndGame(ChessBoard->WhiteToMove() ? TGameEnd::BlackWins : TGameEnd::WhiteWins);
  BoardLegalMove(Sender, oldSq, newSq);
}

void TMainForm::BoardDraw(TObject*) {
  if (TChessGame* Game = ShownGame(*this)) Game->EndGame(TGameEnd::Draw);
}

// --- Engine callbacks ---

void IntroEnd() {
  MainForm->SetupGame();
  Zelvo3DCameraSetFOV(80.0f);
  Zelvo3DSetEngineState(esBlurPasses, 2);
  Zelvo3DSetEngineState(esContrastPasses, 16);
  Zelvo3DSetEngineState(esGlow, 1);
}

void ExitRequest(uint8_t*) {
  if (MainForm) MainForm->EndAsked = true;
}

void ConsoleCommand(TZelvo3DShortText Command, TZelvo3DShortText) {
  if (LowerCase(ShortTextToString(Command)) != "debug") return;
  if (MainForm && MainForm->ChessGame) MainForm->ChessGame->Menu->EnableDebug();
}

// --- The game's random numbers ---

int32_t Random(int32_t N) {
  if (N <= 0) return 0;
  if (RandomSeam()) return RandomSeam()(N);
  return std::uniform_int_distribution<int32_t>(0, N - 1)(Generator());
}

void Randomize() {
  Generator().seed(static_cast<uint32_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

void SetRandomSeam(std::function<int32_t(int32_t)> Draw) { RandomSeam() = std::move(Draw); }

// --- Program entry ---

std::filesystem::path ProgramFolder(const char* Argv0) {
  std::error_code Error;
  std::filesystem::path File = std::filesystem::read_symlink("/proc/self/exe", Error);
  if (Error || File.empty()) File = std::filesystem::absolute(Argv0 ? Argv0 : "", Error);
  return File.parent_path();
}

std::string DataPathOf(const std::filesystem::path& Folder) {
  std::string Path = Folder.string();
  if (Path.empty() || Path.back() != '/') Path += '/';
  return Path;
}

int RunChess(const std::filesystem::path& Folder) {
  const std::string DataPath = DataPathOf(Folder);
  if (!DataPathFits(DataPath, Folder)) return 1;
  if (!Application().Initialize()) {
    // Without video the engine has no window to draw in and nothing could be played.
    MessageBox("Chess cannot start: there is no display to show the game on (" + LastError() + ").", "Chess",
               TMsgButtons::mbOK, TMsgIcon::miError);
    Application().Finalize();
    return 1;
  }
  InstallThreadHooks();
  int ExitCode = 0;
  {
    auto Form = std::make_unique<TMainForm>(nullptr, DataPath);
    MainForm = Form.get();
    try {
      Form->FormCreate(Form.get());
    } catch (...) {
      Application().HandleException();
      ExitCode = 1;
    }
    if (ExitCode == 0) Application().Run();
    // Neither the player nor the engine window ended the loop: the engine's critical error did,
    // and left the engine running with its devices open.
    if (!Form->EndAsked) ExitCode = 1;
    Form->StopEngine();
    Form.reset();
    MainForm = nullptr;
  }
  RemoveThreadHooks();
  Application().Finalize();
  return ExitCode;
}

}  // namespace zelvo
