#pragma once

// An output archive in front of the library's that refuses what a document
// could not give back: numbers that are NaN or infinite, which the library
// writes as null, and members of the root named like the header's. Values
// write themselves through it too (it stands in for the archive in their
// Serialize), so a number anywhere inside a value is seen, before anything
// reaches the document's text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Common.h"
#include "zu/common/api/DocumentFormat.h"
#include "zu/common/api/ImplementInterface.h"

namespace zucommon::python {

class CheckedOutput final
    : public zu::common::ImplementInterface<CheckedOutput, abi::IOutputArchive> {
public:
    static constexpr std::string_view ClassName = "zucommon.CheckedOutput";

    explicit CheckedOutput(abi::IOutputArchive* archive) : m_archive(archive) {}

    // Why the last refused operation was refused; empty while none was.
    const std::string& Refusal() const { return m_refusal; }
    // "Outer/List[2]": where a value written now with key would be.
    std::string PathOf(const char* key, std::uint64_t keyLength) const;

    // How deep a document may nest, the root counting as level 1, as
    // IOutputArchive documents its scopes.
    static constexpr std::size_t kMaxDepth = 256;

    Status Close() noexcept override;
    Status IsCurrentObject(bool* out) noexcept override { return m_archive->IsCurrentObject(out); }
    Status IsCurrentArray(bool* out) noexcept override { return m_archive->IsCurrentArray(out); }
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
    Status AddPointer(const char* key, std::uint64_t keyLength,
                      const void* value) noexcept override;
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
    Status AddVariant(const char* key, std::uint64_t keyLength,
                      abi::IVariant* variant) noexcept override;
    Status AppendVariant(abi::IVariant* variant) noexcept override;
    Status SaveToFile(const char* path, std::uint64_t pathLength) noexcept override {
        return m_archive->SaveToFile(path, pathLength);
    }
    Status SaveToVariant(std::uint64_t reserved1, std::uint64_t reserved2,
                         abi::IVariant* target) noexcept override {
        return m_archive->SaveToVariant(reserved1, reserved2, target);
    }

private:
    struct Scope {
        std::string name;  // its key, or "[index]" inside an array
        bool isArray = false;
        std::uint64_t elements = 0;
    };

    // The name the next value written with key takes: the key in an object,
    // the element's index in an array. Empty when the key is refused (a
    // header name at the root).
    bool Name(const char* key, std::uint64_t keyLength, std::string& name) noexcept;
    bool NameElement(std::string& name) noexcept;
    // Refuses a value (name, the reason) and gives the status to return.
    Status Refuse(const std::string& name, const std::string& reason) noexcept;
    std::string Path(const std::string& name) const;
    Status CheckNumbers(const std::string& name, DataType type, const void* elements,
                        std::uint64_t count) noexcept;
    Status Opened(std::string name, bool isArray, Status status) noexcept;
    Status WriteVariant(std::string name, bool element, const char* key, std::uint64_t keyLength,
                        abi::IVariant* variant) noexcept;

    abi::IOutputArchive* m_archive;
    std::vector<Scope> m_scopes;
    std::string m_refusal;
};

}  // namespace zucommon::python
