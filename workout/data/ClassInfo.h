#pragma once
// One workout class's definition ("cl_definition.xml").
// Lacks, until the class metadata lands: every field and Load.
namespace CData {

class ClassInfo {
public:
    virtual ~ClassInfo() = default;
};

}  // namespace CData
