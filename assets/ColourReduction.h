// Colour reduction: median cut that starts with one box per material and never merges them,
// followed by a few nearest-colour passes inside each material.
#pragma once

#include "assets/Artwork.h"

namespace artwork {

constexpr int kLevels = 1023;                               // working precision per channel
constexpr std::array<std::int64_t, 3> kWeight = {3, 4, 2};  // rough perceptual channel weights

using Color10 = std::array<int, 3>;

struct Reduction {
  std::vector<int> cluster_of;  // per coloured pixel
  std::vector<int> cluster_material;
};

// COLORS (one per coloured pixel, with its material in MATERIALS) reduced to CLUSTERS colours, each
// of one material, every one owning at least one pixel.
Reduction Reduce(const std::vector<Color10>& colors, const std::vector<int>& materials,
                 int clusters);

}  // namespace artwork
