#include "engine/core/Zelvo3DMeshInfo.h"

#include <algorithm>

#include "engine/core/Zelvo3DEngine.h"
#include "engine/core/Zelvo3DMesh.h"
#include "engine/services/Zelvo3DPhysics.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

TZelvo3D_MeshInfo::TZelvo3D_MeshInfo(const std::string& AName, int32_t AID) {
  Name = AName;
  ID = AID;
  Scale = MakeVector(1, 1, 1);
  // Made once: a map makes instances by the thousand, each starting from the same matrix.
  static const TZelvo3D_Matrix Initial = MakeWorldMatrix(TZelvo3D_Vector{}, TZelvo3D_Vector{}, MakeVector(1, 1, 1));
  PhysicsMatrix = Initial;
}

bool TZelvo3D_MeshInfo::LoadFromString(const std::string& Line) {
  // Unlike the common pair line, every "=" is dropped, one inside a value too.
  std::string_view Rest = Line;
  std::string Key, Stripped;
  for (size_t End; (End = Rest.find(';')) != std::string_view::npos; Rest.remove_prefix(End + 1)) {
    const std::string_view Item = Rest.substr(0, End);
    const size_t Equals = Item.find('=');
    std::string_view Value = Equals == std::string_view::npos ? std::string_view() : Item.substr(Equals + 1);
    if (Value.find('=') != std::string_view::npos) {
      Stripped.clear();
      for (const char C : Value)
        if (C != '=') Stripped += C;
      Value = Stripped;
    }
    Key.assign(Item.substr(0, Equals));
    LowerInPlace(Key);
    ApplyKey(Key, Value);
  }
  if (HasCol) EnablePhysics();
  return true;
}

void TZelvo3D_MeshInfo::ApplyKey(std::string_view Key, std::string_view Value) {
  // Compared as views: by length first, without a call.
  if (Key == "mesh") Name = Value;
  else if (Key == "meshfile") MeshFile = Value;
  else if (Key == "texture") Texture = Value;
  else if (Key == "pos") StrToVector(Value, Position);
  else if (Key == "rot") StrToVector(Value, Rotation);
  else if (Key == "scale") StrToVector(Value, Scale);
  else if (Key == "mass") Mass = FixedStrToFloat(std::string(Value));
  else if (Key == "hascol") HasCol = StrToBool(std::string(Value));
  else if (Key == "fixedpos") FixedPos = StrToBool(std::string(Value));
  else if (Key == "pyxyz") StrToVector(Value, Collision.PyX, Collision.PyY, Collision.PyZ);
  else if (Key == "pyparam") StrToVector(Value, Mass, Collision.PyParam2, Collision.PyParam3);
  else if (Key == "coltype") ColType = static_cast<uint8_t>(StrToInt(std::string(Value)) & 0xFF);
}

void TZelvo3D_MeshInfo::SaveToString(std::string& Line) {
  Line.clear();
  WritePair(Line, "Mesh", Name);
  WritePair(Line, "MeshFile", MeshFile);
  WritePair(Line, "Texture", Texture);
  WritePair(Line, "Pos", VectorToStr(Position));
  WritePair(Line, "Rot", VectorToStr(Rotation));
  WritePair(Line, "Scale", VectorToStr(Scale));
  WritePair(Line, "Mass", FloatToFixedStr(Mass));
  WritePair(Line, "HasCol", BoolToStr(HasCol, true));
  WritePair(Line, "FixedPos", BoolToStr(FixedPos, true));
  WritePair(Line, "PyXYZ", VectorToStr(MakeVector(Collision.PyX, Collision.PyY, Collision.PyZ)));
  WritePair(Line, "PyParam", VectorToStr(MakeVector(Mass, Collision.PyParam2, Collision.PyParam3)));
  WritePair(Line, "ColType", IntToStr(ColType));
}

void TZelvo3D_MeshInfo::CalcWorldMatrix(TZelvo3D_Matrix& Matrix) const {
  Matrix = MakeWorldMatrix(Position, Rotation, Scale);
}

void TZelvo3D_MeshInfo::GetWorldMatrix(TZelvo3D_Matrix& Matrix) const {
  // HasCol alone is only a wish (a line can ask for collision with ColType 0): without a body
  // nothing writes PhysicsMatrix, so the instance's own fields place it.
  if (HasCol && Body) Matrix = PhysicsMatrix;
  else CalcWorldMatrix(Matrix);
}

namespace {

// The library's physics world, nullptr while there is no engine.
TZelvo3D_Physics* PhysicsWorld() { return Zelvo3D_Engine ? Zelvo3D_Engine->Physics.get() : nullptr; }

}  // namespace

void TZelvo3D_MeshInfo::EnablePhysics() {
  DisablePhysics();
  // The body's maker sets Body and HasCol and copies CalcWorldMatrix into PhysicsMatrix.
  if (ColType != 0)
    if (TZelvo3D_Physics* Physics = PhysicsWorld()) Physics->CreateBody(this);
}

void TZelvo3D_MeshInfo::DisablePhysics() {
  if (!Body) return;
  // Destroying the body clears HasCol through the world's notification.
  if (TZelvo3D_Physics* Physics = PhysicsWorld()) Physics->DestroyBody(this);
  Body = nullptr;
}

float TZelvo3D_MeshInfo::CullRadius(int LOD) const {
  if (MeshIndex == -1 || !Mesh || LOD < 0 || LOD >= Mesh->LODCount()) return 0;
  return Mesh->LODs[static_cast<size_t>(LOD)].Radius * std::max({Scale.x, Scale.y, Scale.z}) * 2.0f;
}

void TZelvo3D_MeshInfo::Bind(TOstrelScreen*, TZelvo3D_Texture*, TZelvo3D_Mesh* AMesh) {
  Mesh = AMesh;
  Bound = AMesh != nullptr;
}

}  // namespace zelvo
