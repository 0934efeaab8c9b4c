#include "engine/services/Zelvo3DTrigger.h"

#include "engine/core/Zelvo3DUtils.h"
#include "engine/services/Zelvo3DScripts.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

TZelvo3D_Trigger::TZelvo3D_Trigger(const std::string& AName) {
  Name = AName;
  Scale = {1, 1, 1};
}

bool TZelvo3D_Trigger::LoadFromString(const std::string& Line) {
  ReadPairLine(Line, [this](const std::string& Key, const std::string& Value) {
    const std::string_view K = Key;  // compared by length first, without a call
    if (K == "trigger") Name = Value;
    else if (K == "pos") StrToVector(Value, Position);
    else if (K == "rot") StrToVector(Value, Rotation);
    else if (K == "scale") StrToVector(Value, Scale);
    else if (K == "scriptenter") ScriptEnter = Value;
    else if (K == "scriptleave") ScriptLeave = Value;
    else if (K == "triggeronce") TriggerOnce = StrToBool(Value);
    else if (K == "radius") Radius = FixedStrToFloat(Value);
  });
  return true;
}

void TZelvo3D_Trigger::SaveToString(std::string& Line) {
  Line.clear();
  WritePair(Line, "Trigger", Name);
  WritePair(Line, "Pos", VectorToStr(Position));
  WritePair(Line, "Rot", VectorToStr(Rotation));
  WritePair(Line, "Scale", VectorToStr(Scale));
  WritePair(Line, "ScriptEnter", ScriptEnter);
  WritePair(Line, "ScriptLeave", ScriptLeave);
  WritePair(Line, "TriggerOnce", BoolToStr(TriggerOnce));
  WritePair(Line, "Radius", FloatToFixedStr(Radius));
}

bool TZelvo3D_Trigger::Contains(const TZelvo3D_Vector& Point) const {
  return VectorDistance(Position, Point) < Radius;
}

int TZelvo3D_TriggerList::Add(const std::string& Name) {
  if (FNames.contains(Name)) return -1;
  Triggers.push_back(std::make_unique<TZelvo3D_Trigger>(Name));
  AddName(Name);
  return Count() - 1;
}

void TZelvo3D_TriggerList::RemoveName(const std::string& Name) {
  const auto Found = FNames.find(Name);
  if (Found != FNames.end() && --Found->second == 0) FNames.erase(Found);
}

int TZelvo3D_TriggerList::IndexOfName(const std::string& Name) const {
  for (int I = Count() - 1; I >= 0; --I)
    if (Triggers[static_cast<size_t>(I)]->Name == Name) return I;
  return -1;
}

void TZelvo3D_TriggerList::Delete(int Index) {
  const auto At = Triggers.begin() + Index;
  RemoveName((*At)->Name);
  FRemoved.push_back(std::move(*At));
  Triggers.erase(At);
}

void TZelvo3D_TriggerList::Clear() {
  for (int I = Count() - 1; I >= 0; --I) Delete(I);
}

void TZelvo3D_TriggerList::StartScript(const std::string& Name) {
  if (!ScriptList) return;
  const int Index = ScriptList->IndexOfName(Name);
  if (Index >= 0) ScriptList->Items(Index)->Start();
}

void TZelvo3D_TriggerList::Execute(const TZelvo3D_Vector& Point, bool Enabled) {
  if (!Enabled) return;
  // By index: a started script runs no code here, but the count is read afresh all the same.
  for (int I = 0; I < Count(); ++I) {
    TZelvo3D_Trigger& Trigger = *Items(I);
    if (!Trigger.IsActive()) continue;
    if (Trigger.Contains(Point)) {
      StartScript(Trigger.ScriptEnter);
      Trigger.Inside = true;
      // It has fired; one meant to act once is spent only when the point leaves, or it would
      // never run its leave script and stay inside for good.
      if (!Trigger.TriggerOnce) Trigger.Triggered = true;
    } else if (Trigger.Inside) {
      StartScript(Trigger.ScriptLeave);
      Trigger.Inside = false;
      Trigger.Triggered = true;  // one visit: its enter and its leave
    }
  }
}

bool TZelvo3D_TriggerList::LoadMapBlock(std::string_view Text) {
  return ReadActorBlock(Text, "{?TRIGGERS", [this](const std::string& Line) {
    // A temporary name that clashes with a trigger's is drawn again, a bounded number of times.
    for (int Draw = 0; Draw < 100; ++Draw) {
      const int Index = Add("$TriggerCreateFromFile" + IntToStr(Random(99999)));
      if (Index < 0) continue;
      TZelvo3D_Trigger& Trigger = *Items(Index);
      // The line names the trigger, also when a later item of it does not convert.
      RemoveName(Trigger.Name);
      try {
        Trigger.LoadFromString(Line);
      } catch (...) {
        AddName(Trigger.Name);
        throw;
      }
      AddName(Trigger.Name);
      return;
    }
  });
}

}  // namespace zelvo
