#pragma once
// The functions of an effect's HLSL (the reader's Source, TEffectDescription), so that each compile
// is sent only what its entry point needs: the front end then reads a few functions of a large file
// for each of its shaders, not all of them every time.
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace zelvo::gpu {

class TEffectFunctions {
public:
  // Source must outlive this.
  explicit TEffectFunctions(const std::string& Source);
  // Source with every function that Entry does not reach blanked out, its line breaks kept. Reached
  // are the functions named Entry, those a reached one names, and those named outside any function
  // (in a declaration). All of Source when no function is named Entry.
  std::string For(const std::string& Entry) const;

private:
  struct TFunction {
    size_t Begin, End;  // of its text, from its declaration's first token
    std::vector<std::string> Names;  // the identifiers it holds
  };

  const std::string& FSource;
  std::vector<TFunction> FFunctions;
  std::unordered_map<std::string, std::vector<size_t>> FByName;
  std::vector<std::string> FOutside;  // identifiers outside the functions
};

}  // namespace zelvo::gpu
