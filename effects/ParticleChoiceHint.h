#pragma once
// Editor choices for the next serialised int member, from a comma-separated
// list whose n-th name stands for the value n ("Constant,Linear").
class Serializer;

void HintParticleChoices(Serializer* serializer, const char* commaList);
