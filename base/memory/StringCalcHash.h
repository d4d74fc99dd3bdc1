#pragma once
// Hash of a String key for HashTable: FNV-1a over the text's bytes, so equal
// texts (the table compares keys with ==) always share a home slot.
#include "base/core/String.h"

struct StringCalcHash {
    unsigned long operator()(const String& key) const {
        unsigned long hash = 2166136261u;
        for (const char* c = key.c_str(); *c != '\0'; ++c) {
            hash = ((hash ^ static_cast<unsigned char>(*c)) * 16777619u) & 0xFFFFFFFFu;
        }
        return hash;
    }
};
