#pragma once

#include "deep/deep_view.h"
#include "engine/view.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace fractal {

// The views rendered in this run, to go back and forward through as a browser does. It holds
// views, not pictures, and forgets the oldest past a thousand.
template <typename ViewType> class ViewHistoryOf {
  public:
    static constexpr std::size_t kLimit = 1000;

    // A view was rendered. One other than the current drops the views forward of it.
    void rendered(const ViewType& view) {
        if (!views_.empty() && same(views_[current_], view))
            return;
        if (!views_.empty())
            views_.resize(current_ + 1);
        views_.push_back(view);
        if (views_.size() > kLimit)
            views_.erase(views_.begin());
        current_ = views_.size() - 1;
    }

    // The view before or after the current one, which becomes current; none at either end.
    std::optional<ViewType> back() {
        if (views_.empty() || current_ == 0)
            return std::nullopt;
        return views_[--current_];
    }
    std::optional<ViewType> forward() {
        if (current_ + 1 >= views_.size())
            return std::nullopt;
        return views_[++current_];
    }

  private:
    static bool same(const ViewType& a, const ViewType& b) {
        return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
    }

    std::vector<ViewType> views_;
    std::size_t current_ = 0;
};

using ViewHistory = ViewHistoryOf<View>;
using DeepViewHistory = ViewHistoryOf<DeepView>;

} // namespace fractal
