// What the stand-in engine shares among its parts: text conversions, the scenario's settings from
// the environment, and the record of what the shell asked (one JSON object a line).
#pragma once

#include <nlohmann/json.hpp>

#include <windows.h>

#include <string>

namespace standin {

std::string utf8(const wchar_t* text);
std::wstring utf16(const std::string& text);
// A copy the receiver frees with CoTaskMemFree, as the engine hands out strings.
LPWSTR engine_string(const std::string& text);
std::string environment(const char* name);
// Appends one entry to the record at VELMORA_STANDIN_RECORD.
void record(const nlohmann::json& entry);

}  // namespace standin
