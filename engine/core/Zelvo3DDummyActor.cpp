/*
 * Implements dummy actors: a name, pose, colour and texture plus an ordered list of named
 * variables, read from and written to map pair lines. The owning list gives each dummy a free ID
 * and a rising order number. It also keeps FClassed, which indexes by order number the dummies
 * holding a variable whose key equals DummyClassKey; AddVar and ParseVars keep it up to date.
 * Deleted dummies move to FRemoved instead of being freed. LoadMapBlock makes one dummy for each
 * line of the "{?DUMMYS" block.
 */
#include "engine/core/Zelvo3DDummyActor.h"

#include <cmath>
#include <utility>

#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DTextures.h"
#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

// New dummies get scale 25. Types 1 and 2 start with "PlayerStart=0", type 4 with "Time=10", and
// other types with no variables.
TZelvo3D_DummyActor::TZelvo3D_DummyActor(std::string AName, uint8_t AType) : Type(AType) {
  Name = std::move(AName);
  Scale = {25, 25, 25};
  if (Type == 1 || Type == 2) AddVar("PlayerStart", "0");
  else if (Type == 4) AddVar("Time", "10");
}

bool TZelvo3D_DummyActor::LoadFromString(const std::string& Line) {
  // Unknown keys are ignored, and fields missing from the line keep their current values.
  ReadPairLine(Line, [this](const std::string& Key, const std::string& Value) {
    const std::string_view K = Key;  // compared by length first, without a call
    if (K == "dummy") Name = Value;
    else if (K == "pos") StrToVector(Value, Position);
    else if (K == "rot") StrToVector(Value, Rotation);
    else if (K == "scale") StrToVector(Value, Scale);
    else if (K == "type") Type = static_cast<uint8_t>(StrToInt(Value));
    else if (K == "r") Color[0] = static_cast<float>(StrToInt(Value));
    else if (K == "g") Color[1] = static_cast<float>(StrToInt(Value));
    else if (K == "b") Color[2] = static_cast<float>(StrToInt(Value));
    else if (K == "texture") Texture = Value;
    else if (K == "vars") ParseVars(Value);
  });
  // The editor icon comes from the engine's texture list, as every texture does.
  TextureIndex = Zelvo3D_Engine && Zelvo3D_Engine->Textures ? Zelvo3D_Engine->Textures->LoadTexture(Texture) : -1;
  // The result is always true, whatever the line held.
  return true;
}

void TZelvo3D_DummyActor::SaveToString(std::string& Line) {
  Line.clear();
  WritePair(Line, "Dummy", Name);
  WritePair(Line, "Pos", VectorToStr(Position));
  WritePair(Line, "Rot", VectorToStr(Rotation));
  WritePair(Line, "Scale", VectorToStr(Scale));
  WritePair(Line, "Type", IntToStr(Type));
  // Stored colours are rounded on the way out, so 127.6 is written as 128.
  WritePair(Line, "r", IntToStr(std::lround(Color[0])));
  WritePair(Line, "g", IntToStr(std::lround(Color[1])));
  WritePair(Line, "b", IntToStr(std::lround(Color[2])));
  WritePair(Line, "Texture", Texture);
  std::string Text;
  // Each variable ends in "||", the terminator that ParseVars needs.
  for (const TZelvo3D_DummyVars& Var : Vars) Text += Var.Name + "=" + Var.Value + "||";
  WritePair(Line, "Vars", Text);
}

bool TZelvo3D_DummyActor::GetVar(const std::string& AName, std::string& Value) const {
  const std::string Wanted = LowerCase(AName);
  for (const TZelvo3D_DummyVars& Var : Vars)
    if (Var.Key == Wanted) {
      Value = Var.Value;
      return true;
    }
  return false;
}

void TZelvo3D_DummyActor::SetVar(const std::string& AName, const std::string& Value) {
  const std::string Wanted = LowerCase(AName);
  for (TZelvo3D_DummyVars& Var : Vars)
    if (Var.Key == Wanted) {
      Var.Value = Value;
      return;
    }
  // A new variable is added under the lower-cased name, so its stored Name is lower case too.
  AddVar(Wanted, Value);
}

int TZelvo3D_DummyActor::AddVar(const std::string& AName, const std::string& Value) {
  Vars.push_back({AName, Value, LowerCase(AName)});
  // Only a dummy that belongs to a list is indexed as classed.
  if (FList && Vars.back().Key == DummyClassKey) FList->FClassed.emplace(FOrder, this);
  return static_cast<int>(Vars.size()) - 1;
}

void TZelvo3D_DummyActor::ParseVars(const std::string& Text) {
  Vars.clear();
  // The class entry is dropped first so that only the newly parsed variables decide it again.
  if (FList) FList->FClassed.erase(FOrder);
  size_t Pos = 0;
  // Only pairs ended by "||" are read: "a=1||b=2" yields only a.
  for (size_t End; (End = Text.find("||", Pos)) != std::string::npos; Pos = End + 2) {
    std::string Key, Value;
    SplitKeyValue(Text.substr(Pos, End - Pos), Key, Value);
    AddVar(Key, Value);
  }
}

int TZelvo3D_DummyActorList::Add(std::string Name, uint8_t Type) {
  auto Dummy = std::make_unique<TZelvo3D_DummyActor>(std::move(Name), Type);
  // The ID is drawn from the free pool and then recorded as taken.
  Dummy->SetID(FIDs.DrawFree());
  Dummys.push_back(std::move(Dummy));
  TZelvo3D_DummyActor& Added = *Dummys.back();
  FIDs.Add(Added.ID);
  // The new dummy's own variables never name a class; from now on the dummy reports the ones it gets.
  Added.FList = this;
  // Order numbers only grow and are not reused after a delete.
  Added.FOrder = FNextOrder++;
  return Count() - 1;
}

void TZelvo3D_DummyActorList::Delete(int Index) {
  // Index is not checked and must lie within the list.
  const auto At = Dummys.begin() + Index;
  TZelvo3D_DummyActor& Removed = **At;
  FIDs.Remove(Removed.ID);
  FClassed.erase(Removed.FOrder);
  Removed.FList = nullptr;
  // The object stays allocated in FRemoved, so raw pointers to it still point at a live dummy.
  FRemoved.push_back(std::move(*At));
  Dummys.erase(At);
}

void TZelvo3D_DummyActorList::Clear() {
  // Deleting from the back keeps the remaining indices valid.
  for (int I = Count() - 1; I >= 0; --I) Delete(I);
}

int TZelvo3D_DummyActorList::IndexOfName(const std::string& Name) const {
  // With duplicate names, the last one wins.
  for (int I = Count() - 1; I >= 0; --I)
    if (Dummys[static_cast<size_t>(I)]->Name == Name) return I;
  return -1;
}

int TZelvo3D_DummyActorList::IndexOfID(int32_t ID) const { return zelvo::IndexOfID(Dummys, ID); }

bool TZelvo3D_DummyActorList::LoadMapBlock(std::string_view Text) {
  return ReadActorBlock(Text, "{?DUMMYS", [this](const std::string& Line) {
    // The random name is a placeholder that a "dummy" key on the line replaces. Type 0 adds no
    // default variables.
    Items(Add("$DummyCreateFromFile" + IntToStr(Random(99999)), 0))->LoadFromString(Line);
  });
}

}  // namespace zelvo
