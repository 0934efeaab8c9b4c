#pragma once
// What the engine and its shader compiler process say to each other over their socket: one request
// at a time, each answered once, both sent as frames (a 4-byte little-endian length, then the bytes).
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/Gpu.h"

namespace zelvo::gpu {

// The socket of the compiler process as that process finds it.
constexpr int kCompilerSocket = 3;

enum class TCompilerJob : uint8_t { Preprocess = 'P', Vertex = 'V', Pixel = 'F' };

struct TCompilerRequest {
  TCompilerJob Job = TCompilerJob::Preprocess;
  std::string Text, File, Entry, Profile;
  int32_t Line = 0;
};

// A shader profile of the device and the instructions the compiler lets a shader of it have,
// counted on the compiled code: arithmetic ones (every calculation, and the calls' as if inlined)
// and texture reads.
struct TShaderProfile {
  const char* Name;
  bool Pixel;
  uint32_t Arithmetic, Texture;
};

// The profile named Name (vs_2_0, ps_1_4, ...); nullptr for one the device does not know.
const TShaderProfile* FindProfile(const std::string& Name);

struct TCompilerAnswer {
  bool Ok = false;
  std::string Messages;
  std::string Text;  // the preprocessed text, or the shader's GLSL
  std::vector<TShaderVariable> Inputs, Outputs;
};

std::string Encode(const TCompilerRequest& Request);
std::string Encode(const TCompilerAnswer& Answer);
// False for bytes that are no whole request or answer.
bool Decode(const std::string& Bytes, TCompilerRequest& Request);
bool Decode(const std::string& Bytes, TCompilerAnswer& Answer);

using TDeadline = std::chrono::steady_clock::time_point;
enum class TTransfer : uint8_t { Done, Closed, TimedOut, Broken };

// Sends or receives one frame on a socket before Deadline (TDeadline::max(): no limit).
TTransfer SendFrame(int Socket, const std::string& Bytes, TDeadline Deadline);
TTransfer ReceiveFrame(int Socket, std::string& Bytes, TDeadline Deadline);

}  // namespace zelvo::gpu
