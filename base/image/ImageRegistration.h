#pragma once
// Static registration of an image reader or writer: one instance made with
// new, registered under its extension, and the returned 0 stored in the
// one-byte marker VortaneAutoRegister::autoRegisterImage{Reader,Writer}<Class>.
#include "base/core/VortaneAutoRegister.h"
#include "base/image/ImageReaderManager.h"
#include "base/image/ImageWriterManager.h"

#define IMAGE_READER_AUTO_REGISTER(Class, extension)                                                \
    namespace VortaneAutoRegister {                                                                 \
    VORTANE_SECTION unsigned char autoRegisterImageReader##Class =                                  \
        u8(ImageReaderManager::Instance()->RegisterReader(new Class(), extension));                 \
    }

#define IMAGE_WRITER_AUTO_REGISTER(Class, extension)                                                \
    namespace VortaneAutoRegister {                                                                 \
    VORTANE_SECTION unsigned char autoRegisterImageWriter##Class =                                  \
        u8(ImageWriterManager::Instance()->RegisterWriter(new Class(), extension));                 \
    }
