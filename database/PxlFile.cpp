// SPDX-License-Identifier: MIT
#include "database/PxlFile.h"

#include "shell/FileIO.h"

namespace tessara {

// Turns a list of paths into the wizard's file format and back, with the load and save functions
// adding only the file access around SerializePxl and ParsePxl.
std::string SerializePxl(const std::vector<std::string>& paths) {
    std::string out;
    AppendUInt32(out, static_cast<std::uint32_t>(paths.size()));
    for (const std::string& p : paths) {
        AppendArchiveString(out, p);
        out.append(kPxlReservedBytes, '\0');
    }
    return out;
}

ArchiveResult ParsePxl(std::string_view bytes, std::vector<std::string>& paths) {
    // paths is not cleared, so several lists can be read into one vector.
    ArchiveReader in(bytes);
    std::int32_t count = 0;
    if (!in.ReadInt32(count)) return kArchiveEndOfFile;
    // A negative count skips the loop like a count of 0.
    for (std::int32_t i = 0; i < count; ++i) {
        std::string path;
        if (!in.ReadString(path) || !in.Skip(kPxlReservedBytes)) return kArchiveEndOfFile;
        paths.push_back(std::move(path));
    }
    // Bytes after the last record are accepted here, unlike in ParsePxd.
    return kArchiveOk;
}

ArchiveResult LoadPxl(const std::string& path, std::vector<std::string>& paths) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return kArchiveOpenFailed;
    return ParsePxl(bytes, paths);
}

ArchiveResult SavePxl(const std::string& path, const std::vector<std::string>& paths) {
    return WriteFileReplacing(path, SerializePxl(paths)) ? kArchiveOk : kArchiveWriteFailed;
}

}  // namespace tessara
