#pragma once
// A placed copy of a loaded mesh: its own position, rotation, scale, texture and visibility, and
// what the physics world needs to give it a rigid body.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Zelvo3DDefaultActor.h"

namespace zelvo {

class TOstrelScreen;
class TZelvo3D_Mesh;
class TZelvo3D_Texture;

// The collision shape's size factors and parameters.
struct TZelvo3D_CollisionParameters {
  float PyX = 0;
  float PyY = 0;
  float PyZ = 0;
  float PyParam2 = 0;
  float PyParam3 = 0;
  std::string Text;  // no format fills it
};

class TZelvo3D_MeshInfo : public TZelvo3D_DefaultActor {
public:
  // Scale 1, visible, no mesh bound yet.
  TZelvo3D_MeshInfo(const std::string& AName, int32_t AID);

  // Reads an instance line; enables physics afterwards when the line asks for collision. A
  // Boolean, integer or number that does not convert raises EConvertError. Always true.
  bool LoadFromString(const std::string& Line) override;
  // Writes every key of an instance line.
  void SaveToString(std::string& Line) override;

  // Scaling x yaw-pitch-roll x translation of the instance's own fields.
  void CalcWorldMatrix(TZelvo3D_Matrix& Matrix) const;
  // The matrix to draw with: the body's while there is one, else CalcWorldMatrix.
  void GetWorldMatrix(TZelvo3D_Matrix& Matrix) const;
  // Bound and Visible.
  bool IsVisible() const { return Bound && Visible; }
  // Destroys any body, then asks the physics world for one unless ColType is 0.
  void EnablePhysics();
  // Asks the physics world to destroy the body, when there is one.
  void DisablePhysics();
  // Radius of the culling sphere at a level of the instance's mesh: the level's radius times the
  // largest scale factor, doubled; 0 without a mesh.
  float CullRadius(int LOD) const;
  // Bound := there is a mesh; an instance without a texture is drawn untextured.
  void Bind(TOstrelScreen* Screen, TZelvo3D_Texture* Texture, TZelvo3D_Mesh* AMesh);

  bool Bound = false;
  std::string MeshFile;
  int32_t MeshIndex = 0;
  int32_t TextureIndex = 0;
  std::string Texture;
  bool Visible = true;
  TZelvo3D_Matrix PhysicsMatrix;
  bool HasCol = false;
  void* Body = nullptr;
  bool FixedPos = false;
  float Mass = 0;
  uint8_t ColType = 0;
  TZelvo3D_CollisionParameters Collision;

  // The mesh found when the instance was bound (borrowed from the mesh list), nullptr without one.
  TZelvo3D_Mesh* Mesh = nullptr;

private:
  void ApplyKey(std::string_view Key, std::string_view Value);
};

}  // namespace zelvo
