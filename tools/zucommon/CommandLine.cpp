#include "CommandLine.h"

#include <charconv>

namespace zucommon {

std::optional<std::string> Arguments::TakeOption(std::string_view shortName,
                                                 std::string_view longName) {
    std::optional<std::string> value;
    for (auto word = m_words.begin(); word != m_words.end();) {
        if (*word != shortName && *word != longName) {
            ++word;
            continue;
        }
        if (value) throw UsageError(std::string(*word) + " given twice");
        if (word + 1 == m_words.end()) throw UsageError(std::string(*word) + " needs a value");
        value = *(word + 1);
        word = m_words.erase(word, word + 2);
    }
    return value;
}

std::vector<std::string> Arguments::Operands() const {
    for (const std::string& word : m_words)
        if (word.size() > 1 && word[0] == '-') throw UsageError("unknown option " + word);
    return m_words;
}

std::uint64_t ParseCount(std::string_view text, std::string_view option) {
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (error != std::errc() || end != text.data() + text.size() || count == 0)
        throw UsageError(std::string(option) + " needs a positive whole number, not \"" +
                         std::string(text) + "\"");
    return count;
}

}  // namespace zucommon
