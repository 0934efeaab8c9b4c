/*
 * Builds the scenery meshes and the capture debris. The column, lamp, brazier and sky dome are
 * made by turning a profile with Lathe. The debris is made from seeded random points joined by
 * FlatTriangle, so the same seed always gives the same shape. SceneryMeshes pairs each lathed mesh
 * with its data path and a list of Lods. Only the column has more than one Lod.
 */
#include "Scenery.h"

#include <cmath>

#include "PieceShapes.h"

namespace zelvo::datatools {

namespace {

// A flat-shaded face: its own positions, so that its normal is the face's.
void FlatTriangle(Object& O, Vec3 A, Vec3 B, Vec3 C, Vec3 Centre) {
  // The last argument is the vector from Centre to the triangle's middle, so it points away from
  // Centre.
  const Vec3 Mid = (A + B + C) * (1.0 / 3);
  // Each corner gets a position of its own and fixed texture coordinates, so no two faces share a
  // position.
  O.AddTriangle({O.AddPosition(A), 0.1, 0.1}, {O.AddPosition(B), 0.9, 0.2}, {O.AddPosition(C), 0.5, 0.9},
                Mid - Centre);
}

Object Column(int Detail) {
  const std::vector<ProfilePoint> P = {
      {0, 0, true},     {4.4, 0, true},   {4.4, 1.6, true}, {3.7, 1.6, true}, {3.7, 2.4},
      {3.25, 3.2, true}, {3.1, 12},       {2.95, 30},       {2.75, 49},       {2.75, 50.5, true},
      {3.4, 52.2},      {4.1, 53.6, true}, {4.1, 55.5, true}, {0, 55.5}};
  // Detail picks the segment count: 0 gives 18 steps around, the finest, and 2 gives 6.
  const int Segments[] = {18, 10, 6};
  Object O = Lathe(P, Segments[Detail]);
  O.Name = "Column";
  O.Texture = "Textures\\Scenery\\Marble.jpg";
  return O;
}

Object Lamp() {
  const std::vector<ProfilePoint> P = {{0, -0.6, true}, {0.7, -0.3}, {0.55, 0.3, true}, {3.4, 0.3, true},
                                       {3.4, 0.7, true}, {1.2, 3.2},  {0.35, 3.6, true},  {0.18, 3.8, true},
                                       {0.18, 40, true}, {0, 40}};
  Object O = Lathe(P, 16);
  O.Name = "Lamp";
  O.Texture = "Textures\\Scenery\\Brass.jpg";
  return O;
}

Object Brazier() {
  const std::vector<ProfilePoint> P = {{0, 0, true},     {2.6, 0, true},  {2.6, 0.9, true}, {1.2, 1.6},
                                       {0.75, 5.0},      {0.7, 8.0},      {1.1, 9.0, true}, {3.4, 10.8},
                                       {4.1, 12.0, true}, {3.7, 12.0, true}, {1.6, 11.0},   {0, 10.8}};
  Object O = Lathe(P, 16);
  O.Name = "Brazier";
  O.Texture = "Textures\\Scenery\\Brass.jpg";
  return O;
}

// The inside of a sphere, from below the horizon up to the zenith; the sky texture wraps twice.
Object SkyDome() {
  // The profile points run from 35 degrees below the horizon to the zenith in 10 steps of 12.5
  // degrees, on a radius of 500.
  std::vector<ProfilePoint> P;
  const int Rings = 10;
  for (int I = 0; I <= Rings; ++I) {
    const double A = (-35.0 + 125.0 * I / Rings) * Pi / 180.0;
    // At the zenith the radius is forced to 0, because cos of 90 degrees comes out a little above
    // zero and would leave a small hole.
    P.push_back({I == Rings ? 0.0 : 500 * std::cos(A), 500 * std::sin(A)});
  }
  Object O = Lathe(P, 24);
  for (Triangle& T : O.Triangles) {
    // Swapping two corners reverses each triangle's winding, so the faces turn towards the inside
    // of the sphere. Doubling U makes the texture go round twice.
    std::swap(T.C[1], T.C[2]);
    for (Corner& C : T.C) C.U *= 2;
  }
  O.Name = "Sky";
  O.Texture = "Textures\\Scenery\\Sky.jpg";
  O.Cull = 3;
  return O;
}

}  // namespace

Object DebrisChunk(uint64_t Seed) {
  Random R(Seed);
  Object O;
  Vec3 V[6];
  const Vec3 Axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  // Each of the six axis points lies a random 0.55 to 1.0 from the origin.
  for (int I = 0; I < 6; ++I) V[I] = Axes[I] * R.Between(0.55, 1.0);
  // The three loops pick one x, one y and one z point. That gives 8 triangles, one for each
  // octant, which together close an irregular octahedron around the origin.
  for (int Sx : {0, 1})
    for (int Sy : {2, 3})
      for (int Sz : {4, 5}) FlatTriangle(O, V[Sx], V[Sy], V[Sz], {});
  return O;
}

Object DebrisShard(uint64_t Seed) {
  Random R(Seed);
  Object O;
  Vec3 Low[3], High[3];
  for (int I = 0; I < 3; ++I) {
    // Three corners spaced about 120 degrees apart, each jittered by up to 0.3 radians. The low
    // ring sits near z = -0.8 and the high ring near z = 0.85, drawn 0.6 of the way in.
    const double A = 2 * Pi * I / 3 + R.Between(-0.3, 0.3);
    Low[I] = {0.45 * std::cos(A) * R.Between(0.7, 1.2), 0.45 * std::sin(A) * R.Between(0.7, 1.2),
              -0.8 + R.Between(-0.25, 0.25)};
    High[I] = {Low[I].x * 0.6, Low[I].y * 0.6, 0.85 + R.Between(-0.3, 0.1)};
  }
  for (int I = 0; I < 3; ++I) {
    const int J = (I + 1) % 3;
    FlatTriangle(O, Low[I], Low[J], High[J], {});
    FlatTriangle(O, Low[I], High[J], High[I], {});
  }
  // The cap centres lie behind each cap, so the vector points outwards. For example, a low cap at
  // z = -0.8 gives -0.8 - 0.5 = -1.3, pointing down.
  FlatTriangle(O, Low[0], Low[1], Low[2], {0, 0, 0.5});
  FlatTriangle(O, High[0], High[1], High[2], {0, 0, -0.5});
  return O;
}

std::vector<SceneryMesh> SceneryMeshes() {
  std::vector<SceneryMesh> M;
  // The column's three Lods are built at Detail 0, 1 and 2, in that order, beside 0, 200 and 420.
  M.push_back({"Meshes/Scenery/Column.mesh", {{0, {Column(0)}}, {200, {Column(1)}}, {420, {Column(2)}}}});
  M.push_back({"Meshes/Scenery/Lamp.mesh", {{0, {Lamp()}}}});
  M.push_back({"Meshes/Scenery/Brazier.mesh", {{0, {Brazier()}}}});
  M.push_back({"Meshes/Scenery/Sky.mesh", {{0, {SkyDome()}}}});
  return M;
}

}  // namespace zelvo::datatools
