#pragma once
// The lightmap bake done the plain way, every texel against every light and every triangle of the
// other objects, with no spatial structure and on one thread: the figures the engine's bake must
// match exactly. Shared by the lightmapper tests and the lightmap benchmark.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Zelvo3DGeometry.h"
#include "engine/core/Zelvo3DLight.h"
#include "engine/core/Zelvo3DUtils.h"

namespace zelvo::test {

struct TReferenceSettings {
  int TexelSize = 16;
  float AmbientR = 0, AmbientG = 0, AmbientB = 0;
  bool Shadows = true;
};

// One object's bake: no lightmap when its grid fails; texels R | G << 8 | B << 16, row after row;
// the lightmap coordinates LU, LV of every corner of every triangle.
struct TReferenceLightmap {
  bool Made = false;
  int Width = 0, Height = 0;
  std::vector<uint32_t> Texels;
  std::vector<float> LU, LV;
  uint32_t At(int X, int Y) const { return Texels[static_cast<size_t>(Y) * Width + X]; }
};

namespace reference {

inline TZelvo3D_Vector Sub(TZelvo3D_Vector A, TZelvo3D_Vector B) { return {A.x - B.x, A.y - B.y, A.z - B.z}; }
inline TZelvo3D_Vector Add(TZelvo3D_Vector A, TZelvo3D_Vector B) { return {A.x + B.x, A.y + B.y, A.z + B.z}; }
inline TZelvo3D_Vector Mul(TZelvo3D_Vector A, float F) { return {A.x * F, A.y * F, A.z * F}; }
inline float Dot(TZelvo3D_Vector A, TZelvo3D_Vector B) { return A.x * B.x + A.y * B.y + A.z * B.z; }
inline TZelvo3D_Vector Cross(TZelvo3D_Vector A, TZelvo3D_Vector B) {
  return {A.y * B.z - A.z * B.y, A.z * B.x - A.x * B.z, A.x * B.y - A.y * B.x};
}
inline TZelvo3D_Vector Unit(TZelvo3D_Vector V) {
  const float L = std::sqrt(Dot(V, V));
  return {V.x / L, V.y / L, V.z / L};
}
inline bool Finite(TZelvo3D_Vector V) { return std::isfinite(V.x) && std::isfinite(V.y) && std::isfinite(V.z); }

// Cut at 255, the ambient floor, the nearest integer (halves to even).
inline uint32_t Byte(float C, float Ambient) {
  if (C > 255) C = 255;
  if (C < Ambient) C = Ambient;
  return static_cast<uint32_t>(std::clamp(std::nearbyint(static_cast<double>(C)), 0.0, 255.0));
}

}  // namespace reference

inline std::vector<TReferenceLightmap> ReferenceBake(const TZelvo3D_Geometry& Geometry, const TZelvo3D_Lights& Lights,
                                                     const TReferenceSettings& S) {
  using namespace reference;
  const int T = S.TexelSize;
  // Every object's triangles as polygons, made once.
  std::vector<std::vector<std::vector<TZelvo3D_Vector>>> Polygons(Geometry.Objects.size());
  for (size_t O = 0; O < Geometry.Objects.size(); ++O)
    for (const TZelvo3D_Triangle& Tr : Geometry.Objects[O]->Triangles) {
      std::vector<TZelvo3D_Vector> P;
      for (const TZelvo3D_TriangleCorner& C : Tr.Corners) P.push_back(Geometry.Objects[O]->Positions[C.PositionIndex]);
      Polygons[O].push_back(P);
    }
  auto InShadow = [&](TZelvo3D_Vector Light, TZelvo3D_Vector Q, size_t Object) {
    const TZelvo3D_Vector Segment[2] = {Light, Q};
    for (size_t O = 0; O < Polygons.size(); ++O)
      if (O != Object)
        for (const std::vector<TZelvo3D_Vector>& P : Polygons[O])
          if (SegmentHitsPolygon(P, Segment, 3)) return true;
    return false;
  };
  const double Quotient = 1024.0 / T;
  const int Limit = T <= 0 ? 0 : static_cast<int>(std::nearbyint(Quotient));
  std::vector<TReferenceLightmap> Result;
  for (size_t O = 0; O < Geometry.Objects.size(); ++O) {
    const TZelvo3D_Object& Object = *Geometry.Objects[O];
    TReferenceLightmap Map;
    const int Count = static_cast<int>(Object.Triangles.size());
    int W = 1, H = 1;
    bool Fits = Limit >= 1;
    while (Fits && W * H < Count) {
      W *= 2;
      if (W > Limit) W = 1, H *= 2;
      if (H > Limit) Fits = false;
    }
    if (!Fits) {
      Result.push_back(Map);
      continue;
    }
    Map.Made = true;
    Map.Width = T * W;
    Map.Height = T * H;
    const uint32_t Ambient =
        Byte(S.AmbientR, S.AmbientR) | Byte(S.AmbientG, S.AmbientG) << 8 | Byte(S.AmbientB, S.AmbientB) << 16;
    Map.Texels.assign(static_cast<size_t>(Map.Width) * Map.Height, 0);
    int X = 0, Y = 0;
    for (int Index = 0; Index < Count; ++Index) {
      const TZelvo3D_Triangle& Tr = Object.Triangles[static_cast<size_t>(Index)];
      const TZelvo3D_Vector P[3] = {Object.Positions[Tr.Corners[0].PositionIndex],
                                    Object.Positions[Tr.Corners[1].PositionIndex],
                                    Object.Positions[Tr.Corners[2].PositionIndex]};
      // PrepareTriangle.
      TZelvo3D_Vector N = Unit(Cross(Sub(P[0], P[1]), Sub(P[2], P[1])));
      const float Ax = std::fabs(N.x), Ay = std::fabs(N.y), Az = std::fabs(N.z);
      const int Axis = (Ax > Ay && Ax > Az) ? 1 : (Ay > Ax && Ay > Az) ? 2 : 3;
      float U[3], V[3];
      for (int K = 0; K < 3; ++K) {
        U[K] = Axis == 1 ? P[K].y : P[K].x;
        V[K] = Axis == 3 ? P[K].y : P[K].z;
      }
      const float MinU = std::min({U[0], U[1], U[2]}), MaxU = std::max({U[0], U[1], U[2]});
      const float MinV = std::min({V[0], V[1], V[2]}), MaxV = std::max({V[0], V[1], V[2]});
      bool Flat = !Finite(N) || !(MaxU > MinU) || !(MaxV > MinV);
      TZelvo3D_Vector Origin{}, EdgeU{}, EdgeV{};
      if (!Flat) {
        for (int K = 0; K < 3; ++K) {
          U[K] = (U[K] - MinU) / (MaxU - MinU);
          V[K] = (V[K] - MinV) / (MaxV - MinV);
        }
        // BakeTriangle: the plane, then its points over the box's corners.
        const TZelvo3D_Vector Np = Unit(Cross(Sub(P[1], P[0]), Sub(P[2], P[0])));
        const float D = Dot(Np, P[0]);
        N = {-Np.x, -Np.y, -Np.z};
        auto On = [&](float u, float v) -> TZelvo3D_Vector {
          if (Axis == 1) return {-(N.y * u + N.z * v + D) / N.x, u, v};
          if (Axis == 2) return {u, -(N.x * u + N.z * v + D) / N.y, v};
          return {u, v, -(N.x * u + N.y * v + D) / N.z};
        };
        Origin = On(MinU, MinV);
        EdgeU = Sub(On(MaxU, MinV), Origin);
        EdgeV = Sub(On(MinU, MaxV), Origin);
        Flat = !Finite(Origin) || !Finite(EdgeU) || !Finite(EdgeV);
      }
      for (int I = 0; I < T; ++I)
        for (int J = 0; J < T; ++J) {
          uint32_t& Texel = Map.Texels[static_cast<size_t>(Y + J) * Map.Width + X + I];
          if (Flat) {
            Texel = Ambient;
            continue;
          }
          const TZelvo3D_Vector Q =
              Add(Add(Origin, Mul(EdgeU, static_cast<float>(I) / static_cast<float>(T))),
                  Mul(EdgeV, static_cast<float>(J) / static_cast<float>(T)));
          float R = S.AmbientR, G = S.AmbientG, B = S.AmbientB;
          for (const std::unique_ptr<TZelvo3D_Light>& L : Lights.Lights) {
            if (!(L->Radius > 0)) continue;
            const float Dist = std::sqrt(Dot(Sub(Q, L->Position), Sub(Q, L->Position)));
            if (Dist > L->Radius) continue;
            if (L->CastShadows && S.Shadows && InShadow(L->Position, Q, O)) continue;
            const float k = L->Brightness / 256, t = Dist / L->Radius;
            R += L->R * k * (1 - t);
            G += L->G * k * (1 - t);
            B += L->B * k * (1 - t);
          }
          Texel = Byte(R, S.AmbientR) | Byte(G, S.AmbientG) << 8 | Byte(B, S.AmbientB) << 16;
        }
      for (int K = 0; K < 3; ++K) {
        const float Tf = static_cast<float>(T);
        if (Flat) {
          Map.LU.push_back((X + Tf / 2) / (Tf * W));
          Map.LV.push_back((Y + Tf / 2) / (Tf * H));
          continue;
        }
        const float u = U[K] >= 0.5f ? U[K] - 1 / Tf : U[K] + 1 / Tf;
        const float v = V[K] >= 0.5f ? V[K] - 1 / Tf : V[K] + 1 / Tf;
        Map.LU.push_back(X / (Tf * W) + u / W);
        Map.LV.push_back(Y / (Tf * H) + v / H);
      }
      X += T;
      if (X >= T * W) X = 0, Y += T;
    }
    Result.push_back(Map);
  }
  return Result;
}

// One pass of the five-point blur held inside a cell of T x T texels (R | G << 8 | B << 16, row
// after row): in place, x outer and y inner, each texel the integer mean of itself and those of
// its four neighbours that lie in the cell.
inline void ReferenceBlurCell(std::vector<uint32_t>& Cell, int T) {
  for (int X = 0; X < T; ++X)
    for (int Y = 0; Y < T; ++Y) {
      uint32_t Sum[3] = {0, 0, 0}, Count = 0;
      for (const auto& [Dx, Dy] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        if (X + Dx < 0 || X + Dx >= T || Y + Dy < 0 || Y + Dy >= T) continue;
        const uint32_t C = Cell[static_cast<size_t>((Y + Dy) * T + X + Dx)];
        for (int K = 0; K < 3; ++K) Sum[K] += C >> (8 * K) & 255;
        ++Count;
      }
      Cell[static_cast<size_t>(Y * T + X)] = Sum[0] / Count | (Sum[1] / Count) << 8 | (Sum[2] / Count) << 16;
    }
}

// A static object of Cells x Cells quads (two triangles each) spanning Corner + a Side x EdgeA +
// b Side x EdgeB for a, b in 0..1.
inline void AddPanel(TZelvo3D_Object& Object, TZelvo3D_Vector Corner, TZelvo3D_Vector EdgeA, TZelvo3D_Vector EdgeB,
                     int Cells) {
  using namespace reference;
  const int First = static_cast<int>(Object.Positions.size());
  for (int B = 0; B <= Cells; ++B)
    for (int A = 0; A <= Cells; ++A) {
      const TZelvo3D_Vector P = Add(Add(Corner, Mul(EdgeA, float(A) / Cells)), Mul(EdgeB, float(B) / Cells));
      Object.AddPosition(P.x, P.y, P.z);
    }
  auto At = [&](int A, int B) { return TZelvo3D_TriangleCorner{First + B * (Cells + 1) + A, 0, 0, 0, 0}; };
  for (int B = 0; B < Cells; ++B)
    for (int A = 0; A < Cells; ++A) {
      Object.AddTriangle(At(A, B), At(A + 1, B), At(A + 1, B + 1));
      Object.AddTriangle(At(A, B), At(A + 1, B + 1), At(A, B + 1));
    }
}

// A room of 1000 x 400 x 1000 units: six walls of WallCells x WallCells quads, Boxes boxes of six
// panels of BoxCells x BoxCells quads, turned and placed by a fixed sequence, and Lamps shadow-
// casting lights of radius 700. Every wall and box is one object.
inline void MakeRoom(TZelvo3D_Geometry& Geometry, TZelvo3D_Lights& Lights, int WallCells, int Boxes, int BoxCells,
                     int Lamps) {
  auto Object = [&]() -> TZelvo3D_Object& {
    Geometry.AddObject("");
    return *Geometry.Objects.back();
  };
  const float S = 1000, Hgt = 400;
  AddPanel(Object(), {0, 0, 0}, {0, 0, S}, {S, 0, 0}, WallCells);      // floor, facing up
  AddPanel(Object(), {0, Hgt, 0}, {S, 0, 0}, {0, 0, S}, WallCells);    // ceiling
  AddPanel(Object(), {0, 0, 0}, {S, 0, 0}, {0, Hgt, 0}, WallCells);    // the four walls
  AddPanel(Object(), {S, 0, S}, {-S, 0, 0}, {0, Hgt, 0}, WallCells);
  AddPanel(Object(), {0, 0, S}, {0, 0, -S}, {0, Hgt, 0}, WallCells);
  AddPanel(Object(), {S, 0, 0}, {0, 0, S}, {0, Hgt, 0}, WallCells);
  uint32_t Seed = 12345;
  auto Next = [&Seed](float Low, float High) {
    Seed = Seed * 1664525u + 1013904223u;
    return Low + (High - Low) * static_cast<float>(Seed >> 8) / 16777216.0f;
  };
  for (int I = 0; I < Boxes; ++I) {
    TZelvo3D_Object& Box = Object();
    const float Cx = Next(150, 850), Cz = Next(150, 850), Half = Next(20, 60), Top = Next(60, 250);
    const float Turn = Next(0, 1.5f), C = std::cos(Turn) * Half, Sn = std::sin(Turn) * Half;
    const TZelvo3D_Vector A{C, 0, Sn}, B{-Sn, 0, C}, Up{0, Top, 0};
    const TZelvo3D_Vector Base{Cx - C + Sn, 0, Cz - Sn - C};  // centre - A - B
    using namespace reference;
    const TZelvo3D_Vector A2 = Mul(A, 2), B2 = Mul(B, 2);
    AddPanel(Box, Base, A2, Up, BoxCells);
    AddPanel(Box, Add(Base, B2), Up, A2, BoxCells);
    AddPanel(Box, Base, Up, B2, BoxCells);
    AddPanel(Box, Add(Base, A2), B2, Up, BoxCells);
    AddPanel(Box, Add(Base, Up), B2, A2, BoxCells);
    AddPanel(Box, Base, A2, B2, BoxCells);
  }
  for (int I = 0; I < Lamps; ++I) {
    TZelvo3D_Light& L = *Lights.Items(Lights.Add("Lamp" + std::to_string(I), false));
    L.Position = {Next(100, 900), Next(150, 380), Next(100, 900)};
    L.Radius = 700;
    L.R = Next(100, 255), L.G = Next(100, 255), L.B = Next(100, 255);
    L.CastShadows = true;
  }
}

}  // namespace zelvo::test
