/*
 * Wraps one script component per script and keeps those scripts in a list that drives them each
 * frame. A script's component is owned by the form passed in, and its compile event registers the
 * engine functions under the script's name. Compile looks up RUN, Execute runs the main block
 * once, and Start marks the script running, after which the list's Update calls RUN with the frame
 * time. The list holds scripts through shared pointers, while Execute and Update each lock a weak
 * self pointer. That lets a script that deletes itself from its own code live until that call
 * returns, with FDeleted telling the rest of the code it is gone.
 */
#include "engine/services/Zelvo3DScripts.h"

#include <exception>
#include <utility>

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DUtils.h"
#include "engine/services/Zelvo3DScriptDefs.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Files.h"
#include "platform/os/Forms.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// A script's component; it tells the script when its owner frees it first.
class TEngineScriptComponent : public TScriptComponent {
public:
  // Holder points at the owning script's Component field, so that field can be cleared from here.
  TEngineScriptComponent(TComponent* AOwner, TScriptComponent** AHolder) : TScriptComponent(AOwner), Holder(AHolder) {}
  ~TEngineScriptComponent() override {
    // When the form frees the component before the script, the script's Component becomes nil, and
    // Compile, Execute and LoadFromFile then return false.
    if (Holder) *Holder = nullptr;
  }

  TScriptComponent** Holder;
};

}  // namespace

// --- One script ---

TZelvo3D_Script::TZelvo3D_Script(const std::string& AName, const std::string& AScriptDir, TComponent* Owner, int32_t AID)
    : Name(AName), ID(AID), ScriptDir(AScriptDir), Component(nullptr), Defs(std::make_unique<TZelvo3D_ScriptDefs>()) {
  // The lambdas below capture this script; the destructor deletes the component, so they cannot be
  // called on a freed script unless the component outlives it some other way.
  Component = NewComponent<TEngineScriptComponent>(Owner, &Component);
  Component->OnCompile = [this](TScriptComponent* Sender) { ScriptCompile(Sender); };
  Component->OnVerifyProc = [this](TScriptComponent* Sender, const std::string& ProcName, const std::string& Declaration) {
    return ScriptVerifyProc(Sender, ProcName, Declaration);
  };
}

TZelvo3D_Script::~TZelvo3D_Script() {
  if (auto* Owned = static_cast<TEngineScriptComponent*>(Component)) {
    // Holder is cleared before the delete so the component's destructor does not write back into a
    // member of the script being destroyed; the cast holds because the constructor only ever
    // creates a TEngineScriptComponent.
    Owned->Holder = nullptr;
    delete Owned;
  }
}

void TZelvo3D_Script::ScriptCompile(TScriptComponent* Sender) { Defs->RegisterFunctions(Sender, Name); }

bool TZelvo3D_Script::ScriptVerifyProc(TScriptComponent*, const std::string&, const std::string&) { return true; }

bool TZelvo3D_Script::Compile() {
  // Run and HasRun are cleared first, so after a failed compile Update has nothing to call; Status
  // is left as it was.
  HasRun = false;
  Run = TScriptMethod();
  if (!Component) return false;
  if (!Component->Compile()) {
    // Whoever compiles (a map load, a start, a file load), the author learns why it failed.
    for (int I = 0; I < Component->CompilerMessageCount(); ++I)
      WriteLog("Error in script: " + Component->CompilerMessages(I).MessageToString() +
               SourcePlace(Component->CompilerMessages(I)));
    return false;
  }
  Status = ssCompiled;
  Run = Component->GetProcMethod("RUN");
  // A script without RUN can still be compiled, executed and started, but Update returns at once
  // for it.
  HasRun = static_cast<bool>(Run);
  return true;
}

bool TZelvo3D_Script::Execute() {
  if (!Component) return false;
  // This also covers a call made by the script's own code and any status other than ssCompiled,
  // such as ssRunning or ssRuntimeError; all of these return true without running anything.
  if (Component->Running() || Status != ssCompiled) return true;
  // If the main block deletes this script through an engine function, the list drops its pointer,
  // and this copy keeps the object alive until Execute returns.
  const std::shared_ptr<TZelvo3D_Script> KeepAlive = weak_from_this().lock();
  if (Component->Execute()) return true;
  Status = ssRuntimeError;
  LogRuntimeError(Component->ExecError());
  return false;
}

void TZelvo3D_Script::Start() {
  if (!FDeleted && (Status == ssCompiled || Status == ssStopped)) Status = ssRunning;
}

void TZelvo3D_Script::Stop() {
  if (Status == ssRunning) Status = ssStopped;
}

void TZelvo3D_Script::Update(float DeltaTime) {
  if (!HasRun || (Status != ssCompiled && Status != ssRunning)) return;
  const std::shared_ptr<TZelvo3D_Script> KeepAlive = weak_from_this().lock();
  int32_t Result = 0;
  try {
    Result = Run.Call({TScriptValue(DeltaTime)}).AsInteger();
  } catch (const std::exception& Error) {
    // A failing RUN would fail again every frame: it stays off until compiled anew.
    Status = ssRuntimeError;
    const auto* Where = dynamic_cast<const EScriptError*>(&Error);
    LogRuntimeError(TScriptMessage{Where ? Where->Line() : 0, Where ? Where->Col() : 0, Error.what()});
    return;
  }
  // A script deleted by its own RUN was already stopped by Remove, and its status is left that
  // way.
  if (FDeleted) return;
  // A result of 1 keeps it running, while 0 or -1 stops it.
  Status = Result > 0 ? ssRunning : ssStopped;
}

void TZelvo3D_Script::LogRuntimeError(const TScriptMessage& Error) const {
  LogError("Runtime error in script \"" + Name + "\"");
  LogError(Error.MessageToString() + SourcePlace(Error));
}

std::string TZelvo3D_Script::SourcePlace(const TScriptMessage& Message) const {
  if (SourceFile.empty()) return "";
  if (SourceLine <= 0) return " (script file " + SourceFile + ")";
  const std::string Line = Message.Line > 0 ? ", line " + IntToStr(SourceLine + Message.Line - 1) : "";
  return " (map file " + SourceFile + Line + ")";
}

bool TZelvo3D_Script::LoadFromFile(const std::string& FileName, bool Main) {
  // Every early return leaves FLoadFailed true; it is cleared only once compiling succeeds, so a
  // failing main block still lets StartMapScripts compile the script anew.
  FLoadFailed = true;
  const std::string Path = DataFile(ScriptDir, FileName);
  if (!FileExists(Path)) return false;
  // The kind is set before reading; skMain keeps the script through DeleteMapScripts(false).
  Kind = Main ? skMain : skLevel;
  try {
    if (!Component || !Component->LoadScriptFromFile(ResolvePath(Path))) {
      LogError("Cannot read script file \"" + FileName + "\"");
      return false;
    }
    SourceFile = FileName;
    SourceLine = 0;
    WriteLog("Script loaded: " + FileName);
    if (!Compile()) return false;
    FLoadFailed = false;
    if (!Execute()) return false;
    Start();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// --- The list ---

TZelvo3D_ScriptList::TZelvo3D_ScriptList(TComponent* AForm, const std::string& ADataPath)
    : Form(AForm), DataPath(ADataPath) {}

// Every script is removed without stopping its running code.
TZelvo3D_ScriptList::~TZelvo3D_ScriptList() { DeleteMapScripts(true); }

int TZelvo3D_ScriptList::IndexOfName(const std::string& Name) const {
  for (int I = Count() - 1; I >= 0; --I)
    if (Items(I)->Name == Name) return I;
  return -1;
}

int TZelvo3D_ScriptList::Add(const std::string& Name) {
  // The ID is marked as taken only after the script is in the list.
  const int32_t ID = FIDs.DrawFree();
  Scripts.push_back(std::make_shared<TZelvo3D_Script>(Name, DataPath, Form, ID));
  FIDs.Add(ID);
  return Count() - 1;
}

void TZelvo3D_ScriptList::Delete(int Index) { Remove(Index, true); }

void TZelvo3D_ScriptList::Remove(int Index, bool EndCode) {
  // Index is not checked and must be a valid position in the list.
  const auto At = Scripts.begin() + Index;
  TZelvo3D_Script& Script = **At;
  Script.Stop();
  // Only Delete passes EndCode, so a scene clear never stops code that is running.
  if (EndCode && Script.Component && Script.Component->Running()) Script.Component->Stop();
  // FDeleted makes Update and StartMapScripts skip the script, and keeps a RUN call still under
  // way from rewriting its status.
  Script.FDeleted = true;
  FIDs.Remove(Script.ID);
  // The last owner frees it: this list, or the call that is running its code.
  Scripts.erase(At);
}

// Going from the end keeps the indices of the scripts not yet visited valid while entries are
// erased.
void TZelvo3D_ScriptList::DeleteMapScripts(bool All) {
  // A script that clears the scene goes on after the clear (to load the next map, say).
  for (int I = Count() - 1; I >= 0; --I)
    if (All || Items(I)->Kind != skMain) Remove(I, false);
}

void TZelvo3D_ScriptList::Update(float DeltaTime) {
  // Scripts may add and delete scripts while they run: the ones due are taken first.
  std::vector<std::shared_ptr<TZelvo3D_Script>> Due;
  for (const auto& Script : Scripts)
    if (Script->Status == ssRunning) Due.push_back(Script);
  // Status and Deleted are checked again because an earlier script's RUN may have stopped or
  // deleted this one; scripts added during this loop wait for the next frame.
  for (const auto& Script : Due)
    if (Script->Status == ssRunning && !Script->Deleted()) Script->Update(DeltaTime);
}

void TZelvo3D_ScriptList::StartMapScripts() {
  // The list is copied because compiling or executing a script may add or delete scripts.
  const std::vector<std::shared_ptr<TZelvo3D_Script>> Loaded = Scripts;
  for (const auto& Script : Loaded) {
    if (Script->Deleted() || Script->FLoadFailed || Script->Status == ssRunning || Script->Kind == skMain) continue;
    // A script whose main block loaded this map is being started by that very call.
    if (Script->Component && Script->Component->Running()) continue;
    // Map scripts are only compiled, while level scripts go on to their main block and are then
    // started.
    if (!Script->Compile() || Script->Kind != skLevel) continue;
    if (Script->Execute()) Script->Start();
  }
}

void TZelvo3D_ScriptList::LoadMapBlock(std::string_view Text, const std::string& MapFile, size_t FirstLine) {
  // Line 0 is the header, 1 the name, 2 the kind; the line before the last is never source.
  const std::vector<std::string> Lines = BlockLines(Text);
  // With fewer than 3 lines there is no name or kind, which is a file error; with 3 or 4 lines
  // there is no source, and the block is skipped silently.
  if (Lines.size() < 3) {
    CriticalFileError("Error loading script data", MapFile);
    return;
  }
  if (Lines.size() < 5) return;
  TZelvo3D_Script& Script = *Items(Add(Lines[1]));
  // Any other kind text gives skMap.
  Script.Kind = LowerCase(Lines[2]) == "levelscript" ? skLevel : skMap;
  if (FirstLine > 0) {
    Script.SourceFile = MapFile;
    Script.SourceLine = static_cast<int64_t>(FirstLine) + 3;
  }
  for (size_t I = 3; I + 2 < Lines.size(); ++I) Script.Component->Script().push_back(Lines[I]);
}

}  // namespace zelvo
