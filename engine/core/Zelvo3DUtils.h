#pragma once
// Vectors, the fixed-point text form of numbers and vectors used by every engine text file, pair
// lines, the engine's random numbers, the world matrix, the lightmapper's segment test and a
// counter of nested work.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/api/EngineBoundary.h"

namespace zelvo {

// A 4x4 matrix in Direct3D's row-vector layout: m[row][column], translation in row 3.
struct TZelvo3D_Matrix {
  float m[4][4] = {};
};

// (x, y, z).
TZelvo3D_Vector MakeVector(float x, float y, float z);
// The three components.
void SplitVector(const TZelvo3D_Vector& V, float& x, float& y, float& z);
// a + b per component.
TZelvo3D_Vector VectorAdd(const TZelvo3D_Vector& a, const TZelvo3D_Vector& b);
// a - b per component.
TZelvo3D_Vector VectorSubtract(const TZelvo3D_Vector& a, const TZelvo3D_Vector& b);
// The dot product.
float VectorDot(const TZelvo3D_Vector& a, const TZelvo3D_Vector& b);
// The cross product.
TZelvo3D_Vector VectorCross(const TZelvo3D_Vector& a, const TZelvo3D_Vector& b);
// The distance between two points.
float VectorDistance(const TZelvo3D_Vector& a, const TZelvo3D_Vector& b);
// Scaling x yaw-pitch-roll rotation x translation, as placed objects use.
TZelvo3D_Matrix MakeWorldMatrix(const TZelvo3D_Vector& Position, const TZelvo3D_Vector& Rotation,
                                const TZelvo3D_Vector& Scale);
// The float's bit pattern, for render states that take a float.
uint32_t SingleToDWord(float Value);

// A text number: a signed 64-bit decimal integer that is the value times 100000. Raises
// EConvertError on text that is not an integer.
float FixedStrToFloat(const std::string& S);
// The text number of a value: the nearest integer to Value times 100000.
std::string FloatToFixedStr(float Value);
// Reads the numbers of the first bracket in S into x, y, z; components it lacks keep their values.
void StrToVector(std::string_view S, float& x, float& y, float& z);
// The same into a vector.
void StrToVector(std::string_view S, TZelvo3D_Vector& V);
// "(x,y,z)" with text numbers.
std::string VectorToStr(const TZelvo3D_Vector& V);
// Reads "V", an index, then a bracket with U and V text numbers.
void StrToVertexRef(std::string_view S, int& Index, float& U, float& V);
// Splits at the first "=", untrimmed; false (Key empty, Value all of S) without one.
bool SplitKeyValue(std::string_view S, std::string& Key, std::string& Value);

// Calls Apply(key in lower case, value) for every "key=value;" item of a pair line, in order;
// items without "=" and text after the last ";" are skipped.
void ReadPairLine(const std::string& Line, const std::function<void(const std::string& Key, const std::string& Value)>& Apply);
// The line of Text that starts at Pos, without its break (CR, LF or CR LF); Pos moves past the break.
std::string_view NextLine(std::string_view Text, size_t& Pos);
// The same with the keys as written.
void ReadPairItems(const std::string& Line, const std::function<void(const std::string& Key, const std::string& Value)>& Apply);
// The largest files of each kind the engine reads whole (image files: gpu::kMaxTextureFileBytes).
// Maps and font files may hold texture blocks, whose texels are written out in hex: one of the
// device's largest size takes 128 MiB.
constexpr uint64_t MaxMapFileBytes = uint64_t(256) << 20;
constexpr uint64_t MaxFontFileBytes = uint64_t(160) << 20;
// Over 150 times the largest piece mesh of the game, and the vertices and faces of a million
// triangles.
constexpr uint64_t MaxMeshFileBytes = uint64_t(64) << 20;
// Render target files: sections of a few lines each, a million of them.
constexpr uint64_t MaxRenderTargetFileBytes = uint64_t(64) << 20;
// The lines of a block text, each without its break (CR, LF or CR LF); a final break ends the last line.
std::vector<std::string> BlockLines(std::string_view Text);
// The same lines as views into Text.
std::vector<std::string_view> SplitLines(std::string_view Text);
// Hands every pair line after the Header line of a block to ReadLine, up to "END}" or the first
// non-empty line without "="; true when the block's last such line is "END}" with no stray line
// after the last header.
bool ReadActorBlock(std::string_view Text, std::string_view Header,
                    const std::function<void(const std::string& Line)>& ReadLine);
// Appends Key "=" Value ";" to Line.
void WritePair(std::string& Line, const std::string& Key, const std::string& Value);

// Folder + Name for a file of a data folder. A name that is absolute or climbs above the folder is
// refused with a log line naming it and gives "", so that its load fails as for a missing file.
std::string DataFile(const std::string& Folder, const std::string& Name);

// The engine's one uniform generator: 0 .. N-1, 0 when N is 0 or less.
int32_t Random(int32_t N);
// Re-seeds the engine's generator from the system clock.
void Randomize();
// A multiple of 0.00001 in [0, Max); 0 when Max is NaN or not above 0.
float RandomFloat(float Max);
// Low when Low equals High, otherwise a value between them (see the identity of RandomFloat).
float RandomBetween(float Low, float High);
// RandomBetween per component.
TZelvo3D_Vector RandomVector(const TZelvo3D_Vector& Low, const TZelvo3D_Vector& High);

// A fresh identity for a list member: Random(Limit), drawn again while Taken says it is in use.
int32_t DrawFreeID(const std::function<bool(int32_t ID)>& Taken, int32_t Limit = 999999);

// The identities the members of a list hold, with how many hold each, so that a draw asks in
// constant time whether one is in use. The list adds a member's identity when it takes the member
// in or gives it an identity, and removes it when the member leaves or gives it up.
class TZelvo3D_IDSet {
public:
  void Add(int32_t ID);
  void Remove(int32_t ID);
  bool Contains(int32_t ID) const;
  void Clear();
  // DrawFreeID against the identities in the set.
  int32_t DrawFree(int32_t Limit = 999999) const;

private:
  // A bit for each identity the draws give (a lookup that stays in the cache); the holders beyond
  // the first, and identities no draw gives, are counted apart.
  static constexpr int32_t BitCount = 1 << 24;
  static bool InBits(int32_t ID) { return ID >= 0 && ID < BitCount; }
  std::vector<uint64_t> FBits;
  // A bit for each word of FBits that holds any: most draws miss, and this small list says so
  // without reaching into the large one.
  std::vector<uint64_t> FWordsInUse;
  std::unordered_map<int32_t, int32_t> FMore;
};
// The last index of a list of actors whose ID matches, -1 when none.
template <class List>
int IndexOfID(const List& Items, int32_t ID) {
  for (int I = static_cast<int>(Items.size()) - 1; I >= 0; --I)
    if (Items[static_cast<size_t>(I)]->GetID() == ID) return I;
  return -1;
}

// Whether the segment S0-S1 passes through the convex or star-shaped polygon of Count corners.
bool SegmentHitsPolygon(const std::vector<TZelvo3D_Vector>& Polygon, const TZelvo3D_Vector Segment[2], int Count);

// Counts one nested stretch of work (a load step, an event's handling) for as long as it runs,
// on every way out.
class TDepthScope {
public:
  explicit TDepthScope(int& ADepth) : FDepth(ADepth) { ++FDepth; }
  ~TDepthScope() { --FDepth; }
  TDepthScope(const TDepthScope&) = delete;
  TDepthScope& operator=(const TDepthScope&) = delete;

private:
  int& FDepth;
};

}  // namespace zelvo
