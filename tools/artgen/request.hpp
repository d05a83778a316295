#pragma once

#include "tools/artgen/art.hpp"
#include "tools/pallamore-data/content.hpp"
#include "tools/pallamore-data/pictures.hpp"

namespace pallamore::art {

// The sprites the interface sets by name, whatever the content holds.
const std::vector<std::string>& InterfaceSprites();
// The pictures of "BG/Src" the interface shows by name (the intro's logos).
const std::vector<std::string>& InterfaceBackgrounds();

// Every asset the content names, sorted into its file or atlas, without duplicates.
ArtRequest RequestFor(const content::Content& content);

}  // namespace pallamore::art
