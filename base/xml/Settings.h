#pragma once
// The program's configuration: XML documents searched newest first. A key
// "E1/.../En/attr" names the attribute attr of the element reached from the
// root element's children through E1..En (first child of each name, exact).
#include <vector>

#include "base/core/Singleton.h"
#include "base/core/String.h"

class File;
class XmlDocument;
class XmlElement;

class Settings : public Singleton<Settings, 4> {
public:
    Settings() = default;
    ~Settings() override = default;  // the documents are freed by Exit

    void Init();
    // Deletes every document, newest first.
    void Exit();

    // Parses with TinyXML and appends the document (also when it had errors).
    void Load(File& file);

    bool HasValue(const char* key);
    bool HasSection(const char* path);
    // "" when the key does not resolve.
    String GetString(const char* key);
    // The value's leading decimal number; 0 when missing or not a number.
    int GetInt(const char* key);
    // True exactly for the value "true".
    bool GetBool(const char* key);
    // Appends the section element and all its descendants whose path text
    // (section path + names, each followed by "/") matches pattern; from the
    // newest document where the section resolves, or from all of them.
    void GetElements(const char* path, const char* pattern, std::vector<const XmlElement*>& out,
                     bool allDocuments);

private:
    XmlElement* GetElement(XmlDocument* document, const char* path);
    bool FindValue(const char* key, String& value);
    bool DoFindValue(XmlDocument* document, const char* key, String& value);
    void DoGetElements(const XmlElement* element, const String& prefix, const char* pattern,
                       std::vector<const XmlElement*>& out);

    std::vector<XmlDocument*> documents;
};
