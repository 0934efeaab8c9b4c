#pragma once
// Resources built into a module, found by name as the toolkit loads a bitmap from the program's
// own module. Each module that has some links one table of its own (cmake/EmbedResources.cmake).
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelvo {

// A resource: its name and bytes.
struct TResource {
  const char* Name;
  const uint8_t* Data;
  size_t Size;
};

// The module's resource of that name, letter case ignored; nullptr when it has none.
const TResource* FindResource(std::string_view Name);

}  // namespace zelvo
