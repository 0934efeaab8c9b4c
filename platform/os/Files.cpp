#include "platform/os/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "platform/os/SysUtils.h"

namespace zelvo {

namespace fs = std::filesystem;

namespace {

// What fs::status tells of the path's type, asked of the system directly: a map load looks up
// file names by the thousand, and a path object costs more to build than the look-up.
fs::file_type TypeOf(const std::string& Path) {
  struct stat Info{};
  if (stat(Path.empty() ? "." : Path.c_str(), &Info) != 0)
    return errno == ENOENT || errno == ENOTDIR ? fs::file_type::not_found : fs::file_type::none;
  switch (Info.st_mode & S_IFMT) {
    case S_IFREG: return fs::file_type::regular;
    case S_IFDIR: return fs::file_type::directory;
    case S_IFLNK: return fs::file_type::symlink;
    case S_IFBLK: return fs::file_type::block;
    case S_IFCHR: return fs::file_type::character;
    case S_IFIFO: return fs::file_type::fifo;
    case S_IFSOCK: return fs::file_type::socket;
    default: return fs::file_type::unknown;
  }
}

bool Exists(fs::file_type Type) { return Type != fs::file_type::not_found && Type != fs::file_type::none; }

std::string Join(const std::string& Base, const std::string& Name) {
  if (Base.empty()) return Name;
  if (Base.back() == '/') return Base + Name;
  return Base + "/" + Name;
}

bool NameLess(const std::string& A, const std::string& B) {
  const std::string LA = LowerCase(A), LB = LowerCase(B);
  return LA != LB ? LA < LB : A < B;
}

// A folder's entries by lower-cased name, each the first by name of those that share it.
using TListing = std::unordered_map<std::string, std::string>;

TListing ListFolder(const std::string& Folder) {
  TListing Listing;
  std::error_code Error;
  fs::directory_iterator It(Folder.empty() ? "." : Folder, Error), End;
  for (; !Error && It != End; It.increment(Error)) {
    std::string Entry = It->path().filename().string();
    const auto [At, Added] = Listing.try_emplace(LowerCase(Entry), Entry);
    if (!Added && NameLess(Entry, At->second)) At->second = std::move(Entry);
  }
  return Listing;
}

// What a path resolved to, and the type of what that names (none: not asked yet).
struct TResolved {
  std::string Path;
  fs::file_type Type = fs::file_type::none;
};

// The listings and look-ups kept while a TFileLookupScope lives on this thread.
struct TKeptLookUps {
  int Depth = 0;
  std::unordered_map<std::string, TListing> ByFolder;
  std::unordered_map<std::string, TResolved> ByPath;
  std::unordered_map<std::string, std::string> RealByPath;  // "" where it could not be told
  void Clear() {
    ByFolder.clear();
    ByPath.clear();
    RealByPath.clear();
  }
};

TKeptLookUps& KeptLookUps() {
  thread_local TKeptLookUps Kept;
  return Kept;
}

// The entry of Folder whose name equals Name without regard to case, the first by name.
bool FindCaseless(const std::string& Folder, const std::string& Name, std::string& Found) {
  TKeptLookUps& Kept = KeptLookUps();
  TListing Fresh;
  const TListing* Listing = &Fresh;
  if (Kept.Depth > 0) {
    auto At = Kept.ByFolder.find(Folder);
    if (At == Kept.ByFolder.end()) At = Kept.ByFolder.emplace(Folder, ListFolder(Folder)).first;
    Listing = &At->second;
  } else {
    Fresh = ListFolder(Folder);
  }
  const auto Entry = Listing->find(LowerCase(Name));
  if (Entry == Listing->end()) return false;
  Found = Entry->second;
  return true;
}

// The non-empty components of a "/" path, as views into it.
std::vector<std::string_view> Split(std::string_view Path) {
  std::vector<std::string_view> Parts;
  size_t Start = 0;
  while (Start <= Path.size()) {
    const size_t Slash = Path.find('/', Start);
    const size_t Stop = Slash == std::string_view::npos ? Path.size() : Slash;
    if (Stop > Start) Parts.push_back(Path.substr(Start, Stop - Start));
    if (Slash == std::string_view::npos) break;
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
bool StaysInside(std::string_view Slashed) {
  int Depth = 0;
  for (size_t Start = 0; Start <= Slashed.size();) {
    const size_t Slash = std::min(Slashed.find('/', Start), Slashed.size());
    const std::string_view Part = Slashed.substr(Start, Slash - Start);
    Start = Slash + 1;
    if (Part.empty()) continue;
    if (Part == "..") --Depth;
    else if (Part != ".") ++Depth;
    if (Depth < 0) return false;
  }
  return true;
}

// ResolvePath, with the type of what the result names where the walk learnt it (none: not known).
std::string Resolve(const std::string& Path, fs::file_type& Type) {
  std::string Slashed(Path);
  std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
  Type = fs::file_type::none;
  if (Slashed.empty()) return Slashed;
  if (Type = TypeOf(Slashed); Exists(Type)) return Slashed;
  std::string Resolved = Slashed[0] == '/' ? "/" : "";
  const std::vector<std::string_view> Parts = Split(Slashed);
  for (size_t I = 0; I < Parts.size(); ++I) {
    const std::string Part(Parts[I]);
    const std::string Exact = Join(Resolved, Part);
    std::string Found;
    // The whole path was looked at above.
    if (Type = Exact == Slashed ? fs::file_type::not_found : TypeOf(Exact); Exists(Type)) {
      Resolved = Exact;
    } else if (FindCaseless(Resolved, Part, Found)) {
      Resolved = Join(Resolved, Found);
      Type = fs::file_type::none;
    } else {
      for (; I < Parts.size(); ++I) Resolved = Join(Resolved, std::string(Parts[I]));
      Type = fs::file_type::not_found;
      break;
    }
  }
  if (Slashed.back() == '/' && Resolved.back() != '/') {
    Resolved += '/';
    if (Type != fs::file_type::directory && Exists(Type)) Type = fs::file_type::none;  // "x/" is no file "x"
  }
  return Resolved;
}

// Inside a scope, a path is resolved once: a map names the same files line after line, and a
// missing one would otherwise cost a look-up of every folder on its way each time.
TResolved& Kept(const std::string& Path) {
  auto& ByPath = KeptLookUps().ByPath;
  auto At = ByPath.find(Path);
  if (At == ByPath.end()) {
    TResolved Entry;
    Entry.Path = Resolve(Path, Entry.Type);
    At = ByPath.emplace(Path, std::move(Entry)).first;
  }
  return At->second;
}

fs::file_type ResolvedType(const std::string& Path) {
  if (KeptLookUps().Depth > 0) {
    TResolved& Entry = Kept(Path);
    if (Entry.Type == fs::file_type::none) Entry.Type = TypeOf(Entry.Path);
    return Entry.Type;
  }
  fs::file_type Type;
  const std::string Resolved = Resolve(Path, Type);
  return Type == fs::file_type::none ? TypeOf(Resolved) : Type;
}

// An open file, closed with its owner.
struct TOpenFile {
  int Fd = -1;
  TOpenFile() = default;
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;
  ~TOpenFile() {
    if (Fd >= 0) close(Fd);
  }
};

// Opens the regular file Path names and gives its size, when that is at most MaxBytes.
bool OpenWithinBound(const std::string& Path, uint64_t MaxBytes, TOpenFile& File, uint64_t& Size, std::string& Error) {
  // Not blocking: a FIFO would wait for a writer to open.
  File.Fd = open(ResolvePath(Path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (File.Fd < 0) {
    Error = errno == ENOENT || errno == ENOTDIR ? "there is no such file" : "the file cannot be opened";
    return false;
  }
  struct stat Info{};
  if (fstat(File.Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    Error = "the name is no regular file";
    return false;
  }
  Size = uint64_t(Info.st_size);
  if (Size <= MaxBytes) return true;
  Error = "the file is " + std::to_string(Size) + " bytes, more than the " + std::to_string(MaxBytes) +
          " such a file may have";
  return false;
}

// The absolute path with its links followed as far as it exists, the rest as given with "." and
// ".." taken as written; without a final separator. Empty when a folder on the way cannot be read.
std::string FindRealPath(const std::string& Path) {
  std::string Head = Path.empty() ? "." : Path, Rest;
  for (;;) {
    while (Head.size() > 1 && Head.back() == '/') Head.pop_back();
    if (char* Found = realpath(Head.c_str(), nullptr)) {
      std::string Real(Found);
      std::free(Found);
      if (Rest.empty()) return Real;
      std::string Joined = (fs::path(Real) / Rest).lexically_normal().string();
      while (Joined.size() > 1 && Joined.back() == '/') Joined.pop_back();
      return Joined;
    }
    if ((errno != ENOENT && errno != ENOTDIR) || Head == "." || Head == "/") return "";
    const size_t Slash = Head.rfind('/');
    const std::string Last = Slash == std::string::npos ? Head : Head.substr(Slash + 1);
    Rest = Rest.empty() ? Last : Last + "/" + Rest;
    Head = Slash == std::string::npos ? "." : Slash == 0 ? "/" : Head.substr(0, Slash);
  }
}

// What FindRealPath gives for the resolved path; a map's names share their folders, and inside a
// scope each is found once.
std::string RealPath(const std::string& Path) {
  const std::string Resolved = ResolvePath(Path);
  TKeptLookUps& Kept = KeptLookUps();
  if (Kept.Depth == 0) return FindRealPath(Resolved);
  auto At = Kept.RealByPath.find(Resolved);
  if (At == Kept.RealByPath.end()) At = Kept.RealByPath.emplace(Resolved, FindRealPath(Resolved)).first;
  return At->second;
}

// Whether Path, its links followed, lies inside Folder, its links followed.
bool RealPathInside(const std::string& Folder, const std::string& Path) {
  const std::string Root = RealPath(Folder), Real = RealPath(Path);
  if (Root.empty() || Real.empty()) return false;
  if (Root == "/") return true;
  return Real.compare(0, Root.size(), Root) == 0 && (Real.size() == Root.size() || Real[Root.size()] == '/');
}

}  // namespace

bool ReadFileWhole(const std::string& Path, uint64_t MaxBytes, std::string& Bytes, std::string& Error) {
  Bytes.clear();
  TOpenFile File;
  uint64_t Size = 0;
  if (!OpenWithinBound(Path, MaxBytes, File, Size, Error)) return false;
  Bytes.resize(size_t(Size));
  size_t Done = 0;
  // One read, unless the system hands the file over in parts; a file that shrank meanwhile ends early.
  while (Done < Bytes.size()) {
    const ssize_t Got = read(File.Fd, Bytes.data() + Done, Bytes.size() - Done);
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) {
      Bytes.clear();
      Error = "the file cannot be read";
      return false;
    }
    if (Got == 0) break;
    Done += size_t(Got);
  }
  Bytes.resize(Done);
  return true;
}

bool FileWithinBound(const std::string& Path, uint64_t MaxBytes, std::string& Error) {
  TOpenFile File;
  uint64_t Size = 0;
  return OpenWithinBound(Path, MaxBytes, File, Size, Error);
}

TFileLookupScope::TFileLookupScope() { ++KeptLookUps().Depth; }

TFileLookupScope::~TFileLookupScope() {
  if (--KeptLookUps().Depth == 0) KeptLookUps().Clear();
}

void TFileLookupScope::Forget() { KeptLookUps().Clear(); }

std::string DataFilePath(const std::string& Folder, const std::string& Name) {
  std::string Slashed(Name);
  std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
  const bool Absolute = (!Slashed.empty() && Slashed[0] == '/') || (Slashed.size() > 1 && Slashed[1] == ':');
  if (Absolute || !StaysInside(Slashed)) return "";
  // A name that stays inside as written can still be taken out by a symbolic link on its way.
  if (!RealPathInside(Folder, Folder + Name)) return "";
  return Folder + Name;
}

std::string ResolvePath(const std::string& Path) {
  if (KeptLookUps().Depth > 0) return Kept(Path).Path;
  fs::file_type Type;
  return Resolve(Path, Type);
}

bool FileExists(const std::string& Path) {
  // A name that ends in a separator names a folder if anything.
  if (Path.empty() || Path.back() == '/' || Path.back() == '\\') return false;
  return ResolvedType(Path) == fs::file_type::regular;
}

bool DirectoryExists(const std::string& Path) { return !Path.empty() && ResolvedType(Path) == fs::file_type::directory; }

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
