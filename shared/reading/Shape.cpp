/*
 * Turns JSON text into a flat list of nodes in document order, where a container's node comes
 * before its contents and its end index points one past them. Scanner walks the text by the
 * grammar and reports each finding to ShapeReader, which appends the nodes and tracks the open
 * containers. A nested object that has both the type key and the data key is marked as a single
 * Value, and its contents are dropped unless the caller keeps them. Next steps over a whole
 * subtree through the end index. FirstValue works on the text alone and cuts off what follows a
 * leading object or array.
 */
#include "reading/Shape.h"
#include "zu/common/api/DocumentFormat.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <system_error>

namespace zucommon::reading {

namespace {

using Kind = ShapeNode::Kind;

// Builds the nodes from the parser's events.
class ShapeReader {
public:
    ShapeReader(std::vector<ShapeNode>& nodes, bool keepValues)
        : m_nodes(nodes), m_keepValues(keepValues) {}

    // The comma stores the value in the new node and then yields true, which Scalar and Number
    // hand on as their own success.
    bool null() { return Add(Kind::Null), true; }
    bool boolean(bool value) { return Add(Kind::Bool).flag = value, true; }
    bool number_integer(std::int64_t value) { return Add(Kind::Integer).integer = value, true; }
    bool number_unsigned(std::uint64_t value) {
        return Add(Kind::Unsigned).unsignedInteger = value, true;
    }
    bool number_float(double value) { return Add(Kind::Float).number = value, true; }
    bool string(std::string& value) { return Add(Kind::String).text = std::move(value), true; }

    bool start_object() { return Open(Kind::Object), true; }
    bool key(std::string& key) {
        // An object's scope is pushed before its first key is read, so back() exists here. The
        // flags stay set once a key has matched, so order and repeats of the keys don't matter.
        // The comparisons must come before the move below, which empties the string.
        Scope& scope = m_open.back();
        scope.hasType = scope.hasType || key == zu::common::document::kTypeKey;
        scope.hasData = scope.hasData || key == zu::common::document::kDataKey;
        m_key = std::move(key);
        return true;
    }
    bool end_object() {
        const Scope scope = m_open.back();
        m_open.pop_back();
        // The outermost object stays an Object even with both keys, as no scope is left open once
        // it is popped.
        if (scope.hasType && scope.hasData && !m_open.empty()) {
            // Cuts off the contents, which are the last nodes in the list. With a root at 0, the
            // object at 1 and its two scalar members at 2 and 3, resize(2) leaves the object last
            // and its end becomes 2; with values kept, its end is 4.
            if (!m_keepValues) m_nodes.resize(scope.index + 1);
            m_nodes[scope.index].kind = Kind::Value;
        }
        // Must follow the resize, or end would point past nodes that no longer exist.
        m_nodes[scope.index].end = m_nodes.size();
        return true;
    }
    bool start_array() { return Open(Kind::Array), true; }
    bool end_array() {
        m_nodes[m_open.back().index].end = m_nodes.size();
        m_open.pop_back();
        return true;
    }

private:
    // A container still being read. It holds an index and not a pointer, because appending nodes
    // can move the vector's storage.
    struct Scope {
        std::size_t index = 0;
        bool isObject = false;
        bool hasType = false;
        bool hasData = false;
    };

    // Appends a node, named by the pending key when the innermost open container is an object. The
    // returned reference holds only until the next node is added.
    ShapeNode& Add(Kind kind) {
        ShapeNode& node = m_nodes.emplace_back();
        node.kind = kind;
        if (!m_open.empty() && m_open.back().isObject) node.key = std::move(m_key);
        return node;
    }
    void Open(Kind kind) {
        // The node is added before its scope is pushed, so that it takes its key from the parent's
        // scope and not from its own.
        Add(kind);
        m_open.push_back({m_nodes.size() - 1, kind == Kind::Object, false, false});
    }

    std::vector<ShapeNode>& m_nodes;
    bool m_keepValues;
    std::vector<Scope> m_open;
    std::string m_key;
};

// Reads JSON text by its grammar and tells a ShapeReader what it finds, as
// a parser's events; stops after the first value. Strings are checked for
// escapes and control characters, not for valid UTF-8: the library's parse
// of the same text does that, and a str is only made of valid UTF-8.
class Scanner {
public:
    Scanner(std::string_view text, ShapeReader& reader)
        : m_at(text.data()), m_end(text.data() + text.size()), m_reader(reader) {}

    // Loops instead of recursing, so deep nesting grows the vector and not the call stack. The
    // outer loop reads one value; the inner loop handles the commas and closing brackets after it,
    // until another value is due.
    bool FirstValue() {
        if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0) m_at += 3;
        // The open containers: true for an object.
        std::vector<bool> open;
        for (;;) {
            // A value.
            SkipBlanks();
            if (m_at == m_end) return false;
            const char c = *m_at;
            if (c == '{' || c == '[') {
                ++m_at;
                const bool object = c == '{';
                object ? m_reader.start_object() : m_reader.start_array();
                open.push_back(object);
                SkipBlanks();
                // An empty container is closed here, since the outer loop would demand a value. If
                // it was nested, control falls through to the loop that looks at what follows it.
                if (m_at != m_end && *m_at == (object ? '}' : ']')) {
                    ++m_at;
                    if (!Close(open)) return true;
                } else {
                    if (object && !Key()) return false;
                    continue;
                }
            } else if (!Scalar()) {
                return false;
            }
            // What follows a value: more of its container, or its end.
            for (;;) {
                // Reached with nothing open only after a scalar at the top level, which is the
                // whole value.
                if (open.empty()) return true;
                SkipBlanks();
                if (m_at == m_end) return false;
                const char next = *m_at++;
                if (next == ',') {
                    if (open.back() && !Key()) return false;
                    // Leaves the inner loop to read the next value. After a trailing comma, as in
                    // [1,], that read meets the bracket and fails; in an object, Key fails on the
                    // brace.
                    break;
                }
                if (next != (open.back() ? '}' : ']')) return false;
                if (!Close(open)) return true;
            }
        }
    }

private:
    // Ends the innermost container; false when it was the outermost.
    bool Close(std::vector<bool>& open) {
        open.back() ? m_reader.end_object() : m_reader.end_array();
        open.pop_back();
        return !open.empty();
    }

    void SkipBlanks() {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\n' || *m_at == '\r' || *m_at == '\t'))
            ++m_at;
    }

    // A member's name and its colon.
    bool Key() {
        SkipBlanks();
        if (m_at == m_end || *m_at != '"' || !String()) return false;
        // The reader moves m_text away, which is harmless because String clears it before each
        // use.
        m_reader.key(m_text);
        SkipBlanks();
        if (m_at == m_end || *m_at != ':') return false;
        ++m_at;
        return true;
    }

    bool Scalar() {
        switch (*m_at) {
            case '"':
                if (!String()) return false;
                m_reader.string(m_text);
                return true;
            case 't': return Literal("true") && m_reader.boolean(true);
            case 'f': return Literal("false") && m_reader.boolean(false);
            case 'n': return Literal("null") && m_reader.null();
            default: return Number();
        }
    }

    bool Literal(std::string_view word) {
        if (static_cast<std::size_t>(m_end - m_at) < word.size() ||
            std::memcmp(m_at, word.data(), word.size()) != 0)
            return false;
        m_at += word.size();
        return true;
    }

    // The string that starts at m_at, decoded into m_text.
    bool String() {
        ++m_at;
        m_text.clear();
        for (;;) {
            // Plain characters are appended a run at a time. The casts to unsigned char keep UTF-8
            // bytes from 0x80 up from counting as negative, and so as control characters, where
            // char is signed.
            const char* run = m_at;
            while (m_at != m_end && *m_at != '"' && *m_at != '\\' &&
                   static_cast<unsigned char>(*m_at) >= 0x20)
                ++m_at;
            m_text.append(run, m_at);
            if (m_at == m_end || static_cast<unsigned char>(*m_at) < 0x20) return false;
            if (*m_at++ == '"') return true;
            if (m_at == m_end) return false;
            switch (*m_at++) {
                case '"': m_text += '"'; break;
                case '\\': m_text += '\\'; break;
                case '/': m_text += '/'; break;
                case 'b': m_text += '\b'; break;
                case 'f': m_text += '\f'; break;
                case 'n': m_text += '\n'; break;
                case 'r': m_text += '\r'; break;
                case 't': m_text += '\t'; break;
                case 'u':
                    if (!Escaped()) return false;
                    break;
                default: return false;
            }
        }
    }

    // The four hex digits of an escaped code unit.
    bool Hex(std::uint32_t& unit) {
        if (m_end - m_at < 4) return false;
        unit = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = *m_at++;
            unit <<= 4;
            if (c >= '0' && c <= '9')
                unit |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                unit |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                unit |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        return true;
    }

    // An escaped code unit, a surrogate pair as one code point; a lone surrogate is an error.
    bool Escaped() {
        std::uint32_t code = 0;
        // A low surrogate can't come first. For a pair such as D83D DE00, the sum below gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (!Hex(code) || (code >= 0xDC00 && code <= 0xDFFF)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            std::uint32_t low = 0;
            if (m_end - m_at < 2 || m_at[0] != '\\' || m_at[1] != 'u') return false;
            m_at += 2;
            if (!Hex(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        // Writes the code point as UTF-8 in one to four bytes, with six bits in each byte after
        // the first. 0xE9 becomes C3 A9.
        const auto put = [&](std::uint32_t byte) { m_text += static_cast<char>(byte); };
        if (code < 0x80) {
            put(code);
        } else if (code < 0x800) {
            put(0xC0 | (code >> 6));
            put(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            put(0xE0 | (code >> 12));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        } else {
            put(0xF0 | (code >> 18));
            put(0x80 | ((code >> 12) & 0x3F));
            put(0x80 | ((code >> 6) & 0x3F));
            put(0x80 | (code & 0x3F));
        }
        return true;
    }

    bool Digits() {
        const char* first = m_at;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9') ++m_at;
        return m_at != first;
    }

    // A number by the JSON grammar: an integer that fits 64 bits (signed
    // when negative) as one, anything else as the nearest double.
    bool Number() {
        const char* first = m_at;
        const bool negative = *m_at == '-';
        if (negative) ++m_at;
        if (m_at == m_end) return false;
        // A leading zero stands alone, so 012 ends after the 0 and, inside a container, the 1 is
        // then refused as neither a comma nor a closing bracket.
        if (*m_at == '0')
            ++m_at;
        else if (!Digits())
            return false;
        bool integral = true;
        if (m_at != m_end && *m_at == '.') {
            ++m_at;
            if (!Digits()) return false;
            integral = false;
        }
        bool tiny = false;  // a negative exponent, for a number out of range
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-')) tiny = *m_at++ == '-';
            if (!Digits()) return false;
            integral = false;
        }
        // An integer too large for its type falls through to the double below:
        // 18446744073709551615 stays unsigned, while 18446744073709551616 becomes a float node.
        if (integral) {
            if (negative) {
                std::int64_t value = 0;
                if (std::from_chars(first, m_at, value).ec == std::errc())
                    return m_reader.number_integer(value);
            } else {
                std::uint64_t value = 0;
                if (std::from_chars(first, m_at, value).ec == std::errc())
                    return m_reader.number_unsigned(value);
            }
        }
        double value = 0;
        const std::from_chars_result read = std::from_chars(first, m_at, value);
        // from_chars leaves value unchanged when out of range, so the result is chosen here: 1e400
        // gives infinity and 1e-400 gives zero.
        if (read.ec == std::errc::result_out_of_range)
            value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
        else if (read.ec != std::errc())
            return false;
        // from_chars has already applied the minus sign to a number it could read; only the
        // replacement chosen above still needs it, so -1e400 gives negative infinity.
        return m_reader.number_float(negative && read.ec != std::errc() ? -value : value);
    }

    const char* m_at;
    const char* m_end;
    ShapeReader& m_reader;
    std::string m_text;  // the last string read
};

}  // namespace

// Appends to nodes without clearing them, and the end indexes count from the start of the vector.
// An exception, such as one from a failed allocation, becomes false. After false, nodes may hold a
// partial list in which open containers have no end set.
bool ReadShape(std::string_view text, std::vector<ShapeNode>& nodes, bool keepValues) noexcept {
    try {
        ShapeReader reader(nodes, keepValues);
        // Like the library reading a file, what follows the first value is
        // not read.
        return Scanner(text, reader).FirstValue();
    } catch (...) {
        return false;
    }
}

// The index of the node after i and everything inside it. Scalars never get an end from the
// reader, so they step by one. i must be a valid index.
std::size_t Next(const std::vector<ShapeNode>& nodes, std::size_t i) {
    const ShapeNode& node = nodes[i];
    const bool container =
        node.kind == Kind::Object || node.kind == Kind::Array || node.kind == Kind::Value;
    return container ? node.end : i + 1;
}

// Counts brackets without checking the grammar or whether their kinds match. A scalar at the top
// or a container that never closes gives back the whole text; otherwise the result keeps any byte
// order mark and leading blanks.
std::string_view FirstValue(std::string_view text) {
    std::size_t i = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (i < text.size() &&
           (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    if (i == text.size() || (text[i] != '{' && text[i] != '[')) return text;
    std::size_t depth = 0;
    for (bool inString = false; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // Skips the escaped character, so that an escaped quote doesn't end the string.
            // Brackets inside strings are not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return text.substr(0, i + 1);
        }
    }
    return text;
}

}  // namespace zucommon::reading
