// The locale rule alone, with nothing else of the kit, so the launcher decides as the games do.
#include "gamekit/internal/charset.h"

#include <cctype>

namespace Kit::Charset {
namespace {

bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

bool LocaleIsUtf8(const char* all, const char* ctype, const char* lang)
{
    const char* chosen = nullptr;
    for (const char* name : {all, ctype, lang}) {
        if (name != nullptr && *name != '\0') {
            chosen = name;
            break;
        }
    }
    if (chosen == nullptr)
        return false;
    // language_TERRITORY.codeset@modifier; a bare codeset names the character set alone.
    std::string_view name(chosen);
    name = name.substr(0, name.find('@'));
    if (const std::size_t dot = name.find('.'); dot != std::string_view::npos)
        name.remove_prefix(dot + 1);
    return SameLetters(name, "UTF-8") || SameLetters(name, "UTF8");
}

} // namespace Kit::Charset
