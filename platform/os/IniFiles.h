#pragma once
// Profile (INI) files read by the rules of the Windows profile functions.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/os/Classes.h"

namespace zelvo {

// The largest INI file read; the profile functions of the era's first systems stopped at 64 KiB.
constexpr uint64_t kMaxIniFileBytes = uint64_t(16) << 20;

// An INI file, read once when it is opened. Section and key names are compared without regard to
// case, and the first matching section, and in it the first matching key, win; blanks around names
// and values are trimmed; a line whose first non-blank character is ";" is a comment, while a ";"
// inside a value belongs to it; one pair of matching quotes (" or ') around a whole value is removed.
class TIniFile : public TObject {
public:
  // Reads FileName (a data path); a missing or unreadable file, and one of more than
  // kMaxIniFileBytes, reads as empty.
  explicit TIniFile(const std::string& FileName);
  // The name the file was opened with.
  const std::string& FileName() const { return FFileName; }
  // Why the file read as empty when it could not be read; empty when it was.
  const std::string& ReadError() const { return FReadError; }
  // The value, or Default (less its trailing blanks) when the key is missing or has no "=".
  std::string ReadString(const std::string& Section, const std::string& Ident, const std::string& Default) const;
  // The value as an integer in decimal, or hexadecimal after "0x" or "$"; Default when the key is
  // missing or its value is not such an integer.
  int32_t ReadInteger(const std::string& Section, const std::string& Ident, int32_t Default) const;
  // ReadInteger with Default as 0 or 1, true unless the result is 0.
  bool ReadBool(const std::string& Section, const std::string& Ident, bool Default) const;
  // The key names of the first matching section, in file order.
  std::vector<std::string> ReadSection(const std::string& Section) const;
  // The section is present and holds at least one key.
  bool SectionExists(const std::string& Section) const;

private:
  struct TKey {
    std::string Name;
    std::optional<std::string> Value;  // none for a line without "="
  };
  struct TSection {
    std::string Name;
    std::vector<TKey> Keys;
  };
  const TSection* FindSection(const std::string& Section) const;
  void Parse(const std::string& Text);

  std::string FFileName, FReadError;
  std::vector<TSection> FSections;
  // The first section of each lower-cased name, so that a file of many sections is read in linear time.
  std::unordered_map<std::string, size_t> FFirstSection;
};

}  // namespace zelvo
