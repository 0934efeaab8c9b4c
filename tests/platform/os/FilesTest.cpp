/*
 * Tests the file helpers that let Windows-style data names work on a case-sensitive file system.
 * ResolvePath turns backslashes into slashes and matches each component on disk without regard to
 * case; FileExists and DirectoryExists build on it. TFileLookupScope keeps what look-ups learn
 * while a scope lives, FindFiles lists by mask and attribute, and DataFilePath refuses names that
 * leave the data folder by path or by symbolic link. ReadFileWhole and FileWithinBound refuse
 * files over a size bound. The fixture builds a small tree in a new temporary folder for each
 * test.
 */
#include "platform/os/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "tests/support/TempFolder.h"

namespace zelvo {
namespace {

class FilesTest : public ::testing::Test {
protected:
  // Castle.map holds one byte, which the Size check in SearchMaskAndAttributesFilter relies on;
  // Textures/Misc is a folder with no files.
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
  // A relative name gives a relative result, with no folder put in front.
  EXPECT_EQ(ResolvePath("maps\\MENU.map"), "Maps/menu.map");
  EXPECT_TRUE(FileExists("MAPS\\Levels\\castle.map"));
  // The folder is restored by hand, so the EXPECTs above must not become ASSERTs: an early return
  // would leave later tests in Temp's folder.
  std::filesystem::current_path(Saved);
}

TEST_F(FilesTest, OnlyRegularFilesExistAsFiles) {
  EXPECT_TRUE(FileExists(Temp.Path + "\\maps\\menu.MAP"));
  // Maps resolves, but it is a folder, so FileExists is false.
  EXPECT_FALSE(FileExists(Temp.Path + "\\Maps"));
  EXPECT_FALSE(FileExists(Temp.Path + "\\Maps\\none.map"));
  EXPECT_FALSE(FileExists(""));
  EXPECT_TRUE(DirectoryExists(Temp.Path + "\\textures\\MISC"));
  EXPECT_FALSE(DirectoryExists(Temp.Path + "\\Maps\\menu.map"));
}

TEST_F(FilesTest, KeptLookUpsLastOnlyAsLongAsTheirScopeOrUntilForgotten) {
  const std::string Root = Temp.Path + "/";
  // Maps now holds both menu.map and MENU.map, two names that differ only in case.
  Temp.Write("Maps/MENU.map");
  {
    const TFileLookupScope Outer;
    {
      const TFileLookupScope Inner;
      // Of two names that differ in case only, the first by name.
      EXPECT_EQ(ResolvePath(Root + "maps\\Menu.map"), Root + "Maps/MENU.map");
      // This records Late.map as missing in the kept look-ups.
      EXPECT_FALSE(FileExists(Root + "Maps\\Late.map"));
    }
    // The inner scope's end is not the outer one's: what was learnt stays, a missing name too.
    Temp.Write("Maps/Late.map");
    // Still false: the missing result learnt in the inner scope is kept by Outer.
    EXPECT_FALSE(FileExists(Root + "Maps\\Late.map"));
    // Maps resolves, but late.MAP matches no kept name, so it stays as given.
    EXPECT_EQ(ResolvePath(Root + "MAPS\\late.MAP"), Root + "Maps/late.MAP");
    std::filesystem::remove(Root + "Maps/MENU.map");
    // The removed MENU.map still resolves, from what was kept.
    EXPECT_EQ(ResolvePath(Root + "maps\\Menu.map"), Root + "Maps/MENU.map");
    // Forget drops everything kept. The next look-ups read the disk: Late.map is found, and with
    // MENU.map gone, menu.map is the only match.
    TFileLookupScope::Forget();
    EXPECT_TRUE(FileExists(Root + "Maps\\Late.map"));
    EXPECT_EQ(ResolvePath(Root + "MAPS\\late.MAP"), Root + "Maps/Late.map");
    EXPECT_EQ(ResolvePath(Root + "maps\\Menu.map"), Root + "Maps/menu.map");
    Temp.Write("Maps/MENU.map");
  }
  // What was kept in the scope is gone with it.
  EXPECT_TRUE(FileExists(Root + "maps\\Menu.map"));
  EXPECT_EQ(ResolvePath(Root + "maps\\Menu.map"), Root + "Maps/MENU.map");
  // Outside the scope Late.map is found on disk, although it stayed missing within Outer until
  // Forget.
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
  // "." and ".." come first, then the order ignores case: apple, Levels, menu, README, Zebra; a
  // byte-order sort would put the capitals first.
  EXPECT_EQ(Names, (std::vector<std::string>{".", "..", "apple.map", "Levels", "menu.map", "README", "Zebra.txt"}));
  // Folders, the dots included, carry faDirectory; the files carry faArchive.
  EXPECT_EQ(Attrs, (std::vector<int>{faDirectory, faDirectory, faArchive, faDirectory, faArchive, faArchive, faArchive}));
}

TEST_F(FilesTest, SearchMaskAndAttributesFilter) {
  Temp.Write("Maps/x.MAP");
  std::vector<std::string> Names;
  for (const TSearchRec& R : FindFiles(Temp.Path + "\\Maps\\*.map", faAnyFile)) Names.push_back(R.Name);
  // x.MAP matches "*.map" because masks ignore case; Levels fails the mask.
  EXPECT_EQ(Names, (std::vector<std::string>{"menu.map", "x.MAP"}));
  Names.clear();
  // Attribute 0 leaves out the Levels folder and the dots, even under the mask "*".
  for (const TSearchRec& R : FindFiles(Temp.Path + "/Maps/*", 0)) Names.push_back(R.Name);
  EXPECT_EQ(Names, (std::vector<std::string>{"menu.map", "x.MAP"}));
  // A missing folder gives an empty list, not an error.
  EXPECT_TRUE(FindFiles(Temp.Path + "\\NoSuchFolder\\*.*", faAnyFile).empty());
  // A mask without wildcards finds the one file; its Size is Castle.map's single byte.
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
  // A kept name comes back as base plus name unchanged, a refused one as "". ".." may be used
  // while it stays inside: Maps\Levels\..\..\Castle.map climbs two levels back to the root, but a
  // name that climbs above the root is refused even if it comes back in. Rooted names and
  // drive-letter names are refused too.
  for (const auto& C : Cases)
    EXPECT_EQ(DataFilePath("/data/", C.Name), C.Kept ? "/data/" + C.Name : "") << C.Name;
}

TEST_F(FilesTest, SymbolicLinksThatLeaveTheDataFolderAreRefused) {
  namespace fs = std::filesystem;
  TTempFolder Outside;
  Outside.Write("Secret.ini", "x");
  const std::string Data = Temp.Path + "/";
  // Secret.ini and Away point outside; Button.jpg is a relative link and Pictures an absolute one,
  // and both of those stay inside.
  fs::create_symlink(Outside.Path + "/Secret.ini", Data + "Maps/Secret.ini");
  fs::create_directory_symlink(Outside.Path, Data + "Maps/Away");
  fs::create_symlink("../../Textures/GUI/Button.jpg", Data + "Maps/Levels/Button.jpg");
  fs::create_directory_symlink(Data + "Textures", Data + "Maps/Pictures");
  const struct {
    std::string Name;
    bool Kept;
  } Cases[] = {
      {"Maps\\Secret.ini", false},
      {"maps\\AWAY\\secret.ini", false},
      {"Maps\\Away\\Missing.ini", false},
      {"Maps\\Levels\\Button.jpg", true},
      {"Maps\\Pictures\\GUI\\Button.jpg", true},
      {"Maps\\Levels\\..\\Secret.ini", false},
      {"Maps\\Levels\\Castle.map", true},
      {"Maps\\Missing\\x.map", true},
  };
  // Missing.ini is refused because its folder Away leads outside, although the file does not
  // exist. Levels\..\Secret.ini comes to the outside link Maps\Secret.ini. Maps\Missing is kept
  // because nothing on its way is a link.
  for (const auto& C : Cases) EXPECT_EQ(DataFilePath(Data, C.Name), C.Kept ? Data + C.Name : "") << C.Name;
  // A data folder that is itself a link holds what its target holds.
  const std::string Linked = Outside.Path + "/Data";
  fs::create_directory_symlink(Temp.Path, Linked);
  // The result keeps the base and the name as given, not the link's target.
  EXPECT_EQ(DataFilePath(Linked + "/", "Maps\\menu.map"), Linked + "/Maps\\menu.map");
  // Secret.ini leads to Outside/Secret.ini, which lies neither under Outside/Data nor under the
  // folder it points to.
  EXPECT_EQ(DataFilePath(Linked + "/", "Maps\\Secret.ini"), "");
}

TEST_F(FilesTest, WholeFilesAreReadUpToTheirBoundAndNotReadPastIt) {
  Temp.Write("Maps/Four.map", "abcd");
  // A gibibyte on the file system, which no read may take.
  Temp.Sparse("Textures/Huge.dds", uint64_t(1) << 30);
  // A FIFO has no writer here, and opening one for reading would block; the test finishes only
  // because the pipe is refused as no regular file.
  const int Fifo = mkfifo((Temp.Path + "/Maps/Pipe.map").c_str(), 0600);
  ASSERT_EQ(Fifo, 0);
  const struct {
    std::string Name;
    uint64_t Bound;
    bool Read;
    std::string Said;  // the bytes read, or why not
  } Cases[] = {
      {"MAPS\\four.MAP", 4, true, "abcd"},
      {"Maps\\Four.map", 3, false, "the file is 4 bytes, more than the 3 such a file may have"},
      {"Textures\\Huge.dds", uint64_t(160) << 20, false,
       "the file is 1073741824 bytes, more than the 167772160 such a file may have"},
      {"Maps\\None.map", 4, false, "there is no such file"},
      {"Maps", 4, false, "the name is no regular file"},
      {"Maps\\Pipe.map", 4, false, "the name is no regular file"},
  };
  for (const auto& C : Cases) {
    // Bytes starts as "old" to show that a failed read empties it.
    std::string Bytes = "old", Error;
    EXPECT_EQ(ReadFileWhole(Temp.Path + "\\" + C.Name, C.Bound, Bytes, Error), C.Read) << C.Name;
    EXPECT_EQ(Bytes, C.Read ? C.Said : "") << C.Name;
    EXPECT_EQ(Error, C.Read ? "" : C.Said) << C.Name;
    // Clearing Error means the second call's message is checked on its own.
    Error.clear();
    // FileWithinBound must give the same verdict and the same message as ReadFileWhole.
    EXPECT_EQ(FileWithinBound(Temp.Path + "\\" + C.Name, C.Bound, Error), C.Read) << C.Name;
    EXPECT_EQ(Error, C.Read ? "" : C.Said) << C.Name;
  }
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
  // "*.*" matches "readme", which has no dot, and "..", while "?" stands for exactly one
  // character.
  for (const auto& C : Cases) EXPECT_EQ(MatchesMask(C.Name, C.Mask), C.Match) << C.Name << " " << C.Mask;
}

}  // namespace
}  // namespace zelvo
