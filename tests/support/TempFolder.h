#pragma once
// A fresh folder under the system's temporary folder, removed with everything in it.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zelvo {

class TTempFolder {
public:
  TTempFolder() {
    std::string Template = (std::filesystem::temp_directory_path() / "zelvo-XXXXXX").string();
    Path = mkdtemp(Template.data()) ? Template : std::string();
  }
  ~TTempFolder() {
    std::error_code Error;
    std::filesystem::remove_all(Path, Error);
  }
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  // Writes a file (making its folders) and returns its full path.
  std::string Write(const std::string& Relative, const std::string& Text = "") const {
    const std::filesystem::path Full = std::filesystem::path(Path) / Relative;
    std::filesystem::create_directories(Full.parent_path());
    std::ofstream(Full, std::ios::binary) << Text;
    return Full.string();
  }
  // Writes a file of Size zero bytes that takes no room on disk (a sparse file) and returns its path.
  std::string Sparse(const std::string& Relative, uint64_t Size) const {
    const std::string Full = Write(Relative);
    std::filesystem::resize_file(Full, Size);
    return Full;
  }
  // Makes a folder and returns its full path.
  std::string Folder(const std::string& Relative) const {
    const std::filesystem::path Full = std::filesystem::path(Path) / Relative;
    std::filesystem::create_directories(Full);
    return Full.string();
  }

  std::string Path;
};

}  // namespace zelvo
