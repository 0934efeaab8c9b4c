#include "engine/core/Zelvo3DUtils.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <numbers>
#include <random>

#include "engine/core/Zelvo3DLog.h"
#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

TZelvo3D_Matrix Multiply(const TZelvo3D_Matrix& A, const TZelvo3D_Matrix& B) {
  TZelvo3D_Matrix R;
  for (int Row = 0; Row < 4; ++Row)
    for (int Col = 0; Col < 4; ++Col) {
      float Sum = 0;
      for (int K = 0; K < 4; ++K) Sum += A.m[Row][K] * B.m[K][Col];
      R.m[Row][Col] = Sum;
    }
  return R;
}

TZelvo3D_Matrix Identity() {
  TZelvo3D_Matrix R;
  for (int I = 0; I < 4; ++I) R.m[I][I] = 1;
  return R;
}

// The elementary rotations of the left-handed, row-vector convention.
TZelvo3D_Matrix RotationX(float A) {
  TZelvo3D_Matrix R = Identity();
  const float C = std::cos(A), S = std::sin(A);
  R.m[1][1] = C, R.m[1][2] = S, R.m[2][1] = -S, R.m[2][2] = C;
  return R;
}

TZelvo3D_Matrix RotationY(float A) {
  TZelvo3D_Matrix R = Identity();
  const float C = std::cos(A), S = std::sin(A);
  R.m[0][0] = C, R.m[0][2] = -S, R.m[2][0] = S, R.m[2][2] = C;
  return R;
}

TZelvo3D_Matrix RotationZ(float A) {
  TZelvo3D_Matrix R = Identity();
  const float C = std::cos(A), S = std::sin(A);
  R.m[0][0] = C, R.m[0][1] = S, R.m[1][0] = -S, R.m[1][1] = C;
  return R;
}

float Length(const TZelvo3D_Vector& V) { return std::sqrt(VectorDot(V, V)); }

TZelvo3D_Vector Scaled(const TZelvo3D_Vector& V, float F) { return MakeVector(V.x * F, V.y * F, V.z * F); }

// A permuted congruential generator: every emitter seeds it afresh, and its seeding takes two
// steps where a large-state generator would rebuild its whole table.
class TPcg32 {
public:
  using result_type = uint32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<uint32_t>::max(); }
  explicit TPcg32(uint64_t Seed) { seed(Seed); }
  void seed(uint64_t Seed) {
    State = 0;
    (*this)();
    State += Seed;
    (*this)();
  }
  result_type operator()() {
    const uint64_t Old = State;
    State = Old * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto Xored = static_cast<uint32_t>(((Old >> 18) ^ Old) >> 27);
    return std::rotr(Xored, static_cast<int>(Old >> 59));
  }

private:
  uint64_t State = 0;
};

uint64_t ClockSeed() { return static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()); }

TPcg32& Generator() {
  static TPcg32 Engine(ClockSeed());
  return Engine;
}

// The text number of a bracket component: its "-" and digits, the other characters dropped, read
// as FixedStrToFloat reads them. Read in place; only text that does not convert is collected, for
// the error that names it.
float ComponentToFloat(std::string_view Text) {
  // The common form first: an optional "-" and up to 18 digits, which cannot overflow.
  {
    size_t I = Text.size() > 0 && Text[0] == '-' ? 1 : 0;
    const size_t First = I;
    int64_t Value = 0;
    for (; I < Text.size() && I - First < 18 && static_cast<unsigned>(Text[I] - '0') < 10; ++I)
      Value = Value * 10 + (Text[I] - '0');
    if (I == Text.size() && I > First)
      return static_cast<float>(static_cast<double>(First ? -Value : Value) / 100000.0);
  }
  constexpr uint64_t Most = uint64_t{1} << 63;  // the magnitude of the lowest value
  uint64_t Magnitude = 0;
  bool Negative = false, Any = false, Valid = true;
  for (const char C : Text) {
    if (C >= '0' && C <= '9') {
      const auto Digit = static_cast<uint64_t>(C - '0');
      if (Magnitude > (Most - Digit) / 10) Valid = false;
      else Magnitude = Magnitude * 10 + Digit;
      Any = true;
    } else if (C == '-') {
      if (Any || Negative) Valid = false;
      Negative = true;
    }
  }
  if (!Valid || !Any || (!Negative && Magnitude == Most)) {
    std::string Digits;
    for (const char C : Text)
      if (C == '-' || (C >= '0' && C <= '9')) Digits += C;
    return FixedStrToFloat(Digits);  // raises the conversion error
  }
  const int64_t Value = Negative ? static_cast<int64_t>(uint64_t{0} - Magnitude) : static_cast<int64_t>(Magnitude);
  return static_cast<float>(static_cast<double>(Value) / 100000.0);
}

// The bracket reader shared by vectors and vertex references: inside a bracket, "," and ")" end a
// component, which goes to its target; ")" leaves the bracket, "(" enters one.
struct TBracketReader {
  TBracketReader(std::string_view AText, float* A, float* B, float* C) : Text(AText), Targets{A, B, C} {}
  std::string_view Text;
  float* Targets[3];
  int Component = 0;
  size_t Start = 0;  // where the component being read began
  bool Inside = false;

  void Take(size_t At) {
    const char C = Text[At];
    if (Inside && (C == ',' || C == ')')) {
      if (Component < 3 && Targets[Component]) *Targets[Component] = ComponentToFloat(Text.substr(Start, At - Start));
      ++Component;
      Start = At + 1;
      if (C == ')') Inside = false;
    } else if (C == '(' && !Inside) {
      Inside = true;
      Start = At + 1;
    }
  }
};

// A vertex reference's index: decimal digits only, so that only an empty or too long one fails.
int32_t IndexToInt(std::string_view Digits) {
  int64_t Value = 0;
  for (const char C : Digits) {
    Value = Value * 10 + (C - '0');
    if (Value > std::numeric_limits<int32_t>::max()) return StrToInt(std::string(Digits));  // raises
  }
  if (Digits.empty()) return StrToInt(std::string());  // raises
  return static_cast<int32_t>(Value);
}

}  // namespace

TZelvo3D_Vector MakeVector(float x, float y, float z) { return TZelvo3D_Vector{x, y, z}; }

void SplitVector(const TZelvo3D_Vector& V, float& x, float& y, float& z) {
  x = V.x;
  y = V.y;
  z = V.z;
}

TZelvo3D_Vector VectorAdd(const TZelvo3D_Vector& a, const TZelvo3D_Vector& b) {
  return MakeVector(a.x + b.x, a.y + b.y, a.z + b.z);
}

TZelvo3D_Vector VectorSubtract(const TZelvo3D_Vector& a, const TZelvo3D_Vector& b) {
  return MakeVector(a.x - b.x, a.y - b.y, a.z - b.z);
}

float VectorDot(const TZelvo3D_Vector& a, const TZelvo3D_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

TZelvo3D_Vector VectorCross(const TZelvo3D_Vector& a, const TZelvo3D_Vector& b) {
  return MakeVector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}

float VectorDistance(const TZelvo3D_Vector& a, const TZelvo3D_Vector& b) { return Length(VectorSubtract(a, b)); }

TZelvo3D_Matrix MakeWorldMatrix(const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Rotation,
                                const TZelvo3D_Vector& Scale) {
  TZelvo3D_Matrix Scaling = Identity();
  Scaling.m[0][0] = Scale.x, Scaling.m[1][1] = Scale.y, Scaling.m[2][2] = Scale.z;
  // Roll first, then pitch, then yaw.
  const TZelvo3D_Matrix Rotate = Multiply(Multiply(RotationZ(Rotation.z), RotationX(Rotation.y)), RotationY(Rotation.x));
  TZelvo3D_Matrix Translation = Identity();
  Translation.m[3][0] = Position.x, Translation.m[3][1] = Position.y, Translation.m[3][2] = Position.z;
  return Multiply(Multiply(Scaling, Rotate), Translation);
}

uint32_t SingleToDWord(float Value) { return std::bit_cast<uint32_t>(Value); }

float FixedStrToFloat(const std::string& S) {
  return static_cast<float>(static_cast<double>(StrToInt64(S)) / 100000.0);
}

std::string FloatToFixedStr(float Value) {
  const double Scaled = std::nearbyint(static_cast<double>(Value) * 100000.0);
  if (std::isnan(Scaled)) return "0";
  // Values beyond the 64-bit range are written as its ends rather than as garbage.
  constexpr double Top = 9223372036854774784.0;  // the largest double below 2^63
  if (Scaled >= Top) return IntToStr(std::numeric_limits<int64_t>::max());
  if (Scaled <= -Top) return IntToStr(std::numeric_limits<int64_t>::min());
  return IntToStr(static_cast<int64_t>(Scaled));
}

void StrToVector(std::string_view S, float& x, float& y, float& z) {
  TBracketReader Reader(S, &x, &y, &z);
  for (size_t I = 0; I < S.size(); ++I) Reader.Take(I);
}

void StrToVector(std::string_view S, TZelvo3D_Vector& V) { StrToVector(S, V.x, V.y, V.z); }

std::string VectorToStr(const TZelvo3D_Vector& V) {
  // Appended piece by piece: GCC 12 misreads a chain of + here as an overlapping copy.
  std::string S = "(";
  S += FloatToFixedStr(V.x);
  S += ',';
  S += FloatToFixedStr(V.y);
  S += ',';
  S += FloatToFixedStr(V.z);
  S += ')';
  return S;
}

void StrToVertexRef(std::string_view S, int& Index, float& U, float& V) {
  TBracketReader Reader(S, &U, &V, nullptr);
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] == 'V' && !Reader.Inside) {
      // The digits after it are the index; the first other character goes on to the bracket reader.
      const size_t First = ++I;
      while (I < S.size() && S[I] >= '0' && S[I] <= '9') ++I;
      Index = IndexToInt(S.substr(First, I - First));
      if (I == S.size()) break;
    }
    Reader.Take(I);
  }
}

std::string DataFile(const std::string& Folder, const std::string& Name) {
  std::string Path = DataFilePath(Folder, Name);
  if (Path.empty()) LogError("File name outside the data folder refused: " + Name);
  return Path;
}

bool SplitKeyValue(std::string_view S, std::string& Key, std::string& Value) {
  const size_t Equals = S.find('=');
  if (Equals == std::string_view::npos) {
    Key.clear();
    Value.assign(S);
    return false;
  }
  Key.assign(S.substr(0, Equals));
  Value.assign(S.substr(Equals + 1));
  return true;
}

namespace {

void ReadItems(const std::string& Line, bool LowerKeys,
               const std::function<void(const std::string& Key, const std::string& Value)>& Apply) {
  // One key and one value buffer for the whole line, the key lower-cased in place.
  std::string Key, Value;
  std::string_view Rest = Line;
  for (size_t End; (End = Rest.find(';')) != std::string_view::npos; Rest.remove_prefix(End + 1)) {
    const std::string_view Item = Rest.substr(0, End);
    const size_t Equals = Item.find('=');
    if (Equals == std::string_view::npos) continue;
    Key.assign(Item.substr(0, Equals));
    if (LowerKeys)
      LowerInPlace(Key);
    Value.assign(Item.substr(Equals + 1));
    Apply(Key, Value);
  }
}

}  // namespace

void ReadPairLine(const std::string& Line,
                  const std::function<void(const std::string& Key, const std::string& Value)>& Apply) {
  ReadItems(Line, true, Apply);
}

void ReadPairItems(const std::string& Line,
                   const std::function<void(const std::string& Key, const std::string& Value)>& Apply) {
  ReadItems(Line, false, Apply);
}

std::string_view NextLine(std::string_view Text, size_t& Pos) {
  const size_t Start = Pos;
  // The first LF, then a CR before it: two searches of one character each, which are fast.
  size_t End = Text.find('\n', Start);
  if (const size_t CR = Text.substr(0, End).find('\r', Start); CR != std::string_view::npos) End = CR;
  if (End == std::string_view::npos) {
    Pos = Text.size();
    return Text.substr(Start);
  }
  Pos = End + 1;
  if (Text[End] == '\r' && Pos < Text.size() && Text[Pos] == '\n') ++Pos;
  return Text.substr(Start, End - Start);
}

std::vector<std::string_view> SplitLines(std::string_view Text) {
  std::vector<std::string_view> Lines;
  // Counted first: the list is made once rather than grown line by line.
  Lines.reserve(static_cast<size_t>(std::count(Text.begin(), Text.end(), '\n')) + 1);
  for (size_t Pos = 0; Pos < Text.size();) Lines.push_back(NextLine(Text, Pos));
  return Lines;
}

std::vector<std::string> BlockLines(std::string_view Text) {
  const std::vector<std::string_view> Views = SplitLines(Text);
  return std::vector<std::string>(Views.begin(), Views.end());
}

bool ReadActorBlock(std::string_view Text, std::string_view Header,
                    const std::function<void(const std::string& Line)>& ReadLine) {
  bool Reading = false, Result = false;
  std::string Copy;  // one buffer for every line handed on
  for (const std::string_view Line : SplitLines(Text)) {
    if (Reading && !Line.empty()) {
      if (Line.find('=') == std::string_view::npos) {
        Reading = false;
        Result = false;
      } else {
        Copy = Line;
        ReadLine(Copy);
      }
    }
    if (Line == "END}") {
      Result = true;
      Reading = false;
    } else if (Line == Header) {
      Reading = true;
    }
  }
  return Result;
}

void WritePair(std::string& Line, const std::string& Key, const std::string& Value) {
  Line += Key + "=" + Value + ";";
}

int32_t Random(int32_t N) {
  if (N <= 0) return 0;
  return std::uniform_int_distribution<int32_t>(0, N - 1)(Generator());
}

void Randomize() { Generator().seed(ClockSeed()); }

float RandomFloat(float Max) {
  const double Steps = std::nearbyint(static_cast<double>(Max) * 100000.0);
  // Ranges beyond the generator's 32-bit argument are cut to it; NaN, like a range of 0 or less, is empty.
  const int32_t N = Steps >= 2147483647.0 ? 2147483647 : (Steps > 0 ? static_cast<int32_t>(Steps) : 0);
  return static_cast<float>(Random(N) * 0.00001);
}

float RandomBetween(float Low, float High) {
  if (Low == High) return Low;
  if (Low < 0 && High < 0) return High - RandomFloat(High - Low);
  return Low + RandomFloat(High - Low);
}

TZelvo3D_Vector RandomVector(const TZelvo3D_Vector& Low, const TZelvo3D_Vector& High) {
  return MakeVector(RandomBetween(Low.x, High.x), RandomBetween(Low.y, High.y), RandomBetween(Low.z, High.z));
}

int32_t DrawFreeID(const std::function<bool(int32_t ID)>& Taken, int32_t Limit) {
  int32_t ID;
  do ID = Random(Limit);
  while (Taken(ID));
  return ID;
}

void TZelvo3D_IDSet::Add(int32_t ID) {
  if (!InBits(ID) || Contains(ID)) {
    ++FMore[ID];
    return;
  }
  const auto Word = static_cast<size_t>(ID) / 64;
  if (Word >= FBits.size()) FBits.resize(Word + 1);
  if (Word / 64 >= FWordsInUse.size()) FWordsInUse.resize(Word / 64 + 1);
  FBits[Word] |= uint64_t{1} << (ID % 64);
  FWordsInUse[Word / 64] |= uint64_t{1} << (Word % 64);
}

void TZelvo3D_IDSet::Remove(int32_t ID) {
  if (const auto Found = FMore.find(ID); Found != FMore.end()) {
    if (--Found->second == 0) FMore.erase(Found);
  } else if (Contains(ID)) {
    const auto Word = static_cast<size_t>(ID) / 64;
    FBits[Word] &= ~(uint64_t{1} << (ID % 64));
    if (FBits[Word] == 0) FWordsInUse[Word / 64] &= ~(uint64_t{1} << (Word % 64));
  }
}

bool TZelvo3D_IDSet::Contains(int32_t ID) const {
  if (!InBits(ID)) return FMore.contains(ID);
  const auto Word = static_cast<size_t>(ID) / 64;
  if (Word >= FBits.size() || (FWordsInUse[Word / 64] >> (Word % 64) & 1) == 0) return false;
  return (FBits[Word] >> (ID % 64) & 1) != 0;
}

void TZelvo3D_IDSet::Clear() {
  FBits.clear();
  FWordsInUse.clear();
  FMore.clear();
}

int32_t TZelvo3D_IDSet::DrawFree(int32_t Limit) const {
  // DrawFreeID's draws, without a call through a function object for each.
  int32_t ID;
  do ID = Random(Limit);
  while (Contains(ID));
  return ID;
}

bool SegmentHitsPolygon(const std::vector<TZelvo3D_Vector>& Polygon, const TZelvo3D_Vector Segment[2], int Count) {
  // Fewer than three corners give no plane.
  if (Count < 3 || static_cast<size_t>(Count) > Polygon.size()) return false;
  const TZelvo3D_Vector& P0 = Polygon[0];
  TZelvo3D_Vector N = VectorCross(VectorSubtract(Polygon[2], P0), VectorSubtract(Polygon[1], P0));
  N = Scaled(N, 1.0f / Length(N));
  const float D = -VectorDot(N, P0);
  const float S0 = VectorDot(N, Segment[0]) + D;
  const float S1 = VectorDot(N, Segment[1]) + D;
  if (S0 * S1 >= 0) return false;
  TZelvo3D_Vector Dir = VectorSubtract(Segment[1], Segment[0]);
  Dir = Scaled(Dir, 1.0f / Length(Dir));
  const float Q = VectorDot(N, Dir);
  TZelvo3D_Vector Hit = Segment[0];
  if (Q != 0) Hit = VectorAdd(Segment[0], Scaled(Dir, -(VectorDot(N, Segment[0]) + D) / Q));
  long double Sum = 0;
  for (int I = 0; I < Count; ++I) {
    const TZelvo3D_Vector A = VectorSubtract(Polygon[static_cast<size_t>(I)], Hit);
    const TZelvo3D_Vector B = VectorSubtract(Polygon[static_cast<size_t>((I + 1) % Count)], Hit);
    const float Cosine = VectorDot(A, B) / (Length(A) * Length(B));
    const long double Angle = std::acos(static_cast<long double>(Cosine));
    if (!std::isnan(Angle)) Sum += Angle;
  }
  return Sum >= 0.99995L * 2 * std::numbers::pi_v<long double>;
}

}  // namespace zelvo
