#pragma once

/// \file
/// Declares a parameter's limits, description and history in one statement,
/// right after the parameter is made:
///
///     IParameter* gain = nullptr;
///     CHECK_STATUS(AddParameter("Gain", TYPE_FLOAT, std::nullopt, 0,
///                               MakeVariant(1.0f).Get(), NOT_TRANSIENT, &gain));
///     CHECK_STATUS(ParameterDeclarer(gain)
///                      .Description("Gain applied before the tone curve")
///                      .Unit("x").Range(0.0f, 8.0f).Step(0.25f)
///                      .GetStatus());
///
/// Each call forwards to the parameter's IParameterDeclaration; the first
/// failure is kept and later calls do nothing, so GetStatus() tells whether
/// every declaration held.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "zu/common/api/IParameter.h"
#include "zu/common/api/IParameterDeclaration.h"
#include "zu/common/api/IParameterValueCheck.h"
#include "zu/common/api/IVariant.h"
#include "zu/common/api/ObjectFactoryImpl.h"
#include "zu/common/api/VariantValues.h"

namespace zu::common {

namespace detail {

/// A validating hook made of a callable: bool(abi::IVariant*), true to take
/// the value. What the callable raises refuses the value.
template <class F>
class ValueCheckFunction final
    : public ImplementInterface<ValueCheckFunction<F>, abi::IParameterValueCheck> {
public:
    static constexpr std::string_view ClassName = "zu::common::ParameterValueCheck";

    explicit ValueCheckFunction(F check) : m_check(std::move(check)) {}

    Status CheckValue(abi::IParameter* /*parameter*/, abi::IVariant* value) noexcept override {
        if (value == nullptr) return STATUS_INVALID_ARGUMENT;
        try {
            return m_check(value) ? STATUS_OK : STATUS_INVALID_ARGUMENT;
        } catch (...) {
            return STATUS_ERROR;
        }
    }

private:
    F m_check;
};

}  // namespace detail

/// Declarations for one parameter made by MakeParameter (or AddParameter);
/// see the top of this header. Never raises.
class ParameterDeclarer {
public:
    /// Declarations for parameter; a null parameter, or one without
    /// IParameterDeclaration, makes every call fail with its status.
    explicit ParameterDeclarer(abi::IParameter* parameter) noexcept {
        void* raw = nullptr;
        if (parameter == nullptr) {
            m_status = STATUS_INVALID_ARGUMENT;
        } else if ((m_status = parameter->QueryInterface(&abi::IParameterDeclaration::IID, &raw)) ==
                   STATUS_OK) {
            m_declaration.Attach(static_cast<abi::IParameterDeclaration*>(raw));
        }
    }

    /// A text for users.
    ParameterDeclarer& Description(std::string_view text) noexcept {
        return Apply([&] { return m_declaration->SetDescription(text.data(), text.size()); });
    }
    /// The unit of the value.
    ParameterDeclarer& Unit(std::string_view text) noexcept {
        return Apply([&] { return m_declaration->SetUnit(text.data(), text.size()); });
    }
    /// The smallest and the largest value taken, of the parameter's type.
    template <class T>
    ParameterDeclarer& Range(const T& minimum, const T& maximum) noexcept {
        return Apply([&] {
            const InterfacePtr<abi::IVariant> low = MakeVariant(minimum),
                                              high = MakeVariant(maximum);
            return low && high ? m_declaration->SetRange(low.Get(), high.Get()) : STATUS_ERROR;
        });
    }
    /// The step a user interface moves the value by.
    template <class T>
    ParameterDeclarer& Step(const T& step) noexcept {
        return Apply([&] {
            const InterfacePtr<abi::IVariant> value = MakeVariant(step);
            return value ? m_declaration->SetStep(value.Get()) : STATUS_ERROR;
        });
    }
    /// The only values taken.
    template <class T>
    ParameterDeclarer& AllowedValues(std::initializer_list<T> values) noexcept {
        return Apply([&] {
            std::vector<InterfacePtr<abi::IVariant>> held;
            std::vector<abi::IVariant*> pointers;
            for (const T& value : values) {
                held.push_back(MakeVariant(value));
                if (!held.back()) return STATUS_ERROR;
                pointers.push_back(held.back().Get());
            }
            return m_declaration->SetAllowedValues(pointers.data(), pointers.size());
        });
    }
    /// A validating hook: check(abi::IVariant* value) answers true to take
    /// the value. It is kept by the parameter, so it must not hold a
    /// reference to the parameter's owner.
    template <class F>
    ParameterDeclarer& Check(F check) noexcept {
        return Apply([&] {
            const InterfacePtr<abi::IParameterValueCheck> hook =
                abi::ZU_IMPL_NAMESPACE::NewObject<detail::ValueCheckFunction<F>>(std::move(check));
            return hook ? m_declaration->SetValueCheck(hook.Get()) : STATUS_ERROR;
        });
    }
    /// The version of the class that added the parameter (1 for the first).
    ParameterDeclarer& AddedInVersion(std::uint32_t version) noexcept {
        return Apply([&] { return m_declaration->SetAddedInVersion(version); });
    }
    /// A name under which documents of earlier versions hold the parameter.
    ParameterDeclarer& FormerName(std::string_view name) noexcept {
        return Apply([&] { return m_declaration->AddFormerName(name.data(), name.size()); });
    }

    /// STATUS_OK when every declaration held, else the first failure.
    Status GetStatus() const noexcept { return m_status; }

private:
    template <class Call>
    ParameterDeclarer& Apply(Call&& call) noexcept {
        if (m_status == STATUS_OK) {
            try {
                m_status = call();
            } catch (...) {
                m_status = STATUS_ERROR;
            }
        }
        return *this;
    }

    InterfacePtr<abi::IParameterDeclaration> m_declaration;
    Status m_status = STATUS_OK;
};

}  // namespace zu::common
