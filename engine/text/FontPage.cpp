/*
 * Construction does not list the page, Add does; destruction unlists it.
 */
#include "engine/text/FontPage.h"

#include "engine/text/FontPageManager.h"

FontPage::FontPage(const String& name_) : name(name_) {}

FontPage::~FontPage() { FontPageManager::Instance()->Remove(this); }
