#pragma once
// The engine's game scripts: each wraps one script component with a name, an identity, a status and
// a kind. A script's main block runs once; afterwards its RUN function is called every frame with
// the frame time while the script is running.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/Classes.h"
#include "platform/script/Script.h"

namespace zelvo {

class TZelvo3D_ScriptDefs;

enum TZelvo3D_ScriptStatus : uint8_t {
  ssLoaded = 0,        // created or loaded, not compiled
  ssCompiled = 1,      // compiled, RUN looked up
  ssRuntimeError = 2,  // its code failed; nothing runs until it is compiled anew
  ssRunning = 3,       // RUN is called every frame
  ssStopped = 4        // RUN returned 0 or less, or Stop was called
};

enum TZelvo3D_ScriptKind : uint8_t {
  skMain = 0,   // loaded as main script; survives a scene clear
  skLevel = 1,  // executed and started after a map load
  skMap = 2     // compiled after a map load, started by a trigger or the library
};

// One script. Made shared by its list only so that a script deleted by its own code (through an
// engine function) lives on until that code has returned.
class TZelvo3D_Script : public TObject, public std::enable_shared_from_this<TZelvo3D_Script> {
public:
  // Its component is owned by Owner (may be nil) and freed with the script; status ssLoaded, kind
  // skMap.
  TZelvo3D_Script(const std::string& AName, const std::string& AScriptDir, TComponent* Owner, int32_t AID);
  ~TZelvo3D_Script() override;

  // Compiles the source; every compiler message is logged. On success the status is ssCompiled
  // and RUN is looked up.
  bool Compile();
  // Runs the main block of a compiled script (true without running anything otherwise, or while
  // its code runs). A failure is logged and gives ssRuntimeError.
  bool Execute();
  // ssCompiled or ssStopped becomes ssRunning.
  void Start();
  // ssRunning becomes ssStopped.
  void Stop();
  // Calls RUN with the frame time; a result above 0 keeps the script running, else it stops. A
  // run-time error is logged and gives ssRuntimeError.
  void Update(float DeltaTime);
  // Reads the source from ScriptDir + FileName (false, nothing changed, when there is no such
  // file), then compiles, executes and starts it; true when all of that succeeded.
  bool LoadFromFile(const std::string& FileName, bool Main);

  const std::string& GetName() const { return Name; }
  int32_t GetID() const { return ID; }
  TZelvo3D_ScriptStatus GetStatus() const { return Status; }
  // Taken out of its list; it may only finish the code that is running.
  bool Deleted() const { return FDeleted; }

  // The component's compile event: the engine functions are registered.
  void ScriptCompile(TScriptComponent* Sender);
  // The component's procedure check: every procedure is accepted.
  bool ScriptVerifyProc(TScriptComponent* Sender, const std::string& ProcName, const std::string& Declaration);

  std::string Name;
  int32_t ID;
  TZelvo3D_ScriptStatus Status = ssLoaded;
  bool HasRun = false;
  TScriptMethod Run;  // the script's RUN function; empty when it has none
  std::string ScriptDir;
  // Nil once its owner has freed it (the engine window goes before the engine object).
  TScriptComponent* Component;
  std::unique_ptr<TZelvo3D_ScriptDefs> Defs;
  TZelvo3D_ScriptKind Kind = skMap;
  // Where the source was read, named in its error lines: a map file with the map line of the
  // source's first line, or a script file (line 0). Empty for a source given otherwise.
  std::string SourceFile;
  int64_t SourceLine = 0;

private:
  friend class TZelvo3D_ScriptList;
  void LogRuntimeError(const TScriptMessage& Error) const;
  // " (map file F, line N)" for a message at line L of the source, " (script file F)"; or nothing.
  std::string SourcePlace(const TScriptMessage& Message) const;

  bool FDeleted = false;
  // Its file could not be loaded or compiled: a map load has nothing new to compile in it.
  bool FLoadFailed = false;
};

// Every script of the engine, in creation order.
class TZelvo3D_ScriptList : public TObject {
public:
  // Form owns the script components; DataPath (ending in a separator) is where script files are.
  TZelvo3D_ScriptList(TComponent* AForm, const std::string& ADataPath);
  ~TZelvo3D_ScriptList() override;

  int Count() const { return static_cast<int>(Scripts.size()); }
  TZelvo3D_Script* Items(int Index) const { return Scripts[static_cast<size_t>(Index)].get(); }
  // The last script named exactly Name, -1 when none.
  int IndexOfName(const std::string& Name) const;
  // Appends a new script with a fresh identity; its index.
  int Add(const std::string& Name);
  // Stops the script (and its running code), frees it and closes the gap.
  void Delete(int Index);
  // Deletes every script that is not a main script, or every script when All; code that is
  // running runs on to its end.
  void DeleteMapScripts(bool All);
  // Calls Update of every running script, in list order.
  void Update(float DeltaTime);
  // After a map load: compiles every script that is neither running nor a main script (nor busy
  // running its main block, nor left by a failed file load); level scripts are then executed and
  // started.
  void StartMapScripts();
  // Reads a "{?SCRIPT" block: name, kind, source lines. The block begins at line FirstLine of the
  // map MapFile, when known.
  void LoadMapBlock(std::string_view Text, const std::string& MapFile = "", size_t FirstLine = 0);

  TComponent* Form;
  std::string DataPath;
  std::vector<std::shared_ptr<TZelvo3D_Script>> Scripts;

private:
  // Takes the script out of the list; EndCode stops its running code as well.
  void Remove(int Index, bool EndCode);

  TZelvo3D_IDSet FIDs;
};

}  // namespace zelvo
