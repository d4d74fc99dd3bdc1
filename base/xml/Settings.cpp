/*
 * Answers configuration lookups from a list of parsed XML documents. Load appends to the list, and
 * the typed getters all go through FindValue, which falls back to an older document whenever a
 * newer one lacks the key. Within a document, a path walk finds the element before its attribute
 * is read. Section searches use the same walk, then collect matching descendants as pointers that
 * Exit leaves dangling.
 */
#include "base/xml/Settings.h"

#include "base/core/StringTokenizer.h"
#include "base/core/StringUtil.h"
#include "base/files/File.h"
#include "base/xml/XmlDocument.h"
#include "base/xml/XmlElement.h"
#include "base/xml/XmlReader.h"

void Settings::Init() {}

void Settings::Exit() {
    while (!documents.empty()) {
        delete documents.back();
        documents.pop_back();
    }
}

void Settings::Load(File& file) {
    XmlReader reader;
    documents.push_back(reader.Read(&file, false));
}

XmlElement* Settings::GetElement(XmlDocument* document, const char* path) {
    if (document == nullptr || path == nullptr) return nullptr;
    StringTokenizer tokens(path, "/", false);
    // A path without tokens must fail here, or the loop below would be skipped and the root
    // returned.
    if (tokens.GetNumTokens() == 0) return nullptr;
    XmlElement* element = document->GetRootElement();
    while (element != nullptr && tokens.GetNumTokensLeft() > 0) {
        const String& name = tokens.GetToken();
        // Takes the first child of that name without backtracking, so a later sibling of the same
        // name is not tried.
        element = element->GetChild(name.c_str(), 0);
    }
    return element;
}

bool Settings::DoFindValue(XmlDocument* document, const char* key, String& value) {
    value = String("*NOT FOUND*");
    String text(key != nullptr ? key : "");
    int slash = text.FindReverse('/');
    // A key needs an element before its attribute: "width" and "/width" both fail.
    if (slash <= 0) return false;
    String elementPath = text.Left(slash);
    XmlElement* element = GetElement(document, elementPath.c_str());
    if (element == nullptr) return false;
    // For "Video/Mode/width" slash is 10 and the length 16, so this takes 5 characters from index
    // 11.
    String attribute = text.SubString(slash + 1, text.Length() - slash - 1);
    if (!element->HasAttribute(attribute.c_str())) return false;
    value.CopyFrom(element->GetAttributeValue(attribute.c_str()));
    return true;
}

bool Settings::FindValue(const char* key, String& value) {
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        if (DoFindValue(*it, key, value)) return true;
    }
    return false;
}

bool Settings::HasValue(const char* key) {
    String value;
    return FindValue(key, value);
}

bool Settings::HasSection(const char* path) {
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        if (GetElement(*it, path) != nullptr) return true;
    }
    return false;
}

String Settings::GetString(const char* key) {
    String value;
    return FindValue(key, value) ? value : String::EMPTY;
}

int Settings::GetInt(const char* key) {
    String value;
    return FindValue(key, value) ? StringUtil::StrToInt(value) : 0;
}

bool Settings::GetBool(const char* key) {
    String value;
    return FindValue(key, value) && value.Compare(String("true")) == 0;
}

void Settings::GetElements(const char* path, const char* pattern, std::vector<const XmlElement*>& out,
                           bool allDocuments) {
    for (auto it = documents.rbegin(); it != documents.rend(); ++it) {
        XmlElement* section = GetElement(*it, path);
        if (section == nullptr) continue;
        String prefix(path);
        if (prefix.Length() > 0 && !prefix.EndsWith(String("/"))) prefix.Append("/");
        DoGetElements(section, prefix, pattern, out);
        // Stops at the newest document that has the section, even if nothing in it matched.
        if (!allDocuments) break;
    }
}

void Settings::DoGetElements(const XmlElement* element, const String& prefix, const char* pattern,
                             std::vector<const XmlElement*>& out) {
    String pathText(prefix);
    // The element's own name follows the prefix: section "A/B" is tested as "A/B/B/", its child C
    // as "A/B/B/C/".
    pathText.Append(element->GetName());
    pathText.Append("/");
    if (StringUtil::Match(pathText.c_str(), pattern != nullptr ? pattern : "*")) out.push_back(element);
    for (u32 i = 0; i < element->GetNumChildren(); ++i) DoGetElements(element->GetChild(i), pathText, pattern, out);
}
