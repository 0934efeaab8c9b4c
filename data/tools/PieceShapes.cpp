#include "PieceShapes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zelvo::datatools {

namespace {

Vec3 Radial(double Angle) { return {std::cos(Angle), 0, std::sin(Angle)}; }

void AddArc(std::vector<ProfilePoint>& P, double CentreH, double Radius, double FromDeg, double ToDeg,
            int Steps) {
  for (int I = 0; I <= Steps; ++I) {
    const double A = (FromDeg + (ToDeg - FromDeg) * I / Steps) * Pi / 180.0;
    double R = Radius * std::cos(A);
    if (std::fabs(R) < 1e-9 || (I == Steps && ToDeg >= 90.0)) R = 0;
    P.push_back({R, CentreH + Radius * std::sin(A), false});
  }
}

// The turned foot shared by every piece: a flat bottom, a rounded plinth and the start of the stem.
std::vector<ProfilePoint> Foot(double R, double Scale) {
  const double S = Scale;
  return {{0, 0, true},
          {R, 0, true},
          {R, 0.34 * S},
          {R - 0.17 * S, 0.6 * S},
          {R - 0.5 * S, 0.79 * S},
          {R - 0.6 * S, 1.0 * S},
          {R - 0.98 * S, 1.27 * S},
          {R - 1.22 * S, 1.58 * S}};
}

void Collar(std::vector<ProfilePoint>& P, double R, double H) {
  P.push_back({R - 0.1, H, true});
  P.push_back({R, H + 0.15});
  P.push_back({R - 0.1, H + 0.3});
  P.push_back({R - 0.6, H + 0.4, true});
}

int Steps(int Detail, int Fine) { return std::max(2, Detail == 0 ? Fine : Detail == 1 ? Fine / 2 : Fine / 3); }

int Segments(int Detail) { return Detail == 0 ? 24 : Detail == 1 ? 14 : 8; }

std::vector<ProfilePoint> PawnProfile(int Detail) {
  std::vector<ProfilePoint> P = Foot(2.6, 0.92);
  P.push_back({1.08, 2.85});
  Collar(P, 1.6, 3.0);
  P.push_back({0.82, 3.55});
  AddArc(P, 4.6, 1.2, -58, 90, Steps(Detail, 10));
  return P;
}

std::vector<ProfilePoint> RookProfile() {
  std::vector<ProfilePoint> P = Foot(2.9, 1.0);
  P.push_back({1.62, 3.4});
  P.push_back({1.68, 4.35});
  P.push_back({1.95, 4.68});
  P.push_back({2.15, 4.9, true});
  P.push_back({2.15, 5.2, true});
  return P;
}

std::vector<ProfilePoint> KnightFootProfile() {
  std::vector<ProfilePoint> P = Foot(2.9, 1.0);
  P.push_back({1.75, 1.72, true});
  P.push_back({0, 1.72});
  return P;
}

constexpr double MitreBase = 5.7, MitreHeight = 2.38;

std::vector<ProfilePoint> BishopProfile(int Detail) {
  std::vector<ProfilePoint> P = Foot(2.8, 0.95);
  P.push_back({1.25, 3.6});
  P.push_back({1.0, 4.85});
  Collar(P, 1.6, 5.0);
  P.push_back({0.8, 5.58});
  const int N = Steps(Detail, 24);
  for (int I = 0; I <= N; ++I) {
    const double T = 0.96 * I / N;
    const double R = 1.45 * std::pow(std::sin(Pi * (0.12 + 0.88 * T)), 0.9);
    P.push_back({std::max(R, 0.12), MitreBase + MitreHeight * T});
  }
  AddArc(P, 8.42, 0.38, -68, 90, Steps(Detail, 6));
  return P;
}

constexpr int QueenRimOuter = 0, QueenRimInner = 1;  // offsets from the rim's first point

std::vector<ProfilePoint> QueenProfile(int Detail, int& RimIndex) {
  std::vector<ProfilePoint> P = Foot(3.1, 1.05);
  P.push_back({1.35, 4.2});
  P.push_back({1.1, 6.0});
  Collar(P, 1.85, 6.15);
  P.push_back({1.0, 6.8});
  P.push_back({1.08, 7.05});
  P.push_back({1.32, 7.6});
  P.push_back({1.7, 8.15});
  RimIndex = static_cast<int>(P.size());
  P.push_back({1.98, 8.55, true});
  P.push_back({1.76, 8.62, true});
  P.push_back({1.35, 8.45, true});
  P.push_back({0.95, 8.72});
  P.push_back({0.5, 9.0});
  AddArc(P, 9.48, 0.5, -53, 90, Steps(Detail, 8));
  return P;
}

std::vector<ProfilePoint> KingProfile() {
  std::vector<ProfilePoint> P = Foot(3.2, 1.08);
  P.push_back({1.45, 4.5});
  P.push_back({1.2, 6.5});
  Collar(P, 2.0, 6.65);
  P.push_back({1.1, 7.3});
  P.push_back({1.2, 7.5});
  P.push_back({1.5, 8.2});
  P.push_back({1.88, 8.8, true});
  P.push_back({1.88, 9.05, true});
  P.push_back({1.45, 9.17});
  P.push_back({0.9, 9.36});
  P.push_back({0.45, 9.46, true});
  P.push_back({0, 9.5});
  return P;
}

// The rook's battlement: an open ring of six merlons on the tower, with a floor inside.
Object Battlement(int Detail) {
  const double ROut = 2.15, RIn = 1.55, HBottom = 5.2, HGap = 6.3, HTop = 7.0, HFloor = 6.0;
  const int Merlons = 6, Sections = 2 * Merlons;
  const int Sub = Detail == 0 ? 3 : Detail == 1 ? 2 : 1;
  Object O;
  auto Top = [&](int S) { return S % 2 == 0 ? HTop : HGap; };
  for (int S = 0; S < Sections; ++S) {
    const double A0 = 2 * Pi * S / Sections, A1 = 2 * Pi * (S + 1) / Sections;
    const double H = Top(S);
    std::vector<int> OutLow, OutHigh, InLow, InHigh, TopOut, TopIn;
    for (int K = 0; K <= Sub; ++K) {
      const double A = A0 + (A1 - A0) * K / Sub;
      const Vec3 D = Radial(A);
      OutLow.push_back(O.AddPosition({D.x * ROut, HBottom, D.z * ROut}));
      OutHigh.push_back(O.AddPosition({D.x * ROut, H, D.z * ROut}));
      InLow.push_back(O.AddPosition({D.x * RIn, HFloor, D.z * RIn}));
      InHigh.push_back(O.AddPosition({D.x * RIn, H, D.z * RIn}));
      TopOut.push_back(O.AddPosition({D.x * ROut, H, D.z * ROut}));
      TopIn.push_back(O.AddPosition({D.x * RIn, H, D.z * RIn}));
    }
    for (int K = 0; K < Sub; ++K) {
      const double U0 = double(S * Sub + K) / (Sections * Sub), U1 = double(S * Sub + K + 1) / (Sections * Sub);
      const Vec3 Mid = Radial(A0 + (A1 - A0) * (K + 0.5) / Sub);
      const double VLow = 1 - HBottom / HTop, VHigh = 1 - H / HTop;
      O.AddQuad({OutLow[K], U0, VLow}, {OutLow[K + 1], U1, VLow}, {OutHigh[K + 1], U1, VHigh},
                {OutHigh[K], U0, VHigh}, Mid);
      O.AddQuad({InLow[K], U0, 1 - HFloor / HTop}, {InLow[K + 1], U1, 1 - HFloor / HTop},
                {InHigh[K + 1], U1, VHigh}, {InHigh[K], U0, VHigh}, Mid * -1);
      O.AddQuad({TopOut[K], U0, 0.02}, {TopOut[K + 1], U1, 0.02}, {TopIn[K + 1], U1, 0.1},
                {TopIn[K], U0, 0.1}, {0, 1, 0});
    }
    // The wall where a merlon meets the gap after it faces into the gap.
    const Vec3 D = Radial(A1);
    const Vec3 Tangent{-std::sin(A1), 0, std::cos(A1)};
    const Vec3 Facing = S % 2 == 0 ? Tangent : Tangent * -1;
    const int A = O.AddPosition({D.x * RIn, HGap, D.z * RIn});
    const int B = O.AddPosition({D.x * ROut, HGap, D.z * ROut});
    const int C = O.AddPosition({D.x * ROut, HTop, D.z * ROut});
    const int E = O.AddPosition({D.x * RIn, HTop, D.z * RIn});
    O.AddQuad({A, 0.3, 0.1}, {B, 0.4, 0.1}, {C, 0.4, 0.0}, {E, 0.3, 0.0}, Facing);
  }
  // Floor of the battlement.
  const int Centre = O.AddPosition({0, HFloor, 0});
  const int N = Sections * Sub;
  std::vector<int> Rim;
  for (int K = 0; K < N; ++K) {
    const Vec3 D = Radial(2 * Pi * K / N);
    Rim.push_back(O.AddPosition({D.x * RIn, HFloor, D.z * RIn}));
  }
  for (int K = 0; K < N; ++K) {
    const Vec3 D0 = Radial(2 * Pi * K / N), D1 = Radial(2 * Pi * (K + 1) / N);
    O.AddTriangle({Centre, 0.5, 0.5}, {Rim[K], 0.5 + 0.4 * D0.x, 0.5 + 0.4 * D0.z},
                  {Rim[(K + 1) % N], 0.5 + 0.4 * D1.x, 0.5 + 0.4 * D1.z}, {0, 1, 0});
  }
  return O;
}

// The slanted cut of the bishop's mitre: a groove from one side to just past the axis.
void CutMitre(Object& O) {
  const Vec3 Centre{0, MitreBase + 1.45, 0};
  const Vec3 N = [] {
    const Vec3 V{-0.62, 1.0, 0};
    return V * (1.0 / Length(V));
  }();
  const double HalfWidth = 0.3, Depth = 0.5;
  O.Transform([&](Vec3 P) {
    if (P.y < MitreBase + 0.2 || P.y > MitreBase + MitreHeight) return P;
    const double D = std::fabs(Dot(N, P - Centre));
    if (D >= HalfWidth) return P;
    // The groove runs out softly past the axis on the far side.
    const double Side = std::clamp((0.35 - P.x) / 0.7, 0.0, 1.0);
    const double C = std::cos(Pi / 2 * D / HalfWidth);
    const double K = 1 - Depth * C * C * Side;
    return Vec3{P.x * K, P.y, P.z * K};
  });
}

// The knight's head, side view: forward is +x of this outline, up is +y from the top of the foot.
std::vector<Point2> KnightHeadOutline() {
  return {{-1.9, 0.0}, {1.95, 0.0}, {2.15, 0.8}, {1.75, 1.85}, {1.95, 2.45}, {3.15, 2.6},
          {3.6, 2.95}, {3.62, 3.55}, {3.05, 3.95}, {1.85, 4.7}, {1.55, 5.35}, {1.15, 6.0},
          {0.7, 5.3},  {-0.35, 5.05}, {-1.35, 4.3}, {-2.0, 3.1}, {-2.3, 1.6}, {-2.2, 0.45}};
}

constexpr double KnightHeadBase = 1.6, KnightHeadShift = 0.55;

// Half the head's thickness: fullest at the neck, thinner toward the muzzle and the ears.
double KnightHalfWidth(Point2 P) {
  return 1.2 - 0.12 * std::max(0.0, P.x - 0.8) - 0.35 * std::max(0.0, P.y - 4.6);
}

Object KnightHead() {
  const std::vector<Point2> Outline = KnightHeadOutline();
  const size_t N = Outline.size();
  auto Model = [](Point2 P, double Z) {
    // The head looks toward -x of the model.
    return Vec3{-(P.x - KnightHeadShift), KnightHeadBase + P.y, Z};
  };
  double MinX = 1e9, MaxX = -1e9, MaxY = 0;
  for (Point2 P : Outline) {
    MinX = std::min(MinX, P.x);
    MaxX = std::max(MaxX, P.x);
    MaxY = std::max(MaxY, P.y);
  }
  auto U = [&](Point2 P) { return (P.x - MinX) / (MaxX - MinX); };
  auto V = [&](Point2 P) { return 1 - P.y / MaxY; };
  Object O;
  const std::vector<int> Tris = Triangulate(Outline);
  for (int Side : {1, -1}) {
    std::vector<int> Cap;
    for (Point2 P : Outline) Cap.push_back(O.AddPosition(Model(P, Side * KnightHalfWidth(P))));
    for (size_t T = 0; T < Tris.size(); T += 3) {
      const Point2 A = Outline[Tris[T]], B = Outline[Tris[T + 1]], C = Outline[Tris[T + 2]];
      O.AddTriangle({Cap[Tris[T]], U(A), V(A)}, {Cap[Tris[T + 1]], U(B), V(B)}, {Cap[Tris[T + 2]], U(C), V(C)},
                    {0, 0, double(Side)});
    }
  }
  // The walls round the outline; corners sharper than about 50 degrees get their own positions.
  std::vector<bool> Sharp(N);
  for (size_t K = 0; K < N; ++K) {
    const Point2 P = Outline[(K + N - 1) % N], Q = Outline[K], R = Outline[(K + 1) % N];
    const double Ax = Q.x - P.x, Ay = Q.y - P.y, Bx = R.x - Q.x, By = R.y - Q.y;
    const double Cos = (Ax * Bx + Ay * By) / std::hypot(Ax, Ay) / std::hypot(Bx, By);
    Sharp[K] = Cos < 0.64;
  }
  std::vector<int> Front(N), Back(N);
  for (size_t K = 0; K < N; ++K) {
    Front[K] = O.AddPosition(Model(Outline[K], KnightHalfWidth(Outline[K])));
    Back[K] = O.AddPosition(Model(Outline[K], -KnightHalfWidth(Outline[K])));
  }
  double Along = 0, Total = 0;
  for (size_t K = 0; K < N; ++K) {
    const Point2 A = Outline[K], B = Outline[(K + 1) % N];
    Total += std::hypot(B.x - A.x, B.y - A.y);
  }
  for (size_t K = 0; K < N; ++K) {
    const size_t L = (K + 1) % N;
    const Point2 A = Outline[K], B = Outline[L];
    const double Step = std::hypot(B.x - A.x, B.y - A.y);
    const double U0 = Along / Total, U1 = (Along + Step) / Total;
    Along += Step;
    // Outward normal of a counter-clockwise outline, in model axes.
    const Vec3 Out{-(B.y - A.y), -(B.x - A.x), 0};
    auto Own = [&](size_t I, bool IsFront) {
      return O.AddPosition(Model(Outline[I], (IsFront ? 1 : -1) * KnightHalfWidth(Outline[I])));
    };
    const int FA = Sharp[K] ? Own(K, true) : Front[K], BA = Sharp[K] ? Own(K, false) : Back[K];
    const int FB = Sharp[L] ? Own(L, true) : Front[L], BB = Sharp[L] ? Own(L, false) : Back[L];
    O.AddQuad({FA, U0, 0.2}, {FB, U1, 0.2}, {BB, U1, 0.8}, {BA, U0, 0.8}, Out);
  }
  return O;
}

Object KingCross() {
  Object O = Box({-0.28, 9.4, -0.21}, {0.28, 11.0, 0.21});
  O.Append(Box({-0.82, 10.02, -0.2}, {0.82, 10.5, 0.2}));
  return O;
}

std::vector<Point2> MirroredProfile(const std::vector<ProfilePoint>& Profile) {
  std::vector<Point2> Right, Poly;
  for (const ProfilePoint& P : Profile) Right.push_back({P.R, P.H});
  for (Point2 P : Right) Poly.push_back(P);
  for (auto I = Right.rbegin(); I != Right.rend(); ++I) Poly.push_back({-I->x, I->y});
  return Poly;
}

}  // namespace

std::string PieceName(PieceKind Kind) {
  switch (Kind) {
    case PieceKind::Pawn: return "Pawn";
    case PieceKind::Rook: return "Rook";
    case PieceKind::Knight: return "Knight";
    case PieceKind::Bishop: return "Bishop";
    case PieceKind::Queen: return "Queen";
    case PieceKind::King: return "King";
  }
  throw std::logic_error("no such piece");
}

double PieceHeight(PieceKind Kind) {
  switch (Kind) {
    case PieceKind::Pawn: return 5.8;
    case PieceKind::Rook: return 7.0;
    case PieceKind::Knight: return KnightHeadBase + 6.0;
    case PieceKind::Bishop: return 8.8;
    case PieceKind::Queen: return 9.98;
    case PieceKind::King: return 11.0;
  }
  throw std::logic_error("no such piece");
}

Object BuildPiece(PieceKind Kind, int Detail) {
  const int N = Segments(Detail);
  switch (Kind) {
    case PieceKind::Pawn: return Lathe(PawnProfile(Detail), N);
    case PieceKind::Rook: {
      Object O = Lathe(RookProfile(), N);
      O.Append(Battlement(Detail));
      return O;
    }
    case PieceKind::Knight: {
      Object O = Lathe(KnightFootProfile(), N);
      O.Append(KnightHead());
      return O;
    }
    case PieceKind::Bishop: {
      Object O = Lathe(BishopProfile(Detail), Detail == 0 ? 36 : N);
      if (Detail < 2) CutMitre(O);
      return O;
    }
    case PieceKind::Queen: {
      int Rim = 0;
      const std::vector<ProfilePoint> P = QueenProfile(Detail, Rim);
      const LatheRise Rise{{Rim + QueenRimOuter, Rim + QueenRimInner}, 0.55, 8};
      return Lathe(P, Detail == 0 ? 32 : Detail == 1 ? 16 : 8, &Rise);
    }
    case PieceKind::King: {
      Object O = Lathe(KingProfile(), N);
      O.Append(KingCross());
      return O;
    }
  }
  throw std::logic_error("no such piece");
}

std::vector<std::vector<Point2>> PieceSilhouette(PieceKind Kind) {
  std::vector<std::vector<Point2>> S;
  switch (Kind) {
    case PieceKind::Pawn: S.push_back(MirroredProfile(PawnProfile(0))); break;
    case PieceKind::Rook: {
      S.push_back(MirroredProfile(RookProfile()));
      S.push_back({{-2.15, 5.1}, {2.15, 5.1}, {2.15, 6.3}, {-2.15, 6.3}});
      for (double X : {-2.15, -0.35, 1.45}) S.push_back({{X, 6.2}, {X + 0.7, 6.2}, {X + 0.7, 7.0}, {X, 7.0}});
      break;
    }
    case PieceKind::Knight: {
      S.push_back(MirroredProfile(KnightFootProfile()));
      std::vector<Point2> Head;
      for (Point2 P : KnightHeadOutline()) Head.push_back({P.x - KnightHeadShift, P.y + KnightHeadBase});
      S.push_back(Head);
      break;
    }
    case PieceKind::Bishop: S.push_back(MirroredProfile(BishopProfile(0))); break;
    case PieceKind::Queen: {
      int Rim = 0;
      S.push_back(MirroredProfile(QueenProfile(0, Rim)));
      for (int K = -2; K <= 2; ++K) {
        const double X = K * 0.85;
        S.push_back({{X - 0.35, 8.5}, {X + 0.35, 8.5}, {X, 9.1}});
      }
      break;
    }
    case PieceKind::King:
      S.push_back(MirroredProfile(KingProfile()));
      S.push_back({{-0.28, 9.4}, {0.28, 9.4}, {0.28, 11.0}, {-0.28, 11.0}});
      S.push_back({{-0.82, 10.02}, {0.82, 10.02}, {0.82, 10.5}, {-0.82, 10.5}});
      break;
  }
  return S;
}

Object Lathe(const std::vector<ProfilePoint>& Profile, int Segments, const LatheRise* Rise) {
  Object O;
  const size_t Count = Profile.size();
  auto RiseAt = [&](size_t I, double Angle) {
    if (!Rise || std::find(Rise->Points.begin(), Rise->Points.end(), static_cast<int>(I)) == Rise->Points.end())
      return 0.0;
    const double Phase = std::fmod(Angle * Rise->Waves / (2 * Pi), 1.0);
    return Rise->Amplitude * (1 - std::fabs(Phase * 2 - 1));
  };
  // Rings of positions: the one a segment leaves from (Above) and the one it arrives at (Below);
  // they differ only at sharp points. A point on the axis is one pole position.
  struct Ring {
    std::vector<int> Below, Above;
    bool Pole = false;
  };
  std::vector<Ring> Rings(Count);
  auto MakeRing = [&](size_t I) {
    std::vector<int> R;
    for (int J = 0; J < Segments; ++J) {
      const double A = 2 * Pi * J / Segments;
      const Vec3 D = Radial(A);
      R.push_back(O.AddPosition({D.x * Profile[I].R, Profile[I].H + RiseAt(I, A), D.z * Profile[I].R}));
    }
    return R;
  };
  for (size_t I = 0; I < Count; ++I) {
    if (Profile[I].R < 1e-9) {
      Rings[I].Pole = true;
      const int P = O.AddPosition({0, Profile[I].H, 0});
      Rings[I].Below.assign(Segments, P);
      Rings[I].Above = Rings[I].Below;
      continue;
    }
    Rings[I].Below = MakeRing(I);
    Rings[I].Above = Profile[I].Sharp ? MakeRing(I) : Rings[I].Below;
  }
  std::vector<double> Arc(Count, 0.0);
  for (size_t I = 1; I < Count; ++I)
    Arc[I] = Arc[I - 1] + std::hypot(Profile[I].R - Profile[I - 1].R, Profile[I].H - Profile[I - 1].H);
  const double Total = Arc.back() > 0 ? Arc.back() : 1;
  for (size_t I = 0; I + 1 < Count; ++I) {
    const ProfilePoint& A = Profile[I];
    const ProfilePoint& B = Profile[I + 1];
    if (Rings[I].Pole && Rings[I + 1].Pole) continue;
    const double DR = B.R - A.R, DH = B.H - A.H;
    const double V0 = 1 - Arc[I] / Total, V1 = 1 - Arc[I + 1] / Total;
    for (int J = 0; J < Segments; ++J) {
      const int K = (J + 1) % Segments;
      const double U0 = double(J) / Segments, U1 = double(J + 1) / Segments;
      const Vec3 Mid = Radial(2 * Pi * (J + 0.5) / Segments);
      const Vec3 Out = Mid * DH + Vec3{0, -DR, 0};
      const Corner A0{Rings[I].Above[J], Rings[I].Pole ? (U0 + U1) / 2 : U0, V0};
      const Corner A1{Rings[I].Above[K], U1, V0};
      const Corner B0{Rings[I + 1].Below[J], U0, V1};
      const Corner B1{Rings[I + 1].Below[K], Rings[I + 1].Pole ? (U0 + U1) / 2 : U1, V1};
      if (Rings[I].Pole) {
        O.AddTriangle(A0, B0, B1, Out);
      } else if (Rings[I + 1].Pole) {
        O.AddTriangle(A0, A1, B1, Out);
      } else {
        O.AddQuad(A0, A1, B1, B0, Out);
      }
    }
  }
  return O;
}

Object Box(Vec3 Min, Vec3 Max) {
  Object O;
  struct Face {
    Vec3 Normal;
    int Axis;  // the axis the face is perpendicular to
    bool High;
  };
  const Face Faces[] = {{{1, 0, 0}, 0, true},  {{-1, 0, 0}, 0, false}, {{0, 1, 0}, 1, true},
                        {{0, -1, 0}, 1, false}, {{0, 0, 1}, 2, true},  {{0, 0, -1}, 2, false}};
  for (const Face& F : Faces) {
    const int A1 = (F.Axis + 1) % 3, A2 = (F.Axis + 2) % 3;
    int Index[4];
    const double S[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int K = 0; K < 4; ++K) {
      double C[3];
      const double Lo[3] = {Min.x, Min.y, Min.z}, Hi[3] = {Max.x, Max.y, Max.z};
      C[F.Axis] = F.High ? Hi[F.Axis] : Lo[F.Axis];
      C[A1] = S[K][0] ? Hi[A1] : Lo[A1];
      C[A2] = S[K][1] ? Hi[A2] : Lo[A2];
      Index[K] = O.AddPosition({C[0], C[1], C[2]});
    }
    O.AddQuad({Index[0], 0, 1}, {Index[1], 1, 1}, {Index[2], 1, 0}, {Index[3], 0, 0}, F.Normal);
  }
  return O;
}

std::vector<int> Triangulate(const std::vector<Point2>& Polygon) {
  std::vector<int> Left(Polygon.size());
  for (size_t I = 0; I < Left.size(); ++I) Left[I] = static_cast<int>(I);
  auto Cross2 = [](Point2 A, Point2 B, Point2 C) { return (B.x - A.x) * (C.y - A.y) - (B.y - A.y) * (C.x - A.x); };
  auto Inside = [&](Point2 P, Point2 A, Point2 B, Point2 C) {
    return Cross2(A, B, P) > 0 && Cross2(B, C, P) > 0 && Cross2(C, A, P) > 0;
  };
  std::vector<int> Out;
  while (Left.size() > 3) {
    bool Clipped = false;
    for (size_t I = 0; I < Left.size(); ++I) {
      const int Ia = Left[(I + Left.size() - 1) % Left.size()], Ib = Left[I], Ic = Left[(I + 1) % Left.size()];
      const Point2 A = Polygon[Ia], B = Polygon[Ib], C = Polygon[Ic];
      if (Cross2(A, B, C) <= 0) continue;  // reflex corner
      bool Ear = true;
      for (int J : Left)
        if (J != Ia && J != Ib && J != Ic && Inside(Polygon[J], A, B, C)) Ear = false;
      if (!Ear) continue;
      Out.insert(Out.end(), {Ia, Ib, Ic});
      Left.erase(Left.begin() + static_cast<long>(I));
      Clipped = true;
      break;
    }
    if (!Clipped) throw std::runtime_error("outline is not a simple counter-clockwise polygon");
  }
  Out.insert(Out.end(), {Left[0], Left[1], Left[2]});
  return Out;
}

}  // namespace zelvo::datatools
