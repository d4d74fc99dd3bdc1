#pragma once
// Builds packed data archives (".dat") as DataFileSystem reads them: entries
// sorted by path hash, every member's directory in the name table, members
// stored as they are or as zlib streams, the data area and every member on a
// 32-byte boundary (direct drive reads). The program itself only reads
// archives; the content tool and the tests write them.
#include <string>
#include <vector>

#include "platform/os/OSTypes.h"

class DataArchiveWriter {
public:
    // path: relative to the archive root, '/' separated (a '\' is converted).
    void AddMember(const std::string& path, const std::vector<u8>& data, bool compress);
    // Members are loose files on the disc; the archive holds only the index.
    void SetIndexOnly(bool indexOnly);

    // The archive's bytes; false (nothing built) for a member path that is
    // empty or ends with a separator.
    bool Build(std::vector<u8>& out) const;

private:
    struct Member {
        std::string directory;  // with its trailing '/', or empty
        std::string name;
        std::vector<u8> data;
        bool compress;
    };

    std::vector<Member> members;
    bool indexOnly = false;
};
