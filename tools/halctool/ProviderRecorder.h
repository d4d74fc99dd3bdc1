#pragma once
// The game's data providers as `vesk run --disc` shows them: a provider made
// by the game's factory, wrapped so that every call the movie makes prints
// one line and the data it answers or receives, two spaces per level:
//   [i] {  /  NAME {  ...  }
//   NAME: number %.9g | bool true|false | string "..." | undefined | other
// Objects list their members in the order they were set.
#include <string>
#include <vector>

#include "ui_middleware/DataProvider.h"

namespace vesk {
class Factory;
}

namespace halctool {

// "\"TEXT\"" with \", \\ and \xHH (below 0x20) escaped, as `bml dump` quotes.
std::string QuotedText(const std::string& text);
// The text of a UTF-16 string in UTF-8.
std::string Utf8Text(const char16_t* text);

// The lines of value labelled label at level (two spaces each) appended to out.
void AppendValueLines(const std::string& label, const vesk::ASValue& value, int level,
                      std::vector<std::string>& out);
// The members of object, one level below level.
void AppendMemberLines(const vesk::ASObject& object, int level, std::vector<std::string>& out);
// "[A, B, ...]": the array's elements, strings quoted, objects as [object].
std::string ArgumentsText(const vesk::ASArray& arguments);

class RecordingProvider : public vesk::DataProvider {
public:
    // Owns inner and gives it back to owner; lines go to out.
    RecordingProvider(std::string name, vesk::DataProvider* inner, const vesk::Factory& owner,
                      std::vector<std::string>& out);
    ~RecordingProvider() override;
    RecordingProvider(const RecordingProvider&) = delete;
    RecordingProvider& operator=(const RecordingProvider&) = delete;

    const std::string& Name() const { return m_name; }

    std::int32_t GetLength() override;
    DataResult Request(unsigned long index) override;
    DataResult Request(unsigned long start, unsigned long count) override;
    DataResult Request(unsigned long start, unsigned long count, const vesk::ASArray& arguments) override;
    std::int32_t InsertAt(unsigned long index, const vesk::ASObject& item) override;
    std::int32_t Replace(unsigned long index, const vesk::ASObject& item) override;
    bool Remove(unsigned long index) override;

private:
    // The wrapped provider, bound to this one's object (it builds its answers
    // for that object's player).
    vesk::DataProvider* Inner();
    void Say(const std::string& what);
    DataResult Answered(const std::string& arguments, const DataResult& result);

    std::string m_name;
    vesk::DataProvider* m_inner;
    const vesk::Factory& m_owner;
    std::vector<std::string>& m_out;
};

}  // namespace halctool
