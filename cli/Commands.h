// The subcommands of tessara-cli. Each gets its arguments with its own name
// as argv[0].
#pragma once

namespace tessara::cli {

int RunCompareCommand(int argc, char** argv);
int RunSimilarCommand(int argc, char** argv);
int RunExifCommand(int argc, char** argv);
int RunPluginsCommand(int argc, char** argv);

}  // namespace tessara::cli
