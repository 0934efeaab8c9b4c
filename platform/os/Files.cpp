#include "platform/os/Files.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <system_error>

#include "platform/os/SysUtils.h"

namespace zelvo {

namespace fs = std::filesystem;

namespace {

fs::file_type TypeOf(const std::string& Path) {
  std::error_code Error;
  return fs::status(Path.empty() ? "." : Path, Error).type();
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

// The listings kept while a TFolderListingScope lives on this thread.
struct TKeptListings {
  int Depth = 0;
  std::unordered_map<std::string, TListing> ByFolder;
};

TKeptListings& KeptListings() {
  thread_local TKeptListings Kept;
  return Kept;
}

// The entry of Folder whose name equals Name without regard to case, the first by name.
bool FindCaseless(const std::string& Folder, const std::string& Name, std::string& Found) {
  TKeptListings& Kept = KeptListings();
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

// ResolvePath, with the type of what the result names where the walk learnt it (none: not known).
std::string Resolve(const std::string& Path, fs::file_type& Type) {
  std::string Slashed(Path);
  std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
  Type = fs::file_type::none;
  if (Slashed.empty()) return Slashed;
  if (Type = TypeOf(Slashed); Exists(Type)) return Slashed;
  std::string Resolved = Slashed[0] == '/' ? "/" : "";
  const std::vector<std::string> Parts = Split(Slashed);
  for (size_t I = 0; I < Parts.size(); ++I) {
    const std::string Exact = Join(Resolved, Parts[I]);
    std::string Found;
    // The whole path was looked at above.
    if (Type = Exact == Slashed ? fs::file_type::not_found : TypeOf(Exact); Exists(Type)) {
      Resolved = Exact;
    } else if (FindCaseless(Resolved, Parts[I], Found)) {
      Resolved = Join(Resolved, Found);
      Type = fs::file_type::none;
    } else {
      for (; I < Parts.size(); ++I) Resolved = Join(Resolved, Parts[I]);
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

fs::file_type ResolvedType(const std::string& Path) {
  fs::file_type Type;
  const std::string Resolved = Resolve(Path, Type);
  return Type == fs::file_type::none ? TypeOf(Resolved) : Type;
}

}  // namespace

TFolderListingScope::TFolderListingScope() { ++KeptListings().Depth; }

TFolderListingScope::~TFolderListingScope() {
  if (--KeptListings().Depth == 0) KeptListings().ByFolder.clear();
}

void TFolderListingScope::Forget() { KeptListings().ByFolder.clear(); }

std::string DataFilePath(const std::string& Folder, const std::string& Name) {
  std::string Slashed(Name);
  std::replace(Slashed.begin(), Slashed.end(), '\\', '/');
  const bool Absolute = (!Slashed.empty() && Slashed[0] == '/') || (Slashed.size() > 1 && Slashed[1] == ':');
  if (Absolute || !StaysInside(Slashed)) return "";
  return Folder + Name;
}

std::string ResolvePath(const std::string& Path) {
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
