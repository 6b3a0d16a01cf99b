#include "driver/parse.h"

namespace ovramake {

std::vector<std::string> find_acteurs(const std::string&) { return {}; }

std::string before_dot(std::string_view name) { return std::string(name.substr(0, name.find('.'))); }

}  // namespace ovramake
