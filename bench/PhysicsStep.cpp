// physics_bench [DATA_DIR] [REPEATS]: the menu scene's world (32 cones of mass 100 dropped over the
// floor of Maps\Menu.map) stepped by ten times 1/60 s per update for 60 simulated seconds, through
// the engine's physics object beside the same world on Bullet alone; microseconds per update.
#include <btBulletDynamicsCommon.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DMeshInfo.h"
#include "engine/core/Zelvo3DTerrain.h"
#include "engine/services/Zelvo3DPhysics.h"

namespace {

using namespace zelvo;

// 360 updates of 10/60 s make 60 simulated seconds.
constexpr float Step = 10.0f / 60;
constexpr int Updates = 360;

// Holds one piece's start position and turn.
struct TDrop {
  TZelvo3D_Vector Position, Rotation;
};

// The places and turns the menu draws for its pieces.
std::vector<TDrop> Drops() {
  // The fixed seed makes every call return the same 32 drops, so both worlds and every repeat
  // start alike.
  std::mt19937 Random(1);
  // Draw(N) returns a whole number from 0 to N - 1, as a float.
  auto Draw = [&Random](int N) { return static_cast<float>(Random() % static_cast<unsigned>(N)); };
  std::vector<TDrop> Out(32);
  for (TDrop& D : Out) {
    // This yields x and z in 20..39 and y in 50..1049. The draw order fixes which random values
    // each field gets, so reordering changes the scene.
    D.Position.z = Draw(20) + 20, D.Position.y = Draw(1000) + 50, D.Position.x = Draw(20) + 20;
    D.Rotation.z = Draw(40), D.Rotation.y = Draw(10), D.Rotation.x = Draw(40);
  }
  return Out;
}

// The object blocks of the map into Geometry (nothing is built: there is no device).
bool LoadObjects(const std::string& MapFile, TZelvo3D_Geometry& Geometry) {
  std::ifstream In(MapFile, std::ios::binary);
  if (!In) return false;
  std::stringstream Whole;
  Whole << In.rdbuf();
  const std::string Text = Whole.str();
  // Each block is cut from its "{?OBJECT" to 6 characters past "END}", so the cut includes the
  // "\r\n" after it. A block without "END}" takes the rest of the text.
  for (size_t At = Text.find("{?OBJECT"); At != std::string::npos; At = Text.find("{?OBJECT", At + 1)) {
    const size_t End = Text.find("END}", At);
    Geometry.LoadMapBlock(Text.substr(At, End == std::string::npos ? std::string::npos : End + 6 - At));
  }
  // Returns false when the map has no object block.
  return Geometry.ObjectCount() > 0;
}

double Seconds(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

double EngineWorld(TZelvo3D_Geometry& Geometry) {
  // A fresh terrain list and physics object are built on every call, so no repeat inherits bodies
  // from another.
  TZelvo3D_TerrainEngine Terrains;
  TZelvo3D_Physics Physics;
  Physics.Initialize(&Geometry, &Terrains);
  Physics.Reset();
  std::vector<std::unique_ptr<TZelvo3D_MeshInfo>> Pieces;
  for (const TDrop& D : Drops()) {
    auto Info = std::make_unique<TZelvo3D_MeshInfo>("PhysicsPiece", 0);
    Info->Position = D.Position;
    Info->Rotation = D.Rotation;
    Info->Mass = 100;
    Info->ColType = 3;
    // These are the same 3.3 and 11 that BulletWorld passes to its cone shape.
    Info->Collision.PyParam2 = 3.3f;
    Info->Collision.PyParam3 = 11;
    Physics.CreateBody(Info.get());
    // Each Info stays alive in Pieces until its body is destroyed after timing.
    Pieces.push_back(std::move(Info));
  }
  // Only the updates are timed; creating and destroying the bodies are not.
  const auto Start = std::chrono::steady_clock::now();
  for (int I = 0; I < Updates; ++I) Physics.Update(Step);
  const double Taken = Seconds(Start);
  for (auto& Info : Pieces) Physics.DestroyBody(Info.get());
  return Taken;
}

// The same world in a few lines of Bullet: the static faces, the cones, gravity and the materials'
// friction and bounce, the sleep thresholds and the sweep against tunnelling the engine uses.
double BulletWorld(const TZelvo3D_Geometry& Geometry) {
  btDefaultCollisionConfiguration Configuration;
  btCollisionDispatcher Dispatcher(&Configuration);
  btDbvtBroadphase Broadphase;
  btSequentialImpulseConstraintSolver Solver;
  // Static, Floor, Mesh and Pieces are declared after World, so they are destroyed before it. That
  // is why every body is removed from World before return.
  btDiscreteDynamicsWorld World(&Dispatcher, &Broadphase, &Solver, &Configuration);
  World.setGravity(btVector3(0, -9.8f, 0));
  btTriangleMesh Mesh;
  for (const auto& Object : Geometry.Objects)
    for (const TZelvo3D_Triangle& Face : Object->Triangles) {
      btVector3 P[3];
      for (int K = 0; K < 3; ++K) {
        const TZelvo3D_Vector& V = Object->Positions[static_cast<size_t>(Face.Corners[K].PositionIndex)];
        P[K] = btVector3(V.x, V.y, V.z);
      }
      // Adding the corners in reverse order flips each face's winding relative to the engine's
      // corner order.
      Mesh.addTriangle(P[2], P[1], P[0]);
    }
  btBvhTriangleMeshShape Floor(&Mesh, true);
  // Mass 0 makes this a static body in Bullet.
  btRigidBody Static(0, nullptr, &Floor);
  Static.setFriction(1);
  Static.setRestitution(0.55f);
  World.addRigidBody(&Static);
  // One cone shape of radius 3.3 and height 11 along the X axis is shared by all 32 bodies.
  btConeShapeX Cone(3.3f, 11);
  std::vector<std::unique_ptr<btRigidBody>> Pieces;
  for (const TDrop& D : Drops()) {
    const TZelvo3D_Matrix M = MakeWorldMatrix(D.Position, D.Rotation, MakeVector(1, 1, 1));
    // The basis is the transpose of M's upper 3 x 3: Bullet's row r is M's column r.
    const btMatrix3x3 Basis(M.m[0][0], M.m[1][0], M.m[2][0], M.m[0][1], M.m[1][1], M.m[2][1], M.m[0][2], M.m[1][2],
                            M.m[2][2]);
    // The inertia of 4000 on each axis is given directly, not computed from the shape.
    auto Body = std::make_unique<btRigidBody>(100, nullptr, &Cone, btVector3(4000, 4000, 4000));
    Body->setWorldTransform(btTransform(Basis, btVector3(D.Position.x, D.Position.y, D.Position.z)));
    Body->setFriction(1);
    Body->setRestitution(0.55f);
    // Sleep thresholds are 0.2 linear and 0.1 angular. Damping is 0 linear and 0.1 angular.
    Body->setSleepingThresholds(0.2f, 0.1f);
    Body->setDamping(0, 0.1f);
    // The sweep starts when a body moves more than 3.3 in a substep and uses a sphere of the
    // cone's radius.
    Body->setCcdMotionThreshold(3.3f);
    Body->setCcdSweptSphereRadius(3.3f);
    World.addRigidBody(Body.get());
    Pieces.push_back(std::move(Body));
  }
  const auto Start = std::chrono::steady_clock::now();
  // Ten fixed substeps of 1/60 s fill each 10/60 s update, so the cap of 10 substeps drops no
  // time.
  for (int I = 0; I < Updates; ++I) World.stepSimulation(Step, 10, 1.0f / 60);
  const double Taken = Seconds(Start);
  for (auto& Body : Pieces) World.removeRigidBody(Body.get());
  World.removeRigidBody(&Static);
  return Taken;
}

}  // namespace

int main(int Argc, char** Argv) {
  const std::string Data = Argc > 1 ? Argv[1] : "bin";
  const int Repeats = Argc > 2 ? std::max(1, std::atoi(Argv[2])) : 3;
  TZelvo3D_Geometry Geometry("");
  // Only the object blocks of the menu map are read; both worlds use them for their static faces.
  if (!LoadObjects(Data + "/Maps/Menu.map", Geometry)) {
    std::fprintf(stderr, "cannot read %s/Maps/Menu.map\n", Data.c_str());
    return 1;
  }
  std::printf("menu world: %d objects, 32 cones, %d updates of %.4f s, best of %d\n", Geometry.ObjectCount(), Updates,
              Step, Repeats);
  double Engine = 1e30, Bullet = 1e30;
  for (int R = 0; R < Repeats; ++R) {
    // The two worlds alternate within each repeat, and each keeps its own best time.
    Engine = std::min(Engine, EngineWorld(Geometry));
    Bullet = std::min(Bullet, BulletWorld(Geometry));
  }
  // For example, a best of 0.36 s over 360 updates is 1000 us per update.
  const double EngineUs = Engine / Updates * 1e6, BulletUs = Bullet / Updates * 1e6;
  std::printf("%-24s %10.1f us/update\n", "engine physics", EngineUs);
  std::printf("%-24s %10.1f us/update\n", "Bullet alone", BulletUs);
  // For example, 1200 us against 1000 us prints 20 %.
  std::printf("%-24s %10.1f %%\n", "engine over Bullet", (EngineUs / BulletUs - 1) * 100);
  return 0;
}
