#pragma once
// One downloadable-content package as its meta file describes it: a root
// element "Dlc" with "ID", "name", "version" and "content", and one attribute
// per child element ("name", "value").
#include <map>

#include "base/core/String.h"

class XmlDocument;
class XmlElement;

class DlcPackage {
public:
    struct Less {
        bool operator()(const String& a, const String& b) const { return a.Compare(b) < 0; }
    };

    // Reads the meta file (path stored with '/' delimiters); a file that
    // cannot be read or parsed leaves the package invalid.
    void LoadFromXmlFile(const String& path);
    // Nothing for no element or one not named "Dlc". Stops at the first of
    // the four attributes missing (valid then stays as it was).
    void LoadFromXmlElement(XmlElement* element);
    // LoadFromXmlFile of the stored meta file; nothing when there is none.
    void Reload();
    // The parsed meta file, the caller's; null when it cannot be opened or
    // parsed.
    static XmlDocument* ReadXmlFile(const String& path);

    const String& GetId() const { return id; }
    const String& GetName() const { return name; }
    const String& GetMetaFilePath() const { return metaFilePath; }
    const String& GetContentPath() const { return contentPath; }
    const String& GetContentPathRel() const { return contentPathRel; }
    int GetVersion() const { return version; }
    bool IsValid() const { return valid; }
    unsigned GetNumAttributes() const { return unsigned(attributes.size()); }
    // The i-th attribute in name order; "" past the end.
    String GetAttributeName(unsigned index) const;
    String GetAttributeValue(unsigned index) const;
    String GetAttributeValue(const String& attributeName) const;  // "" when absent
    const std::map<String, String, Less>& GetAttributes() const { return attributes; }
    void SetMetaFilePath(const String& path);

private:
    String id;
    String name;
    String metaFilePath;
    String contentPath;     // the meta file's folder (up to its last '/') + contentPathRel
    String contentPathRel;  // "content" as written
    bool valid = false;
    int version = 0;
    std::map<String, String, Less> attributes;  // a name given twice keeps its first value
};
