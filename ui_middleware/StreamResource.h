#pragma once
// The view of a resource whose bytes a URL stream delivers.
#include <cstdint>

#include "ui_middleware/FileId.h"

namespace vesk {

class StreamResource {
public:
    virtual std::uint32_t GetSize() const = 0;
    virtual const unsigned char* GetDataPtr() const = 0;
    virtual const FileId& GetFileId() const = 0;
    virtual ~StreamResource() = default;
};

}  // namespace vesk
