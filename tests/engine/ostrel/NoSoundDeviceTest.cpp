#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/ostrel/OstrelMusic.h"
#include "engine/ostrel/OstrelSound3D2.h"

namespace zelvo {
namespace {

template <class T>
std::string ErrorOfCreating(TComponent& Owner) {
  try {
    new T(&Owner);
  } catch (const std::runtime_error& E) {
    return E.what();
  }
  return "created";
}

TEST(NoSoundDeviceTest, ComponentsRefuseToBeCreated) {
  TComponent Owner(nullptr);
  EXPECT_EQ(ErrorOfCreating<TOstrelSound3D>(Owner),
            "Failed to initialise DirectX Audio. DirectX 8 may not be installed");
  EXPECT_EQ(ErrorOfCreating<TOstrelMusic>(Owner), "Failed to initialise COM");
  EXPECT_EQ(Owner.ComponentCount(), 0);
  EXPECT_THROW(audio::Output::Shared(), audio::Error);
}

}  // namespace
}  // namespace zelvo

int main(int argc, char** argv) {
  // A driver that does not exist: the sound library then finds no device at all.
  setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
