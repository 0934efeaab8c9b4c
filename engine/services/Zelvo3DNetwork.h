#pragma once
// The network object and its line protocol.
#include "platform/os/Classes.h"

namespace zelvo {

// The network object. Its sockets and console commands are not made yet.
class TZelvo3D_Network : public TObject {
public:
  TZelvo3D_Network();
};

}  // namespace zelvo
