#pragma once
// The properties a map names in its "{?MAPINFO" block.
#include <string>
#include <string_view>

#include "platform/os/Classes.h"

namespace zelvo {

// What the host may show of a map; the engine plays Music after a load.
class TZelvo3D_MapProperties : public TObject {
public:
  TZelvo3D_MapProperties() = default;
  // Reads a "{?MAPINFO" block: every line after the first, split at its first "=", the key
  // lower-cased; unknown keys are ignored and a later key wins.
  void LoadMapBlock(std::string_view Text);
  // Empties every field.
  void Clear();

  std::string MapFile;
  std::string Author;
  std::string Copyrights;
  std::string Name;
  std::string Description;
  std::string Music;
  std::string ExtraInfo;
  std::string Screenshot;
};

}  // namespace zelvo
