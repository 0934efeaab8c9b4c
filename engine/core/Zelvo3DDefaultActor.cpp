/*
 * Both serialisers raise EAbstractError, so each subclass must override them.
 */
#include "engine/core/Zelvo3DDefaultActor.h"

#include "platform/os/SysUtils.h"

namespace zelvo {

bool TZelvo3D_DefaultActor::LoadFromString(const std::string&) { throw EAbstractError(); }

void TZelvo3D_DefaultActor::SaveToString(std::string&) { throw EAbstractError(); }

}  // namespace zelvo
