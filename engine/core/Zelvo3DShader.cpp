#include "engine/core/Zelvo3DShader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/Zelvo3DLog.h"
#include "engine/core/Zelvo3DUtils.h"
#include "engine/ostrel/OstrelScreen.h"
#include "platform/os/Dialogs.h"
#include "platform/os/Files.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

// ---- one effect

namespace {

void ReportCompileError(std::string Messages) {
  // The messages are lines; the last one's break would leave an empty line in the log.
  while (!Messages.empty() && Messages.back() == '\n') Messages.pop_back();
  WriteLog("Effectt File Error! Message: " + Messages);
  MessageBox(Messages, "Error");
}

// What the compiler said about the techniques it skipped.
std::string SkippedTechniqueMessages(const effect::TEffect& Effect) {
  std::string Messages;
  for (const effect::TEffectTechnique& Technique : Effect.Description().Techniques)
    if (!Technique.Valid) Messages += Technique.Messages;
  return Messages;
}

// The folder part of a name, with its separator; empty for none.
std::string FolderOf(const std::string& Name) {
  const size_t Separator = Name.find_last_of("\\/");
  return Separator == std::string::npos ? std::string() : Name.substr(0, Separator + 1);
}

// The files that the #include directives of the effect Name (at Path, in the data folder Root) name,
// as the era's loader read them: relative to the folder of the file that includes them, else to
// those of the files that include that one, the effect's last. As every name a data file gives,
// they stay inside the data folder.
effect::TIncludeReader IncludesOf(const std::string& Root, const std::string& Name, const std::string& Path) {
  // by path: the folders in Root its includes are looked for in, in order
  auto Folders = std::make_shared<std::map<std::string, std::vector<std::string>>>();
  (*Folders)[Path] = {FolderOf(Name)};
  return [Root, Folders](const effect::TIncludeQuestion& Question) -> effect::TIncludeAnswer {
    const auto From = Folders->find(Question.From);
    const std::vector<std::string> Where = From == Folders->end() ? std::vector<std::string>{""} : From->second;
    std::string Why;  // the first folder's, when none has the file
    for (const std::string& Folder : Where) {
      const std::string Wanted = Folder + Question.Name;
      const std::string Found = Question.Name.empty() ? std::string() : DataFilePath(Root, Wanted);
      const std::string Resolved = Found.empty() ? std::string() : ResolvePath(Found);
      if (Resolved.empty() || !FileExists(Resolved)) {
        if (Why.empty()) Why = Found.empty() ? "the name leaves the data folder" : "there is no such file";
        continue;
      }
      std::error_code Error;
      if (std::filesystem::file_size(Resolved, Error) > effect::kMaxPreprocessedSize || Error)
        return {false, {}, "the file is larger than the " + std::to_string(effect::kMaxPreprocessedSize) +
                               " bytes an effect may have"};
      std::ifstream In(Resolved, std::ios::binary);
      if (!In) return {false, {}, "the file cannot be read"};
      std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
      std::vector<std::string> Own{FolderOf(Wanted)};
      for (const std::string& F : Where)
        if (F != Own.front()) Own.push_back(F);
      (*Folders)[Resolved] = std::move(Own);
      return {true, Resolved, std::move(Text)};
    }
    return {false, {}, Why};
  };
}

}  // namespace

bool TZelvo3D_Shader::LoadFromFile(const std::string& Path) {
  Effect.reset();
  std::string Messages;
  gpu::TDevice* Device = Screen ? Screen->Device() : nullptr;
  // The list loads Path as its data folder and the effect's name; a path given otherwise is its own
  // folder's.
  const bool Named = !Name.empty() && Path.size() >= Name.size() &&
                     Path.compare(Path.size() - Name.size(), Name.size(), Name) == 0;
  const std::string Root = Named ? Path.substr(0, Path.size() - Name.size()) : FolderOf(Path);
  const std::string Resolved = ResolvePath(Path);
  if (Device)
    Effect = effect::CreateEffectFromFile(*Device, Resolved, Messages,
                                       IncludesOf(Root, Named ? Name : Path.substr(Root.size()), Resolved));
  else Messages = Path + ": error: no device";
  if (!Effect) {
    Ready = false;
    ReportCompileError(Messages);
    return Ready;
  }
  // What the reader passed over (an initial value it could not work out) is logged, a line each;
  // the effect draws.
  const std::string& Warnings = Effect->Description().Warnings;
  for (size_t Begin = 0, End; Begin < Warnings.size(); Begin = End + 1) {
    End = std::min(Warnings.find('\n', Begin), Warnings.size());
    WriteLog(Warnings.substr(Begin, End - Begin));
  }
  // A technique that does not compile is passed over for the next, but the error in its source is
  // still shown, as for a file that does not compile at all.
  const std::string Skipped = SkippedTechniqueMessages(*Effect);
  if (!Skipped.empty()) ReportCompileError(Skipped);
  Ready = !gpu::Failed(Effect->FindNextValidTechnique(0, Technique));
  if (Zelvo3DLogForm) {
    if (Ready) Zelvo3DLogForm->Debug("Shader loaded with valid technique: " + Path);
    else Zelvo3DLogForm->Debug("Shader NOT loaded successfully: could not find Valid Technique in " + Path);
  }
  return Ready;
}

void TZelvo3D_Shader::Unload() {
  Effect.reset();
  Ready = false;
}

bool TZelvo3D_Shader::IsReady() { return Ready && Effect && !gpu::Failed(Effect->SetTechnique(Technique)); }

// ---- the list

int TZelvo3D_ShaderList::Add() {
  Shaders.push_back(std::make_unique<TZelvo3D_Shader>(Screen));
  return Count() - 1;
}

int TZelvo3D_ShaderList::IndexOfName(const std::string& AName) const {
  const std::string Wanted = LowerCase(AName);
  int Found = -1;
  for (int I = 0; I < Count(); ++I)
    if (LowerCase(Shaders[static_cast<size_t>(I)]->GetName()) == Wanted) Found = I;
  return Found;
}

int TZelvo3D_ShaderList::LoadShader(const std::string& AName) {
  const int Found = IndexOfName(AName);
  if (Found >= 0) return Found;
  const std::string Path = DataFile(BasePath, AName);
  if (Path.empty() || !FileExists(Path)) {
    WriteLog("Effect file not exists: " + AName);
    return -1;
  }
  const int Index = Add();
  Shaders[static_cast<size_t>(Index)]->SetName(AName);
  Shaders[static_cast<size_t>(Index)]->LoadFromFile(Path);
  return Index;
}

void TZelvo3D_ShaderList::Clear() {
  for (auto& Shader : Shaders) Shader->Unload();
  Shaders.clear();
}

}  // namespace zelvo
