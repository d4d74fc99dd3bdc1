/*
 * Fills a package from a "Dlc" element, which comes either from the package's own meta file or
 * from an entry of an index. LoadFromXmlFile stores the path, has ReadXmlFile parse the file and
 * passes the root to LoadFromXmlElement; Reload repeats this with the stored path. A caller that
 * passes an element directly must set the meta file path first, since the content path is built
 * from it.
 */
#include "profile/DlcPackage.h"

#include <memory>

#include "base/core/StringUtil.h"
#include "base/files/StdFile.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlElement.h"
#include "base/xml/XmlReader.h"

namespace {
String WithSlashes(const String& path) {
    std::string text = path.c_str();
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    return String(text.c_str());
}
}  // namespace

void DlcPackage::SetMetaFilePath(const String& path) { metaFilePath = WithSlashes(path); }

XmlDocument* DlcPackage::ReadXmlFile(const String& path) {
    StdFile file;
    if (!file.Open(path.c_str(), File::FILE_ACCESS_READ)) return nullptr;
    XmlReader reader;
    XmlDocument* document = reader.Read(&file, false);
    file.Close();
    // What was read before a parse error is no package: a file cut short
    // could otherwise still name one.
    if (document->HasParseError()) {
        delete document;
        return nullptr;
    }
    return document;
}

void DlcPackage::LoadFromXmlFile(const String& path) {
    SetMetaFilePath(path);
    std::unique_ptr<XmlDocument> document(ReadXmlFile(metaFilePath));
    if (document == nullptr) {
        // Only the flag changes here; the id, name and other fields keep their earlier values.
        valid = false;
        return;
    }
    LoadFromXmlElement(document->GetRootElement());
}

void DlcPackage::Reload() {
    if (metaFilePath.Length() == 0) return;
    // A copy, because LoadFromXmlFile assigns metaFilePath while still holding its argument by
    // reference.
    const String path = metaFilePath;
    LoadFromXmlFile(path);
}

void DlcPackage::LoadFromXmlElement(XmlElement* element) {
    // The null test on the name must come first, as a std::string cannot be built from null.
    if (element == nullptr || element->GetName() == nullptr || std::string(element->GetName()) != "Dlc") return;
    if (!element->HasAttribute("ID")) return;
    id = element->GetAttributeValue("ID");
    if (!element->HasAttribute("name")) return;
    name = element->GetAttributeValue("name");
    if (!element->HasAttribute("version")) return;
    version = StringUtil::StrToInt(String(element->GetAttributeValue("version")));
    if (!element->HasAttribute("content")) return;
    contentPathRel = element->GetAttributeValue("content");
    // The folder: up to and including the last '/', searched backwards from
    // the second-to-last character.
    const std::string meta = metaFilePath.c_str();
    // "disc/dlc/pack.xml" has its last '/' at 8, so the folder is "disc/dlc/" and content "maps"
    // gives "disc/dlc/maps". The size test keeps size() - 2 from wrapping; without a '/' the
    // content path is the relative one alone.
    const size_t slash = meta.size() >= 2 ? meta.rfind('/', meta.size() - 2) : std::string::npos;
    contentPath = slash == std::string::npos ? String() : String(meta.substr(0, slash + 1).c_str());
    contentPath = contentPath + contentPathRel;
    // emplace does not overwrite, so without this a reload would keep the old values.
    attributes.clear();
    for (u32 i = 0; i < element->GetNumChildren(); ++i) {
        XmlElement* child = element->GetChild(i);
        if (child == nullptr) continue;
        const char* key = child->HasAttribute("name") ? child->GetAttributeValue("name") : "";
        const char* value = child->HasAttribute("value") ? child->GetAttributeValue("value") : "";
        attributes.emplace(String(key), String(value));
    }
    // Reached only when all four attributes were present.
    valid = true;
}

String DlcPackage::GetAttributeName(unsigned index) const {
    if (index >= attributes.size()) return String();
    auto it = attributes.begin();
    // The map is walked step by step from its start, so the range check above must come first.
    std::advance(it, index);
    return it->first;
}

String DlcPackage::GetAttributeValue(unsigned index) const {
    if (index >= attributes.size()) return String();
    auto it = attributes.begin();
    std::advance(it, index);
    return it->second;
}

String DlcPackage::GetAttributeValue(const String& attributeName) const {
    // find leaves the map unchanged when the name is absent.
    const auto found = attributes.find(attributeName);
    return found == attributes.end() ? String() : found->second;
}
