#pragma once
// One class of workouts ("cl_definition.xml"): its trainer, environment,
// music and colour scheme. Copyable by value.
#include "base/core/Object.h"
#include "base/core/String.h"

class XmlElement;

namespace CData {

class ClassInfo : public Object {
public:
    static const String s_Filename;  // "cl_definition.xml"

    enum ColorScheme { COLOR_RED = 0, COLOR_YELLOW = 1, COLOR_BLUE = 2, COLOR_GREEN = 3 };

    // False, with nothing read, when "classID" or "priority" is missing.
    bool Load(XmlElement* root);
    bool CheckMandatoryAttributes(XmlElement* root) const;

    String directory;  // set by the catalogue: the file's folder, ending in "/"
    String classID;
    String character;    // the trainer character of the class
    String environment;  // the environment (level) of the class
    String music;
    int priority = 0;
    int colorScheme = COLOR_RED;
    bool hideShoes = false;
    bool containsClasses = false;  // a grouping of classes: the catalogue leaves it out
    bool containsFitnessTests = false;
    bool isLocal = false;  // read from the disc's content folders
    int contentType = 0;   // 0 Local, 1 DLC, 2 Extern
};

}  // namespace CData
