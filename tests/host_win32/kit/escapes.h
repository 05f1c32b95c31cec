// Command-line texts for the kit's tools: \uXXXX stands for one UTF-16 unit, so a test can pass
// texts that a Unix argv cannot carry (a lone surrogate); every other character is itself.
#pragma once

#include <cwchar>
#include <cwctype>
#include <string>

inline std::wstring DecodeEscapes(const wchar_t *text)
{
    std::wstring out;
    for (size_t i = 0; text[i]; ++i) {
        if (text[i] == L'\\' && text[i + 1] == L'u') {
            wchar_t digits[5] = {};
            bool hex = true;
            for (int k = 0; k < 4; ++k) {
                digits[k] = text[i + 2 + k];
                hex = hex && std::iswxdigit(digits[k]);
                if (!digits[k])
                    break;
            }
            if (hex) {
                out += static_cast<wchar_t>(std::wcstoul(digits, nullptr, 16));
                i += 5;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}
