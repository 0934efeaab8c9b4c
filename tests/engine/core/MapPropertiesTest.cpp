/*
 * Checks how the map info block is parsed into named fields. The first line is skipped, and each
 * key is matched case-insensitively against the text before the first '='. Unknown keys are
 * ignored, and a later key overwrites an earlier one. MapDescription has %n expanded into line
 * breaks, and Clear empties every field.
 */
#include "engine/core/Zelvo3DMapProperties.h"

#include <gtest/gtest.h>

namespace zelvo {
namespace {

TEST(MapProperties, KeysAreLowerCasedAndTheLaterOneWins) {
  TZelvo3D_MapProperties Properties;
  Properties.LoadMapBlock(
      "{?MAPINFO\r\n"
      "MapName=Hall\r\n"
      "MAPAUTHOR=First\r\n"
      "MapCopyrights=(c) us\r\n"
      "mapmusic=Sounds\\Theme.ogg\r\n"
      "MapExtraInfo=a=b\r\n"
      "MapScreenshot=Textures\\Hall.jpg\r\n"
      "mapname =ignored: the blank is part of the key\r\n"
      "Other=ignored\r\n"
      "MapAuthor=Second\r\n"
      "END}\r\n");
  EXPECT_EQ(Properties.Name, "Hall");
  // MapAuthor appears twice and the second value wins.
  EXPECT_EQ(Properties.Author, "Second");
  EXPECT_EQ(Properties.Copyrights, "(c) us");
  EXPECT_EQ(Properties.Music, "Sounds\\Theme.ogg");
  // Only the first '=' splits the line, so the value keeps "a=b".
  EXPECT_EQ(Properties.ExtraInfo, "a=b");
  EXPECT_EQ(Properties.Screenshot, "Textures\\Hall.jpg");
  EXPECT_EQ(Properties.Description, "");
  // MapFile is never filled from the block.
  EXPECT_EQ(Properties.MapFile, "");
}

TEST(MapProperties, TheFirstLineIsNeverReadAsAKey) {
  TZelvo3D_MapProperties Properties;
  // There is no {?MAPINFO header here, yet the first line is still skipped.
  Properties.LoadMapBlock("MapName=first line\r\nMapAuthor=Someone\r\n");
  EXPECT_EQ(Properties.Name, "");
  EXPECT_EQ(Properties.Author, "Someone");
}

TEST(MapProperties, DescriptionLineBreaksAreExpanded) {
  struct TCase {
    const char* Value;
    const char* Description;
  };
  // Each %n becomes CRLF and a CRLF is always appended, so "Ends%n" gives two breaks. A lone or
  // trailing % and an upper-case %N are kept. In "a%%nb" the second % pairs with n, leaving "a%"
  // and a break.
  const TCase Cases[] = {
      {"Line one%nLine two", "Line one\r\nLine two\r\n"},
      {"No break", "No break\r\n"},
      {"", "\r\n"},
      {"Ends%n", "Ends\r\n\r\n"},
      {"%nStarts", "\r\nStarts\r\n"},
      {"100% sure%n", "100% sure\r\n\r\n"},
      {"a%%nb", "a%\r\nb\r\n"},
      {"N%N", "N%N\r\n"},
      {"ends in %", "ends in %\r\n"},
  };
  for (const TCase& Case : Cases) {
    TZelvo3D_MapProperties Properties;
    Properties.LoadMapBlock(std::string("{?MAPINFO\r\nMapDescription=") + Case.Value + "\r\nEND}\r\n");
    EXPECT_EQ(Properties.Description, Case.Description) << Case.Value;
  }
}

TEST(MapProperties, ClearEmptiesEveryField) {
  TZelvo3D_MapProperties Properties;
  // MapFile is set directly, since the block never fills it, to show that Clear empties it too.
  Properties.MapFile = "Maps\\Hall.map";
  Properties.LoadMapBlock(
      "{?MAPINFO\r\nMapName=a\r\nMapAuthor=b\r\nMapCopyrights=c\r\nMapDescription=d\r\nMapMusic=e\r\n"
      "MapExtraInfo=f\r\nMapScreenshot=g\r\nEND}\r\n");
  Properties.Clear();
  for (const std::string* Field : {&Properties.MapFile, &Properties.Author, &Properties.Copyrights, &Properties.Name,
                                   &Properties.Description, &Properties.Music, &Properties.ExtraInfo,
                                   &Properties.Screenshot})
    EXPECT_EQ(*Field, "");
}

}  // namespace
}  // namespace zelvo
