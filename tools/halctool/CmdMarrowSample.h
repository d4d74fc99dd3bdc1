#pragma once
// halctool marrow sample FILE --animation NAME --time T [--model NAME]:
// prints, per bone of the model's skeleton, the local transform sampled from
// the animation's track group for that model (bones without a track print
// their rest transform). Arguments are those after the word "sample".

extern const char* const MarrowSampleUsage;

int MarrowSampleCommand(int argc, char** argv);
