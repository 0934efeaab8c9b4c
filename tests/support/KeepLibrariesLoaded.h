#pragma once
// Keeps every library loaded so far in memory until the process ends. SDL unloads the OpenGL
// driver with the last OpenGL window, and leaks inside a driver that is gone can no longer be
// told from ours (the leak report names no module, so its suppressions cannot match).
#include <dlfcn.h>
#include <link.h>

namespace zelvo {

inline void KeepLibrariesLoaded() {
  dl_iterate_phdr(
      [](dl_phdr_info* Info, size_t, void*) {
        if (Info->dlpi_name && Info->dlpi_name[0]) dlopen(Info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
}

}  // namespace zelvo
