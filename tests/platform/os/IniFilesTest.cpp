#include "platform/os/IniFiles.h"

#include <gtest/gtest.h>

#include "tests/support/TempFolder.h"

namespace zelvo {
namespace {

const char* const Profile =
    "\xEF\xBB\xBF"
    "Orphan=before any section\r\n"
    "[Keys]\r\n"
    "Up=200\r\n"
    "  Down  =   208   \r\n"
    "up=999\r\n"
    "; Left=1\r\n"
    "Select=57 ; a comment?\r\n"
    "Quoted=\"  padded  \"\r\n"
    "Single='x'\r\n"
    "Mixed=\"x'\r\n"
    "Lone=\"\r\n"
    "Inner=a \"b\" c\r\n"
    "Empty=\r\n"
    "Bare\r\n"
    "Hex=0x1F\r\n"
    "Dollar=$10\r\n"
    "Word=true\r\n"
    "[ keys ]\r\n"
    "Esc=1\r\n"
    "Up=5\r\n"
    "[Global]\n"
    "Shader=a=b\n"
    "[Empty]\n"
    "; only a comment\n"
    "[Animation0]\n"
    "Texture=\n";

class IniFileTest : public ::testing::Test {
protected:
  void SetUp() override { Ini = std::make_unique<TIniFile>(Temp.Write("Sub/Chess.ini", Profile)); }
  TTempFolder Temp;
  std::unique_ptr<TIniFile> Ini;
};

TEST_F(IniFileTest, ReadsValuesByTheProfileRules) {
  const struct {
    const char* Section;
    const char* Key;
    const char* Want;
  } Cases[] = {
      {"Keys", "Up", "200"},                // first match wins over "up=999" and the later [ keys ]
      {"KEYS", "uP", "200"},                // names without regard to case
      {" Keys ", " Down ", "208"},          // blanks around names and values trimmed
      {"Keys", "Left", "dflt"},             // a ";" line is a comment
      {"Keys", "Select", "57 ; a comment?"},  // ";" inside a value belongs to it
      {"Keys", "Quoted", "  padded  "},     // one pair of matching quotes removed
      {"Keys", "Single", "x"},
      {"Keys", "Mixed", "\"x'"},            // quotes that do not match stay
      {"Keys", "Lone", "\""},
      {"Keys", "Inner", "a \"b\" c"},       // quotes inside a value stay
      {"Keys", "Empty", ""},                // an empty value is not the default
      {"Keys", "Bare", "dflt"},             // a line without "=" has no value
      {"Keys", "Esc", "dflt"},              // only the first [Keys] section is searched
      {"Global", "Shader", "a=b"},          // the first "=" splits
      {"Missing", "Up", "dflt"},
      {"", "Orphan", "dflt"},               // lines before any section belong to none
  };
  for (const auto& C : Cases) EXPECT_EQ(Ini->ReadString(C.Section, C.Key, "dflt"), C.Want) << C.Section << "." << C.Key;
}

TEST_F(IniFileTest, DefaultLosesItsTrailingBlanks) {
  EXPECT_EQ(Ini->ReadString("Keys", "None", " x  "), " x");
}

TEST_F(IniFileTest, IntegersAndBooleans) {
  EXPECT_EQ(Ini->ReadInteger("Keys", "Down", -1), 208);
  EXPECT_EQ(Ini->ReadInteger("Keys", "Hex", -1), 31);
  EXPECT_EQ(Ini->ReadInteger("Keys", "Dollar", -1), 16);
  EXPECT_EQ(Ini->ReadInteger("Keys", "Word", -1), -1);
  EXPECT_EQ(Ini->ReadInteger("Keys", "Select", -1), -1);
  EXPECT_EQ(Ini->ReadInteger("Keys", "Nothing", 57), 57);
  EXPECT_TRUE(Ini->ReadBool("Keys", "Up", false));
  EXPECT_FALSE(Ini->ReadBool("Keys", "Empty", false));
  // "true" is no integer, so the default stands.
  EXPECT_FALSE(Ini->ReadBool("Keys", "Word", false));
  EXPECT_TRUE(Ini->ReadBool("Keys", "Word", true));
}

TEST_F(IniFileTest, SectionsExistWhenTheyHoldAKey) {
  EXPECT_TRUE(Ini->SectionExists("animation0"));
  EXPECT_FALSE(Ini->SectionExists("Empty"));
  EXPECT_FALSE(Ini->SectionExists("Animation1"));
  EXPECT_EQ(Ini->ReadSection("Global"), (std::vector<std::string>{"Shader"}));
}

TEST_F(IniFileTest, FileIsFoundByDataPathAndAMissingOneReadsEmpty) {
  TIniFile ByDataPath(Temp.Path + "\\SUB\\chess.INI");
  EXPECT_EQ(ByDataPath.ReadInteger("Keys", "Up", 0), 200);
  TIniFile Missing(Temp.Path + "/none.ini");
  EXPECT_EQ(Missing.ReadInteger("Keys", "Up", 72), 72);
  EXPECT_FALSE(Missing.SectionExists("Keys"));
}

TEST_F(IniFileTest, AFileOverTheBoundReadsEmptyAndSaysItsSize) {
  const TIniFile Over(Temp.Sparse("Big.ini", kMaxIniFileBytes + 1));
  EXPECT_FALSE(Over.SectionExists(""));
  EXPECT_EQ(Over.ReadError(), "the file is 16777217 bytes, more than the 16777216 such a file may have");
  EXPECT_EQ(Ini->ReadError(), "");
}

}  // namespace
}  // namespace zelvo
