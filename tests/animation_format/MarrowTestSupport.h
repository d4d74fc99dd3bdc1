/*
 * Gives the animation-format tests their common ground: making file images, editing them word by
 * word, loading them and watching the runtime meanwhile. WriteSample turns a named sample tree
 * into bytes, GetWord and PutWord reach into those bytes at offsets such as those from
 * SectionFieldAt, and Load and DumpOf take an image through the reader and a loaded file back to
 * text. log_recorder and refused_allocation_size swap the runtime's callbacks while they live, so
 * nested ones must end in the reverse order of their creation.
 */
#pragma once
// Shared helpers of the animation-format tests: a log recorder and small
// editors for file images made by our writer.
#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "animation_format/MarrowFile.h"
#include "animation_format/writer/MarrowFileWriter.h"
#include "animation_format/writer/MarrowSampleTrees.h"
#include "animation_format/writer/MarrowTreeDumper.h"
#include "platform/marrow/MarrowAllocator.h"
#include "platform/marrow/MarrowLog.h"

namespace marrow_test {

// A loaded file, freed with FreeFile when it goes.
struct file_deleter {
    // unique_ptr skips its deleter for a null pointer, so the result of a failed load can be held
    // in a file_ptr too.
    void operator()(marrow::file* File) const { marrow::FreeFile(File); }
};
using file_ptr = std::unique_ptr<marrow::file, file_deleter>;

// Runs Work on a thread of its own with a stack of StackBytes (the loader
// threads' size), and waits for it.
inline void RunOnStack(std::size_t StackBytes, const std::function<void()>& Work) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, StackBytes);
    pthread_t thread;
    // A lambda without captures converts to the plain function pointer pthread_create takes, so
    // Work travels as the argument. Its address stays valid because the caller waits in
    // pthread_join before returning.
    auto body = [](void* Argument) -> void* {
        (*static_cast<const std::function<void()>*>(Argument))();
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, body, const_cast<std::function<void()>*>(&Work)) == 0) {
        pthread_join(thread, nullptr);
    } else {
        // Without a thread the work still runs, but on the caller's stack, where StackBytes limits
        // nothing.
        Work();
    }
    pthread_attr_destroy(&attributes);
}

// Records every message while alive; the previous callback comes back after.
class log_recorder {
public:
    struct entry {
        marrow::log_message_type Type;
        marrow::log_message_origin Origin;
        std::string Message;
    };

    log_recorder() {
        // The old callback must be read before the new one goes in, or the destructor would put
        // Record back with a pointer to a dead recorder.
        marrow::GetLogCallback(&Previous);
        marrow::SetLogCallback(marrow::log_callback{Record, this});
    }
    ~log_recorder() { marrow::SetLogCallback(Previous); }

    bool Has(const std::string& Text) const {
        return std::any_of(Entries.begin(), Entries.end(), [&](const entry& e) { return e.Message == Text; });
    }
    bool HasPart(const std::string& Text) const {
        return std::any_of(Entries.begin(), Entries.end(),
                           [&](const entry& e) { return e.Message.find(Text) != std::string::npos; });
    }
    int Count(const std::string& Text) const {
        return int(std::count_if(Entries.begin(), Entries.end(), [&](const entry& e) { return e.Message == Text; }));
    }
    int Warnings() const {
        return int(std::count_if(Entries.begin(), Entries.end(),
                                 [](const entry& e) { return e.Type == marrow::WarningLogMessage; }));
    }
    std::string All() const {
        std::string text;
        for (const entry& e : Entries) {
            text += e.Message + "\n";
        }
        return text;
    }
    void Clear() { Entries.clear(); }

    std::vector<entry> Entries;

private:
    static void Record(marrow::log_message_type Type, marrow::log_message_origin Origin, const char*, s32,
                       const char* Message, void* UserData) {
        // The entry's std::string copies the text, so it outlives the call. The source file and
        // line of the message are dropped.
        static_cast<log_recorder*>(UserData)->Entries.push_back({Type, Origin, Message});
    }
    marrow::log_callback Previous{};
};

// Refuses every request of exactly Size bytes from the runtime's allocator
// while it lives; the previous allocator is back afterwards.
class refused_allocation_size {
public:
    explicit refused_allocation_size(std::size_t Size) {
        marrow::GetAllocator(&Previous);
        // Allocate has no user pointer, so it finds its state in statics, which must be filled
        // before SetAllocator installs it. Only one instance may live at a time: a second would
        // store Allocate itself in Real() and calls would recurse without end.
        Real() = Previous.Allocate;
        Refused() = Size;
        marrow::SetAllocator({Allocate, Previous.Deallocate});
    }
    ~refused_allocation_size() { marrow::SetAllocator(Previous); }
    refused_allocation_size(const refused_allocation_size&) = delete;
    refused_allocation_size& operator=(const refused_allocation_size&) = delete;

private:
    static void* Allocate(const char* File, s32 Line, std::size_t Alignment, std::size_t Size) {
        return Size == Refused() ? nullptr : Real()(File, Line, Alignment, Size);
    }
    static marrow::allocate_function& Real() {
        static marrow::allocate_function real = nullptr;
        return real;
    }
    static std::size_t& Refused() {
        static std::size_t refused = 0;
        return refused;
    }
    marrow::allocator_callbacks Previous{};
};

inline std::vector<u8> WriteSample(const std::string& Name, marrow::file_writer_options Options = {}) {
    auto tree = marrow::BuildSampleTree(Name);
    // Options came by value, so the sample's layout changes this copy and the caller's options
    // stay as they were.
    marrow::ApplySampleLayout(*tree, &Options);
    std::vector<u8> bytes;
    std::string error;
    if (!marrow::WriteMarrowFile(tree->Root, Options, &bytes, &error)) {
        throw std::runtime_error(error);
    }
    return bytes;
}

inline marrow::file_writer_options Options(s32 PointerSize, bool Big) {
    marrow::file_writer_options options;
    options.PointerSize = PointerSize;
    options.ByteOrder = Big ? marrow::file_byte_order::Big : marrow::file_byte_order::Little;
    return options;
}

// Word access in a file image of the given byte order.
inline u32 GetWord(const std::vector<u8>& File, std::size_t At, bool Big) {
    u32 value;
    // memcpy allows an offset off any 4-byte boundary. The caller keeps At + 4 within the file. On
    // a little-endian host the big-endian bytes 00 00 00 01 load as 0x01000000 and the swap gives
    // 1.
    std::memcpy(&value, File.data() + At, 4);
    return Big ? __builtin_bswap32(value) : value;
}
inline void PutWord(std::vector<u8>& File, std::size_t At, u32 Value, bool Big) {
    if (Big) {
        Value = __builtin_bswap32(Value);
    }
    std::memcpy(File.data() + At, &Value, 4);
}

// File offsets of the container fields (current header layout).
constexpr std::size_t HeaderSizeAt = 16;
constexpr std::size_t HeaderFormatAt = 20;
constexpr std::size_t HeaderAt = 32;
constexpr std::size_t SectionArrayAt = 104;
// Section records are 44 bytes apart, so DataSizeField of section 1 is at 104 + 44 + 8 = 156.
inline std::size_t SectionFieldAt(u32 Section, std::size_t FieldOffset) {
    return SectionArrayAt + 44 * Section + FieldOffset;
}
// Byte offsets within one section record: eleven 4-byte words, the last at 40, which makes up the
// stride of 44 in SectionFieldAt.
enum section_field : std::size_t {
    CompressionField = 0,
    DataOffsetField = 4,
    DataSizeField = 8,
    ExpandedSizeField = 12,
    AlignmentField = 16,
    Start16BitField = 20,
    Start8BitField = 24,
    FixupOffsetField = 28,
    FixupCountField = 32,
    MarshallOffsetField = 36,
    MarshallCountField = 40,
};

// The caller owns the result and gives it to FreeFile or a file_ptr.
inline marrow::file* Load(const std::vector<u8>& Bytes) {
    return marrow::ReadEntireFileFromMemory(s32(Bytes.size()), Bytes.data());
}

// A failure comes back as text as well, so a comparison with an expected dump shows the reason in
// its message.
inline std::string DumpOf(const marrow::file& File) {
    std::string text;
    std::string error;
    if (!marrow::DumpMarrowFile(File, &text, &error)) {
        return "dump failed: " + error;
    }
    return text;
}

}  // namespace marrow_test
