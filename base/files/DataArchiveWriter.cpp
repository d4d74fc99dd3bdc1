/*
 * Collects members in memory and writes them out as one archive image: header, directory table,
 * entry table sorted by path hash, then the data. AddMember splits each path into directory and
 * file name; Build lays out the tables and can be called repeatedly, since it leaves the members
 * unchanged. In index-only mode the entries carry sizes but no data follows.
 */
#include "base/files/DataArchiveWriter.h"

#include <algorithm>
#include <map>
#include <numeric>

#include <zlib.h>

#include "base/files/DataFileSystem.h"
#include "base/files/PathUtil.h"
#include "base/files/ZLibBlock.h"

namespace {

// Most significant byte first on any host; the four bytes at the position must already exist.
void PutBig32(std::vector<u8>& out, size_t at, u32 v) {
    out[at + 0] = u8(v >> 24);
    out[at + 1] = u8(v >> 16);
    out[at + 2] = u8(v >> 8);
    out[at + 3] = u8(v);
}

}  // namespace

void DataArchiveWriter::AddMember(const std::string& path, const std::vector<u8>& data, bool compress) {
    std::string p = path;
    std::replace(p.begin(), p.end(), '\\', '/');
    while (!p.empty() && p[0] == '/') p.erase(0, 1);
    size_t slash = p.rfind('/');
    Member m;
    // The directory keeps its trailing slash, so directory + name gives the whole path again:
    // "a/b.txt" splits into "a/" and "b.txt".
    m.directory = slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
    m.name = slash == std::string::npos ? p : p.substr(slash + 1);
    m.data = data;
    m.compress = compress;
    members.push_back(std::move(m));
}

void DataArchiveWriter::SetIndexOnly(bool value) { indexOnly = value; }

bool DataArchiveWriter::Build(std::vector<u8>& out) const {
    out.clear();
    for (const Member& m : members) {
        // A path that is empty or ends in a slash leaves no file name. As out is filled only after
        // the last check, a failed Build leaves it empty.
        if (m.name.empty()) return false;
    }

    // Directory names, each NUL-terminated, then one empty name that the
    // members at the top of the archive point at (walks stop there).
    std::map<std::string, u32> directoryOffsets;
    for (const Member& m : members) {
        // The 0 is a placeholder until the table is laid out; the map keeps one copy of a
        // directory shared by several members.
        if (!m.directory.empty()) directoryOffsets[m.directory] = 0;
    }
    std::vector<u8> directoryTable;
    for (auto& [name, offset] : directoryOffsets) {
        offset = u32(directoryTable.size());
        directoryTable.insert(directoryTable.end(), name.begin(), name.end());
        directoryTable.push_back(0);
    }
    // Taken before the padding is added, so it points at the first empty name.
    const u32 topOffset = u32(directoryTable.size());
    directoryTable.push_back(0);

    size_t longestName = 0;
    for (const Member& m : members) longestName = std::max(longestName, m.name.size());
    // All entries have the size the longest name needs with its NUL, rounded up to a multiple of
    // 4: 33 bytes become (33 + 3) & ~3 = 36.
    const u32 stride = u32((DataFileSystem::ENTRY_FIXED_SIZE + longestName + 1 + 3) & ~size_t(3));

    // Member payloads (compressed when asked) and their hashes.
    std::vector<std::vector<u8>> stored(members.size());
    std::vector<u32> hashes(members.size());
    for (size_t i = 0; i < members.size(); ++i) {
        const Member& m = members[i];
        hashes[i] = PathUtil::CalcPathHash((m.directory + m.name).c_str());
        if (indexOnly) continue;
        if (m.compress) {
            // The worst-case size goes in as the capacity; Compress replaces it with the bytes
            // written, to which the buffer is then cut.
            uLongf size = compressBound(uLong(m.data.size()));
            stored[i].resize(size);
            if (ZLibBlock::Compress(stored[i].data(), size, m.data.data(), m.data.size()) != Z_OK) return false;
            stored[i].resize(size);
        } else {
            stored[i] = m.data;
        }
    }
    std::vector<size_t> order(members.size());
    std::iota(order.begin(), order.end(), size_t(0));
    // Lookups search the entry table by halves, so it must ascend by hash. Members with the same
    // path keep the order in which they were added.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        if (hashes[a] != hashes[b]) return hashes[a] < hashes[b];
        return members[a].directory + members[a].name < members[b].directory + members[b].name;
    });

    const u32 entryTableSize = u32(members.size()) * stride;
    const u32 header = DataFileSystem::HEADER_SIZE;
    // Data area and members on 32-byte boundaries, so the drive reads them
    // directly into aligned buffers; the padding NULs after the table's empty
    // name are never walked.
    while ((header + directoryTable.size() + entryTableSize) % 32 != 0) directoryTable.push_back(0);
    // Zero filling supplies the NUL behind each file name and leaves the header bytes not set
    // below at 0.
    out.assign(header + directoryTable.size() + entryTableSize, 0);
    PutBig32(out, 0, DataFileSystem::MAGIC);
    PutBig32(out, 68, u32(members.size()));
    PutBig32(out, 72, indexOnly ? DataFileSystem::FLAG_INDEX_ONLY : 0);
    PutBig32(out, 76, entryTableSize);
    PutBig32(out, 80, stride);
    PutBig32(out, 84, u32(directoryTable.size()));
    std::copy(directoryTable.begin(), directoryTable.end(), out.begin() + header);

    size_t entryAt = header + directoryTable.size();
    u32 dataOffset = 0;
    for (size_t k = 0; k < order.size(); ++k, entryAt += stride) {
        const size_t i = order[k];
        const Member& m = members[i];
        // Without data nothing is compressed, so an index-only entry gives the plain size twice,
        // offset 0 and no compression flag.
        const u32 storedSize = indexOnly ? u32(m.data.size()) : u32(stored[i].size());
        PutBig32(out, entryAt + 0, hashes[i]);
        PutBig32(out, entryAt + 4, m.directory.empty() ? topOffset : directoryOffsets[m.directory]);
        PutBig32(out, entryAt + 8, indexOnly ? 0 : dataOffset);
        PutBig32(out, entryAt + 12, storedSize);
        PutBig32(out, entryAt + 16, u32(m.data.size()));
        PutBig32(out, entryAt + 20, (!indexOnly && m.compress) ? DataFileSystem::ENTRY_FLAG_COMPRESSED : 0);
        std::copy(m.name.begin(), m.name.end(), out.begin() + entryAt + DataFileSystem::ENTRY_FIXED_SIZE);
        // Offsets count from the start of the data area in steps of 32: a member of 33 bytes moves
        // the next one by (33 + 31) & ~31 = 64.
        if (!indexOnly) dataOffset += (storedSize + 31u) & ~31u;
    }
    if (!indexOnly) {
        // The same order as the entries, or the offsets would point at other members' data. The
        // tables end on a multiple of 32, so rounding the whole size here gives the same steps as
        // rounding each member's size above.
        for (size_t i : order) {
            out.insert(out.end(), stored[i].begin(), stored[i].end());
            out.resize((out.size() + 31u) & ~size_t(31));
        }
    }
    return true;
}
