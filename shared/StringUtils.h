#pragma once

#include "SharedGlobal.h"

#include <string>

// Conversions for code that talks to wide-character interfaces. Each std::wstring element holds one UTF-16
// code unit (wchar_t is wider on Linux; the upper bits stay zero), so surrogate pairs appear as two elements.
// Both stop at the first NUL of the source, give an empty string for an empty source and never fail:
// malformed input (a lone surrogate, a bad UTF-8 sequence, an element above 0xFFFF) becomes U+FFFD.

SHARED_EXPORT std::string ConvertFromUtf16ToUtf8(const std::wstring& text);
SHARED_EXPORT std::wstring ConvertFromUtf8ToUtf16(const std::string& text);
