#pragma once
// The effect files that multi textures name, loaded once each and kept until the texture list is
// cleared.
#include <memory>
#include <string>
#include <vector>

#include "platform/effect/Effect.h"
#include "platform/os/Classes.h"

namespace zelvo {

class TOstrelScreen;

// One effect file and the technique found for this device.
class TZelvo3D_Shader : public TObject {
public:
  explicit TZelvo3D_Shader(TOstrelScreen* AScreen = nullptr) : Screen(AScreen) { Unload(); }
  void SetName(const std::string& AName) { Name = AName; }
  const std::string& GetName() const { return Name; }
  // Compiles the effect file at Path and finds its first valid technique; returns Ready. A file
  // or technique that does not compile is reported in the log and in a message box.
  bool LoadFromFile(const std::string& Path);
  // Lets the effect go; Ready := false.
  void Unload();
  // Ready, and the technique could be made the effect's current one again.
  bool IsReady();

  std::string Name;
  TOstrelScreen* Screen;
  bool Ready = false;
  int Technique = -1;
  std::unique_ptr<effect::TEffect> Effect;
};

// The effects by name, in load order; an index stays valid until Clear.
class TZelvo3D_ShaderList : public TObject {
public:
  explicit TZelvo3D_ShaderList(const std::string& ABasePath) : BasePath(ABasePath) {}
  // Keeps the screen that new shaders get.
  void SetScreen(TOstrelScreen* AScreen) { Screen = AScreen; }
  int Count() const { return static_cast<int>(Shaders.size()); }
  // Appends a shader with the list's screen; its index.
  int Add();
  // The last shader whose name equals Name without regard to case; -1 for none.
  int IndexOfName(const std::string& AName) const;
  // The index of the effect file Name, loading it first when needed; -1 when the file is missing.
  // An effect that does not compile keeps its entry, never ready.
  int LoadShader(const std::string& AName);
  // Unloads every shader, in order, and empties the list.
  void Clear();

  std::string BasePath;
  TOstrelScreen* Screen = nullptr;
  std::vector<std::unique_ptr<TZelvo3D_Shader>> Shaders;
};

}  // namespace zelvo
