/*
 * Builds a section path by appending names and cutting them off again.
 */
#include "base/core/PathBuilder.h"

PathBuilder::PathBuilder() : path("") {}

PathBuilder::~PathBuilder() = default;

void PathBuilder::Push(const char* name) {
    path.Append(name);
    path.Append("/");
}

void PathBuilder::Pop() {
    // From "a/b/" this finds index 1 and keeps "a/".
    int i = path.FindReverse(String("/"), path.Length() - 2);
    path = path.Left(i + 1);
}
