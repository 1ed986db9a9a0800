/*
 * Decodes UTF-8 and UTF-16 strictly into code points and encodes code points back into either
 * form. Both decoders stop at the first ill-formed sequence and return nullopt rather than a
 * partial result, so an engaged but empty vector means that the text was empty. The encoders check
 * nothing and rely on points such as the decoders return, without surrogates and at most 0x10FFFF.
 * A caller therefore tests the optional first and then hands its points to an encoder.
 */
#pragma once

// An independent reference for Unicode text, written from the table of
// well-formed UTF-8 byte sequences: the fuzz targets hold the library's
// conversions and its serialiser's UTF-8 checks against it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zu/common/api/WideString.h"

namespace zu::common::fuzz::unicode {

inline bool InRange(std::uint8_t byte, std::uint8_t low, std::uint8_t high) {
    return byte >= low && byte <= high;
}

// Code points of well-formed UTF-8, or nothing. Each lead byte admits its own
// range for the second byte, which excludes overlong forms, encoded
// surrogates and values above U+10FFFF.
inline std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> points;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        std::size_t length = 0;
        std::uint8_t secondLow = 0x80, secondHigh = 0xBF;
        if (lead <= 0x7F) {
            points.push_back(lead);
            ++i;
            continue;
        } else if (InRange(lead, 0xC2, 0xDF)) {
            length = 2;
        } else if (lead == 0xE0) {
            // E0 9F BF would give 0x7FF, which fits in two bytes, so the second byte starts at A0,
            // where the result is 0x800.
            length = 3, secondLow = 0xA0;
        } else if (InRange(lead, 0xE1, 0xEC) || InRange(lead, 0xEE, 0xEF)) {
            length = 3;
        } else if (lead == 0xED) {
            // ED 9F BF is 0xD7FF; ED A0 80 would be 0xD800, the first surrogate.
            length = 3, secondHigh = 0x9F;
        } else if (lead == 0xF0) {
            length = 4, secondLow = 0x90;
        } else if (InRange(lead, 0xF1, 0xF3)) {
            length = 4;
        } else if (lead == 0xF4) {
            // F4 8F BF BF is 0x10FFFF; F4 90 80 80 would be 0x110000.
            length = 4, secondHigh = 0x8F;
        } else {
            return std::nullopt;
        }
        // i is below the size here, so the subtraction cannot wrap. Without this test a sequence
        // cut off at the end would be read past the view.
        if (text.size() - i < length) return std::nullopt;
        // The shift leaves the payload bits of the lead: 0x1F, 0x0F or 0x07 for lengths 2, 3 and
        // 4. E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC.
        char32_t point = lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<std::uint8_t>(text[i + k]);
            const bool ok =
                k == 1 ? InRange(byte, secondLow, secondHigh) : InRange(byte, 0x80, 0xBF);
            if (!ok) return std::nullopt;
            point = (point << 6) | (byte & 0x3F);
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// Code points of UTF-16 in which every surrogate is paired, or nothing.
inline std::optional<std::vector<char32_t>> DecodeUtf16(WideStringView text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char32_t unit = static_cast<std::uint16_t>(text[i]);
        // A low surrogate that belongs to a pair is skipped by the extra increment below, so one
        // met here has no partner.
        if (unit >= 0xDC00 && unit <= 0xDFFF) return std::nullopt;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size()) return std::nullopt;
            const char32_t low = static_cast<std::uint16_t>(text[i + 1]);
            if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
            points.push_back(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else {
            points.push_back(unit);
        }
    }
    return points;
}

inline WideString EncodeUtf16(const std::vector<char32_t>& points) {
    WideString units;
    for (char32_t point : points) {
        if (point < 0x10000) {
            units.push_back(static_cast<WideString::value_type>(point));
        } else {
            // 0x1F600 leaves 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits
            // 0x200 give DE00.
            point -= 0x10000;
            units.push_back(static_cast<WideString::value_type>(0xD800 + (point >> 10)));
            units.push_back(static_cast<WideString::value_type>(0xDC00 + (point & 0x3FF)));
        }
    }
    return units;
}

inline std::string EncodeUtf8(const std::vector<char32_t>& points) {
    std::string bytes;
    for (char32_t point : points) {
        if (point < 0x80) {
            bytes.push_back(static_cast<char>(point));
        } else if (point < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (point >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else if (point < 0x10000) {
            bytes.push_back(static_cast<char>(0xE0 | (point >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (point >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((point >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((point >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (point & 0x3F)));
        }
    }
    return bytes;
}

}  // namespace zu::common::fuzz::unicode
