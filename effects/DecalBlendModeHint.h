#pragma once
// Editor choices of a decal blend mode, for the next serialised member; what
// is stored stays the number (0 "Normal", 1 "Multiply x2", 2 "Multiply").
class Serializer;

void HintDecalBlendModes(Serializer* serializer);
