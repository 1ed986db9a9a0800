#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "zu/common/api/IOutputArchive.h"
#include "zu/common/api/ImplementInterface.h"

namespace zu::common::abi::impl_1_5d {

// Builds a JSON document scope by scope and writes it out as text once
// closed. The root carries the header members "Format", "Version" and
// "Version String"; members are kept sorted by key.
class JsonOutputArchive : public ImplementInterface<JsonOutputArchive, IOutputArchive> {
public:
    static constexpr std::string_view ClassName = "zu::common::impl::JsonOutputArchive";

    JsonOutputArchive(std::uint32_t version, std::string_view versionString,
                      std::string_view formatName);

    Status Close() noexcept override;
    Status IsCurrentObject(bool* out) noexcept override;
    Status IsCurrentArray(bool* out) noexcept override;
    Status BeginArrayScope(const char* key, std::uint64_t keyLength) noexcept override;
    Status BeginObjectScope(const char* key, std::uint64_t keyLength) noexcept override;
    Status EndScope() noexcept override;
    Status AddNull(const char* key, std::uint64_t keyLength) noexcept override;
    Status AppendNull() noexcept override;
    Status AddBool(const char* key, std::uint64_t keyLength, bool value) noexcept override;
    Status AppendBool(bool value) noexcept override;
    Status AddIntegral(const char* key, std::uint64_t keyLength, DataType type,
                       std::int64_t value) noexcept override;
    Status AppendIntegral(DataType type, std::int64_t value) noexcept override;
    Status AddPointer(const char* key, std::uint64_t keyLength, const void* value) noexcept override;
    Status AppendPointer(const void* value) noexcept override;
    Status AddFloatingPointNumber(const char* key, std::uint64_t keyLength, DataType type,
                                  double value) noexcept override;
    Status AppendFloatingPointNumber(DataType type, double value) noexcept override;
    Status AddString(const char* key, std::uint64_t keyLength, const char* data,
                     std::uint64_t length) noexcept override;
    Status AppendString(const char* data, std::uint64_t length) noexcept override;
    Status AddArray(const char* key, std::uint64_t keyLength, DataType type, const void* elements,
                    std::uint64_t count) noexcept override;
    Status AppendArray(DataType type, const void* elements, std::uint64_t count) noexcept override;
    Status AddVariant(const char* key, std::uint64_t keyLength, IVariant* variant) noexcept override;
    Status AppendVariant(IVariant* variant) noexcept override;
    Status SaveToFile(const char* path, std::uint64_t pathLength) noexcept override;
    Status SaveToVariant(std::uint64_t reserved1, std::uint64_t reserved2,
                         IVariant* target) noexcept override;

private:
    struct Scope {
        bool isArray;
        std::string key;
        nlohmann::json value;
    };

    // Where a keyed or element operation puts its value.
    enum class Placement { Keyed, Element };

    bool InArrayContext() const noexcept;
    // The open-flag, placement and key checks shared by every write.
    Status CheckWrite(Placement placement, const char* key, std::uint64_t keyLength) const noexcept;
    // Stores value as the member key of the current object, or appends it to
    // the current array (the key then unused).
    void Place(std::string_view key, nlohmann::json&& value);
    Status Write(Placement placement, const char* key, std::uint64_t keyLength,
                 nlohmann::json value) noexcept;
    Status OpenScope(bool isArray, std::string_view key);
    void CloseScope();
    Status WriteArray(Placement placement, const char* key, std::uint64_t keyLength, DataType type,
                      const void* elements, std::uint64_t count) noexcept;
    Status WriteVariant(Placement placement, const char* key, std::uint64_t keyLength,
                        IVariant* variant) noexcept;
    // The document text, with its final line feed; raises when a string or
    // key is not valid UTF-8.
    std::string DocumentText() const;

    std::vector<Scope> m_scopes;
    nlohmann::json m_root;
    std::string m_versionString;
    std::string m_formatName;
    std::uint32_t m_version;
    bool m_open = true;
};

}  // namespace zu::common::abi::impl_1_5d
