// SPDX-License-Identifier: MIT
// The subcommands of tessara-cli. Each gets its arguments with its own name
// as argv[0].
#pragma once

namespace tessara::cli {

int RunCompareCommand(int argc, char** argv);
int RunSimilarCommand(int argc, char** argv);
int RunExifCommand(int argc, char** argv);
int RunPluginsCommand(int argc, char** argv);
// A comparison cut into blocks: the file list, the signatures of a block,
// the pairs of two blocks, and their merge into compare's output.
int RunListCommand(int argc, char** argv);
int RunSignCommand(int argc, char** argv);
int RunPairsCommand(int argc, char** argv);
int RunMergeCommand(int argc, char** argv);
// Groups of look-alikes, their duplicates to the trash, and back.
int RunGroupsCommand(int argc, char** argv);
int RunTrashCommand(int argc, char** argv);
int RunRestoreCommand(int argc, char** argv);

}  // namespace tessara::cli
