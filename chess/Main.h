#pragma once
// The program's hidden main form: it starts the engine, drives one engine frame per tick of the
// frame timer, sets the game up when the engine's start-up time is over and ends the program.
// Engine callbacks carry no user data; they reach the form through MainForm.
#include <cstddef>
#include <cstdint>
#include <filesystem>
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

  const std::string& DataPath() const { return FDataPath; }

  bool QuitRequested = false;
  // Owned by the form.
  TZelvo3DTimer* FrameTimer = nullptr;
  // Owned by the form; nullptr until the start-up time is over.
  TChessBrd* ChessBoard = nullptr;
  // Placeholder until the real unit lands.
  std::unique_ptr<TChessGame> ChessGame;

private:
  std::string FDataPath;
};

// The one main form, set before its FormCreate runs and cleared when it is gone.
extern TMainForm* MainForm;

// The engine calls these on the main thread.
void IntroEnd();
// Lets the application end: CanTerminate keeps the engine's 1.
void ExitRequest(uint8_t* CanTerminate);
void ConsoleCommand(TZelvo3DShortText Command, TZelvo3DShortText Params);

// The game's generator: 0 .. N-1, 0 when N is 0 or less.
int32_t Random(int32_t N);
// Seeds the game's generator from the clock.
void Randomize();

// The engine takes its data path as one text of at most this many characters.
inline constexpr size_t MaxDataPathLength = 255;
// The folder that holds the running program file.
std::filesystem::path ProgramFolder(const char* Argv0);
// Folder followed by a path separator.
std::string DataPathOf(const std::filesystem::path& Folder);
// The program: the application, the main form as MainForm and the message loop until the
// application ends. Returns the exit code; a folder whose data path is too long for the engine,
// or a missing display, is refused with an error box before the engine starts.
int RunChess(const std::filesystem::path& ProgramFolder);

}  // namespace zelvo
