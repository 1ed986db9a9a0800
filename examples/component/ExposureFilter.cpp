// The exposure filter component: one class, built on the library's value
// source mixin, handed out by the component's object factory.
#include <optional>
#include <string>
#include <string_view>

#include "IExposureFilter.h"
#include "zu/common/api/Component.h"
#include "zu/common/api/IImageBuffer.h"
#include "zu/common/api/ParameterDeclarer.h"
#include "zu/common/api/ValueSourceImpl.h"
#include "zu/common/api/VariantValues.h"

namespace example {
namespace {

using namespace zu::common;
using namespace zu::common::abi;
using namespace zu::common::abi::ZU_IMPL_NAMESPACE;

class ExposureFilter final : public ValueSourceBase<ExposureFilter, IExposureFilter> {
public:
    static constexpr std::string_view ClassName = kExposureFilterClassName;
    static constexpr std::string_view SourceName = "ExposureFilter";

    // A parameter that cannot be made raises, and the factory hands out
    // nothing: the parameters made so far go with the collection. (A default
    // value the library cannot make is null, which AddParameter refuses.)
    ExposureFilter() {
        IParameter* parameter = nullptr;
        CHECK_STATUS(AddParameter("Gain", TYPE_FLOAT, std::nullopt, 0, MakeVariant(1.0f).Get(),
                                  NOT_TRANSIENT, &parameter));
        CHECK_STATUS(ParameterDeclarer(parameter)
                         .Description("Exposure gain applied to every pixel")
                         .Unit("x")
                         .Range(0.0f, 8.0f)
                         .Step(0.25f)
                         .GetStatus());
        CHECK_STATUS(AddParameter("Passes", TYPE_INT32, std::nullopt, 0, MakeVariant(1).Get(),
                                  NOT_TRANSIENT, &parameter));
        CHECK_STATUS(ParameterDeclarer(parameter)
                         .Description("How often the filter runs")
                         .Range(1, 16)
                         .GetStatus());
        CHECK_STATUS(AddParameter("Label", TYPE_STRING, std::nullopt, 0,
                                  MakeVariant("untitled").Get(), NOT_TRANSIENT, &parameter));
        // A label is a single line.
        CHECK_STATUS(ParameterDeclarer(parameter)
                         .Description("A name for users")
                         .Check([](IVariant* value) {
                             const auto text = VariantValue<std::string>(value);
                             return text && text->find('\n') == std::string::npos;
                         })
                         .GetStatus());
        // A constant opacity, or an image buffer that gives one per pixel.
        CHECK_STATUS(AddParameter("Opacity", TYPE_FLOAT, IImageBuffer::IID, 0,
                                  MakeVariant(1.0f).Get(), NOT_TRANSIENT, &parameter));
        CHECK_STATUS(ParameterDeclarer(parameter)
                         .Description("Opacity of the result, or an image of opacities")
                         .Range(0.0f, 1.0f)
                         .GetStatus());
    }

    Status GetEffectiveGain(float* out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        return Guarded([&] {
            IParameter* gain = nullptr;
            CHECK_STATUS(FindParameter("Gain", 4, &gain));
            const InterfacePtr<IVariant> committed = CreateCommonObject<IVariant>();
            if (!committed) return STATUS_ERROR;
            CHECK_STATUS(gain->GetCommittedValue(committed.Get()));
            const std::optional<float> value = VariantValue<float>(committed.Get());
            if (!value) return STATUS_ERROR;
            *out = *value;
            return STATUS_OK;
        });
    }

    Status GetPendingChangeCount(std::uint64_t* out) noexcept override {
        if (out == nullptr) return STATUS_INVALID_ARGUMENT;
        *out = 0;
        for (const auto& entry : Entries()) {
            bool modified = false;
            if (entry.parameter->IsModified(&modified) == STATUS_OK && modified) ++*out;
        }
        return STATUS_OK;
    }

    // Every change waits for its commit, whether or not the filter stands in
    // for another parameter's value.
    Status OnValueChanged(IParameterCollection* owner, IParameter* parameter,
                          bool* commit) noexcept override {
        if (owner == nullptr || parameter == nullptr || commit == nullptr)
            return STATUS_INVALID_ARGUMENT;
        *commit = false;
        return STATUS_OK;
    }
};

}  // namespace
}  // namespace example

ZU_DEFINE_COMPONENT_FACTORY(example::ExposureFilter)
