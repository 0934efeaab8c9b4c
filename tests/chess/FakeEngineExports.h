#pragma once
// A recording stand-in for the engine exports that the camera points, the announcer and the
// effects call. Linked into a test program, its definitions take the place of the library's, so
// the front end's logic runs without an engine; the test sets the fake's state and reads it back.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "chess/EngineImport.h"

namespace zelvo::test {

struct TFakeDummy {
  TZelvo3D_Vector Position;
  std::map<std::string, std::string> Vars;
};

struct TFakeEmitter {
  std::string Name;
  TZelvo3D_Vector Position;
  bool Enabled = true;
  int32_t MaxParticles = -1, BlendMode = -1;
  std::string Texture;
  float SpawnInterval = -1, MinLifeTime = -1, MaxLifeTime = -1;
  TZelvo3D_EmitterMovement Movement{};
  int32_t EmitterType = -1;
  std::string MeshFile;
  // What Zelvo3DEmitterGetActiveParticleCount reports; set by the test.
  int32_t ActiveParticles = 0;
  bool Deleted = false;
};

struct TFakeLight {
  std::string Name;
  TZelvo3D_Vector Position;
  int32_t R = -1, G = -1, B = -1;
  bool Deleted = false;
};

// The fake engine's state; every handle it gives out points into it and stays valid until Reset.
struct TFakeEngine {
  TZelvo3D_Vector CameraPosition;
  TZelvo3D_Vector CameraTarget;
  int CameraSetPositionCalls = 0;
  // In map order; walked from the last as the engine does.
  std::vector<std::unique_ptr<TFakeDummy>> Dummies;
  std::vector<std::unique_ptr<TFakeEmitter>> Emitters;
  std::vector<std::unique_ptr<TFakeLight>> Lights;
  std::vector<std::string> SoundsPlayed;

  void AddDummy(TZelvo3D_Vector Position, std::map<std::string, std::string> Vars);
  // The emitters and lights not deleted.
  std::vector<TFakeEmitter*> LiveEmitters() const;
  std::vector<TFakeLight*> LiveLights() const;
};

// Empties the fake; the handles given out so far are gone with it.
void ResetFakeEngine();
TFakeEngine& FakeEngine();

}  // namespace zelvo::test
