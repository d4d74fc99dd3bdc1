#pragma once
// Built-in sample trees for halctool, the tests and the benchmarks. "sample"
// uses every member type, shared objects, references back into arrays,
// cross-section references, variants and objects of every marshalling class;
// "minimal" is one object with one integer.
#include <memory>
#include <string>
#include <vector>

#include "animation_format/writer/MarrowFileWriter.h"
#include "animation_format/writer/MarrowTreeBuilder.h"

namespace marrow {

namespace sample {
extern const data_type_definition PointType[];     // Real32 X, Y, Z: 32-bit class
extern const data_type_definition WeightType[];    // 16-bit class
extern const data_type_definition TagType[];       // byte class
extern const data_type_definition VertexType[];    // mixed class
extern const data_type_definition IndexType[];     // 16-bit class
extern const data_type_definition BoneType[];      // with a reference to its parent
extern const data_type_definition SkeletonType[];
extern const data_type_definition BoxType[];       // two inline points
extern const data_type_definition MeshType[];      // mixed class
extern const data_type_definition PropertyType[];
extern const data_type_definition FileType[];      // root of "sample"
extern const data_type_definition MinimalType[];   // root of "minimal"
}  // namespace sample

struct sample_tree {
    tree_builder Builder;
    variant Root{};
    // Vertex arrays go to section 1 and index arrays to section 2 of 8.
    u32 SectionCount = 1;
    bool SplitSections = false;
};

const std::vector<std::string>& SampleTreeNames();
// Null for an unknown name.
std::unique_ptr<sample_tree> BuildSampleTree(const std::string& Name);
// Adds the sample's section layout to the options.
void ApplySampleLayout(const sample_tree& Tree, file_writer_options* Options);

}  // namespace marrow
