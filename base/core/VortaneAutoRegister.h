#pragma once
// Static registration of factory classes. Every registered class gets a
// one-byte marker VortaneAutoRegister::autoRegister<Family><Marker> in the
// section ".vortane" and a static initialiser that registers the class with
// its family's factory and then writes 0 into the marker.
//
// Our libraries are linked whole (WHOLE_ARCHIVE), so a module that only
// registers classes is never dropped; the markers remain as the record of
// what registers itself. No code reads the section.
#include "base/core/GenericFactory.h"
#include "base/core/String.h"

#define VORTANE_SECTION __attribute__((section(".vortane"), used))

// Registers Class with the factory of Family under the text name; Marker
// completes the marker's name. Use at global scope; Family and Class are plain
// identifiers (a typedef names a template or a class inside a namespace).
#define VORTANE_AUTO_REGISTER_NAMED(Family, Class, Marker, name)                        \
    namespace VortaneAutoRegister {                                                     \
    VORTANE_SECTION unsigned char autoRegister##Family##Marker = 0;                     \
    }                                                                                   \
    namespace {                                                                         \
    struct VortaneRegistration##Family##Marker {                                        \
        VortaneRegistration##Family##Marker() {                                         \
            FactoryRegister<Family, Class, String>::Register(String(name));             \
            VortaneAutoRegister::autoRegister##Family##Marker = 0;                      \
        }                                                                               \
    };                                                                                  \
    const VortaneRegistration##Family##Marker vortaneRegistration##Family##Marker;      \
    }

// The common case: registered under its own class name.
#define VORTANE_AUTO_REGISTER(Family, Class) VORTANE_AUTO_REGISTER_NAMED(Family, Class, Class, #Class)

// Bounds of the section (first and last byte; 0xFF marks the end).
extern unsigned char VortaneSectionBegin;
extern unsigned char VortaneSectionEnd;
