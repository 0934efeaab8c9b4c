#pragma once
// The engine's scripts.
#include <string>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

// The script list. Scripts are not built yet: a "{?SCRIPT" block is kept as handed over, and
// running, starting and deleting scripts do nothing.
class TZelvo3D_ScriptList : public TObject {
public:
  TZelvo3D_ScriptList(TComponent* AForm, const std::string& ADataPath) : Form(AForm), DataPath(ADataPath) {}
  // Runs every running script's frame function; does nothing yet.
  void Update(float DeltaTime);
  // Deletes the scripts that are not main scripts (every script when All); forgets the kept
  // blocks.
  void DeleteMapScripts(bool All);
  // Compiles and starts the map's scripts; does nothing yet.
  void StartMapScripts();
  // Appends the block to KeptBlocks.
  void LoadMapBlock(const std::string& Text) { KeptBlocks.push_back(Text); }

  TComponent* Form;
  std::string DataPath;
  std::vector<std::string> KeptBlocks;
};

}  // namespace zelvo
