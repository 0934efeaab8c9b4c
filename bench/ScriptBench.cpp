// Prints how fast the script interpreter runs a loop of Integer and real arithmetic with one
// host call per pass, beside Lua 5.4 doing the same work, and what one per-frame call costs.
//   script_bench [iterations]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "platform/script/Script.h"

namespace {

using namespace zelvo;
using Clock = std::chrono::steady_clock;

// With the default N of 5,000,000, acc stays below 1000003 after the mod, so the largest value,
// acc + 7N, is about 36 million and fits in an Integer.
const char* const PascalWork = R"(
function Work(N: Integer): Double;
var i, acc: Integer; x: Double; s: Single;
begin
  acc := 0; x := 0; s := 0;
  for i := 1 to N do
  begin
    acc := (acc + i * 7) mod 1000003;
    x := x + (i mod 13) * 0.5 - acc / 1000.0;
    s := s * 0.5 + 1.25;
    acc := acc + HostAbs(acc - 500000);
  end;
  Result := x + acc + s;
end;
begin end.)";

// The same work in Lua; it prints its best time of three in milliseconds with the result at full
// precision, so the two results can be compared. Here os.clock gives processor time, whereas Ours
// reads the steady clock.
const char* const LuaWork = R"(
local abs = math.abs
local function work(n)
  local acc, x, s = 0, 0.0, 0.0
  for i = 1, n do
    acc = (acc + i * 7) % 1000003
    x = x + (i % 13) * 0.5 - acc / 1000.0
    s = s * 0.5 + 1.25
    acc = acc + abs(acc - 500000)
  end
  return x + acc + s
end
local n = tonumber(arg[1])
local best, result = math.huge, 0
for _ = 1, 3 do
  local t = os.clock()
  result = work(n)
  best = math.min(best, os.clock() - t)
end
print(string.format("%.3f %.17g", best * 1000, result))
)";

// Run makes six host calls on each call when both names are found: two index lookups, two rotation
// reads and two rotation writes.
const char* const StartupRun[] = {
    "function Run(LagCount : single): Longint;", "var i, j : integer;", "    x, y, z : single;", "begin",
    "  i := MeshInfoGetIndex('Box');", "  j := MeshInfoGetIndex('Window');", "  if (i<>-1) and (j<>-1) then",
    "  begin", "    MeshInfoGetRot(i, x, y, z);", "    MeshInfoSetRot(i, x+(1*LagCount), y+(0.60*LagCount), z);", "",
    "    MeshInfoGetRot(i, x, y, z);", "    MeshInfoSetRot(j, x, y, z)", "  end else", "    Log('bla...');", "",
    "  Result := 1;", "end;", "", "begin", "", "end.",
};

double Milliseconds(Clock::duration D) { return std::chrono::duration<double, std::milli>(D).count(); }

// The script is held as a list of lines, so the source is split at each newline.
bool Ours(int32_t N, double& BestMs, double& Result) {
  TScriptComponent S(nullptr);
  for (const char* P = PascalWork; *P;) {
    const char* E = P;
    while (*E && *E != '\n') ++E;
    S.Script().emplace_back(P, E);
    // The pointer steps past the newline, or stops on the terminator, which ends the loop; the
    // last line has no newline but is still added.
    P = *E ? E + 1 : E;
  }
  // The cap is set to 2^40, so that a run of N passes is not stopped by the step limit.
  S.SetMaxSteps(int64_t(1) << 40);
  // HostAbs has to be registered from the compile hook, because the script calls it and Compile
  // needs it.
  S.OnCompile = [](TScriptComponent* C) {
    C->AddFunction("function HostAbs(x: Integer): Integer;", [](TScriptCall& Call) {
      Call.ResultInteger(std::abs(Call.Integer(0)));
    });
  };
  if (!S.Compile()) {
    std::printf("compile error: %s\n", S.CompilerMessages(0).MessageToString().c_str());
    return false;
  }
  TScriptMethod Work = S.GetProcMethod("Work");
  BestMs = 1e300;
  for (int Pass = 0; Pass < 3; ++Pass) {
    auto T0 = Clock::now();
    // Each of the three calls runs all N passes; the fastest time is kept, and the result is the
    // one from the last call.
    Result = Work.Call({N}).AsDouble();
    BestMs = std::min(BestMs, Milliseconds(Clock::now() - T0));
  }
  return true;
}

bool Lua(int32_t N, double& BestMs, double& Result) {
  // If lua5.4 is not on the search path, false is returned and main prints that it was not found.
  if (std::system("command -v lua5.4 >/dev/null 2>&1") != 0) return false;
  namespace fs = std::filesystem;
  fs::path File = fs::temp_directory_path() / ("zelvo-script-bench-" + std::to_string(getpid()) + ".lua");
  std::ofstream(File) << LuaWork;
  std::string Command = "lua5.4 '" + File.string() + "' " + std::to_string(N);
  FILE* Pipe = popen(Command.c_str(), "r");
  // The run succeeds only when both numbers were read from Lua's output.
  bool Ok = Pipe && std::fscanf(Pipe, "%lf %lf", &BestMs, &Result) == 2;
  if (Pipe) pclose(Pipe);
  // The temporary script is removed whether or not the run succeeded.
  fs::remove(File);
  return Ok;
}

void PerFrameCall() {
  // Rotation row 0 belongs to "Box" and row 1 to every other name.
  float Rot[2][3] = {};
  TScriptComponent S(nullptr);
  for (const char* Line : StartupRun) S.Script().push_back(Line);
  S.OnCompile = [&Rot](TScriptComponent* C) {
    C->AddFunction("procedure Log(s : string);", [](TScriptCall&) {});
    C->AddFunction("function MeshInfoGetIndex(Name : string): integer;",
                   [](TScriptCall& Call) { Call.ResultInteger(Call.String(0) == "Box" ? 0 : 1); });
    C->AddFunction("procedure MeshInfoGetRot(Index : integer; var x, y, z : single);", [&Rot](TScriptCall& Call) {
      const float* R = Rot[Call.Integer(0)];
      Call.SetSingle(1, R[0]);
      Call.SetSingle(2, R[1]);
      Call.SetSingle(3, R[2]);
    });
    C->AddFunction("procedure MeshInfoSetRot(Index : integer; x, y, z : single);", [&Rot](TScriptCall& Call) {
      float* R = Rot[Call.Integer(0)];
      R[0] = Call.Single(1);
      R[1] = Call.Single(2);
      R[2] = Call.Single(3);
    });
  };
  // The script's empty main block is run once after compiling and before Run is looked up.
  if (!S.Compile() || !S.Execute()) return;
  TScriptMethod Run = S.GetProcMethod("RUN");
  const int Calls = 200000;
  auto T0 = Clock::now();
  for (int I = 0; I < Calls; ++I) Run.Call({0.001f});
  double Ms = Milliseconds(Clock::now() - T0);
  // Multiplying milliseconds by 1e6 and dividing by the call count gives ns per call: 200 ms for
  // 200,000 calls is 1000 ns.
  std::printf("per-frame call of the start-up scene's Run (6 host calls): %.0f ns per call\n", Ms * 1e6 / Calls);
}

}  // namespace

int main(int argc, char** argv) {
  int32_t N = argc > 1 ? std::atoi(argv[1]) : 5'000'000;
  std::printf("loop of %d passes: Integer and real arithmetic, one host call each (best of 3)\n", N);
  double OursMs, OursResult, LuaMs, LuaResult;
  if (!Ours(N, OursMs, OursResult)) return 1;
  // ns per pass is ms x 1e6 / N: 500 ms over 5,000,000 passes is 100 ns.
  std::printf("  ours:    %8.1f ms  %6.1f ns per pass  (result %.10g)\n", OursMs, OursMs * 1e6 / N, OursResult);
  if (Lua(N, LuaMs, LuaResult)) {
    std::printf("  lua5.4:  %8.1f ms  %6.1f ns per pass  (result %.10g)\n", LuaMs, LuaMs * 1e6 / N, LuaResult);
    // A ratio above 1 means this interpreter took longer than Lua.
    std::printf("  ours / lua5.4 = %.2f\n", OursMs / LuaMs);
  } else {
    std::printf("  lua5.4: not found (Debian package lua5.4)\n");
  }
  PerFrameCall();
  return 0;
}
