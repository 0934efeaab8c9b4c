#pragma once
// The shader compiler in a process of its own (the program EffectCompiler beside the engine), so
// that whatever glslang or SPIRV-Cross do with a faulty file (crash, overflow the stack, never end)
// ends only that process and becomes the effect's compile failure. A process serves request after
// request, file after file, and is started again only after it ended or was stopped.
#include <sys/types.h>

#include <string>

#include "platform/effect/CompilerProtocol.h"

namespace zelvo::effect {

// Milliseconds as the messages give seconds: 10, 0.5, 0.25.
std::string Seconds(int Ms);

class TCompilerProcess {
public:
  static constexpr int kTimeLimitMs = 10000;
  static constexpr int kFileBudgetMs = 10000;

  // Program empty: the EffectCompiler beside the library or program that holds this code. A request
  // not answered within TimeLimitMs ends the process; so does one not answered when the effect file
  // it is for has had FileBudgetMs (StartFile).
  explicit TCompilerProcess(std::string Program = {}, int TimeLimitMs = kTimeLimitMs,
                            int FileBudgetMs = kFileBudgetMs);
  ~TCompilerProcess();
  TCompilerProcess(const TCompilerProcess&) = delete;
  TCompilerProcess& operator=(const TCompilerProcess&) = delete;

  // An effect file begins: the requests from now until the next StartFile share its budget, so that
  // no file holds the engine for longer, however many shaders it has.
  void StartFile();
  // The file's budget is spent: its further requests fail at once.
  bool FileTimeSpent() const;
  int FileBudgetMs() const { return FFileBudgetMs; }

  // As PreprocessHlsl and CompileHlsl (HlslCompiler.h), the preprocessor's questions answered by
  // Includes; a process that fails gives a message naming File and Line.
  bool Preprocess(const std::string& Text, const std::string& File, std::string& Result, std::string& Messages,
                  const TIncludeReader& Includes = {}, std::vector<TSourceSpan>* Lines = nullptr);
  bool Compile(const std::string& Source, const std::string& File, const std::string& Profile,
               const std::string& Entry, int Line, TShaderCode& Code, std::string& Messages);

  // Ends the process, if one runs (the engine's end: it is started again for a later request).
  void End();

  const std::string& Program() const { return FProgram; }
  // The process's id; -1 while none runs.
  pid_t Pid() const { return FPid; }

private:
  // The answer to Request, the questions asked on the way (to a preprocessing, for which Includes
  // must be set) answered by Includes; false with why there is none in Failure, and what the
  // message adds after naming the request in Then.
  bool Call(const TCompilerRequest& Request, const TIncludeReader& Includes, TCompilerAnswer& Answer,
            std::string& Failure, std::string& Then);
  bool Start(std::string& Failure);
  // Ends the process (at once unless it ends by itself before Deadline) and says how it ended.
  std::string Stop(TDeadline Deadline);

  std::string FProgram;
  int FTimeLimitMs, FFileBudgetMs;
  TDeadline FFileDeadline = TDeadline::max();
  pid_t FPid = -1;
  int FSocket = -1;
};

}  // namespace zelvo::effect
