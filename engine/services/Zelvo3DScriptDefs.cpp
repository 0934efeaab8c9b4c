/*
 * Exposes engine functions to scripts. Each row of FunctionTable pairs a declaration text with a
 * handler. RegisterFunctions hands every row to a script component, binding it to this
 * TZelvo3D_ScriptDefs. Handlers reach the engine through Engine(), which raises a script error
 * when no engine runs, and they read arguments by position from TScriptCall and write results or
 * var parameters back into it. Index-based actor accessors go through ActorAt, so out-of-range
 * indices change nothing, and map and script loads started by scripts pass through NestedLoad,
 * which bounds how deep they nest.
 */
#include "engine/services/Zelvo3DScriptDefs.h"

#include <functional>
#include <memory>

#include "engine/core/Zelvo3DCamera.h"
#include "engine/core/Zelvo3DDummyActor.h"
#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DMeshList.h"
#include "engine/core/Zelvo3DParticles.h"
#include "engine/services/Zelvo3DGUI.h"
#include "engine/services/Zelvo3DInput.h"
#include "engine/services/Zelvo3DScripts.h"
#include "engine/services/Zelvo3DSound.h"
#include "platform/os/Forms.h"
#include "platform/script/Script.h"

namespace zelvo {

namespace {

using THandler = void (*)(TZelvo3D_ScriptDefs& Defs, TScriptCall& Call);

// Handler is a plain function pointer, which the table's capture-free lambdas convert to; the
// script's per-call state comes only through Defs and Call.
struct TFunctionRow {
  const char* Declaration;
  THandler Handler;
};

// Every handler reaches the engine here, so a call made while the global engine pointer is null
// raises EScriptError rather than dereferencing it.
TZelvo3D_Engine& Engine() {
  if (!Zelvo3D_Engine) throw EScriptError("the engine is not running");
  return *Zelvo3D_Engine;
}

// Three consecutive single arguments from First on: for MeshInfoSetPos(Index; x, y, z) First is 1,
// reading arguments 1, 2 and 3.
TZelvo3D_Vector VectorArg(const TScriptCall& Call, int First) {
  return MakeVector(Call.Single(First), Call.Single(First + 1), Call.Single(First + 2));
}

// Writes into the script's var parameters First to First + 2, the reverse of VectorArg.
void SetVectorArg(TScriptCall& Call, int First, const TZelvo3D_Vector& V) {
  Call.SetSingle(First, V.x);
  Call.SetSingle(First + 1, V.y);
  Call.SetSingle(First + 2, V.z);
}

// The actor at Index of a list, nullptr outside it: getters then leave the script's variables as
// they were and setters do nothing.
template <class TList>
TZelvo3D_DefaultActor* ActorAt(const TList& List, int Index) {
  // Negative or too large indices give nullptr: with Count 3, Index 3 is refused while 0 to 2 are
  // passed on.
  return Index >= 0 && Index < List.Count() ? List.Items(Index) : nullptr;
}

// Mesh instances are kept by the mesh list without an Items of their own.
struct TMeshInstances {
  // Holds a reference to the engine's mesh list, so a TMeshInstances must not outlive that list.
  const TZelvo3D_MeshList& List;
  int Count() const { return List.MeshInfoCount(); }
  // Unchecked indexing; ActorAt checks the range before calling it.
  TZelvo3D_DefaultActor* Items(int Index) const { return List.MeshInfos[static_cast<size_t>(Index)].get(); }
};

TMeshInstances MeshInstances() { return {*Engine().Geometry->MeshList}; }

// Call(Index; var x, y, z) reads Field of the actor; Call(Index; x, y, z) writes it.
template <auto Field>
void GetActorVector(TZelvo3D_DefaultActor* Actor, TScriptCall& Call) {
  // Field is a pointer to member, so one template serves both Position and Rotation; argument 0 is
  // the index, so the vector starts at argument 1.
  if (Actor) SetVectorArg(Call, 1, Actor->*Field);
}

template <auto Field>
void SetActorVector(TZelvo3D_DefaultActor* Actor, TScriptCall& Call) {
  if (Actor) Actor->*Field = VectorArg(Call, 1);
}

// Pointers to members, usable as the template arguments of GetActorVector and SetActorVector.
constexpr auto Position = &TZelvo3D_DefaultActor::Position;
constexpr auto Rotation = &TZelvo3D_DefaultActor::Rotation;

// Loads started by scripts from inside the loads they run in. A script or map that loads itself
// would otherwise recurse until the stack runs out; past the limit such a load fails.
int LoadDepth = 0;
// With LoadDepth starting at 0, sixteen loads can be nested and the seventeenth is refused.
constexpr int MaxLoadDepth = 16;

// On refusal Load is never called and the caller sees false, which scripts receive as the
// function's result.
bool NestedLoad(const std::string& FileName, const std::function<bool()>& Load) {
  if (LoadDepth >= MaxLoadDepth) {
    LogError("Loads started by scripts nest too deeply: " + FileName + " is not loaded");
    return false;
  }
  // Raised before Load runs, so loads started from inside it see the deeper level.
  ++LoadDepth;
  // The destructor lowers the depth on every exit from this function, including an exception
  // thrown by Load, such as EScriptError from Engine().
  struct TLeave {
    ~TLeave() { --LoadDepth; }
  } Leave;
  return Load();
}

bool LoadMap(const std::string& FileName) {
  // Capturing by reference is enough because NestedLoad runs the lambda before returning.
  return NestedLoad(FileName, [&] { return Engine().LoadMapFile(FileName); });
}

// A script file loaded as a new script of the engine's list.
bool LoadScriptFile(const std::string& FileName, bool Main) {
  return NestedLoad(FileName, [&] {
    TZelvo3D_ScriptList& Scripts = *Engine().Scripts;
    // Its main block may clear the scene and so delete it: it is held until its load is over.
    const std::shared_ptr<TZelvo3D_Script> Script = Scripts.Scripts[static_cast<size_t>(Scripts.Add(FileName))];
    // Main is passed through unchanged; EngineLoadScript sends false and EngineLoadMainScript
    // true.
    return Script->LoadFromFile(FileName, Main);
  });
}

// Argument 0 is the window name; the handlers below check the result for null before use.
TZelvo3D_GUIPanel* WindowOf(const TScriptCall& Call) { return Engine().GUI->FindWindow(Call.String(0)); }

// The function table: each declaration text exactly as scripts know it, in registration order.
const TFunctionRow FunctionTable[] = {
    {"procedure Log(s : string);",
     [](TZelvo3D_ScriptDefs& Defs, TScriptCall& Call) {
       // ScriptName is the one given at registration, so each log line names the script whose Defs
       // handled it.
       WriteLog("(Script " + Defs.ScriptName + "): " + Call.String(0));
     }},
    {"function EngineLoadMap(FileName: string): boolean;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Call.ResultBoolean(LoadMap(Call.String(0))); }},
    {"procedure EngineClear", [](TZelvo3D_ScriptDefs&, TScriptCall&) { Engine().Clear(); }},
    {"function EngineLoadScript(FileName: string): boolean;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Call.ResultBoolean(LoadScriptFile(Call.String(0), false)); }},
    {"function EngineLoadMainScript(FileName: string): boolean;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Call.ResultBoolean(LoadScriptFile(Call.String(0), true)); }},
    {"procedure CameraGetPosition(var x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { SetVectorArg(Call, 0, Engine().Camera->Position); }},
    {"procedure CameraSetPosition(x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Engine().Camera->Position = VectorArg(Call, 0); }},
    {"procedure CameraGetRotation(var x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { SetVectorArg(Call, 0, Engine().Camera->Rotation); }},
    {"procedure CameraSetRotation(x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Engine().Camera->Rotation = VectorArg(Call, 0); }},
    {"procedure CameraGetFOV(var FOV : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Call.SetSingle(0, Engine().Camera->FOV); }},
    {"procedure CameraSetFOV(FOV : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Engine().Camera->FOV = Call.Single(0); }},
    {"procedure InputBind(Action: string; Key: integer);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Engine().Input->Bind(Call.String(0), Call.Integer(1)); }},
    {"function InputGetAction(Action : string; var Axis: integer): boolean;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       // Axis is read from the var parameter first, so the script's value goes into GetInput, and
       // whatever GetInput leaves in it is written back; Pressed is not passed on to the script.
       int32_t Axis = Call.Integer(1);
       bool Pressed = false;
       Call.ResultBoolean(Engine().Input->GetInput(Call.String(0), Axis, Pressed));
       Call.SetInteger(1, Axis);
     }},
    {"function InputMakeKey(AsciiCode: integer): integer;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Call.ResultInteger(TZelvo3D_Input::ASCIIToKey(Call.Integer(0))); }},
    {"procedure InputToLog;", [](TZelvo3D_ScriptDefs&, TScriptCall&) { Engine().Input->DumpBindings(); }},
    {"procedure InputToDelete(Binding : string);;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Engine().Input->DeleteBinding(Call.String(0)); }},
    {"procedure InputClear;", [](TZelvo3D_ScriptDefs&, TScriptCall&) { Engine().Input->ClearAll(); }},
    {"function MeshInfoGetIndex(Name : string): integer;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       Call.ResultInteger(Engine().Geometry->MeshList->IndexOfMeshInfo(Call.String(0)));
     }},
    {"procedure MeshInfoGetPos(Index : integer; var x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       GetActorVector<Position>(ActorAt(MeshInstances(), Call.Integer(0)), Call);
     }},
    {"procedure MeshInfoSetPos(Index : integer; x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       SetActorVector<Position>(ActorAt(MeshInstances(), Call.Integer(0)), Call);
     }},
    {"procedure MeshInfoGetRot(Index : integer; var x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       GetActorVector<Rotation>(ActorAt(MeshInstances(), Call.Integer(0)), Call);
     }},
    {"procedure MeshInfoSetRot(Index : integer; x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       SetActorVector<Rotation>(ActorAt(MeshInstances(), Call.Integer(0)), Call);
     }},
    {"function EmitterGetIndex(Name : string): integer;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       Call.ResultInteger(Engine().Particles->IndexOfName(Call.String(0)));
     }},
    {"procedure EmitterGetPos(Index : integer; var x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       GetActorVector<Position>(ActorAt(*Engine().Particles, Call.Integer(0)), Call);
     }},
    {"procedure EmitterSetPos(Index : integer; x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       SetActorVector<Position>(ActorAt(*Engine().Particles, Call.Integer(0)), Call);
     }},
    {"function DummyGetIndex(Name : string): integer;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       Call.ResultInteger(Engine().Dummies->IndexOfName(Call.String(0)));
     }},
    {"procedure DummyGetPos(Index : integer; var x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       GetActorVector<Position>(ActorAt(*Engine().Dummies, Call.Integer(0)), Call);
     }},
    {"procedure DummySetPos(Index : integer; x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       SetActorVector<Position>(ActorAt(*Engine().Dummies, Call.Integer(0)), Call);
     }},
    {"procedure DummyGetRot(Index : integer; var x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       GetActorVector<Rotation>(ActorAt(*Engine().Dummies, Call.Integer(0)), Call);
     }},
    {"procedure DummySetRot(Index : integer; x, y, z : single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       SetActorVector<Rotation>(ActorAt(*Engine().Dummies, Call.Integer(0)), Call);
     }},
    {"procedure GUIAddWindow(Name, Texture: string; x, y, Width, Height: single; Dragable: boolean);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       // Arguments 0 and 1 are name and texture, 2 to 5 position and size, 6 whether the window
       // can be dragged.
       Engine().GUI->AddWindow(Call.String(0), Call.String(1), Call.Single(2), Call.Single(3), Call.Single(4),
                               Call.Single(5), Call.Boolean(6));
     }},
    {"procedure GUIAddButton(Window, Name, Texture: string; x, y, Width, Height: single);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       // The window name goes in as argument 0, position and size come from script arguments 3 to
       // 6, the control name from 1, and texture argument 2 is passed twice.
       Engine().GUI->AddControl(0, Call.String(0), Call.Single(3), Call.Single(4), Call.Single(5), Call.Single(6),
                                Call.String(1), Call.String(2), Call.String(2));
     }},
    {"function GUIGetStatus(Window, Component: string): integer;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Call.ResultInteger(Engine().GUI->GetStatus(Call.String(1))); }},
    {"procedure GUIDeleteWindow(Window: string);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Engine().GUI->DeleteWindow(Call.String(0)); }},
    {"procedure GUISetText(Window, Component, Text: string);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       // An unknown window leaves everything as it was.
       if (TZelvo3D_GUIPanel* Window = WindowOf(Call)) Window->SetChildText(Call.String(1), Call.String(2));
     }},
    {"function  GUIGetText(Window, Component: string): String;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       const TZelvo3D_GUIPanel* Window = WindowOf(Call);
       // An unknown window gives the script an empty string.
       Call.ResultString(Window ? Window->GetChildText(Call.String(1)) : "");
     }},
    {"procedure GUISetVisible(Window, Component: string; Visible: boolean);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       if (TZelvo3D_GUIPanel* Window = WindowOf(Call)) Window->SetChildVisible(Call.String(1), Call.Boolean(2));
     }},
    {"function  GUIGetVisible(Window, Component: string): boolean;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       const TZelvo3D_GUIPanel* Window = WindowOf(Call);
       // An unknown window reads as not visible.
       Call.ResultBoolean(Window && Window->GetChildVisible(Call.String(1)));
     }},
    {"function SoundGetIndex(Name : string): integer;",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) { Call.ResultInteger(Engine().Sound->IndexOfName(Call.String(0))); }},
    {"procedure SoundPlayIndex(Index : integer);",
     [](TZelvo3D_ScriptDefs&, TScriptCall& Call) {
       TZelvo3D_Sound& Sound = *Engine().Sound;
       // The sound is placed at the origin before it plays.
       Sound.SetPosition(Call.Integer(0), MakeVector(0, 0, 0));
       Sound.PlayIndex(Call.Integer(0));
     }},
    {"procedure SystemTerminate;", [](TZelvo3D_ScriptDefs&, TScriptCall&) { Application().Terminate(); }},
};

}  // namespace

// ScriptName is set before registration and shared by every handler bound to this object, so a
// later call replaces the name that all of them log with.
void TZelvo3D_ScriptDefs::RegisterFunctions(TScriptComponent* Component, const std::string& AScriptName) {
  ScriptName = AScriptName;
  // Each handler captures this, so this object must outlive the component's calls into it.
  for (const TFunctionRow& Row : FunctionTable)
    Component->AddFunction(Row.Declaration, [this, Handler = Row.Handler](TScriptCall& Call) { Handler(*this, Call); });
}

}  // namespace zelvo
