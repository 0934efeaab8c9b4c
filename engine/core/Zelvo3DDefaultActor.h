#pragma once
// The base of every named scene object that is read from a map line.
#include <cstdint>
#include <string>

#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/Classes.h"

namespace zelvo {

// A named, placed actor; a new one has every field zero or empty.
class TZelvo3D_DefaultActor : public TObject {
public:
  // Reads the actor from one pair line; raises EAbstractError unless overridden.
  virtual bool LoadFromString(const std::string& Line);
  // Writes the actor as one pair line; raises EAbstractError unless overridden.
  virtual void SaveToString(std::string& Line);

  // The name.
  const std::string& GetName() const { return Name; }
  // Renames the actor.
  void SetName(const std::string& Value) { Name = Value; }
  // The identity within its list.
  int32_t GetID() const { return ID; }
  // Sets the identity.
  void SetID(int32_t Value) { ID = Value; }

  std::string Name;
  int32_t ID = 0;
  TZelvo3D_Vector Position;
  TZelvo3D_Vector Rotation;
  TZelvo3D_Vector Scale;
};

}  // namespace zelvo
