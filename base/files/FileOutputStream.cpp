/*
 * Passes stream writes to a borrowed File, waiting for each to finish.
 */
#include "base/files/FileOutputStream.h"

FileOutputStream::FileOutputStream(File* target) : file(target) {}

bool FileOutputStream::WriteData(const void* data, u32 size) { return file->Write(data, size) == size; }

u32 FileOutputStream::Tell() { return file->Tell(); }
