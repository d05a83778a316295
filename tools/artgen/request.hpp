#pragma once

#include "tools/artgen/art.hpp"
#include "tools/pallamore-data/content.hpp"

namespace pallamore::art {

// Frames of a chef's idle animation ("<prefix>_anim1" to "<prefix>_anim4").
inline constexpr int kChefAnimationFrames = 4;

// The sprites the interface sets by name, whatever the content holds.
const std::vector<std::string>& InterfaceSprites();

// Every asset the content names, sorted into its file or atlas, without duplicates.
ArtRequest RequestFor(const content::Content& content);

}  // namespace pallamore::art
