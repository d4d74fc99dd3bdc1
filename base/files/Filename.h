#pragma once
// A stored file name: the path and the text of its editor hint (a file
// filter such as "*.png" that an editing tool offers when a file is chosen;
// empty unless set).
#include "base/core/String.h"

class Serializer;

class Filename {
public:
    Filename();
    Filename(const Filename& other);
    Filename& operator=(const Filename& other);
    ~Filename();

    void Set(const String& path);
    String GetString() const;

    void SetHintText(const String& text);
    const String& GetHintText() const;

    // Announces two editor hints (scope 0): a callback hint over
    // ConvertFilename, then a file-name hint with the hint text; then the path
    // as the String member "Filename".
    void Serialize(Serializer* serializer);

private:
    String path;
    String hint;
};

// The editor's conversion of a chosen file into a stored name: the working
// directory (setting "Common/workingDirectory") becomes "[PP]", shortcuts are
// re-applied and separators normalised to '/'.
String ConvertFilename(const String& path);
