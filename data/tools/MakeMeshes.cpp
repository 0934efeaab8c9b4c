// Writes the mesh files: the six chess pieces with three levels of detail, the square cursor, the
// two debris chunks and the scenery meshes of the maps.
//   make_meshes DATA_FOLDER
#include <cstdio>
#include <exception>
#include <string>

#include "Geometry.h"
#include "PieceShapes.h"
#include "Scenery.h"

using namespace zelvo::datatools;

namespace {

// The game stands a piece at height 5.2 above the board and rolls it by a quarter turn, which
// turns the mesh's +x up and its +y to the world's -x.
constexpr double PieceOrigin = 5.2;

Object ToPieceMesh(Object O, const std::string& Name) {
  O.Transform([](Vec3 P) { return Vec3{P.y - PieceOrigin, -P.x, P.z}; });
  O.Name = Name;
  O.Texture = "Textures\\PieceWhite.jpg";
  return O;
}

void WritePieces(const std::string& Root) {
  const PieceKind Kinds[] = {PieceKind::Pawn, PieceKind::Rook,  PieceKind::Knight,
                             PieceKind::Bishop, PieceKind::Queen, PieceKind::King};
  const double Distances[] = {0, 140, 260};
  for (PieceKind K : Kinds) {
    std::vector<Lod> Lods;
    for (int D = 0; D < 3; ++D) Lods.push_back({Distances[D], {ToPieceMesh(BuildPiece(K, D), PieceName(K))}});
    WriteTextFile(Root + "/Meshes/Pieces/" + PieceName(K) + ".mesh", MeshFile(Lods));
  }
}

// The cursor: one square of a cell's size, lying a little above the board. The game pitches it by
// -pi/2, which turns the mesh's +z up and its -y to the world's +z.
void WriteSelection(const std::string& Root) {
  Object O;
  O.Name = "Selection";
  O.Texture = "Textures\\Misc\\GreenFrame.jpg";
  const double H = 4.95, Lift = 0.06;
  auto World = [&](double X, double Z) { return O.AddPosition({X, -Z, Lift}); };
  const int A = World(-H, -H), B = World(H, -H), C = World(H, H), D = World(-H, H);
  O.AddQuad({A, 0, 0}, {B, 1, 0}, {C, 1, 1}, {D, 0, 1}, {0, 0, 1});
  WriteTextFile(Root + "/Meshes/Selection.mesh", MeshFile({{0, {O}}}));
}

void WriteDebris(const std::string& Root) {
  Object Chunk = DebrisChunk(11);
  Chunk.Name = "Debris1";
  Chunk.Texture = "Textures\\PieceWhite.jpg";
  WriteTextFile(Root + "/Meshes/Derbis1.mesh", MeshFile({{0, {Chunk}}}));
  Object Shard = DebrisShard(23);
  Shard.Name = "Debris2";
  Shard.Texture = "Textures\\PieceWhite.jpg";
  WriteTextFile(Root + "/Meshes/Derbis2.mesh", MeshFile({{0, {Shard}}}));
}

void WriteScenery(const std::string& Root) {
  for (const SceneryMesh& M : SceneryMeshes()) WriteTextFile(Root + "/" + M.File, MeshFile(M.Lods));
}

}  // namespace

int main(int Argc, char** Argv) {
  if (Argc != 2) {
    std::fprintf(stderr, "usage: make_meshes DATA_FOLDER\n");
    return 2;
  }
  try {
    const std::string Root = Argv[1];
    WritePieces(Root);
    WriteSelection(Root);
    WriteDebris(Root);
    WriteScenery(Root);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "make_meshes: %s\n", E.what());
    return 1;
  }
  return 0;
}
