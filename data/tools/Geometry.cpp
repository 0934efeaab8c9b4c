/*
 * Builds meshes for the data generators and writes them as text. An Object gathers positions and
 * triangles, turning each triangle to face a given outward direction. Objects can be merged and
 * measured, and the result is written as object blocks and mesh files with numbers in fixed point.
 * Position 0 is the unused origin: AddPosition hands out indices from 1, Append drops the other
 * object's origin, and Radius skips it. ObjectBlock still writes it as V0. Random is a PCG
 * generator that gives the same sequence for the same seed.
 */
#include "Geometry.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace zelvo::datatools {

// The returned index addresses the new position; on a fresh Object the first call returns 1,
// because index 0 already holds the origin.
int Object::AddPosition(Vec3 P) {
  Positions.push_back(P);
  return static_cast<int>(Positions.size()) - 1;
}

void Object::AddTriangle(Corner A, Corner B, Corner C, Vec3 Outward) {
  const Vec3 N = FaceNormal(Positions[A.Pos], Positions[B.Pos], Positions[C.Pos]);
  if (Length(N) < 1e-12) return;  // degenerate: adds nothing to the normals, draws nothing
  // Swapping two corners reverses the winding and so flips the face normal onto Outward's side.
  if (Dot(N, Outward) < 0) std::swap(B, C);
  Triangles.push_back(Triangle{{A, B, C}});
}

void Object::AddQuad(Corner A, Corner B, Corner C, Corner D, Vec3 Outward) {
  AddTriangle(A, B, C, Outward);
  // Both halves share the diagonal A to C, and each half is turned to face Outward on its own.
  AddTriangle(A, C, D, Outward);
}

void Object::Append(const Object& Other) {
  // Base is one less than the size because Other's origin is not copied, so Other's index k lands
  // at Base + k. With 5 positions here, Other's index 1 becomes 5.
  const int Base = static_cast<int>(Positions.size()) - 1;
  Positions.insert(Positions.end(), Other.Positions.begin() + 1, Other.Positions.end());
  for (Triangle T : Other.Triangles) {
    for (Corner& C : T.C) C.Pos += Base;
    Triangles.push_back(T);
  }
}

double Object::Radius() const {
  double R = 0;
  for (size_t I = 1; I < Positions.size(); ++I) R = std::max(R, Length(Positions[I]));
  return R;
}

std::string TextNumber(double Value) {
  // For example, 0.123456 becomes "12346" and -1.5 becomes "-150000".
  const long long N = std::llround(Value * 100000.0);
  return std::to_string(N == 0 ? 0 : N);
}

std::string VectorText(Vec3 V) {
  return "(" + TextNumber(V.x) + "," + TextNumber(V.y) + "," + TextNumber(V.z) + ")";
}

namespace {

std::string CornerText(int Index, double U, double V) {
  return "V" + std::to_string(Index) + "(" + TextNumber(U) + "," + TextNumber(V) + ");";
}

}  // namespace

std::string ObjectBlock(const Object& O, const std::string& Header, bool WithLightmap) {
  std::string S = Header + "\n";
  S += "Object=" + O.Name + "\n";
  S += "Texture=" + O.Texture + "\n";
  if (WithLightmap && !O.Lightmap.empty()) S += "Lightmap=" + O.Lightmap + "\n";
  S += "Renderable=" + std::string(O.Renderable ? "1" : "0") + "\n";
  S += "Cull=" + std::to_string(O.Cull) + "\n";
  constexpr size_t PerLine = 8;
  // Writes eight positions to a "Vector=" line, each labelled with its index; 20 positions give
  // lines of 8, 8 and 4.
  for (size_t I = 0; I < O.Positions.size(); I += PerLine) {
    S += "Vector=";
    for (size_t J = I; J < std::min(I + PerLine, O.Positions.size()); ++J)
      S += "V" + std::to_string(J) + VectorText(O.Positions[J]) + ";";
    S += "\n";
  }
  for (const Triangle& T : O.Triangles) {
    S += "Vertex=";
    for (const Corner& C : T.C) S += CornerText(C.Pos, C.U, C.V);
    S += "\n";
    // The lightmap line repeats the same position indices with the corners' lightmap coordinates.
    if (WithLightmap) {
      S += "LMCoor=";
      for (const Corner& C : T.C) S += CornerText(C.Pos, C.LU, C.LV);
      S += "\n";
    }
  }
  S += "END}\n";
  return S;
}

std::string MeshFile(const std::vector<Lod>& Lods) {
  std::string S;
  for (const Lod& L : Lods) {
    S += "Distance=" + TextNumber(L.Distance) + "\n";
    for (const Object& O : L.Parts) S += ObjectBlock(O, "{?MESH", false);
  }
  return S;
}

void WriteTextFile(const std::string& Path, const std::string& Text) {
  const std::filesystem::path P(Path);
  if (P.has_parent_path()) std::filesystem::create_directories(P.parent_path());
  std::ofstream Out(P, std::ios::binary);
  Out << Text;
  // The stream is checked after writing, so a file that cannot be opened and a failed write both
  // throw.
  if (!Out) throw std::runtime_error("cannot write " + Path);
}

uint32_t Random::Next() {
  // PCG32 (XSH RR)
  const uint64_t Old = FState;
  FState = Old * 6364136223846793005ULL + 1442695040888963407ULL;
  const uint32_t Shifted = static_cast<uint32_t>(((Old >> 18) ^ Old) >> 27);
  const uint32_t Rot = static_cast<uint32_t>(Old >> 59);
  return (Shifted >> Rot) | (Shifted << ((32 - Rot) & 31));
}

}  // namespace zelvo::datatools
