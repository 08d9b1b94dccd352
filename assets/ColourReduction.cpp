/*
 * Groups the coloured pixels into a fixed number of clusters, each holding pixels of one material.
 * Reduce starts with one box per material present and keeps splitting the box with the largest
 * BoxError through SplitBox until the requested count is reached. The boxes then become clusters,
 * which six nearest-mean passes refine. Ties are settled by index, so the result does not depend
 * on the sort's or the machine's habits.
 */
#include "assets/ColourReduction.h"

namespace artwork {

namespace {

struct Box {
  int material;
  std::vector<int> members;  // indices into the list of coloured pixels
};

// Returns the weighted sum of squared distances from the box's mean and puts the channel with the
// largest share in axis. The box must not be empty, since n divides. The sums stay exact in
// integers until that division: values 0 and 10 give (2 * 100 - 10 * 10) / 2 = 50 before the
// weight, the same as 25 + 25.
double BoxError(const Box& box, const std::vector<Color10>& colors, int* axis) {
  double total = 0, widest = -1;
  *axis = 0;
  const auto n = static_cast<std::int64_t>(box.members.size());
  for (int c = 0; c < 3; ++c) {
    std::int64_t sum = 0, sq = 0;
    for (int i : box.members) {
      sum += colors[i][c];
      sq += static_cast<std::int64_t>(colors[i][c]) * colors[i][c];
    }
    const double err =
        static_cast<double>(kWeight[c] * (n * sq - sum * sum)) / static_cast<double>(n);
    total += err;
    if (err > widest) {
      widest = err;
      *axis = c;
    }
  }
  return total;
}

// Splits at the median of the chosen axis, moved to the nearest place where the value changes.
bool SplitBox(Box& box, const std::vector<Color10>& colors, int axis, Box* out) {
  std::vector<int>& m = box.members;
  // Equal values fall through to the whole colour and then to the index, so the order is total and
  // std::sort has no freedom left.
  std::sort(m.begin(), m.end(), [&](int a, int b) {
    if (colors[a][axis] != colors[b][axis]) return colors[a][axis] < colors[b][axis];
    if (colors[a] != colors[b]) return colors[a] < colors[b];
    return a < b;
  });
  const std::size_t half = m.size() / 2;
  std::size_t cut = 0;
  // Looks outwards from the median for a boundary between different values, so equal values stay
  // together. Sorted values 1, 1, 1, 5 have half = 2: k = 2 and k = 1 fail, and k = 3 separates 1
  // from 5.
  for (std::size_t d = 0; d <= m.size() && cut == 0; ++d) {
    for (std::size_t k : {half - std::min(d, half), half + d}) {
      if (k > 0 && k < m.size() && colors[m[k - 1]][axis] != colors[m[k]][axis]) {
        cut = k;
        break;
      }
    }
  }
  // Without a boundary the box has a single value on this axis; out is left untouched.
  if (cut == 0) return false;
  out->material = box.material;
  out->members.assign(m.begin() + static_cast<std::ptrdiff_t>(cut), m.end());
  m.resize(cut);
  return true;
}

}  // namespace

Reduction Reduce(const std::vector<Color10>& colors, const std::vector<int>& materials,
                 int clusters) {
  std::vector<Box> boxes;
  for (int mat = 0; mat < kMaterialCount; ++mat) {
    Box b{mat, {}};
    for (std::size_t i = 0; i < colors.size(); ++i) {
      if (materials[i] == mat) b.members.push_back(static_cast<int>(i));
    }
    if (!b.members.empty()) boxes.push_back(b);
  }
  std::vector<bool> splittable(boxes.size(), true);
  while (static_cast<int>(boxes.size()) < clusters) {
    int pick = -1, pick_axis = 0;
    double pick_err = -1;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      if (!splittable[i] || boxes[i].members.size() < 2) continue;
      int axis = 0;
      const double err = BoxError(boxes[i], colors, &axis);
      if (err > pick_err) {
        pick = static_cast<int>(i);
        pick_err = err;
        pick_axis = axis;
      }
    }
    if (pick < 0) Fail("picture has too few distinct colours to fill the palette");
    Box extra;
    bool done = false;
    // A box of identical colours fails on all three axes and is then ruled out. Each round
    // therefore gains a box or loses a candidate, so the loop must end.
    for (int k = 0; k < 3 && !done; ++k) {
      done = SplitBox(boxes[pick], colors, (pick_axis + k) % 3, &extra);
    }
    if (done) {
      boxes.push_back(extra);
      splittable.push_back(true);
    } else {
      splittable[pick] = false;
    }
  }

  Reduction r;
  r.cluster_of.assign(colors.size(), 0);
  for (std::size_t b = 0; b < boxes.size(); ++b) {
    r.cluster_material.push_back(boxes[b].material);
    for (int i : boxes[b].members) r.cluster_of[i] = static_cast<int>(b);
  }

  // Nearest-colour passes, restricted to each pixel's own material. A cluster that empties takes
  // over the pixel of its material that is worst served, so every entry stays in use.
  const int n = static_cast<int>(boxes.size());
  for (int pass = 0; pass < 6; ++pass) {
    std::vector<std::array<std::int64_t, 3>> sum(n, {0, 0, 0});
    std::vector<std::int64_t> count(n, 0);
    for (std::size_t i = 0; i < colors.size(); ++i) {
      for (int c = 0; c < 3; ++c) sum[r.cluster_of[i]][c] += colors[i][c];
      ++count[r.cluster_of[i]];
    }
    std::vector<Color10> mean(n);
    for (int k = 0; k < n; ++k) {
      for (int c = 0; c < 3; ++c) {
        // Rounds to the nearest integer: a sum of 7 over 2 pixels gives (14 + 2) / 4 = 4. The
        // count cannot be 0, because boxes start with members and every pass refills the clusters
        // it empties.
        mean[k][c] = static_cast<int>((2 * sum[k][c] + count[k]) / (2 * count[k]));
      }
    }
    auto dist = [&](const Color10& a, const Color10& b) {
      std::int64_t d = 0;
      for (int c = 0; c < 3; ++c) d += kWeight[c] * (a[c] - b[c]) * (a[c] - b[c]);
      return d;
    };
    std::vector<int> next(colors.size());
    std::vector<std::int64_t> next_count(n, 0);
    for (std::size_t i = 0; i < colors.size(); ++i) {
      int best = r.cluster_of[i];
      std::int64_t best_d = dist(colors[i], mean[best]);
      for (int k = 0; k < n; ++k) {
        if (r.cluster_material[k] != materials[i]) continue;
        const std::int64_t d = dist(colors[i], mean[k]);
        // At equal distance the lower cluster index wins, whichever cluster the pixel was in
        // before.
        if (d < best_d || (d == best_d && k < best)) {
          best = k;
          best_d = d;
        }
      }
      next[i] = best;
      ++next_count[best];
    }
    for (int k = 0; k < n; ++k) {
      if (next_count[k] > 0) continue;
      int worst = -1;
      std::int64_t worst_d = -1;
      for (std::size_t i = 0; i < colors.size(); ++i) {
        // The donor must hold at least two pixels, or filling one gap would open another.
        if (materials[i] != r.cluster_material[k] || next_count[next[i]] < 2) continue;
        const std::int64_t d = dist(colors[i], mean[next[i]]);
        if (d > worst_d) {
          worst = static_cast<int>(i);
          worst_d = d;
        }
      }
      if (worst < 0) Fail("cannot keep every palette entry in use");
      // The donor's count drops at once, so a later empty cluster cannot take its last pixel.
      --next_count[next[worst]];
      next[worst] = k;
      next_count[k] = 1;
    }
    r.cluster_of = next;
  }
  return r;
}

}  // namespace artwork
