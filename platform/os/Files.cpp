#include "platform/os/Files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/os/SysUtils.h"

namespace zelvo {

namespace fs = std::filesystem;

namespace {

bool Exists(const std::string& Path) {
  std::error_code Error;
  return fs::exists(Path.empty() ? "." : Path, Error);
}

std::string Join(const std::string& Base, const std::string& Name) {
  if (Base.empty()) return Name;
  if (Base.back() == '/') return Base + Name;
  return Base + "/" + Name;
}

bool NameLess(const std::string& A, const std::string& B) {
  const std::string LA = LowerCase(A), LB = LowerCase(B);
  return LA != LB ? LA < LB : A < B;
}

// The entry of Folder whose name equals Name without regard to case, the first by name.
bool FindCaseless(const std::string& Folder, const std::string& Name, std::string& Found) {
  std::error_code Error;
  fs::directory_iterator It(Folder.empty() ? "." : Folder, Error), End;
  bool Any = false;
  for (; !Error && It != End; It.increment(Error)) {
    const std::string Entry = It->path().filename().string();
    if (SameText(Entry, Name) && (!Any || NameLess(Entry, Found))) {
      Found = Entry;
      Any = true;
    }
  }
  return Any;
}

std::vector<std::string> Split(const std::string& Path) {
  std::vector<std::string> Parts;
  size_t Start = 0;
  while (Start <= Path.size()) {
    const size_t Slash = Path.find('/', Start);
    const size_t Stop = Slash == std::string::npos ? Path.size() : Slash;
    if (Stop > Start) Parts.push_back(Path.substr(Start, Stop - Start));
    if (Slash == std::string::npos) break;
    Start = Slash + 1;
  }
  return Parts;
}

char Folded(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

bool MaskAt(const std::string& Name, size_t N, const std::string& Mask, size_t M) {
  while (M < Mask.size()) {
    if (Mask[M] == '*') {
      for (size_t K = N; K <= Name.size(); ++K)
        if (MaskAt(Name, K, Mask, M + 1)) return true;
      return false;
    }
    if (N == Name.size()) return false;
    if (Mask[M] != '?' && Folded(Mask[M]) != Folded(Name[N])) return false;
    ++N;
    ++M;
  }
  return N == Name.size();
}

// Each ".." takes back one folder that the name went down; one more would leave the folder.
bool StaysInside(const std::string& Slashed) {
  int Depth = 0;
  for (const std::string& Part : Split(Slashed)) {
    if (Part == "..") --Depth;
    else if (Part != ".") ++Depth;
    if (Depth < 0) return false;
  }
  return true;
}

}  // namespace

std::string DataFilePath(const std::string& Folder, const std::string& Name) {
  std::string Slashed(Name);
  std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
  const bool Absolute = (!Slashed.empty() && Slashed[0] == '/') || (Slashed.size() > 1 && Slashed[1] == ':');
  if (Absolute || !StaysInside(Slashed)) return "";
  return Folder + Name;
}

std::string ResolvePath(const std::string& Path) {
  std::string Slashed(Path);
  std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
  if (Slashed.empty() || Exists(Slashed)) return Slashed;
  std::string Resolved = Slashed[0] == '/' ? "/" : "";
  const std::vector<std::string> Parts = Split(Slashed);
  for (size_t I = 0; I < Parts.size(); ++I) {
    const std::string Exact = Join(Resolved, Parts[I]);
    std::string Found;
    if (Exists(Exact)) {
      Resolved = Exact;
    } else if (FindCaseless(Resolved, Parts[I], Found)) {
      Resolved = Join(Resolved, Found);
    } else {
      for (; I < Parts.size(); ++I) Resolved = Join(Resolved, Parts[I]);
      break;
    }
  }
  if (Slashed.back() == '/' && Resolved.back() != '/') Resolved += '/';
  return Resolved;
}

bool FileExists(const std::string& Path) {
  std::error_code Error;
  return !Path.empty() && fs::is_regular_file(ResolvePath(Path), Error);
}

bool DirectoryExists(const std::string& Path) {
  std::error_code Error;
  return !Path.empty() && fs::is_directory(ResolvePath(Path), Error);
}

bool MatchesMask(const std::string& Name, const std::string& Mask) {
  if (MaskAt(Name, 0, Mask, 0)) return true;
  const bool AnyExtension = Mask.size() >= 2 && Mask.compare(Mask.size() - 2, 2, ".*") == 0;
  return AnyExtension && Name.find('.') == std::string::npos && MaskAt(Name, 0, Mask.substr(0, Mask.size() - 2), 0);
}

std::vector<TSearchRec> FindFiles(const std::string& Pattern, int Attr) {
  std::string Slashed(Pattern);
  std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
  const size_t Slash = Slashed.rfind('/');
  const std::string Mask = Slash == std::string::npos ? Slashed : Slashed.substr(Slash + 1);
  const std::string Folder = Slash == std::string::npos ? "" : ResolvePath(Slashed.substr(0, Slash + 1));
  std::error_code Error;
  fs::directory_iterator It(Folder.empty() ? "." : Folder, Error), End;
  if (Error) return {};
  const bool Folders = (Attr & faDirectory) != 0;
  std::vector<TSearchRec> Found;
  for (; !Error && It != End; It.increment(Error)) {
    TSearchRec Rec;
    Rec.Name = It->path().filename().string();
    std::error_code TypeError;
    const bool IsFolder = It->is_directory(TypeError);
    if (IsFolder && !Folders) continue;
    if (!MatchesMask(Rec.Name, Mask)) continue;
    Rec.Attr = IsFolder ? faDirectory : faArchive;
    if (It->is_regular_file(TypeError)) Rec.Size = static_cast<int64_t>(It->file_size(TypeError));
    Found.push_back(Rec);
  }
  std::sort(Found.begin(), Found.end(), [](const TSearchRec& A, const TSearchRec& B) { return NameLess(A.Name, B.Name); });
  std::error_code RootError;
  const bool AtRoot = fs::equivalent(Folder.empty() ? "." : Folder, "/", RootError);
  if (Folders && !AtRoot) {
    for (const char* Dots : {"..", "."})
      if (MatchesMask(Dots, Mask)) Found.insert(Found.begin(), TSearchRec{Dots, faDirectory, 0});
  }
  return Found;
}

}  // namespace zelvo
