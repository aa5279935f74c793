// The resources compiled into the program, which make up its own resource file.
#pragma once

#include <vector>

#include "platform/mactypes.h"

namespace plat::resources {

struct BuiltinResource {
  ResType type;
  SInt16 id;
  std::vector<unsigned char> data;
};

// Every resource of the program's own file, in its stored form.
std::vector<BuiltinResource> BuiltinResources();

}  // namespace plat::resources
