#include "cli/Commands.h"
#include "cli/Options.h"

namespace tessara::cli {

int RunExifCommand(int, char**) { return Fail(kExitRunError, "exif: not available yet"); }

}  // namespace tessara::cli
