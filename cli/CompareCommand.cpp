#include "cli/Commands.h"
#include "cli/Options.h"

namespace tessara::cli {

int RunCompareCommand(int, char**) { return Fail(kExitRunError, "compare: not available yet"); }
int RunSimilarCommand(int, char**) { return Fail(kExitRunError, "similar: not available yet"); }

}  // namespace tessara::cli
