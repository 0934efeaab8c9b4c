#include "platform/os/Files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/TempFolder.h"

namespace zelvo {
namespace {

class FilesTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_FALSE(Temp.Path.empty());
    Temp.Write("Maps/Levels/Castle.map", "x");
    Temp.Write("Maps/menu.map");
    Temp.Write("Textures/GUI/Button.jpg");
    Temp.Folder("Textures/Misc");
  }
  TTempFolder Temp;
};

TEST_F(FilesTest, DataPathsResolveWithBackslashesAndWrongCase) {
  const std::string Root = Temp.Path + "/";
  const struct {
    std::string Given, Want;
  } Cases[] = {
      {Root + "Maps\\Levels\\Castle.map", Root + "Maps/Levels/Castle.map"},
      {Root + "maps\\LEVELS\\castle.MAP", Root + "Maps/Levels/Castle.map"},
      {Root + "TEXTURES/gui/button.JPG", Root + "Textures/GUI/Button.jpg"},
      {Root + "textures\\misc\\", Root + "Textures/Misc/"},
      // From the first component that matches nothing, the rest stays as given.
      {Root + "maps\\New\\Level.map", Root + "Maps/New/Level.map"},
  };
  for (const auto& C : Cases) EXPECT_EQ(ResolvePath(C.Given), C.Want) << C.Given;
}

TEST_F(FilesTest, RelativePathsResolveAgainstTheCurrentFolder) {
  const auto Saved = std::filesystem::current_path();
  std::filesystem::current_path(Temp.Path);
  EXPECT_EQ(ResolvePath("maps\\MENU.map"), "Maps/menu.map");
  EXPECT_TRUE(FileExists("MAPS\\Levels\\castle.map"));
  std::filesystem::current_path(Saved);
}

TEST_F(FilesTest, OnlyRegularFilesExistAsFiles) {
  EXPECT_TRUE(FileExists(Temp.Path + "\\maps\\menu.MAP"));
  EXPECT_FALSE(FileExists(Temp.Path + "\\Maps"));
  EXPECT_FALSE(FileExists(Temp.Path + "\\Maps\\none.map"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(DirectoryExists(Temp.Path + "\\textures\\MISC"));
  EXPECT_FALSE(DirectoryExists(Temp.Path + "\\Maps\\menu.map"));
}

TEST_F(FilesTest, KeptLookUpsLastOnlyAsLongAsTheirScopeOrUntilForgotten) {
  const std::string Root = Temp.Path + "/";
  Temp.Write("Maps/MENU.map");
  {
    const TFileLookupScope Outer;
    {
      const TFileLookupScope Inner;
      // Of two names that differ in case only, the first by name.
      EXPECT_EQ(ResolvePath(Root + "maps\\Menu.map"), Root + "Maps/MENU.map");
      EXPECT_FALSE(FileExists(Root + "Maps\\Late.map"));
    }
    // The inner scope's end is not the outer one's: what was learnt stays, a missing name too.
    Temp.Write("Maps/Late.map");
    EXPECT_FALSE(FileExists(Root + "Maps\\Late.map"));
    EXPECT_EQ(ResolvePath(Root + "MAPS\\late.MAP"), Root + "Maps/late.MAP");
    std::filesystem::remove(Root + "Maps/MENU.map");
    EXPECT_EQ(ResolvePath(Root + "maps\\Menu.map"), Root + "Maps/MENU.map");
    TFileLookupScope::Forget();
    EXPECT_TRUE(FileExists(Root + "Maps\\Late.map"));
    EXPECT_EQ(ResolvePath(Root + "MAPS\\late.MAP"), Root + "Maps/Late.map");
    EXPECT_EQ(ResolvePath(Root + "maps\\Menu.map"), Root + "Maps/menu.map");
    Temp.Write("Maps/MENU.map");
  }
  // What was kept in the scope is gone with it.
  EXPECT_TRUE(FileExists(Root + "maps\\Menu.map"));
  EXPECT_EQ(ResolvePath(Root + "maps\\Menu.map"), Root + "Maps/MENU.map");
  EXPECT_EQ(ResolvePath(Root + "maps\\late.MAP"), Root + "Maps/Late.map");
}

TEST_F(FilesTest, SearchListsDotsFirstThenNamesWithoutRegardToCase) {
  Temp.Write("Maps/apple.map");
  Temp.Write("Maps/Zebra.txt");
  Temp.Write("Maps/README");
  std::vector<std::string> Names;
  std::vector<int> Attrs;
  for (const TSearchRec& R : FindFiles(Temp.Path + "\\MAPS\\*.*", faAnyFile)) {
    Names.push_back(R.Name);
    Attrs.push_back(R.Attr);
  }
  EXPECT_EQ(Names, (std::vector<std::string>{".", "..", "apple.map", "Levels", "menu.map", "README", "Zebra.txt"}));
  EXPECT_EQ(Attrs, (std::vector<int>{faDirectory, faDirectory, faArchive, faDirectory, faArchive, faArchive, faArchive}));
}

TEST_F(FilesTest, SearchMaskAndAttributesFilter) {
  Temp.Write("Maps/x.MAP");
  std::vector<std::string> Names;
  for (const TSearchRec& R : FindFiles(Temp.Path + "\\Maps\\*.map", faAnyFile)) Names.push_back(R.Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"menu.map", "x.MAP"}));
  Names.clear();
  for (const TSearchRec& R : FindFiles(Temp.Path + "/Maps/*", 0)) Names.push_back(R.Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"menu.map", "x.MAP"}));
  EXPECT_TRUE(FindFiles(Temp.Path + "\\NoSuchFolder\\*.*", faAnyFile).empty());
  EXPECT_EQ(FindFiles(Temp.Path + "/Maps/Levels/castle.MAP", faAnyFile).at(0).Size, 1);
}

TEST(DataFilePath, NamesThatLeaveTheDataFolderAreRefused) {
  const struct {
    std::string Name;
    bool Kept;
  } Cases[] = {
      {"Maps\\Castle.map", true},
      {"Maps\\..\\Textures\\Stone.bmp", true},
      {".\\Maps\\.\\Castle.map", true},
      {"Maps\\Levels\\..\\..\\Castle.map", true},
      {"..\\..\\x", false},
      {"..\\Data\\x", false},
      {"Maps\\..\\..\\Data\\x", false},
      {"Maps/../../x", false},
      {"\\etc\\passwd", false},
      {"/etc/passwd", false},
      {"C:\\Windows\\x.ini", false},
      {"C:x", false},
  };
  for (const auto& C : Cases)
    EXPECT_EQ(DataFilePath("/data/", C.Name), C.Kept ? "/data/" + C.Name : "") << C.Name;
}

TEST(FileMask, WildcardsWithoutRegardToCase) {
  const struct {
    const char* Name;
    const char* Mask;
    bool Match;
  } Cases[] = {
      {"menu.map", "*.map", true}, {"MENU.MAP", "*.map", true}, {"menu.mapx", "*.map", false},
      {"readme", "*.*", true},     {"a.b.c", "*.*", true},      {"abc", "a?c", true},
      {"abbc", "a?c", false},      {"x", "*", true},            {"..", "*.*", true},
  };
  for (const auto& C : Cases) EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Match) << C.Name << " " << C.Mask;
}

}  // namespace
}  // namespace zelvo
