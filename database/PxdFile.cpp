// SPDX-License-Identifier: MIT
#include "database/PxdFile.h"

#include <cerrno>

#include "shell/FileIO.h"

namespace tessara {

std::string SerializePxd(const std::vector<CSearchFolder>& folders) {
    std::string out;
    AppendUInt32(out, static_cast<std::uint32_t>(folders.size()));
    for (const CSearchFolder& f : folders) {
        AppendArchiveString(out, f.path);
        AppendInt32(out, f.subfolders);
    }
    return out;
}

ArchiveResult ParsePxd(std::string_view bytes, std::vector<CSearchFolder>& folders) {
    folders.clear();
    ArchiveReader in(bytes);
    std::int32_t count = 0;
    if (!in.ReadInt32(count)) return kArchiveEndOfFile;
    for (std::int32_t i = 0; i < count; ++i) {
        CSearchFolder f;
        if (!in.ReadString(f.path) || !in.ReadInt32(f.subfolders)) return kArchiveEndOfFile;
        folders.push_back(std::move(f));
    }
    // The program writes nothing after the records; a file that goes on is
    // not a database (a picture's first bytes read as a negative count).
    return in.Remaining() == 0 ? kArchiveOk : kArchiveNotOurs;
}

ArchiveResult LoadPxd(const std::string& path, std::vector<CSearchFolder>& folders) {
    std::string bytes;
    // A file too large to be a database is some other kind of file.
    if (!ReadWholeFile(path, bytes)) return errno == EFBIG ? kArchiveNotOurs : kArchiveOpenFailed;
    return ParsePxd(bytes, folders);
}

ArchiveResult SavePxd(const std::string& path, const std::vector<CSearchFolder>& folders) {
    return WriteFileReplacing(path, SerializePxd(folders)) ? kArchiveOk : kArchiveWriteFailed;
}

}  // namespace tessara
