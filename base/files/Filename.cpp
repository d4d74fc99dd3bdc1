/*
 * Keeps a path with its hint text and passes the path through a serializer, with ConvertFilename
 * announced as the conversion for an edited value.
 */
#include "base/files/Filename.h"

#include "base/files/FileSystem.h"
#include "base/files/PathUtil.h"
#include "base/serialization/Serializer.h"
#include "base/serialization/SerializerHintCallback.h"
#include "base/serialization/SerializerHintFilename.h"
#include "base/xml/Settings.h"

Filename::Filename() = default;
Filename::Filename(const Filename& other) = default;
Filename& Filename::operator=(const Filename& other) = default;
Filename::~Filename() = default;

void Filename::Set(const String& newPath) { path = newPath; }

String Filename::GetString() const { return path; }

void Filename::SetHintText(const String& text) { hint = text; }

const String& Filename::GetHintText() const { return hint; }

void Filename::Serialize(Serializer* serializer) {
    if (serializer == nullptr) return;
    // The hints live on this stack until the member they describe is done.
    SerializerHintCallback convert(SerializerHintCallback::Callback(&ConvertFilename), SerializerHint::SCOPE_DEFAULT);
    // Both hints have to be set before Update, because they describe the member that follows.
    serializer->SetHint(convert);
    SerializerHintFilename filter(hint, SerializerHint::SCOPE_DEFAULT);
    serializer->SetHint(filter);
    serializer->Update("Filename", &path);
}

String ConvertFilename(const String& path) {
    Settings* settings = Settings::Instance();
    String workingDirectory("");
    if (settings->HasValue("Common/workingDirectory")) {
        workingDirectory = settings->GetString("Common/workingDirectory");
    }
    String text(path);
    if (workingDirectory.Length() == 0) {
        // With no working directory the alias goes in front of the whole text: "a/b.png" becomes
        // "[PP]a/b.png".
        text = String("[PP]") + text;
    } else {
        text.Replace(workingDirectory, String("[PP]"), 0, false, true);
    }
    FileSystem* fs = FileSystem::Instance();
    // Decoding first gives EncodePath a plain path, so it can choose among all shortcuts and is
    // not bound to the "[PP]" just inserted.
    text = fs->DecodePath(text);
    text = fs->EncodePath(text);
    return PathUtil::ConvertDelimiters(text, '/');
}
