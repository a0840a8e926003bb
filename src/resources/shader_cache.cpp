// The GL's on-disk shader cache, kept out of the viewer's builds.
#include "resources/shader_program.h"

#include <cstdlib>

namespace {
// The variable Mesa reads, when the context is made, to decide whether to use its disk cache.
constexpr const char* CACHE_SWITCH = "MESA_SHADER_CACHE_DISABLE";
} // namespace

// A shader found in the cache is not compiled, and comes back with an empty log: a pair that
// compiled with warnings once would report Ok from then on. Every build compiles from source
// instead; a user who sets the variable either way keeps the choice.
void keepShaderLogsFresh()
{
    setenv(CACHE_SWITCH, "true", 0);
}
