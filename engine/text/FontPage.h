#pragma once
// A page of glyphs shared by fonts, listed by name in the font page manager
// while it lives.
#include "base/core/ReferenceCounted.h"
#include "base/core/String.h"

class FontPage : public ReferenceCounted {
public:
    explicit FontPage(const String& name);
    // Takes the page out of the manager's map.
    ~FontPage() override;

    const String& GetName() const { return name; }

private:
    String name;
};
