#pragma once
// Geometry shared by the data generators: vectors, objects of positions and textured triangles,
// and their text form (fixed-point numbers, object blocks, mesh files).
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo::datatools {

constexpr double Pi = 3.14159265358979323846;

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double Length(Vec3 a) { return std::sqrt(Dot(a, a)); }

// The engine's face normal of a triangle: (p0 - p2) x (p1 - p2). With back faces culled
// counter-clockwise, a triangle is seen from the side this normal points to.
inline Vec3 FaceNormal(Vec3 p0, Vec3 p1, Vec3 p2) { return Cross(p0 - p2, p1 - p2); }

struct Corner {
  int Pos = 0;
  double U = 0, V = 0;
  double LU = 0, LV = 0;
};

struct Triangle {
  Corner C[3];
};

// One object block: positions (index 0 is the unused origin, as the engine's own writer does) and
// triangles whose corners index them. Triangles that share a position share its smoothed normal.
class Object {
public:
  std::string Name;
  std::string Texture;
  std::string Lightmap;
  int Cull = 3;
  bool Renderable = true;
  std::vector<Vec3> Positions{Vec3{}};
  std::vector<Triangle> Triangles;

  int AddPosition(Vec3 P);
  // Adds the triangle, swapping two corners when needed so that it faces Outward.
  void AddTriangle(Corner A, Corner B, Corner C, Vec3 Outward);
  // Two triangles of the quad A B C D (corners in order around it), facing Outward.
  void AddQuad(Corner A, Corner B, Corner C, Corner D, Vec3 Outward);
  // Appends Other's positions and triangles.
  void Append(const Object& Other);
  // Applies F to every position but the unused origin.
  template <class F>
  void Transform(F f) {
    for (size_t I = 1; I < Positions.size(); ++I) Positions[I] = f(Positions[I]);
  }
  // Largest distance of a position from the origin.
  double Radius() const;
};

// The fixed-point text of a number: the nearest integer to the value times 100000.
std::string TextNumber(double Value);
// "(x,y,z)" in fixed-point text.
std::string VectorText(Vec3 V);
// The object block with the given header ("{?MESH" or "{?OBJECT"), lines ended by "\n".
// WithLightmap writes the lightmap name and a lightmap coordinate line after every triangle.
std::string ObjectBlock(const Object& O, const std::string& Header, bool WithLightmap);

struct Lod {
  double Distance = 0;
  std::vector<Object> Parts;  // one "{?MESH" block each
};
// A mesh file: every level of detail starts with its "distance=" line.
std::string MeshFile(const std::vector<Lod>& Lods);

// Writes Text to Path (creating folders); throws on failure.
void WriteTextFile(const std::string& Path, const std::string& Text);

// A small deterministic generator, so that every rebuild gives the same files.
class Random {
public:
  explicit Random(uint64_t Seed) : FState(Seed * 2862933555777941757ULL + 3037000493ULL) {}
  uint32_t Next();
  // Uniform in [0, 1).
  double Unit() { return Next() / 4294967296.0; }
  double Between(double Low, double High) { return Low + (High - Low) * Unit(); }

private:
  uint64_t FState;
};

}  // namespace zelvo::datatools
