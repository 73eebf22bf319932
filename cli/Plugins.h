// SPDX-License-Identifier: MIT
// The plug-in folders and what loading them gives: `tessara-cli plugins`,
// and the refused plug-in files named under --verbose.
#pragma once

namespace tessara::cli {

// Names each plug-in file that is refused, and each folder that is not
// searched, on stderr.
void ReportRefusedPlugins();

}  // namespace tessara::cli
