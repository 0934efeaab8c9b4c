// The shader compiler process: answers the engine's requests on its socket (kCompilerSocket) one by
// one with glslang's preprocessor and HLSL front end, SPIRV-Tools and SPIRV-Cross, until the engine
// closes it. A crash here ends only this process; the engine reports it as the effect's compile
// failure. The files an effect includes are the engine's to read: the preprocessor asks for them.
#include <malloc.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>

#include "platform/effect/CompilerProtocol.h"
#include "platform/effect/HlslCompiler.h"

using namespace zelvo::effect;

namespace {

// The free heap the process keeps between requests.
constexpr size_t kKeptFree = size_t(32) << 20;

// The engine's answer to a question on an included file; one that is no answer ends the process.
TIncludeAnswer Ask(const TIncludeQuestion& Question) {
  std::string Bytes;
  TIncludeAnswer Answer;
  if (SendFrame(kCompilerSocket, Encode(Question), TDeadline::max()) != TTransfer::Done ||
      ReceiveFrame(kCompilerSocket, Bytes, TDeadline::max()) != TTransfer::Done || !Decode(Bytes, Answer))
    _exit(2);
  return Answer;
}

TCompilerAnswer Answer(const TCompilerRequest& Request) {
  TCompilerAnswer Out;
  try {
    if (Request.Job == TCompilerJob::Preprocess) {
      Out.Ok = PreprocessHlsl(Request.Text, Request.File, Ask, Out.Text, Out.Lines, Out.Messages);
      return Out;
    }
    TShaderCode Code;
    Out.Ok = CompileHlsl(Request.Text, Request.File, Request.Profile, Request.Entry, Request.Line, Code, Out.Messages);
    Out.Text = std::move(Code.Glsl);
    Out.Inputs = std::move(Code.Inputs);
    Out.Outputs = std::move(Code.Outputs);
  } catch (const std::exception& E) {
    Out.Ok = false;
    Out.Messages += Request.File + "(" + std::to_string(Request.Line) + "): error: " + E.what() + "\n";
  }
  return Out;
}

}  // namespace

int main() {
  std::string Bytes;
  TCompilerRequest Request;
  while (ReceiveFrame(kCompilerSocket, Bytes, TDeadline::max()) == TTransfer::Done) {
    if (!Decode(Bytes, Request)) return 2;
    if (SendFrame(kCompilerSocket, Encode(Answer(Request)), TDeadline::max()) != TTransfer::Done) return 2;
    // The process serves the engine's whole life: what a large file took goes back to the system
    // (trimming costs milliseconds, more than most compiles).
    if (mallinfo2().fordblks > kKeptFree) malloc_trim(0);
  }
  // The engine closed the socket. What the libraries keep for the process is not worth freeing.
  _exit(0);
}
