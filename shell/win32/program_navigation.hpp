// The program's own navigation of a web view's top document: the one way, besides the private
// origin's own pages, into the private origin.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace velmora {

using ProgramNavigation = std::function<HRESULT(const std::string& address)>;

}  // namespace velmora
