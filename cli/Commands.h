// The subcommands of tessara-cli. Each gets the arguments after its name.
#pragma once

namespace tessara::cli {

int RunCompareCommand(int argc, char** argv);
int RunSimilarCommand(int argc, char** argv);
int RunExifCommand(int argc, char** argv);

}  // namespace tessara::cli
