// Filename through the serializers: its two editor hints and its
// one member "Filename".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/files/Filename.h"
#include "base/files/FileSystem.h"
#include "base/serialization/BinXmlSerializerFromObject.h"
#include "base/serialization/BinXmlSerializerToObject.h"
#include "base/serialization/SerializerHintCallback.h"
#include "base/serialization/SerializerHintFilename.h"
#include "base/serialization/XmlSerializerToObject.h"
#include "base/xml/Settings.h"
#include "base/serialization/SerializationTestSupport.h"

using namespace serialization_test;

namespace {

// A binary writer that also notes every hint and String member it is shown,
// in order, and runs the callback hints' delegates on a probe path.
class RecordingWriter : public BinXmlSerializerFromObject {
public:
    explicit RecordingWriter(File* file) : BinXmlSerializerFromObject(file) {}

    using BinXmlSerializerFromObject::Update;

    void SetHint(const SerializerHint& hint) override {
        std::string event = "hint " + std::to_string(int(hint.GetHintType())) + " scope " +
                            std::to_string(int(hint.GetScope()));
        if (hint.GetHintType() == SerializerHint::TYPE_FILENAME) {
            event += " filter '" + std::string(hint.ToString().c_str()) + "'";
        }
        if (hint.GetHintType() == SerializerHint::TYPE_CALLBACK) {
            SerializerHintCallback::Callback callback;
            const auto& withId = static_cast<const SerializerHintCallback&>(hint);
            if (SerializerHintCallback::FindCallback(withId.GetId(), callback)) {
                converted = callback(String("[PP]\\textures\\\\a.png")).c_str();
            }
        }
        events.push_back(event);
    }

    bool Update(const char* name, String* data) override {
        events.push_back(std::string("string ") + name + " = " + data->c_str());
        return BinXmlSerializerFromObject::Update(name, data);
    }

    std::vector<std::string> events;
    std::string converted;
};

}  // namespace

TEST(FilenameSerialize, AnnouncesTheConversionAndFilterHintsThenWritesThePath) {
    Filename name;
    name.Set(String("[PP]/textures/a.png"));
    name.SetHintText(String("*.png;*.tga"));
    EXPECT_STREQ("*.png;*.tga", name.GetHintText().c_str());

    Bytes bytes;
    {
        VectorFile file(&bytes);
        RecordingWriter writer(&file);
        writer.SectionBegin("Texture");
        name.Serialize(&writer);
        writer.SectionEnd();
        const std::vector<std::string> expected = {"hint 5 scope 0", "hint 2 scope 0 filter '*.png;*.tga'",
                                                   "string Filename = [PP]/textures/a.png"};
        EXPECT_EQ(expected, writer.events);
        // The callback hint leads to ConvertFilename.
        EXPECT_EQ(std::string(ConvertFilename(String("[PP]\\textures\\\\a.png")).c_str()), writer.converted);
        EXPECT_FALSE(writer.converted.empty());
    }

    // Read back by the binary reader: only the path is stored.
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    ASSERT_TRUE(reader.IsValid());
    Filename back;
    reader.SectionBegin("Texture");
    back.Serialize(&reader);
    reader.SectionEnd();
    EXPECT_STREQ("[PP]/textures/a.png", back.GetString().c_str());
    EXPECT_STREQ("", back.GetHintText().c_str());  // the hint text is not data
}

TEST(FilenameSerialize, ReadsFromXmlAndKeepsThePathWhenTheMemberIsMissing) {
    MemoryFile file = ReadText(R"(<Root>
  <Section id="Skin"><V id="Filename" val="[PP]/skins/b.tga"/></Section>
  <Section id="Empty"><V id="Other" val="x"/></Section>
</Root>)");
    XmlSerializerToObject reader(&file);
    Filename skin;
    Filename empty;
    empty.Set(String("kept.png"));
    reader.SectionBegin("Skin");
    skin.Serialize(&reader);
    reader.SectionEnd();
    reader.SectionBegin("Empty");
    empty.Serialize(&reader);
    reader.SectionEnd();
    EXPECT_STREQ("[PP]/skins/b.tga", skin.GetString().c_str());
    EXPECT_STREQ("kept.png", empty.GetString().c_str());
}

TEST(FilenameSerialize, VectorsOfFilenamesAreRecordsOfTheirOwn) {
    std::vector<Filename> names(2);
    names[0].Set(String("one.png"));
    names[1].Set(String("dir/two.png"));
    Bytes bytes;
    {
        VectorFile file(&bytes);
        BinXmlSerializerFromObject writer(&file);
        writer.Update("Names", &names);
    }
    MemoryFile file = ReadFile(bytes);
    BinXmlSerializerToObject reader(&file);
    std::vector<Filename> back;
    reader.Update("Names", &back);
    ASSERT_EQ(2u, back.size());
    EXPECT_STREQ("one.png", back[0].GetString().c_str());
    EXPECT_STREQ("dir/two.png", back[1].GetString().c_str());
}

// The editor's conversion of a chosen file into a stored name: the working
// directory (when the settings name one) becomes "[PP]", otherwise "[PP]" goes
// in front; the shortcuts are then decoded and encoded again, longest stored
// path first, and the separators end up as single '/'.
TEST(FilenameConvert, StoredNamesOfChosenFiles) {
    FileSystem* fs = FileSystem::Instance();
    fs->SetShortcut("[PP]", "/proj");
    fs->SetShortcut("[CP]", "[PP]/common");  // stored as "/proj/common"
    struct Case {
        const char* workingDirectory;  // null: the settings have none
        const char* chosen;
        const char* stored;
    } cases[] = {
        {nullptr, "textures\\a.png", "[PP]textures/a.png"},
        {nullptr, "\\\\common\\b.png", "[CP]/b.png"},
        {"C:\\dev\\fit", "C:\\dev\\fit\\textures\\\\a.png", "[PP]/textures/a.png"},
        // The longer stored path wins, found without regard to case.
        {"C:\\dev\\fit", "C:\\dev\\fit\\COMMON\\Shaders\\x.fx", "[CP]/Shaders/x.fx"},
        // The working directory itself is matched case-sensitively, and only once.
        {"C:\\dev\\fit", "c:\\dev\\fit\\a.png", "c:/dev/fit/a.png"},
        {"C:\\dev\\fit", "C:\\dev\\fit\\C:\\dev\\fit\\a.png", "[PP]/C:/dev/fit/a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        Settings::Instance()->Exit();
        std::string config;
        if (c.workingDirectory != nullptr) {
            config = std::string("<Config><Common workingDirectory=\"") + c.workingDirectory + "\"/></Config>";
            MemoryFile file(reinterpret_cast<unsigned char*>(config.data()), u32(config.size()), false);
            Settings::Instance()->Load(file);
        }
        EXPECT_EQ(c.workingDirectory != nullptr, Settings::Instance()->HasValue("Common/workingDirectory"));
        EXPECT_STREQ(c.stored, ConvertFilename(String(c.chosen)).c_str());
    }
    Settings::Instance()->Exit();
    fs->RemoveShortcut("[CP]");
    fs->SetShortcut("[PP]", "/");
}
