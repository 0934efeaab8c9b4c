#pragma once
// Data paths as the original file system had them: "\" separates folders and names match without
// regard to letter case. Every function here takes such a path and finds the file it names.
#include <cstdint>
#include <string>
#include <vector>

namespace zelvo {

// File attributes of a search entry.
constexpr int faReadOnly = 0x01;
constexpr int faHidden = 0x02;
constexpr int faSysFile = 0x04;
constexpr int faVolumeID = 0x08;
constexpr int faDirectory = 0x10;
constexpr int faArchive = 0x20;
constexpr int faAnyFile = 0x3F;

// One entry found by FindFiles.
struct TSearchRec {
  std::string Name;
  int Attr = 0;      // faDirectory for folders, faArchive for everything else
  int64_t Size = 0;  // bytes of a regular file, 0 otherwise
};

// The path with "\" turned into "/"; a component that does not exist exactly is replaced by the
// entry of its folder that matches it without regard to case (the first by name); from the first
// component that matches nothing on, the rest stays as given.
std::string ResolvePath(const std::string& Path);
// While one lives on a thread, what the look-ups there learn is kept: the folder listings that
// matching without regard to case reads, what each path resolved to, found or not, and the real
// paths (links followed) of the data names checked against their folder. It serves a run of
// look-ups that nothing else may change the folders under (the blocks of a map).
class TFileLookupScope {
public:
  TFileLookupScope();
  TFileLookupScope(const TFileLookupScope&) = delete;
  TFileLookupScope& operator=(const TFileLookupScope&) = delete;
  ~TFileLookupScope();
  // Drops what was kept on this thread so far, when something may have changed the folders (a
  // message was served); the scopes stay, and keep what is learnt from now on.
  static void Forget();
};
// Folder + Name for a name that a data file, a script or the host gives relative to a data folder;
// empty, so that no file is found, when Name is absolute ("\x", "/x", "C:x"), when its ".." climb
// above Folder at any point, or when its real path (symbolic links followed) leaves Folder's.
std::string DataFilePath(const std::string& Folder, const std::string& Name);
// The whole of the regular file that Path names, in one read once its size is known; false, with
// Error saying why ("the file is N bytes, more than the M ..."), when there is none, when it cannot
// be read, or when it holds more than MaxBytes, which is then not read at all.
bool ReadFileWhole(const std::string& Path, uint64_t MaxBytes, std::string& Bytes, std::string& Error);
// Whether the regular file that Path names holds at most MaxBytes; Error says why not, as above.
bool FileWithinBound(const std::string& Path, uint64_t MaxBytes, std::string& Error);
// The path names a regular file.
bool FileExists(const std::string& Path);
// The path names a folder.
bool DirectoryExists(const std::string& Path);
// The last component matches a mask of "*" and "?" without regard to case; a mask ending in ".*"
// also matches names without an extension.
bool MatchesMask(const std::string& Name, const std::string& Mask);
// Entries of the folder that Pattern's last component (a mask) matches: "." and ".." first (not
// at the file-system root), then the others sorted by name without regard to case. Folders only
// when Attr holds faDirectory. Empty when the folder does not exist.
std::vector<TSearchRec> FindFiles(const std::string& Pattern, int Attr);

}  // namespace zelvo
