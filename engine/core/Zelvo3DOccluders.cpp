#include "engine/core/Zelvo3DOccluders.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Zelvo3DGeometry.h"

namespace zelvo {

// Why the margins are safe. SegmentHitsPolygon reports a hit only when the point H it finds lies
// (within its angle tolerance and float rounding) inside the triangle: so H lies in the triangle's
// box widened by a twentieth of its diagonal. H = S0 + t Dir with t = -s0 / q; s0 and s1 carry a
// rounding error below RelError x Scale and q one below RelError, so when |q| >= MinSlope t stays
// within Pad of 0 .. Length and the padded segment must meet that box. Nearly parallel to the
// plane (|q| below MinSlope) t is not bounded, and the whole line is tested instead.
struct TZelvo3D_Occluders::TQuery {
  TZelvo3D_Vector Segment[2];
  double Origin[3];
  double Dir[3];
  double Length;
  double Pad;
  double MinSlope;
  int SkipObject;
};

namespace {

constexpr double RelError = 1e-5;
constexpr double BoxWidening = 0.05;
constexpr int LeafSize = 4;

bool Finite(const TZelvo3D_Vector& V) { return std::isfinite(V.x) && std::isfinite(V.y) && std::isfinite(V.z); }

float MaxAbs(const TZelvo3D_Vector& V) { return std::max({std::fabs(V.x), std::fabs(V.y), std::fabs(V.z)}); }

// The unit normal as SegmentHitsPolygon computes it; false when it is not finite or zero, in which
// case that test never reports a hit.
bool PolygonNormal(const std::vector<TZelvo3D_Vector>& P, float Normal[3]) {
  const TZelvo3D_Vector N = VectorCross(VectorSubtract(P[2], P[0]), VectorSubtract(P[1], P[0]));
  const float Length = std::sqrt(VectorDot(N, N));
  const float Scale = 1.0f / Length;
  Normal[0] = N.x * Scale;
  Normal[1] = N.y * Scale;
  Normal[2] = N.z * Scale;
  for (int A = 0; A < 3; ++A)
    if (!std::isfinite(Normal[A])) return false;
  return Normal[0] != 0 || Normal[1] != 0 || Normal[2] != 0;
}

// Whether the part Low .. High of the line Origin + t Dir meets the box.
bool LineMeetsBox(const double Origin[3], const double Dir[3], double Low, double High, const float Min[3],
                  const float Max[3]) {
  for (int A = 0; A < 3; ++A) {
    if (Dir[A] == 0) {
      if (Origin[A] < Min[A] || Origin[A] > Max[A]) return false;
      continue;
    }
    const double Inverse = 1.0 / Dir[A];
    double T0 = (Min[A] - Origin[A]) * Inverse, T1 = (Max[A] - Origin[A]) * Inverse;
    if (T0 > T1) std::swap(T0, T1);
    Low = std::max(Low, T0);
    High = std::min(High, T1);
    if (Low > High) return false;
  }
  return true;
}

}  // namespace

void TZelvo3D_Occluders::Build(const TZelvo3D_Geometry& Geometry) {
  FTriangles.clear();
  FNodes.clear();
  FScale = 1;
  for (int O = 0; O < Geometry.ObjectCount(); ++O) {
    const TZelvo3D_Object& Object = *Geometry.Objects[static_cast<size_t>(O)];
    const size_t Positions = Object.Positions.size();
    for (const TZelvo3D_Triangle& T : Object.Triangles) {
      TTriangle Triangle{{}, {}, {}, O};
      bool Whole = true;
      for (const TZelvo3D_TriangleCorner& C : T.Corners) {
        Whole = Whole && C.PositionIndex >= 0 && static_cast<size_t>(C.PositionIndex) < Positions;
        if (Whole) Triangle.Corners.push_back(Object.Positions[static_cast<size_t>(C.PositionIndex)]);
      }
      if (!Whole || !PolygonNormal(Triangle.Corners, Triangle.Normal)) continue;
      for (const TZelvo3D_Vector& P : Triangle.Corners) FScale = std::max(FScale, MaxAbs(P));
      FTriangles.push_back(std::move(Triangle));
    }
  }
  for (TTriangle& T : FTriangles) {
    const float* Corner[3] = {&T.Corners[0].x, &T.Corners[1].x, &T.Corners[2].x};
    double Min[3], Max[3], Diagonal = 0;
    for (int A = 0; A < 3; ++A) {
      Min[A] = std::min({Corner[0][A], Corner[1][A], Corner[2][A]});
      Max[A] = std::max({Corner[0][A], Corner[1][A], Corner[2][A]});
      Diagonal += (Max[A] - Min[A]) * (Max[A] - Min[A]);
    }
    const double Margin = BoxWidening * std::sqrt(Diagonal) + RelError * FScale;
    for (int A = 0; A < 3; ++A) {
      T.Box.Min[A] = static_cast<float>(Min[A] - Margin);
      T.Box.Max[A] = static_cast<float>(Max[A] + Margin);
    }
  }
  if (!FTriangles.empty()) BuildNode(0, static_cast<int>(FTriangles.size()));
}

int TZelvo3D_Occluders::BuildNode(int First, int Count) {
  const int Index = static_cast<int>(FNodes.size());
  FNodes.push_back({});
  TNode Node{};
  const auto Begin = FTriangles.begin() + First, End = Begin + Count;
  float CentreMin[3], CentreMax[3];
  for (int A = 0; A < 3; ++A) {
    Node.Box.Min[A] = Node.NormalMin[A] = CentreMin[A] = std::numeric_limits<float>::max();
    Node.Box.Max[A] = Node.NormalMax[A] = CentreMax[A] = std::numeric_limits<float>::lowest();
  }
  Node.Object = Begin->Object;
  for (auto T = Begin; T != End; ++T) {
    if (T->Object != Node.Object) Node.Object = -1;
    for (int A = 0; A < 3; ++A) {
      Node.Box.Min[A] = std::min(Node.Box.Min[A], T->Box.Min[A]);
      Node.Box.Max[A] = std::max(Node.Box.Max[A], T->Box.Max[A]);
      Node.NormalMin[A] = std::min(Node.NormalMin[A], T->Normal[A]);
      Node.NormalMax[A] = std::max(Node.NormalMax[A], T->Normal[A]);
      const float Centre = (T->Box.Min[A] + T->Box.Max[A]) / 2;
      CentreMin[A] = std::min(CentreMin[A], Centre);
      CentreMax[A] = std::max(CentreMax[A], Centre);
    }
  }
  if (Count <= LeafSize) {
    Node.First = First;
    Node.Count = Count;
    FNodes[static_cast<size_t>(Index)] = Node;
    return Index;
  }
  int Axis = 0;
  for (int A = 1; A < 3; ++A)
    if (CentreMax[A] - CentreMin[A] > CentreMax[Axis] - CentreMin[Axis]) Axis = A;
  const int Half = Count / 2;
  std::nth_element(Begin, Begin + Half, End, [Axis](const TTriangle& L, const TTriangle& R) {
    return L.Box.Min[Axis] + L.Box.Max[Axis] < R.Box.Min[Axis] + R.Box.Max[Axis];
  });
  BuildNode(First, Half);
  Node.First = BuildNode(First + Half, Count - Half);
  Node.Count = 0;
  FNodes[static_cast<size_t>(Index)] = Node;
  return Index;
}

bool TZelvo3D_Occluders::NodeMayBlock(const TNode& Node, const TQuery& Q) const {
  if (Node.Object != -1 && Node.Object == Q.SkipObject) return false;
  // The range of N . Dir over the node's normals decides whether t is bounded.
  double Low = 0, High = 0;
  for (int A = 0; A < 3; ++A) {
    const double P = Node.NormalMin[A] * Q.Dir[A], R = Node.NormalMax[A] * Q.Dir[A];
    Low += std::min(P, R);
    High += std::max(P, R);
  }
  const bool Grazing = Low <= Q.MinSlope && High >= -Q.MinSlope;
  const double Inf = std::numeric_limits<double>::infinity();
  return Grazing ? LineMeetsBox(Q.Origin, Q.Dir, -Inf, Inf, Node.Box.Min, Node.Box.Max)
                 : LineMeetsBox(Q.Origin, Q.Dir, -Q.Pad, Q.Length + Q.Pad, Node.Box.Min, Node.Box.Max);
}

bool TZelvo3D_Occluders::TriangleBlocks(const TTriangle& T, const TQuery& Q) const {
  if (T.Object == Q.SkipObject) return false;
  const double Slope = T.Normal[0] * Q.Dir[0] + T.Normal[1] * Q.Dir[1] + T.Normal[2] * Q.Dir[2];
  const double Inf = std::numeric_limits<double>::infinity();
  const bool Grazing = std::fabs(Slope) <= Q.MinSlope;
  if (!LineMeetsBox(Q.Origin, Q.Dir, Grazing ? -Inf : -Q.Pad, Grazing ? Inf : Q.Length + Q.Pad, T.Box.Min, T.Box.Max))
    return false;
  return SegmentHitsPolygon(T.Corners, Q.Segment, 3);
}

bool TZelvo3D_Occluders::Blocks(const TZelvo3D_Vector& From, const TZelvo3D_Vector& To, int SkipObject) const {
  // SegmentHitsPolygon never reports a hit for a segment with a non-finite end or of no length.
  if (FNodes.empty() || !Finite(From) || !Finite(To)) return false;
  TQuery Q{{From, To}, {From.x, From.y, From.z}, {}, 0, 0, 0, SkipObject};
  const double D[3] = {double(To.x) - From.x, double(To.y) - From.y, double(To.z) - From.z};
  Q.Length = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
  if (Q.Length == 0) return false;
  for (int A = 0; A < 3; ++A) Q.Dir[A] = D[A] / Q.Length;
  const double Scale = std::max<double>({FScale, MaxAbs(From), MaxAbs(To)});
  Q.Pad = BoxWidening * Q.Length + RelError * Scale;
  Q.MinSlope = (RelError * Q.Length + 2 * RelError * Scale) / Q.Pad + 2 * RelError;
  int Stack[64];
  int Depth = 0;
  Stack[Depth++] = 0;
  while (Depth > 0) {
    const TNode& Node = FNodes[static_cast<size_t>(Stack[--Depth])];
    if (!NodeMayBlock(Node, Q)) continue;
    if (Node.Count > 0) {
      for (int I = Node.First; I < Node.First + Node.Count; ++I)
        if (TriangleBlocks(FTriangles[static_cast<size_t>(I)], Q)) return true;
      continue;
    }
    const int Self = static_cast<int>(&Node - FNodes.data());
    Stack[Depth++] = Node.First;
    Stack[Depth++] = Self + 1;
  }
  return false;
}

}  // namespace zelvo
