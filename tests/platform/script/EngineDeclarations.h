#pragma once
// The engine's script vocabulary, as the engine registers it with every script, in its order.

namespace zelvo::testing {

// Registered exactly as written, quirks included.
inline const char* const EngineDeclarations[] = {
    "procedure Log(s : string);",
    "function EngineLoadMap(FileName: string): boolean;",
    "procedure EngineClear",
    "function EngineLoadScript(FileName: string): boolean;",
    "function EngineLoadMainScript(FileName: string): boolean;",
    "procedure CameraGetPosition(var x, y, z : single);",
    "procedure CameraSetPosition(x, y, z : single);",
    "procedure CameraGetRotation(var x, y, z : single);",
    "procedure CameraSetRotation(x, y, z : single);",
    "procedure CameraGetFOV(var FOV : single);",
    "procedure CameraSetFOV(FOV : single);",
    "procedure InputBind(Action: string; Key: integer);",
    "function InputGetAction(Action : string; var Axis: integer): boolean;",
    "function InputMakeKey(AsciiCode: integer): integer;",
    "procedure InputToLog;",
    "procedure InputToDelete(Binding : string);;",
    "procedure InputClear;",
    "function MeshInfoGetIndex(Name : string): integer;",
    "procedure MeshInfoGetPos(Index : integer; var x, y, z : single);",
    "procedure MeshInfoSetPos(Index : integer; x, y, z : single);",
    "procedure MeshInfoGetRot(Index : integer; var x, y, z : single);",
    "procedure MeshInfoSetRot(Index : integer; x, y, z : single);",
    "function EmitterGetIndex(Name : string): integer;",
    "procedure EmitterGetPos(Index : integer; var x, y, z : single);",
    "procedure EmitterSetPos(Index : integer; x, y, z : single);",
    "function DummyGetIndex(Name : string): integer;",
    "procedure DummyGetPos(Index : integer; var x, y, z : single);",
    "procedure DummySetPos(Index : integer; x, y, z : single);",
    "procedure DummyGetRot(Index : integer; var x, y, z : single);",
    "procedure DummySetRot(Index : integer; x, y, z : single);",
    "procedure GUIAddWindow(Name, Texture: string; x, y, Width, Height: single; Dragable: boolean);",
    "procedure GUIAddButton(Window, Name, Texture: string; x, y, Width, Height: single);",
    "function GUIGetStatus(Window, Component: string): integer;",
    "procedure GUIDeleteWindow(Window: string);",
    "procedure GUISetText(Window, Component, Text: string);",
    "function  GUIGetText(Window, Component: string): String;",
    "procedure GUISetVisible(Window, Component: string; Visible: boolean);",
    "function  GUIGetVisible(Window, Component: string): boolean;",
    "function SoundGetIndex(Name : string): integer;",
    "procedure SoundPlayIndex(Index : integer);",
    "procedure SystemTerminate;",
};

}  // namespace zelvo::testing
