#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the reading mode takes from one of OpenCC's configurations (a JSON file such as
// t2s.json): its conversion chain, each conversion's dictionaries by type and file name.
// Read here rather than by OpenCC, which looks for a named file in the working folder
// before the configuration's own: the dictionaries are then opened from the data folder
// alone.
namespace msg {

struct OpenCcDictionary {
  std::string type;  // as OpenCC names it: "ocd2", "text" (the loader takes these two)
  std::string file;  // as the configuration names it, relative to its folder
};

// One conversion: its dictionaries in the order a group consults them (the first that
// holds a key gives its value).
using OpenCcConversion = std::vector<OpenCcDictionary>;

// The conversion chain of the configuration `json`, in the order it applies. Returns
// false, with what is wrong in `words`, where the text is no JSON, has no chain, or
// names a dictionary without a type or file.
bool ReadOpenCcChain(std::string_view json, std::vector<OpenCcConversion>& chain,
                     std::string& words);

}  // namespace msg
