#pragma once
// The localisation data: languages, lines, lookups by key and id.
// Lacks, until the localisation database lands: every member; it holds no
// language and no line, so every lookup finds nothing.
namespace CData {

class LocaInfo {
public:
    virtual ~LocaInfo() = default;
};

}  // namespace CData
