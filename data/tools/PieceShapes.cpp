#include "PieceShapes.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace zelvo::datatools {

namespace {

Vec3 Radial(double Angle) { return {std::cos(Angle), 0, std::sin(Angle)}; }

double InBand(TextureBand B, double T) { return B.Low + (B.High - B.Low) * T; }

// Moves every V of O from 0..1 into the band.
void IntoBand(Object& O, TextureBand B) {
  for (Triangle& T : O.Triangles)
    for (Corner& C : T.C) C.V = InBand(B, std::clamp(C.V, 0.0, 1.0));
}

// Marks the stretches from the points at From to To - 1 as trim.
void TrimPoints(std::vector<ProfilePoint>& P, size_t From, size_t To) {
  for (size_t I = From; I < To; ++I) P[I].Trim = true;
}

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
// The plinth's round-over is trim: seen from above, a ring that parts the piece from its square.
std::vector<ProfilePoint> Foot(double R, double Scale) {
  const double S = Scale;
  return {{0, 0, true},
          {R, 0, true},
          {R, 0.34 * S, false, true},
          {R - 0.17 * S, 0.6 * S, false, true},
          {R - 0.5 * S, 0.79 * S},
          {R - 0.6 * S, 1.0 * S},
          {R - 0.98 * S, 1.27 * S},
          {R - 1.22 * S, 1.58 * S}};
}

// A trim ring round the stem, of radius R at height H; its top is flat, so that it shows from above.
void Collar(std::vector<ProfilePoint>& P, double R, double H) {
  P.push_back({R - 0.1, H, true, true});
  P.push_back({R, H + 0.15, false, true});
  P.push_back({R - 0.1, H + 0.3, false, true});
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
  Collar(P, 1.75, 5.0);
  P.push_back({0.8, 5.58});
  const int N = Steps(Detail, 24);
  for (int I = 0; I <= N; ++I) {
    const double T = 0.96 * I / N;
    const double R = 1.45 * std::pow(std::sin(Pi * (0.12 + 0.88 * T)), 0.9);
    P.push_back({std::max(R, 0.12), MitreBase + MitreHeight * T});
  }
  // The finial: a trim bead that marks the mitre's point from above.
  const size_t Finial = P.size();
  AddArc(P, 8.47, 0.44, -68, 90, Steps(Detail, 6));
  TrimPoints(P, Finial, P.size() - 1);
  return P;
}

constexpr int QueenRimOuter = 0, QueenRimInner = 1;  // offsets from the rim's first point
constexpr double QueenRimHeight = 8.55, QueenPointRise = 0.75;

std::vector<ProfilePoint> QueenProfile(int Detail, int& RimIndex) {
  std::vector<ProfilePoint> P = Foot(3.1, 1.05);
  P.push_back({1.35, 4.2});
  P.push_back({1.1, 6.0});
  Collar(P, 1.85, 6.15);
  P.push_back({1.0, 6.8});
  P.push_back({1.08, 7.05});
  P.push_back({1.32, 7.6});
  // The coronet is trim: from above a ring of points round a dark dome and a trim ball.
  P.push_back({1.7, 8.15, false, true});
  RimIndex = static_cast<int>(P.size());
  P.push_back({1.98, QueenRimHeight, true, true});
  P.push_back({1.76, QueenRimHeight + 0.07, true, true});
  P.push_back({1.35, 8.45, true});
  P.push_back({0.95, 8.72});
  P.push_back({0.5, 9.0});
  const size_t Ball = P.size();
  AddArc(P, 9.48, 0.5, -53, 90, Steps(Detail, 8));
  TrimPoints(P, Ball, P.size() - 1);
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
  // A trim band round the crown and its edge; the cap inside stays dark under the cross.
  P.push_back({1.88, 8.8, true, true});
  P.push_back({1.88, 9.05, true, true});
  P.push_back({1.45, 9.17});
  P.push_back({0.9, 9.36});
  P.push_back({0.45, 9.46, true});
  P.push_back({0, 9.5});
  return P;
}

// The rook's battlement: an open ring of six merlons on the tower, with a floor inside. The
// merlons' tops are trim, so that the ring of them shows from above.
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
      const double VLow = InBand(BodyBand, 1 - HBottom / HTop), VHigh = InBand(BodyBand, 1 - H / HTop);
      const double VFloor = InBand(BodyBand, 1 - HFloor / HTop);
      O.AddQuad({OutLow[K], U0, VLow}, {OutLow[K + 1], U1, VLow}, {OutHigh[K + 1], U1, VHigh},
                {OutHigh[K], U0, VHigh}, Mid);
      O.AddQuad({InLow[K], U0, VFloor}, {InLow[K + 1], U1, VFloor}, {InHigh[K + 1], U1, VHigh},
                {InHigh[K], U0, VHigh}, Mid * -1);
      O.AddQuad({TopOut[K], U0, TrimBand.Low}, {TopOut[K + 1], U1, TrimBand.Low}, {TopIn[K + 1], U1, TrimBand.High},
                {TopIn[K], U0, TrimBand.High}, {0, 1, 0});
    }
    // The wall where a merlon meets the gap after it faces into the gap.
    const Vec3 D = Radial(A1);
    const Vec3 Tangent{-std::sin(A1), 0, std::cos(A1)};
    const Vec3 Facing = S % 2 == 0 ? Tangent : Tangent * -1;
    const int A = O.AddPosition({D.x * RIn, HGap, D.z * RIn});
    const int B = O.AddPosition({D.x * ROut, HGap, D.z * ROut});
    const int C = O.AddPosition({D.x * ROut, HTop, D.z * ROut});
    const int E = O.AddPosition({D.x * RIn, HTop, D.z * RIn});
    const double V0 = InBand(BodyBand, 0.1), V1 = InBand(BodyBand, 0.0);
    O.AddQuad({A, 0.3, V0}, {B, 0.4, V0}, {C, 0.4, V1}, {E, 0.3, V1}, Facing);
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
    O.AddTriangle({Centre, 0.5, InBand(BodyBand, 0.5)}, {Rim[K], 0.5 + 0.4 * D0.x, InBand(BodyBand, 0.5 + 0.4 * D0.z)},
                  {Rim[(K + 1) % N], 0.5 + 0.4 * D1.x, InBand(BodyBand, 0.5 + 0.4 * D1.z)}, {0, 1, 0});
  }
  return O;
}

// The slanted cut of the bishop's mitre: a groove from one side to just past the axis, lined with
// trim, so that it shows as a slash across the mitre from above and as a notch from the side.
void CutMitre(Object& O) {
  const Vec3 Centre{0, MitreBase + 1.45, 0};
  const Vec3 N = [] {
    const Vec3 V{-0.62, 1.0, 0};
    return V * (1.0 / Length(V));
  }();
  const double HalfWidth = 0.4, Depth = 0.55;
  // The lining: within 0.32 of the groove's middle, up to x = 0.3.
  const double Lining = 0.32, LiningEnd = 0.3;
  // Where each position lies against the lining's edge: below 1 inside, above 1 outside, rising
  // evenly with the distance from the edge.
  std::vector<double> Lined(O.Positions.size());
  for (size_t I = 1; I < O.Positions.size(); ++I) {
    Vec3& P = O.Positions[I];
    const double D = Dot(N, P - Centre);
    Lined[I] = std::max(std::fabs(D), Lining + P.x - LiningEnd) / Lining;
    if (P.y < MitreBase + 0.2 || P.y > MitreBase + MitreHeight || std::fabs(D) >= HalfWidth) continue;
    // The groove runs out softly past the axis on the far side.
    const double Side = std::clamp((0.6 - P.x) / 0.7, 0.0, 1.0);
    const double C = std::cos(Pi / 2 * D / HalfWidth);
    const double K = 1 - Depth * C * C * Side;
    P = Vec3{P.x * K, P.y, P.z * K};
  }
  // A face across the lining's edge gets a V that changes evenly with Lined and meets the
  // textures' seam between the bands right on the edge: the material then changes along a line
  // through the face, not along the zigzag of whole faces.
  for (Triangle& T : O.Triangles) {
    int Inside = 0;
    for (const Corner& C : T.C) Inside += Lined[C.Pos] < 1;
    if (Inside == 0) continue;
    for (Corner& C : T.C) {
      const double L = Lined[C.Pos];
      C.V = Inside == 3 ? InBand(TrimBand, L) : BandSeam + 0.05 * (1 - L);
    }
  }
}

std::vector<Point2> MirroredProfile(const std::vector<ProfilePoint>& Profile) {
  std::vector<Point2> Right, Poly;
  for (const ProfilePoint& P : Profile) Right.push_back({P.R, P.H});
  for (Point2 P : Right) Poly.push_back(P);
  for (auto I = Right.rbegin(); I != Right.rend(); ++I) Poly.push_back({-I->x, I->y});
  return Poly;
}

// A lathe laid along a leaning axis, for the knight's parts: its section scaled to an oval, its
// axis leaned Lean radians from up toward -x (the knight's forward), its base centred on At and
// moved Z across.
struct TurnedPart {
  std::vector<ProfilePoint> Profile;
  double ScaleX = 1, ScaleZ = 1, Lean = 0;
  Point2 At;
  double Z = 0;
};

Point2 InPlane(const TurnedPart& T, double X, double Y) {
  const double C = std::cos(T.Lean), S = std::sin(T.Lean);
  X *= T.ScaleX;
  return {T.At.x + X * C - Y * S, T.At.y + X * S + Y * C};
}

Object Turn(const TurnedPart& T, int Segments) {
  Object O = Lathe(T.Profile, Segments, nullptr, true);
  O.Transform([&](Vec3 P) {
    const Point2 Q = InPlane(T, P.x, P.y);
    return Vec3{Q.x, Q.y, T.Z + P.z * T.ScaleZ};
  });
  return O;
}

// The radius of a profile at height H, between its points.
double RadiusAt(const std::vector<ProfilePoint>& P, double H) {
  for (size_t I = 1; I < P.size(); ++I)
    if (H <= P[I].H && P[I].H > P[I - 1].H)
      return P[I - 1].R + (P[I].R - P[I - 1].R) * (H - P[I - 1].H) / (P[I].H - P[I - 1].H);
  return P.back().R;
}

constexpr double Degree = Pi / 180;

// The knight is modelled looking toward -x: a neck rising from the foot and leaning forward, a
// head reaching forward and down past the foot with full cheeks and a trim noseband, two ears and
// a trim mane along the back, so that from above it shows a muzzle, cheeks, ears and a mane.
TurnedPart KnightNeck() {
  return {{{0, 0, true}, {1.45, 0}, {1.38, 0.8}, {1.05, 2.7}, {0.9, 3.3}, {0.55, 3.75}, {0, 3.85}},
          1.15, 0.72, 12 * Degree, {0.6, 1.55}};
}

constexpr double KnightHeadLean = 122 * Degree;
const Point2 KnightPoll{0.55, 6.3};

// The face: from the poll forward and down past the foot, a trim noseband near the muzzle.
TurnedPart KnightFace(int Detail) {
  std::vector<ProfilePoint> P = {{0, 0, true},  {0.85, 0.3}, {1.0, 0.75}, {0.78, 3.1},
                                 {0.74, 3.4, false, true}, {0.82, 3.5, false, true}, {0.82, 3.75, false, true},
                                 {0.74, 3.85}};
  AddArc(P, 4.2, 0.7, -20, 90, Steps(Detail, 3));
  return {P, 1.15, 0.85, KnightHeadLean, KnightPoll};
}

// The cheeks: an egg under the back of the face and wider than it, along the same axis.
TurnedPart KnightJowl(int Detail) {
  std::vector<ProfilePoint> P;
  const int N = Steps(Detail, 6);
  for (int I = 0; I <= N; ++I) {
    const double A = (-90.0 + 180.0 * I / N) * Degree;
    P.push_back({I == 0 || I == N ? 0.0 : 0.92 * std::cos(A), 1.1 * (1 + std::sin(A)), I == 0});
  }
  const Point2 Along{-std::sin(KnightHeadLean), std::cos(KnightHeadLean)};
  const Point2 Down{-Along.y, Along.x};
  const Point2 At{KnightPoll.x + Along.x * 0.15 + Down.x * 0.5, KnightPoll.y + Along.y * 0.15 + Down.y * 0.5};
  return {P, 1.0, 1.05, KnightHeadLean, At};
}

// An ear with a trim tip, leaning back, Z across from the middle.
TurnedPart KnightEar(double Z) {
  return {{{0, 0, true}, {0.36, 0}, {0.36, 0.3}, {0.3, 0.6, false, true}, {0.16, 0.92, false, true}, {0, 1.15}},
          1.0, 0.8, -18 * Degree, {0.0, 6.6}, Z};
}

// The mane's outline: a crest along the neck's back, from low on the neck over the poll to
// between the ears.
std::vector<Point2> KnightManeOutline() {
  const TurnedPart Neck = KnightNeck();
  auto Back = [&](double H, double Out) {
    return InPlane(Neck, (RadiusAt(Neck.Profile, H) * Neck.ScaleX + Out) / Neck.ScaleX, H);
  };
  std::vector<Point2> Outline;
  const double From = 0.8, To = 3.3;
  const int Along = 6;
  for (int K = 0; K <= Along; ++K) {
    const double T = double(K) / Along;
    Outline.push_back(Back(From + (To - From) * T, 0.2 + 0.25 * std::sin(Pi / 2 * std::min(1.0, 1.6 * T))));
  }
  // Over the poll, ending between the ears; then back down inside the head and the neck.
  for (Point2 P : {Point2{1.32, 5.55}, Point2{1.22, 6.0}, Point2{0.95, 6.45}, Point2{0.58, 6.82}, Point2{0.2, 7.02},
                   Point2{0.0, 6.75}, Point2{0.4, 6.1}, Point2{0.55, 5.4}})
    Outline.push_back(P);
  for (int K = Along; K >= 0; K -= 2) Outline.push_back(Back(From + (To - From) * K / Along, -0.35));
  return Outline;
}

// A slab over a counter-clockwise outline in the x-y plane, HalfWidth thick to either side of
// z = 0; corners sharper than about 50 degrees get their own positions.
template <class Width>
Object Slab(const std::vector<Point2>& Outline, Width HalfWidth) {
  const size_t N = Outline.size();
  auto Model = [](Point2 P, double Z) { return Vec3{P.x, P.y, Z}; };
  double MinX = 1e9, MaxX = -1e9, MinY = 1e9, MaxY = -1e9;
  for (Point2 P : Outline) {
    MinX = std::min(MinX, P.x);
    MaxX = std::max(MaxX, P.x);
    MinY = std::min(MinY, P.y);
    MaxY = std::max(MaxY, P.y);
  }
  auto U = [&](Point2 P) { return (P.x - MinX) / (MaxX - MinX); };
  auto V = [&](Point2 P) { return (MaxY - P.y) / (MaxY - MinY); };
  Object O;
  const std::vector<int> Tris = Triangulate(Outline);
  for (int Side : {1, -1}) {
    std::vector<int> Cap;
    for (Point2 P : Outline) Cap.push_back(O.AddPosition(Model(P, Side * HalfWidth(P))));
    for (size_t T = 0; T < Tris.size(); T += 3) {
      const Point2 A = Outline[Tris[T]], B = Outline[Tris[T + 1]], C = Outline[Tris[T + 2]];
      O.AddTriangle({Cap[Tris[T]], U(A), V(A)}, {Cap[Tris[T + 1]], U(B), V(B)}, {Cap[Tris[T + 2]], U(C), V(C)},
                    {0, 0, double(Side)});
    }
  }
  std::vector<bool> Sharp(N);
  for (size_t K = 0; K < N; ++K) {
    const Point2 P = Outline[(K + N - 1) % N], Q = Outline[K], R = Outline[(K + 1) % N];
    const double Ax = Q.x - P.x, Ay = Q.y - P.y, Bx = R.x - Q.x, By = R.y - Q.y;
    const double Cos = (Ax * Bx + Ay * By) / std::hypot(Ax, Ay) / std::hypot(Bx, By);
    Sharp[K] = Cos < 0.64;
  }
  std::vector<int> Front(N), Back(N);
  for (size_t K = 0; K < N; ++K) {
    Front[K] = O.AddPosition(Model(Outline[K], HalfWidth(Outline[K])));
    Back[K] = O.AddPosition(Model(Outline[K], -HalfWidth(Outline[K])));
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
    // Outward normal of a counter-clockwise outline.
    const Vec3 Out{B.y - A.y, -(B.x - A.x), 0};
    auto Own = [&](size_t I, bool IsFront) {
      return O.AddPosition(Model(Outline[I], (IsFront ? 1 : -1) * HalfWidth(Outline[I])));
    };
    const int FA = Sharp[K] ? Own(K, true) : Front[K], BA = Sharp[K] ? Own(K, false) : Back[K];
    const int FB = Sharp[L] ? Own(L, true) : Front[L], BB = Sharp[L] ? Own(L, false) : Back[L];
    O.AddQuad({FA, U0, 0.2}, {FB, U1, 0.2}, {BB, U1, 0.8}, {BA, U0, 0.8}, Out);
  }
  return O;
}

Object KnightMane() {
  const std::vector<Point2> Outline = KnightManeOutline();
  const TurnedPart Neck = KnightNeck();
  // Thickest where it grows from the neck, thinner toward the crest.
  Object O = Slab(Outline, [&](Point2 P) {
    const Point2 Axis = InPlane(Neck, 0, std::clamp(P.y - Neck.At.y, 0.0, 4.0));
    return std::clamp(0.45 - 0.12 * std::hypot(P.x - Axis.x, P.y - Axis.y), 0.14, 0.32);
  });
  // One shade of trim all over, short of the sheen's peak: a sheen that followed the outline
  // would stripe it, and the crest is what shows from above.
  for (Triangle& T : O.Triangles)
    for (Corner& C : T.C) C.V = InBand(TrimBand, 0.25);
  return O;
}

Object Knight(int Detail) {
  // Fewer segments than the other pieces' lathes: the knight is made of several.
  const int Foot[] = {18, 12, 8}, Fine[] = {12, 8, 5}, Jowl[] = {8, 6, 4}, Ear[] = {6, 4, 3};
  Object O = Lathe(KnightFootProfile(), Foot[Detail], nullptr, true);
  O.Append(Turn(KnightNeck(), Fine[Detail]));
  O.Append(Turn(KnightFace(Detail), Fine[Detail]));
  O.Append(Turn(KnightJowl(Detail), Jowl[Detail]));
  for (double Z : {-0.42, 0.42}) O.Append(Turn(KnightEar(Z), Ear[Detail]));
  O.Append(KnightMane());
  return O;
}

// The knight's side view, looking toward +x as the rules pictures have always shown it.
std::vector<std::vector<Point2>> KnightSilhouette() {
  std::vector<std::vector<Point2>> S;
  for (const TurnedPart& T : {KnightNeck(), KnightFace(0), KnightJowl(0), KnightEar(0)}) {
    std::vector<Point2> Outline;
    for (Point2 P : MirroredProfile(T.Profile)) Outline.push_back(InPlane(T, P.x, P.y));
    S.push_back(Outline);
  }
  S.push_back(KnightManeOutline());
  for (auto& Outline : S)
    for (Point2& P : Outline) P.x = -P.x;
  return S;
}

// The cross has arms both ways, so that from above it is a plus, not a bar seen end on.
constexpr double CrossFoot = 9.4, CrossTop = 11.0, ArmLow = 10.0, ArmHigh = 10.5, ArmReach = 0.9, ArmHalf = 0.25;

Object KingCross() {
  Object O = Box({-0.3, CrossFoot, -0.25}, {0.3, CrossTop, 0.25});
  O.Append(Box({-ArmReach, ArmLow, -ArmHalf}, {ArmReach, ArmHigh, ArmHalf}));
  O.Append(Box({-ArmHalf, ArmLow, -ArmReach}, {ArmHalf, ArmHigh, ArmReach}));
  IntoBand(O, TrimBand);
  return O;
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
    case PieceKind::Knight: return 7.7;
    case PieceKind::Bishop: return 8.91;
    case PieceKind::Queen: return 9.98;
    case PieceKind::King: return 11.0;
  }
  throw std::logic_error("no such piece");
}

Object BuildPiece(PieceKind Kind, int Detail) {
  const int N = Segments(Detail);
  switch (Kind) {
    case PieceKind::Pawn: return Lathe(PawnProfile(Detail), N, nullptr, true);
    case PieceKind::Rook: {
      Object O = Lathe(RookProfile(), N, nullptr, true);
      O.Append(Battlement(Detail));
      return O;
    }
    case PieceKind::Knight: return Knight(Detail);
    case PieceKind::Bishop: {
      Object O = Lathe(BishopProfile(Detail), Detail == 0 ? 36 : N, nullptr, true);
      if (Detail < 2) CutMitre(O);
      return O;
    }
    case PieceKind::Queen: {
      int Rim = 0;
      const std::vector<ProfilePoint> P = QueenProfile(Detail, Rim);
      const LatheRise Rise{{Rim + QueenRimOuter, Rim + QueenRimInner}, QueenPointRise, 8};
      return Lathe(P, Detail == 0 ? 32 : Detail == 1 ? 16 : 8, &Rise, true);
    }
    case PieceKind::King: {
      Object O = Lathe(KingProfile(), N, nullptr, true);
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
    case PieceKind::Knight:
      S = KnightSilhouette();
      S.push_back(MirroredProfile(KnightFootProfile()));
      break;
    case PieceKind::Bishop: S.push_back(MirroredProfile(BishopProfile(0))); break;
    case PieceKind::Queen: {
      int Rim = 0;
      S.push_back(MirroredProfile(QueenProfile(0, Rim)));
      for (int K = -2; K <= 2; ++K) {
        const double X = K * 0.85;
        S.push_back({{X - 0.35, QueenRimHeight - 0.05}, {X + 0.35, QueenRimHeight - 0.05},
                     {X, QueenRimHeight + QueenPointRise}});
      }
      break;
    }
    case PieceKind::King:
      S.push_back(MirroredProfile(KingProfile()));
      S.push_back({{-0.3, CrossFoot}, {0.3, CrossFoot}, {0.3, CrossTop}, {-0.3, CrossTop}});
      S.push_back({{-ArmReach, ArmLow}, {ArmReach, ArmLow}, {ArmReach, ArmHigh}, {-ArmReach, ArmHigh}});
      break;
  }
  return S;
}

Object Lathe(const std::vector<ProfilePoint>& Profile, int Segments, const LatheRise* Rise, bool Banded) {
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
  // V where each stretch starts and ends.
  std::vector<double> VStart(Count), VEnd(Count);
  for (size_t I = 0; I + 1 < Count; ++I) {
    VStart[I] = 1 - Arc[I] / Total;
    VEnd[I] = 1 - Arc[I + 1] / Total;
    if (!Banded) continue;
    VStart[I] = InBand(BodyBand, VStart[I]);
    VEnd[I] = InBand(BodyBand, VEnd[I]);
  }
  for (size_t First = 0; Banded && First + 1 < Count; ++First) {
    if (!Profile[First].Trim) continue;
    size_t End = First;
    while (End + 1 < Count && Profile[End].Trim) ++End;
    const double Run = std::max(Arc[End] - Arc[First], 1e-9);
    for (size_t I = First; I < End; ++I) {
      VStart[I] = InBand(TrimBand, (Arc[I] - Arc[First]) / Run);
      VEnd[I] = InBand(TrimBand, (Arc[I + 1] - Arc[First]) / Run);
    }
    First = End;
  }
  for (size_t I = 0; I + 1 < Count; ++I) {
    const ProfilePoint& A = Profile[I];
    const ProfilePoint& B = Profile[I + 1];
    if (Rings[I].Pole && Rings[I + 1].Pole) continue;
    const double DR = B.R - A.R, DH = B.H - A.H;
    const double V0 = VStart[I], V1 = VEnd[I];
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
