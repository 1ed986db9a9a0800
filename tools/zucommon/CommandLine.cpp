/*
 * Turns the words after a subcommand into options and operands, and lays out the option lines of
 * the help. The constructor of Arguments does all the parsing and throws UsageError at the first
 * bad word, so the lookups afterwards only search finished maps. Both maps are keyed by the long
 * name, whichever form was typed. ParseCount then checks the text of a value that must be a count.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zucommon {
namespace {

// "-5", "-0.5", "-.5": a negative number, which is an operand, not an option.
bool IsNegativeNumber(std::string_view word) {
    // Only the start is tested, so "-5abc" counts as a number too and becomes an operand.
    return word.size() > 1 && word[0] == '-' &&
           (std::isdigit(static_cast<unsigned char>(word[1])) ||
            (word[1] == '.' && word.size() > 2 &&
             std::isdigit(static_cast<unsigned char>(word[2]))));
}

bool LooksLikeOption(std::string_view word) {
    return word.size() > 1 && word[0] == '-' && !IsNegativeNumber(word);
}

}  // namespace

Arguments::Arguments(const std::vector<Option>& options, const std::vector<std::string>& words) {
    bool optionsEnded = false;
    for (auto word = words.begin(); word != words.end(); ++word) {
        if (optionsEnded || !LooksLikeOption(*word)) {
            m_operands.push_back(*word);
            continue;
        }
        // Only the first "--" is dropped; a later one is kept as an operand, because optionsEnded
        // is tested before this.
        if (*word == "--") {
            optionsEnded = true;
            continue;
        }
        // "--name=value" carries its value in the word.
        const std::size_t equals = word->rfind("--", 0) == 0 ? word->find('=') : std::string::npos;
        // Without "=", equals is npos and substr yields the whole word. Short names are not split,
        // so "-o=OUT" is looked up whole.
        const std::string name = word->substr(0, equals);
        const auto option = std::find_if(options.begin(), options.end(), [&](const Option& o) {
            return name == o.longName || (!o.shortName.empty() && name == o.shortName);
        });
        if (option == options.end()) throw UsageError("unknown option " + name);
        // One key for both spellings lets "-o A --output B" be caught as given twice.
        const std::string key(option->longName);
        if (option->repeatable) {
            if (equals != std::string::npos) {
                m_repeated[key].push_back(word->substr(equals + 1));
                continue;
            }
            if (word + 1 == words.end()) throw UsageError(name + " needs a value");
            m_repeated[key].push_back(*++word);
            continue;
        }
        if (m_values.count(key) != 0) throw UsageError(name + " given twice");
        if (option->valueName.empty()) {
            if (equals != std::string::npos) throw UsageError(name + " takes no value");
            // The empty text only marks presence, which Flag tests with count.
            m_values[key] = "";
        } else if (equals != std::string::npos) {
            m_values[key] = word->substr(equals + 1);
        } else {
            // The next word is taken as it stands, even if it starts with "-", so "-o --" stores
            // "--" as the value.
            if (word + 1 == words.end()) throw UsageError(name + " needs a value");
            ++word;
            m_values[key] = *word;
        }
    }
}

std::optional<std::string> Arguments::Value(std::string_view longName) const {
    const auto value = m_values.find(longName);
    if (value == m_values.end()) return std::nullopt;
    return value->second;
}

bool Arguments::Flag(std::string_view longName) const { return m_values.count(longName) != 0; }

// Repeatable options live only in m_repeated, so Value and Flag do not find them.
std::vector<std::string> Arguments::Values(std::string_view longName) const {
    const auto values = m_repeated.find(longName);
    return values == m_repeated.end() ? std::vector<std::string>{} : values->second;
}

std::uint64_t ParseCount(std::string_view text, std::string_view option) {
    std::uint64_t count = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
    // from_chars stops at the first non-digit, so "12x" fails on end; a sign, empty text or
    // overflow sets error.
    if (error != std::errc() || end != text.data() + text.size() || count == 0)
        throw UsageError(std::string(option) + " needs a positive whole number, not \"" +
                         std::string(text) + "\"");
    return count;
}

std::string OptionsHelp(const std::vector<Option>& options) {
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const Option& option : options) {
        // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) about
        // "literal" + string in release builds.
        std::string names = option.shortName.empty() ? "    " : std::string(option.shortName);
        if (!option.shortName.empty()) names += ", ";
        names += option.longName;
        if (!option.valueName.empty()) {
            names += ' ';
            names += option.valueName;
        }
        rows.emplace_back(std::move(names), option.help);
    }
    rows.emplace_back("-h, --help", "show this help");
    std::size_t width = 0;
    // The longest name gets two spaces before its help: at width 16, "-h, --help" (10) is padded
    // by 8.
    for (const auto& row : rows) width = std::max(width, row.first.size());
    std::string text = "Options:\n";
    for (const auto& [names, help] : rows)
        text +=
            "  " + names + std::string(width + 2 - names.size(), ' ') + std::string(help) + "\n";
    return text;
}

}  // namespace zucommon
