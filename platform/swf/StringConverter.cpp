/*
 * Holds one text from either the core or the host and produces the other form lazily. The
 * constructor used sets fromHost_, which decides in each accessor whether the source is handed
 * back directly or a cached conversion in core_ or text_ is made. The source is borrowed, so its
 * characters must outlive the converter.
 */
#include "platform/swf/StringConverter.h"

#include <cstring>

#include "platform/swf/PlatformPlayer.h"
#include "platform/swf/PlatformText.h"

StringConverter::StringConverter(PlatformPlayer* player, const char* text, int version)
    : player_(player), context_(player->Context()), version_(version), sourceString_(text != nullptr ? text : "") {}

// The empty text set first stays in place when the host's record is null, has another encoding, or
// has a length but no data.
StringConverter::StringConverter(PlatformPlayer* player, const FI_Text* text, int version)
    : player_(player), context_(player->Context()), version_(version), fromHost_(true) {
    sourceText_.encoding = PreferredEncoding();
    sourceText_.data = PreferredEncoding() == swf::kTextUtf16 ? static_cast<const void*>(u"") : "";
    sourceText_.length = 0;
    if (text != nullptr && text->encoding == PreferredEncoding() && (text->data != nullptr || text->length == 0)) {
        sourceText_ = *text;
    }
}

StringConverter::~StringConverter() {
    FI_Text_Delete(core_);
    FI_Text_Delete(text_);
}

uint16_t StringConverter::CoreEncoding() const { return version_ >= 6 ? swf::kTextUtf8 : swf::kTextNative; }

uint16_t StringConverter::PreferredEncoding() const {
    return (player_->Flags() & 0x400) != 0 ? swf::kTextUtf16 : swf::kTextNative;
}

const char* StringConverter::CoreString() {
    if (!fromHost_) {
        return sourceString_;
    }
    // A failed conversion leaves core_ null, so the next call tries again.
    if (core_ == nullptr) {
        // Native to native is a copy; ConvertString makes only real changes.
        core_ = sourceText_.encoding == CoreEncoding() ? FI_Text_Copy(context_, &sourceText_)
                                                       : ConvertString(player_, sourceText_, CoreEncoding());
    }
    return core_ != nullptr ? static_cast<const char*>(core_->data) : nullptr;
}

const FI_Text* StringConverter::Text() {
    if (fromHost_) {
        return &sourceText_;
    }
    if (text_ == nullptr) {
        // A stack record that borrows the core string; its length leaves out the terminator.
        const FI_Text source{sourceString_, CoreEncoding(), uint32_t(std::strlen(sourceString_))};
        text_ = source.encoding == PreferredEncoding() ? FI_Text_Copy(context_, &source)
                                                       : ConvertString(player_, source, PreferredEncoding());
    }
    return text_;
}

swf::String StringConverter::RetainCoreString() {
    swf::String out{swf::Allocator<char>(context_)};
    const char* text = CoreString();
    // The copy ends at the first zero byte, and a failed conversion gives an empty string.
    if (text != nullptr) {
        out.assign(text);
    }
    return out;
}

FI_Text* StringConverter::RetainText() {
    if (fromHost_) {
        return FI_Text_Copy(context_, &sourceText_);
    }
    // Makes text_ if needed, then gives it away. Clearing the member keeps the destructor from
    // deleting the caller's text and makes a later Text() convert afresh.
    Text();
    FI_Text* out = text_;
    text_ = nullptr;
    return out;
}
