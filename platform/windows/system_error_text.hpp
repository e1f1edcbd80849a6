// How the program words the system's error codes.
#pragma once

#include <windows.h>

#include <string>

namespace velmora {

// The system's own text for `code`, in the user's language, without the line break that ends
// it; "unknown error" for a code the system has no text for.
[[nodiscard]] std::string system_error_text(DWORD code);

// "0x80070002": the form in which Windows documents its error codes.
[[nodiscard]] std::string hresult_text(HRESULT result);

}  // namespace velmora
