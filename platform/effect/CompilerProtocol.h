#pragma once
// What the engine and its shader compiler process say to each other over their socket: one request
// at a time, each answered once, both sent as frames (a 4-byte little-endian length, then the bytes).
// While it preprocesses, the process may ask for the files the text includes, one question at a
// time, each answered before it goes on.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace zelvo::effect {

// The device's form of a compiled shader (Gpu.h).
using gpu::TShaderCode;
using gpu::TScalarType;
using gpu::TShaderVariable;

// The socket of the compiler process as that process finds it.
constexpr int kCompilerSocket = 3;

// The most text preprocessing may make of an effect file, its included files counted: the engine
// reads all of it.
constexpr size_t kMaxPreprocessedSize = size_t(1) << 20;
// How deep includes may nest, and how many files an effect may include in all.
constexpr int kMaxIncludeDepth = 16;
constexpr int kMaxIncludes = 256;

enum class TCompilerJob : uint8_t { Preprocess = 'P', Vertex = 'V', Pixel = 'F' };

struct TCompilerRequest {
  TCompilerJob Job = TCompilerJob::Preprocess;
  std::string Text, File, Entry, Profile;
  int32_t Line = 0;
};

// How a profile runs loops: unrolled by the compiler (each needs a constant trip count), with a trip
// count that may come from parameters, or any loop.
enum class TProfileLoops : uint8_t { Unrolled, ParameterCounts, Any };

// A shader profile of the device and what its shaders may cost (ShaderCost.h): the era's limits on
// arithmetic and texture instructions, each and together (Slots), counted as that compiler counted
// them, and the most work the GL driver is given.
struct TShaderProfile {
  const char* Name;
  bool Pixel;
  uint32_t Arithmetic, Texture, Slots;
  TProfileLoops Loops;
  uint32_t Work;
};

// The profile named Name (vs_2_0, ps_1_4, ...); nullptr for one the device does not know.
const TShaderProfile* FindProfile(const std::string& Name);

// Where a run of the preprocessed text's lines comes from: from its line First on, the lines of File
// from Line on (File empty: the effect file itself).
struct TSourceSpan {
  uint32_t First = 1;
  std::string File;
  uint32_t Line = 1;
};

struct TCompilerAnswer {
  bool Ok = false;
  std::string Messages;
  std::string Text;  // the preprocessed text, or the shader's GLSL
  std::vector<TShaderVariable> Inputs, Outputs;
  std::vector<TSourceSpan> Lines;  // of the preprocessed text, in order
};

// The preprocessor's question: the text of the file that "#include Name" in the file From (the
// effect's own path, or the Path of an included file) names.
struct TIncludeQuestion {
  std::string Name, From;
};
// Ok: the file's Path (as messages name it, and the From of its own includes) and its Text; else
// Text says why it is not read.
struct TIncludeAnswer {
  bool Ok = false;
  std::string Path, Text;
};
// Answers the preprocessor's questions; none refuses every include.
using TIncludeReader = std::function<TIncludeAnswer(const TIncludeQuestion&)>;

std::string Encode(const TCompilerRequest& Request);
std::string Encode(const TCompilerAnswer& Answer);
std::string Encode(const TIncludeQuestion& Question);
std::string Encode(const TIncludeAnswer& Answer);
// False for bytes that are no whole request, answer, question or answer to one.
bool Decode(const std::string& Bytes, TCompilerRequest& Request);
bool Decode(const std::string& Bytes, TCompilerAnswer& Answer);
bool Decode(const std::string& Bytes, TIncludeQuestion& Question);
bool Decode(const std::string& Bytes, TIncludeAnswer& Answer);

using TDeadline = std::chrono::steady_clock::time_point;
enum class TTransfer : uint8_t { Done, Closed, TimedOut, Broken };

// Sends or receives one frame on a socket before Deadline (TDeadline::max(): no limit).
TTransfer SendFrame(int Socket, const std::string& Bytes, TDeadline Deadline);
TTransfer ReceiveFrame(int Socket, std::string& Bytes, TDeadline Deadline);

}  // namespace zelvo::effect
