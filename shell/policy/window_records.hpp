// The shell's open windows by label, for the modules' hosts to find them.
#pragma once

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

namespace velmora {

// A short list of a backend's records about its windows, each with a `label` member naming the
// window (and its web view, whose label is the window's). Main thread only; a backend removes a
// window's record when the window is destroyed.
template <class Record>
class WindowRecords {
 public:
  void add(Record record) { records_.push_back(std::move(record)); }

  template <class Predicate>
  void remove_if(Predicate gone) {
    std::erase_if(records_, gone);
  }

  void clear() { records_.clear(); }

  [[nodiscard]] const Record* find(std::string_view label) const {
    const auto found =
        std::find_if(records_.begin(), records_.end(), [label](const Record& r) { return r.label == label; });
    return found == records_.end() ? nullptr : &*found;
  }

  [[nodiscard]] Record* find(std::string_view label) {
    return const_cast<Record*>(std::as_const(*this).find(label));
  }

 private:
  std::vector<Record> records_;
};

}  // namespace velmora
