#pragma once

/// \file
/// The names a JSON archive document is made of, in one place for the
/// library, the tool, the Python module and any other reader or writer.
///
/// A document is one JSON object: the header members "Format", "Version" and
/// "Version String", then the members written under their keys. A serialised
/// value is an object with "Type" (the short name of its data type) and
/// "Data"; an interface value's "Data" holds "$Class", "$UUID" and the
/// object's own members, or "$Addr" for an object that does not write itself;
/// a parameter collection writes its parameters under "Parameters".
///
///     if (zu::common::document::IsHeaderMember(key)) continue;  // not a member

#include <string_view>

namespace zu::common::document {

/// The header member that names the document's format.
inline constexpr std::string_view kFormatKey = "Format";
/// The header member that holds the writer's version number.
inline constexpr std::string_view kVersionKey = "Version";
/// The header member that holds the writer's version text.
inline constexpr std::string_view kVersionStringKey = "Version String";
/// The three header members, in the order a document sorts them.
inline constexpr std::string_view kHeaderKeys[] = {kFormatKey, kVersionKey, kVersionStringKey};

/// The member of a serialised value that names its data type.
inline constexpr std::string_view kTypeKey = "Type";
/// The member of a serialised value that holds the value itself.
inline constexpr std::string_view kDataKey = "Data";
/// The member of an object that names its class.
inline constexpr std::string_view kClassKey = "$Class";
/// The member of an object that holds its class id.
inline constexpr std::string_view kClassIdKey = "$UUID";
/// The member written for an object that does not write itself: its address.
inline constexpr std::string_view kAddressKey = "$Addr";
/// The member under which a parameter collection writes its parameters.
inline constexpr std::string_view kParametersKey = "Parameters";

/// True for the header members, which belong to the document, not to what
/// was written into it.
constexpr bool IsHeaderMember(std::string_view key) noexcept {
    for (std::string_view header : kHeaderKeys)
        if (key == header) return true;
    return false;
}

}  // namespace zu::common::document
