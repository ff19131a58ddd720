#pragma once

#include <string>

/// Appends a code point as UTF-8; one past U+10FFFF is written as U+FFFD.
void AppendUtf8(std::string& out, char32_t c);
