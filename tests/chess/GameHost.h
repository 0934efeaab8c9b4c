#pragma once
// The game in the running program, driven from the test: frames run from the application's idle
// handler with the search thread's calls served; the player's actions come either as real keys on
// the engine window or scripted through the input export; the scene is compared with the board.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "chess/Game.h"
#include "engine/api/EngineLightFunctions.h"
#include "engine/api/EngineMeshFunctions.h"
#include "tests/chess/ProgramHost.h"

namespace zelvo::test {

// What the program asked of the engine, recorded on the way to the library.
struct TMeshCreate {
  std::string Name, MeshFile, Texture;
  TZelvo3DHandle Handle;
};
inline std::vector<TMeshCreate> MeshCreates;
// The meshes made through the export and not deleted through it since, by handle.
inline std::map<TZelvo3DHandle, TMeshCreate> MeshesMade;
inline std::vector<std::string> SoundsPlayed;
inline std::vector<std::string> MapsLoaded;

// While set, the input export answers from Script: an action missing from it reads as unbound.
struct TScriptedInput {
  int32_t Down = 1;
  int32_t Value = 0;
  uint8_t Pressed = 1;
};
inline bool ScriptInput = false;
inline std::map<std::string, TScriptedInput> Script;

// Runs inside the map load, after the map is read, while set.
inline std::function<void()> DuringMapLoad;

inline TChessGame& Game() { return *MainForm->ChessGame; }
inline TChessBrd& Board() { return *MainForm->ChessBoard; }

// One frame of the game as the frame tick runs it, with the loop's messages and synchronized calls
// served first; Render also runs the engine's frame, which polls the input.
void Frame(float DeltaTime = 1 / 60.0f, bool Render = false);
// Serves the search thread's calls until Done holds or TimeoutMs pass; false on a timeout.
bool ServeUntil(const std::function<bool()>& Done, double TimeoutMs = 20000);
// Serves Count rounds of the search thread's synchronized calls (a move or a pass of its loop
// ends with one); fails when they do not come.
void ServeThreadCalls(int Count);
// One scripted frame with Action held and just pressed.
void Press(const std::string& Action, int32_t Value = 0);
// Moves the cursor there by scripted arrow keys, relative to the side to move.
void CursorTo(TCell Cell);
// Plays "e2e4" through the cursor and the select key, scripted.
void PlayByKeys(const std::string& Move);
// Plays "e2e4" on the board directly.
void Play(const std::string& Move);
Square Sq(const std::string& Name);
// The legal moves of the side to move as "e2e4", from square 1 on.
std::vector<std::string> LegalMoves();
// Every piece of the board shown once, on its cell with its letter, each with its own mesh, and
// no other piece standing in the engine's scene; the header names the side to move.
void ExpectSceneIsTheBoard(const std::string& When);
// After a move: the camera turns to a point of the side to move once its delay is over, and
// looks below the board's centre. Runs three seconds of frames.
void ExpectTheCameraToTurnToTheSideToMove(const std::string& When);
// The engine's mesh instances, from the last to the first.
std::vector<TZelvo3DHandle> Meshes();
// A new game on the first shipped game map.
void StartGame();
// Runs the program from the installed folder with the glow off, runs Scenario once the game
// object stands, and quits; the program must end cleanly without an error box.
void RunTheGame(const std::function<void()>& Scenario);

}  // namespace zelvo::test
