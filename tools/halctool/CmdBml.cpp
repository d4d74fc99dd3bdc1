// halctool bml: binary XML (".bml") files.
//
//   bml dump FILE           one line per node, read through the program's reader
//   bml from-xml IN OUT     converts an XML document into ".bml"
//
// from-xml reads values with the program's XML-to-object serializer. XML
// carries no types, so each value element is named after its type with the
// words of the dump ("int", "vec3", "string", ...); "Section" elements are
// sections. An element of any other name is an error.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/files/StdFile.h"
#include "base/files/VectorFile.h"
#include "base/serialization/BinXmlReader.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "base/xml/XmlElement.h"
#include "tools/halctool/BmlPrint.h"
#include "tools/halctool/HalcTool.h"
#include "tools/halctool/HostMemory.h"


namespace {

int Dump(int argc, char** argv) {
    if (argc != 1) return halctool::Usage("bml");
    halctool::SetUpDisc();
    StdFile file(argv[0], File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
    if (!file.IsValid()) return halctool::Fail("cannot open '%s'", argv[0]);
    BinXmlReader reader(&file);
    file.Close();
    if (!reader.IsValid()) return halctool::Fail("'%s' is not a valid binary XML file", argv[0]);
    halctool::PrintBmlTree(reader);
    return 0;
}

// ---- from-xml ----

template <class T>
bool Copy(XmlSerializerToObject& in, Serializer& out, const char* id) {
    T value{};
    in.Update(id, &value);
    out.Update(id, &value);
    return true;
}

// Walks the children of element; values are read through `in` (positioned
// at element) and written to `out`. False with message set on an unknown type.
bool Convert(XmlElement* element, XmlSerializerToObject& in, Serializer& out, std::string& message) {
    for (u32 i = 0; i < element->GetNumChildren(); ++i) {
        XmlElement* child = element->GetChild(i);
        const char* type = child->GetName();
        const char* id = child->GetAttributeValue("id");
        if (std::strcmp(type, "Section") == 0) {
            in.SectionBegin(id);
            out.SectionBegin(id);
            if (!Convert(child, in, out, message)) return false;
            out.SectionEnd();
            in.SectionEnd();
            continue;
        }
        const std::string t = type;
        if (t == "blob") {
            char* data = nullptr;
            unsigned long length = 0;
            in.Update(id, data, &length);
            out.Update(id, data, &length);
            delete[] data;
        } else if (t == "bool") Copy<bool>(in, out, id);
        else if (t == "u8") Copy<unsigned char>(in, out, id);
        else if (t == "s8") Copy<signed char>(in, out, id);
        else if (t == "u16") Copy<unsigned short>(in, out, id);
        else if (t == "s16") Copy<short>(in, out, id);
        else if (t == "u32") Copy<unsigned int>(in, out, id);
        else if (t == "s32") Copy<int>(in, out, id);
        else if (t == "float") Copy<float>(in, out, id);
        else if (t == "string") Copy<String>(in, out, id);
        else if (t == "vec2") Copy<Vector2>(in, out, id);
        else if (t == "vec3") Copy<Vector3>(in, out, id);
        else if (t == "vec4") Copy<Vector4>(in, out, id);
        else if (t == "ivec2") Copy<IVector2>(in, out, id);
        else if (t == "ivec3") Copy<IVector3>(in, out, id);
        else if (t == "ivec4") Copy<IVector4>(in, out, id);
        else if (t == "quat") Copy<Quaternion>(in, out, id);
        else if (t == "color") Copy<Color>(in, out, id);
        else if (t == "frect") Copy<FRect>(in, out, id);
        else if (t == "irect") Copy<IRect>(in, out, id);
        else if (t.empty()) continue;  // text between elements
        else {
            message = "unknown value type '" + t + "' (line " + std::to_string(child->GetRow()) + ")";
            return false;
        }
    }
    return true;
}

int FromXml(int argc, char** argv) {
    const HostMemory hostMemory;  // a writer: host-side work on host memory
    if (argc != 2) return halctool::Usage("bml");
    // The readers below make the best of broken XML; a cut or unbalanced file
    // is refused here instead of converted in part.
    std::vector<u8> text;
    if (!halctool::ReadHostFile(argv[0], text)) return halctool::Fail("cannot open '%s'", argv[0]);
    const std::string problem = halctool::XmlProblem(text);
    if (!problem.empty()) return halctool::Fail("%s: %s", argv[0], problem.c_str());
    halctool::SetUpDisc();
    StdFile file(argv[0], File::FILE_ACCESS_READ | File::FILE_ACCESS_BINARY);
    if (!file.IsValid()) return halctool::Fail("cannot open '%s'", argv[0]);
    // The structure is walked over the serializer's own document; values
    // come from the serializer.
    XmlSerializerToObject in(&file);
    file.Close();
    if (!in.IsValid()) return halctool::Fail("'%s' has no root element", argv[0]);
    std::vector<unsigned char> bytes;
    std::string message;
    bool ok = false;
    bool tagged = false;
    {
        VectorFile target(&bytes);
        BinXmlSerializerFromObject out(&target);
        ok = Convert(in.GetRootElement(), in, out, message);
        tagged = out.IsValid();
    }
    if (!ok) return halctool::Fail("%s: %s", argv[0], message.c_str());
    // The writer stopped at the name it had no tag for: what it wrote is cut.
    if (!tagged) return halctool::Fail("%s: more than 65536 distinct names; nothing written", argv[0]);
    if (!halctool::WriteHostFile(argv[1], bytes.data(), bytes.size())) {
        return halctool::Fail("cannot write '%s'", argv[1]);
    }
    return 0;
}

int BmlCommand(int argc, char** argv) {
    if (argc < 1) return halctool::Usage("bml");
    if (std::strcmp(argv[0], "dump") == 0) return Dump(argc - 1, argv + 1);
    if (std::strcmp(argv[0], "from-xml") == 0) return FromXml(argc - 1, argv + 1);
    return halctool::Usage("bml");
}

}  // namespace

HALCTOOL_COMMAND("bml",
                 "  bml dump FILE                    one line per node of a binary XML file\n"
                 "  bml from-xml IN.xml OUT.bml      converts XML (value elements named by type) to binary XML",
                 BmlCommand);
