#pragma once
// The program's hidden main form: it starts the engine, drives one engine frame per tick of the
// frame timer, sets the game up when the engine's start-up time is over and ends the program.
// Engine callbacks carry no user data; they reach the form through MainForm.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "chess/ChessBrd.h"
#include "chess/EngineImport.h"
#include "chess/Zelvo3DTimer.h"
#include "platform/os/Forms.h"

namespace zelvo {

class TChessGame;

class TMainForm : public TForm {
public:
  // The form of a program whose data lie in DataPath (its folder and a separator). It is never
  // shown, so it makes no window.
  TMainForm(TComponent* AOwner, std::string ADataPath);
  ~TMainForm() override;

  // Starts the engine in full screen and the frame timer, and registers the intro-end and exit
  // callbacks. From here on the message loop never waits.
  void FormCreate(TObject* Sender);
  // Sets the game up; runs inside the engine's frame that ends its start-up time.
  void SetupGame();
  // The frame timer's tick: one frame, or the shutdown once a quit was asked for.
  void FrameTick(TObject* Sender);
  // The shutdown happens at the next tick.
  void RequestQuit() { QuitRequested = true; }
  // The frame timer off, then the engine stopped with every device it holds; nothing when it
  // stopped already.
  void StopEngine();

  // The board's events. Squares are turned into cells; the side to move is already the one that
  // moves next. While no game scene stands they change nothing.
  void BoardLegalMove(TObject* Sender, Square oldSq, Square newSq);
  void BoardCheck(TObject* Sender, Square oldSq, Square newSq);
  void BoardCastle(TObject* Sender, Square oldSq, Square newSq);
  void BoardMate(TObject* Sender, Square oldSq, Square newSq);
  void BoardPromotion(TObject* Sender, Square oldSq, Square newSq, char& NewPiece);
  void BoardCalculationFailed(TObject* Sender, Square oldSq, Square newSq);
  // A stalemate, a threefold repetition or too little material to mate.
  void BoardDraw(TObject* Sender);

  const std::string& DataPath() const { return FDataPath; }

  bool QuitRequested = false;
  // The loop ends because the player quit or the engine window closed; any other end of it (the
  // engine's critical error) is a failure of the program.
  bool EndAsked = false;
  // Owned by the form.
  TZelvo3DTimer* FrameTimer = nullptr;
  // Owned by the form; nullptr until the start-up time is over.
  TChessBrd* ChessBoard = nullptr;
  // nullptr until the start-up time is over.
  std::unique_ptr<TChessGame> ChessGame;

private:
  std::string FDataPath;
};

// The one main form, set before its FormCreate runs and cleared when it is gone.
extern TMainForm* MainForm;

// The engine calls these on the main thread.
void IntroEnd();
// Lets the application end: CanTerminate keeps the engine's 1, and the end is one the game asked for.
void ExitRequest(uint8_t* CanTerminate);
void ConsoleCommand(TZelvo3DShortText Command, TZelvo3DShortText Params);

// The game's generator: 0 .. N-1, 0 when N is 0 or less.
int32_t Random(int32_t N);
// Seeds the game's generator from the clock.
void Randomize();
// Lets tests script the draws: while Draw is set, Random(N) returns Draw(N) for N above 0. An
// empty Draw gives the generator back.
void SetRandomSeam(std::function<int32_t(int32_t N)> Draw);

// The engine takes its data path as one text of at most this many characters.
inline constexpr size_t MaxDataPathLength = 255;
// The folder that holds the running program file.
std::filesystem::path ProgramFolder(const char* Argv0);
// Folder followed by a path separator.
std::string DataPathOf(const std::filesystem::path& Folder);
// The program: the application, the main form as MainForm and the message loop until the
// application ends. Returns the exit code: 0 after the player's Quit or a close of the engine
// window, 1 when the engine ended the program on a critical error (the engine is stopped first)
// or a folder whose data path is too long for the engine, or a missing display, was refused with
// an error box before the engine started.
int RunChess(const std::filesystem::path& ProgramFolder);

}  // namespace zelvo
