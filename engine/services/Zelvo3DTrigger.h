#pragma once
// Trigger spheres that start scripts when a point enters or leaves them.
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Zelvo3DDefaultActor.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TZelvo3D_ScriptList;

// A sphere of Radius around Position with the scripts it starts.
class TZelvo3D_Trigger : public TZelvo3D_DefaultActor {
public:
  // Scale 1 on every axis, radius 0: it contains no point until its radius is set.
  explicit TZelvo3D_Trigger(const std::string& AName);
  // Reads a trigger line; a number, vector or Boolean that does not convert raises EConvertError.
  bool LoadFromString(const std::string& Line) override;
  // Writes a trigger line that LoadFromString reads back into the same fields.
  void SaveToString(std::string& Line) override;
  // Not both TriggerOnce and Triggered.
  bool IsActive() const { return !(TriggerOnce && Triggered); }
  // The point is strictly closer to Position than Radius.
  bool Contains(const TZelvo3D_Vector& Point) const;

  bool Inside = false;
  std::string ScriptEnter;
  std::string ScriptLeave;
  bool TriggerOnce = false;
  bool Triggered = false;
  float Radius = 0;
};

// The engine's triggers, in order. A trigger taken out of the list is not freed before the list
// is: host handles may still point at it. A trigger in the list is renamed only by the reading of
// its map line.
class TZelvo3D_TriggerList : public TObject {
public:
  // Keeps the script list whose scripts the triggers start (not owned).
  void SetScriptList(TZelvo3D_ScriptList* AScripts) { ScriptList = AScripts; }
  int Count() const { return static_cast<int>(Triggers.size()); }
  TZelvo3D_Trigger* Items(int Index) const { return Triggers.at(static_cast<size_t>(Index)).get(); }
  // -1 when a trigger has exactly this name; otherwise appends a new trigger and returns its index.
  int Add(const std::string& Name);
  // The last trigger named exactly Name, -1 when none.
  int IndexOfName(const std::string& Name) const;
  // Takes the trigger at Index out of the list, closing the gap; it stays alive.
  void Delete(int Index);
  // Takes every trigger out.
  void Clear();
  // Starts the last script named exactly Name; nothing when there is none.
  void StartScript(const std::string& Name);
  // Tests the point against every active trigger, when Enabled: inside starts the enter script on
  // every call and marks the trigger Triggered, the first call outside after being inside starts
  // the leave script. A trigger meant once is marked only then, after its one visit.
  void Execute(const TZelvo3D_Vector& Point, bool Enabled);
  // Reads a "{?TRIGGERS" block; true only when its "END}" was reached.
  bool LoadMapBlock(std::string_view Text);

  TZelvo3D_ScriptList* ScriptList = nullptr;
  std::vector<std::unique_ptr<TZelvo3D_Trigger>> Triggers;

private:
  std::vector<std::unique_ptr<TZelvo3D_Trigger>> FRemoved;
  // How many triggers of the list have each name.
  std::unordered_map<std::string, int32_t> FNames;
  void AddName(const std::string& Name) { ++FNames[Name]; }
  void RemoveName(const std::string& Name);
};

}  // namespace zelvo
