#pragma once
// The functions and declarations of an effect's HLSL (the reader's Source, TEffectDescription), so
// that each compile is sent only what its entry point needs: the front end then reads a few functions
// and parameters of a large file for each of its shaders, not all of them every time.
#include <cstddef>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zelvo::effect {

class TEffectFunctions {
public:
  // Source must outlive this.
  explicit TEffectFunctions(const std::string& Source);
  // Source with every function and declaration that Entry does not reach, and the comments between
  // them, blanked out, its line breaks and directives kept. Reached are the functions named Entry
  // and what a reached one names: functions, parameters, samplers, structures, constants. A
  // declaration whose names this cannot tell (a prototype, a block of another kind) is always kept.
  // All of Source when no function is named Entry.
  // Instead: the text that the declarations of these names (each of them its declaration's only
  // name) are sent as.
  std::string For(const std::string& Entry, const std::map<std::string, std::string>& Instead = {}) const;
  // The names that the declarations For(Entry) sends declare (not the functions'), in the order of
  // the text.
  std::vector<std::string> Declared(const std::string& Entry) const;

private:
  // The items Entry reaches; false (and every item) when no function is named Entry.
  bool Reach(const std::string& Entry, std::vector<bool>& Reached) const;

  // A function or a declaration at file scope.
  struct TItem {
    size_t Begin, End;               // of its text, from its first token
    std::vector<std::string> Names;  // the identifiers it holds
    std::vector<std::string> Declares;  // the names a declaration declares
    bool Function;
    bool Kept;  // whatever the entry reaches
  };

  const std::string& FSource;
  std::vector<TItem> FItems;
  std::unordered_map<std::string, std::vector<size_t>> FByName;  // the items that declare a name
  std::vector<std::pair<size_t, size_t>> FDirectives;             // the directive lines
};

}  // namespace zelvo::effect
