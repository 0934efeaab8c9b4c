#include "engine/core/Zelvo3DMapProperties.h"

#include <string_view>

#include "engine/core/Zelvo3DUtils.h"
#include "platform/os/SysUtils.h"

namespace zelvo {

namespace {

// The description's line breaks: each "%n" ends a line; every line, the last included, ends in
// a carriage return and line feed.
std::string ExpandLineBreaks(const std::string& Value) {
  // The sentinel closes the last line; its final character is never reached, as in the scan
  // this format was written for.
  const std::string Scanned = Value + "%n__";
  std::string Result;
  std::string Line;
  for (size_t I = 0; I + 1 < Scanned.size();) {
    if (Scanned[I] == '%' && Scanned[I + 1] == 'n') {
      Result += Line;
      Result += "\r\n";
      Line.clear();
      I += 2;
    } else {
      Line += Scanned[I++];
    }
  }
  return Result;
}

}  // namespace

void TZelvo3D_MapProperties::LoadMapBlock(std::string_view Text) {
  size_t Pos = 0;
  NextLine(Text, Pos);  // the header
  while (Pos < Text.size()) {
    std::string Key, Value;
    SplitKeyValue(std::string(NextLine(Text, Pos)), Key, Value);
    Key = LowerCase(Key);
    if (Key == "mapname") Name = Value;
    else if (Key == "mapmusic") Music = Value;
    else if (Key == "mapauthor") Author = Value;
    else if (Key == "mapcopyrights") Copyrights = Value;
    else if (Key == "mapdescription") Description = ExpandLineBreaks(Value);
    else if (Key == "mapextrainfo") ExtraInfo = Value;
    else if (Key == "mapscreenshot") Screenshot = Value;
  }
}

void TZelvo3D_MapProperties::Clear() {
  MapFile.clear();
  Author.clear();
  Copyrights.clear();
  Name.clear();
  Description.clear();
  Music.clear();
  ExtraInfo.clear();
  Screenshot.clear();
}

}  // namespace zelvo
