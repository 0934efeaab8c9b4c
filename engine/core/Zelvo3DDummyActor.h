#pragma once
// Dummies: named points of the scene with free-text variables, and the list that keeps them.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Zelvo3DDefaultActor.h"
#include "platform/os/Classes.h"

namespace zelvo {

// One variable of a dummy; Key is its name lower-cased once, for the lookups that ignore case.
struct TZelvo3D_DummyVars {
  std::string Name;
  std::string Value;
  std::string Key;
};

// The variable that gives a dummy its meaning to the engine, lower-cased.
inline constexpr std::string_view DummyClassKey = "engine.class";

class TZelvo3D_DummyActorList;

// A dummy: Name, ID, Position, Rotation and Scale of the actor, a kind, an editor icon, a colour
// and variables in order of addition.
class TZelvo3D_DummyActor : public TZelvo3D_DefaultActor {
public:
  // Scale 25 on every axis, white; kinds 1 and 2 start with "PlayerStart" = "0", kind 4 with
  // "Time" = "10".
  TZelvo3D_DummyActor(std::string AName, uint8_t AType);
  // Reads a dummy line, then loads the icon texture it names; always true.
  bool LoadFromString(const std::string& Line) override;
  // Writes a dummy line that LoadFromString reads back into the same fields and variables.
  void SaveToString(std::string& Line) override;
  // The first variable whose name equals Name without regard to case; false and Value untouched
  // when there is none.
  bool GetVar(const std::string& AName, std::string& Value) const;
  // Sets that variable's value, or appends one under the lower-cased name.
  void SetVar(const std::string& AName, const std::string& Value);
  // Appends a variable with the name as given; returns its index.
  int AddVar(const std::string& AName, const std::string& Value);
  // Replaces every variable from "name=value||" items; text after the last "||" is ignored.
  void ParseVars(const std::string& Text);

  uint8_t Type;
  int32_t TextureIndex = -1;
  std::string Texture;
  float Color[4] = {255, 255, 255, 255};
  std::vector<TZelvo3D_DummyVars> Vars;

private:
  friend class TZelvo3D_DummyActorList;
  TZelvo3D_DummyActorList* FList = nullptr;  // while in a list
  uint64_t FOrder = 0;                       // when it joined the list
};

// The dummies of the scene. A dummy taken out of the list is not freed before the list is: the
// render object's sky dummy, render-target cameras and host handles may still point at it.
class TZelvo3D_DummyActorList : public TObject {
public:
  // Appends a new dummy with an identity no dummy of the list has; returns its index.
  int Add(std::string Name, uint8_t Type);
  // Number of dummies.
  int Count() const { return static_cast<int>(Dummys.size()); }
  // The dummy at Index.
  TZelvo3D_DummyActor* Items(int Index) const { return Dummys.at(static_cast<size_t>(Index)).get(); }
  // Takes the dummy at Index out of the list, closing the gap; it stays alive.
  void Delete(int Index);
  // Takes every dummy out, from the last to the first.
  void Clear();
  // The last dummy named exactly Name, -1 when none.
  int IndexOfName(const std::string& Name) const;
  // The last dummy with the identity, -1 when none.
  int IndexOfID(int32_t ID) const;
  // Reads a "{?DUMMYS" block; true only when its "END}" was reached.
  bool LoadMapBlock(std::string_view Text);
  // The dummies of the list that have an "Engine.Class" variable, in list order.
  const std::map<uint64_t, TZelvo3D_DummyActor*>& ClassedDummies() const { return FClassed; }

  std::vector<std::unique_ptr<TZelvo3D_DummyActor>> Dummys;

private:
  friend class TZelvo3D_DummyActor;
  std::map<uint64_t, TZelvo3D_DummyActor*> FClassed;
  uint64_t FNextOrder = 0;
  std::vector<std::unique_ptr<TZelvo3D_DummyActor>> FRemoved;
  TZelvo3D_IDSet FIDs;
};

}  // namespace zelvo
